/*
 * Tests one channel of a step-sequencer's MIDI event list, and the sixteen-slot container that
 * holds such channels. Helpers build a channel from plain note tables, drive it, then flatten its
 * event list, its cursor or its MIDI output into small comparable structs that are checked against
 * literal expectations. Edits and seeks run from case tables with a fresh channel per case, while
 * emission, held notes, velocity, invalid loops, the node pool, allocation and event sources have
 * tests of their own. The cursor is the state that links these operations: seeking sets it,
 * emitting advances it, and removing, rotating or clearing events has to keep it valid.
 */
#include <gtest/gtest.h>

#include "support/AllocationCounter.h"

#include "engine/SequencePlayerData.h"

#include <cmath>
#include <cstdlib>
#include <functional>
#include <limits>
#include <new>
#include <optional>
#include <vector>

namespace
{
using Channel = engine::SequenceData::SequenceChannel;
using SeekStart = Channel::SeekStart;

// At 960 ticks per beat a sixteenth step is 240 ticks, so a one-step note in the tables below runs
// from its start to start + 239.
constexpr int ppq = 960;
constexpr int loopTicks = 4 * ppq;
// Stands for a cursor with no event. It is the smallest int, so it can't be confused with an id
// used in these tests.
constexpr int atHead = std::numeric_limits<int>::min();

juce::MidiMessage noteOn (int noteNumber = 36, juce::uint8 velocity = 100)
{
    return juce::MidiMessage::noteOn (1, noteNumber, velocity);
}

juce::MidiMessage noteOff (int noteNumber = 36)
{
    return juce::MidiMessage::noteOff (1, noteNumber, (juce::uint8) 0);
}

/** A model note as the player queues it: note-on id at start, note-off id + 1 at end. */
struct Note
{
    // Notes in one table need ids at least two apart, because id + 1 is taken by the note-off.
    int id;
    int start;
    int end;
};

// One stored event reduced to its identity and position. The message is left out, so a comparison
// of these says nothing about pitch or velocity.
struct Placed
{
    int id;
    int tick;

    bool operator== (const Placed&) const = default;
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of the
// type it prints. Without it a failed comparison would show raw bytes.
void PrintTo (const Placed& placed, std::ostream* stream)
{
    *stream << "{" << placed.id << " @" << placed.tick << "}";
}

// One message read back from an output buffer. The position is in samples, unlike the ticks held
// in Placed.
struct Emitted
{
    int sample;
    int noteNumber;
    bool isNoteOn;

    bool operator== (const Emitted&) const = default;
};

void PrintTo (const Emitted& emitted, std::ostream* stream)
{
    *stream << "{" << (emitted.isNoteOn ? "on " : "off ") << emitted.noteNumber << " @" << emitted.sample << "}";
}

// The default of 4 beats gives a loop of 4 * 960 = 3840 ticks, equal to loopTicks. Every note made
// here has pitch 36 and velocity 100, so tests tell events apart by id.
std::unique_ptr<Channel> makeChannel (const std::vector<Note>& notes = {}, double lengthBeats = 4.0)
{
    auto channel = std::make_unique<Channel> (0);
    channel->setTicksPerBeat (ppq);
    channel->setLength (lengthBeats);

    for (const auto& note : notes)
    {
        channel->insert (note.id, noteOn(), note.start);
        channel->insert (note.id + 1, noteOff(), note.end);
    }

    return channel;
}

std::vector<Placed> eventsOf (const Channel& channel)
{
    std::vector<Placed> events;
    // Events are collected in the order the channel visits them, without sorting, so comparing the
    // result also checks the list order, including that of events sharing a tick.
    channel.forEachEvent ([&] (const Channel::Event& event) { events.push_back ({ event.id, event.tick }); });
    return events;
}

int cursorIdOf (const Channel& channel)
{
    // The cursor names the event last passed, not the next one due. Null means that it stands
    // before the first event.
    const auto* event = channel.getCursorEvent();
    return event == nullptr ? atHead : event->id;
}

std::vector<Emitted> emittedBy (const juce::MidiBuffer& buffer)
{
    std::vector<Emitted> emitted;

    for (const auto metadata : buffer)
    {
        const auto message = metadata.getMessage();
        // isNoteOn() is false for a note-on of velocity 0, so such a message is recorded here as
        // an off.
        emitted.push_back ({ metadata.samplePosition, message.getNoteNumber(), message.isNoteOn() });
    }

    return emitted;
}

/** Single note-ons whose note number tells them apart in the output. */
std::unique_ptr<Channel> makeMarkers (const std::vector<std::pair<int, int>>& noteNumbersAndTicks,
                                      double lengthBeats = 4.0)
{
    // The note number passed below doubles as the event id, so cursorIdOf returns the note number
    // of a marker.
    auto channel = makeChannel ({}, lengthBeats);

    for (const auto& [noteNumber, tick] : noteNumbersAndTicks)
        channel->insert (noteNumber, noteOn (noteNumber), tick);

    return channel;
}

// Start, length and offset are in ticks, and an event lands at sample (tick - start + offset) *
// samplesPerTick. With start 3500, offset 10 and 1.5 samples per tick, tick 3600 gives 110 * 1.5 =
// 165. The channel is not const because emitting moves its cursor and updates its held notes.
std::vector<Emitted> emit (Channel& channel, double start, double length, double offset = 0.0,
                           double samplesPerTick = 1.0)
{
    juce::MidiBuffer buffer;
    channel.emitSegment (buffer, start, length, offset, samplesPerTick);
    return emittedBy (buffer);
}

// Three one-step notes at the start of beats 0, 1 and 2.
const std::vector<Note> threeNotes { { 0, 0, 239 }, { 2, 960, 1199 }, { 4, 1920, 2159 } };
} // namespace

//==============================================================================
TEST (SequenceData, HoldsSixteenSlotsAddressedByPad)
{
    const engine::SequenceData data;

    for (int slot = 0; slot < engine::SequenceData::numChannels; ++slot)
    {
        const auto* channel = data.getChannel (slot);
        ASSERT_NE (channel, nullptr);
        EXPECT_EQ (channel->getIndex(), slot);
        // Ticks per beat and length both start at -1, so a new channel has no valid loop until
        // both are set.
        EXPECT_EQ (channel->getTicksPerBeat(), -1);
        EXPECT_EQ (channel->getLength(), -1.0);
        EXPECT_EQ (channel->getNudge(), 0.0);
        // 0.5 is the neutral shuffle, at which events keep their stored ticks.
        EXPECT_EQ (channel->getShuffle(), 0.5);
        EXPECT_EQ (channel->getCapacity(), 2048);
        EXPECT_EQ (channel->getNumActiveEvents(), 0u);
        EXPECT_EQ (channel->getCursorEvent(), nullptr);
    }

    // One index below and one above the valid range 0 to 15 must give null, so callers that can't
    // vouch for the index have to check the result.
    EXPECT_EQ (data.getChannel (-1), nullptr);
    EXPECT_EQ (data.getChannel (16), nullptr);
}

TEST (SequenceData, RecordIdsStartFarAboveTheModelsAndStepByTwo)
{
    // Stepping by two leaves id + 1 free for the note-off of the recorded note, the same pairing
    // that Note uses.
    Channel channel (3);
    EXPECT_EQ (channel.takeNextRecordId(), 1073741823);
    EXPECT_EQ (channel.takeNextRecordId(), 1073741825);
}

//==============================================================================
namespace
{
struct SlotCase
{
    const char* name;
    std::vector<Note> notes;
    std::function<void (Channel&)> operation;
    std::vector<Placed> expected;
    // Left empty when a case doesn't care where the cursor ends, and the check is then skipped.
    std::optional<int> expectedCursorId = {};
};

// threeNotes flattened into events, for cases that must leave the list untouched. It has to be
// defined above slotCases, which copies it: globals in one file are initialised from top to
// bottom.
const std::vector<Placed> threeNotesPlaced { { 0, 0 }, { 1, 239 }, { 2, 960 }, { 3, 1199 }, { 4, 1920 }, { 5, 2159 } };

// Rotation adds the amount modulo the loop and keeps the list sorted: with +240, tick 3600 becomes
// 3840 and wraps to 0. If only a note's end wraps, the end is put on the loop end instead, so a
// note at 3500 to 3839 becomes 3740 to 3840 rather than ending at 239. clearForRecordedNote
// removes notes that start at or after the range start and before its end, and cuts earlier notes
// that end after the range start back to one tick before it.
const SlotCase slotCases[] = {
    { "insert keeps tick order",
      threeNotes,
      [] (Channel& c) { c.insert (10, noteOn(), 600); },
      { { 0, 0 }, { 1, 239 }, { 10, 600 }, { 2, 960 }, { 3, 1199 }, { 4, 1920 }, { 5, 2159 } } },
    { "insert goes after events of the same tick, in insertion order",
      threeNotes,
      [] (Channel& c)
      {
          // Id 2 already sits at 960. Equal ticks keep insertion order, so 10 and 11 must follow
          // it in that order.
          c.insert (10, noteOn(), 960);
          c.insert (11, noteOff(), 960);
      },
      { { 0, 0 }, { 1, 239 }, { 2, 960 }, { 10, 960 }, { 11, 960 }, { 3, 1199 }, { 4, 1920 }, { 5, 2159 } } },
    { "insert before every event and after every event",
      threeNotes,
      [] (Channel& c)
      {
          // Ticks outside the loop are stored as given: 5000 is neither wrapped at 3840 nor
          // refused, and -5 is not clamped to 0.
          c.insert (10, noteOn(), 5000);
          c.insert (11, noteOn(), -5);
      },
      { { 11, -5 }, { 0, 0 }, { 1, 239 }, { 2, 960 }, { 3, 1199 }, { 4, 1920 }, { 5, 2159 }, { 10, 5000 } } },
    { "remove by id",
      threeNotes,
      [] (Channel& c) { c.removeById (2); },
      { { 0, 0 }, { 1, 239 }, { 3, 1199 }, { 4, 1920 }, { 5, 2159 } } },
    { "remove an unknown id changes nothing",
      threeNotes,
      [] (Channel& c)
      {
          c.removeById (99);
          c.removeById (-1);
      },
      threeNotesPlaced },
    { "removing the cursor's event moves the cursor back",
      threeNotes,
      [] (Channel& c)
      {
          // The last event before tick 1000 is id 2 at 960, so the cursor stands on the very event
          // that is removed next and must fall back to id 1.
          c.seekTo (1000.0, SeekStart::firstEvent);
          c.removeById (2);
      },
      { { 0, 0 }, { 1, 239 }, { 3, 1199 }, { 4, 1920 }, { 5, 2159 } },
      1 },
    { "removing the first event under the cursor returns it to the head",
      threeNotes,
      [] (Channel& c)
      {
          // Only id 0 lies before tick 100. Once it is removed there is no earlier event, so the
          // cursor has to become null.
          c.seekTo (100.0, SeekStart::firstEvent);
          c.removeById (0);
      },
      { { 1, 239 }, { 2, 960 }, { 3, 1199 }, { 4, 1920 }, { 5, 2159 } },
      atHead },
    { "clear empties the slot and new events start afresh",
      threeNotes,
      [] (Channel& c)
      {
          // Puts the cursor on an event before the clear, so that a cursor left pointing at a
          // released event would show up as something other than the head.
          c.seekTo (1000.0, SeekStart::firstEvent);
          c.clear();
          c.insert (20, noteOn(), 480);
          c.insert (21, noteOff(), 719);
      },
      { { 20, 480 }, { 21, 719 } },
      atHead },
    { "rotate forward moves the wrapped run to the front",
      { { 0, 0, 239 }, { 2, 3600, 3839 } },
      [] (Channel& c) { c.rotate (240, loopTicks); },
      { { 2, 0 }, { 3, 239 }, { 0, 240 }, { 1, 479 } },
      atHead },
    { "rotate by more than the loop wraps the amount",
      { { 0, 0, 239 }, { 2, 3600, 3839 } },
      [] (Channel& c) { c.rotate (loopTicks + 240, loopTicks); },
      { { 2, 0 }, { 3, 239 }, { 0, 240 }, { 1, 479 } } },
    { "rotate: a note whose end wraps before its start runs to the loop end",
      { { 0, 3500, 3839 } },
      [] (Channel& c) { c.rotate (240, loopTicks); },
      { { 0, 3740 }, { 1, 3840 } } },
    { "rotate back by one tick moves tick 0 to the end",
      { { 0, 0, 239 }, { 2, 960, 1199 } },
      [] (Channel& c) { c.rotate (-1, loopTicks); },
      { { 2, 959 }, { 3, 1198 }, { 0, 3839 }, { 1, 3840 } } },
    { "rotate by zero or by the loop changes nothing",
      threeNotes,
      [] (Channel& c)
      {
          // Both amounts are 0 modulo the loop, so no event may move and none may change its place
          // in the order.
          c.rotate (0, loopTicks);
          c.rotate (loopTicks, loopTicks);
      },
      threeNotesPlaced },
    { "rotate wraps events lying beyond the loop into it",
      { { 0, 0, 239 }, { 2, 5000, 5100 } },
      [] (Channel& c) { c.rotate (240, loopTicks); },
      { { 0, 240 }, { 1, 479 }, { 2, 1400 }, { 3, 1500 } } },
    { "rotate with no loop length does nothing",
      threeNotes,
      [] (Channel& c)
      {
          // A loop of 0 or less gives nothing to wrap by, so the call must return with the events
          // as they were.
          c.rotate (240, 0);
          c.rotate (240, -3840);
      },
      threeNotesPlaced },
    { "recording: notes cut, removed and kept as the model clears a range",
      { { 0, 480, 1200 }, { 2, 960, 1100 }, { 4, 1000, 2500 }, { 6, 0, 3000 }, { 8, 1920, 2000 } },
      [] (Channel& c) { c.clearForRecordedNote (960, 1919); },
      { { 6, 0 }, { 0, 480 }, { 7, 959 }, { 1, 959 }, { 8, 1920 }, { 9, 2000 } } },
    { "recording: a note ending where the new one starts stays",
      { { 0, 480, 960 } },
      [] (Channel& c) { c.clearForRecordedNote (960, 1199); },
      { { 0, 480 }, { 1, 960 } } },
    { "recording: a note starting on the new one's last tick stays",
      { { 0, 1199, 1300 } },
      [] (Channel& c) { c.clearForRecordedNote (960, 1199); },
      { { 0, 1199 }, { 1, 1300 } } },
    { "recording: a note spanning the range is cut before it",
      { { 0, 0, 3000 } },
      [] (Channel& c) { c.clearForRecordedNote (960, 1199); },
      { { 0, 0 }, { 1, 959 } } },
    { "recording: the note filling the same step is replaced",
      threeNotes,
      [] (Channel& c)
      {
          // The old note at 960 starts inside the range, so it goes together with its note-off at
          // 1199. The new pair then fills the same ticks, using the first record id and the id
          // after it.
          c.clearForRecordedNote (960, 1199);
          c.insert (1073741823, noteOn(), 960);
          c.insert (1073741824, noteOff(), 1199);
      },
      { { 0, 0 }, { 1, 239 }, { 1073741823, 960 }, { 1073741824, 1199 }, { 4, 1920 }, { 5, 2159 } } },
    { "recording: a note reaching past the range is removed with its end",
      { { 0, 1000, 1500 }, { 2, 1920, 2159 } },
      [] (Channel& c) { c.clearForRecordedNote (960, 1199); },
      { { 2, 1920 }, { 3, 2159 } } },
    { "recording over an empty stretch changes nothing",
      threeNotes,
      [] (Channel& c) { c.clearForRecordedNote (480, 719); },
      threeNotesPlaced },
    { "recording: the cursor on a moved note-off steps back",
      { { 0, 0, 1100 } },
      [] (Channel& c)
      {
          // Tick 1200 puts the cursor on the note-off at 1100. The clear moves that event to 959,
          // and the cursor must step back to id 0 instead of travelling with it.
          c.seekTo (1200.0, SeekStart::firstEvent);
          c.clearForRecordedNote (960, 1199);
      },
      { { 0, 0 }, { 1, 959 } },
      0 },
};
} // namespace

TEST (SequenceData, SlotOperations)
{
    for (const auto& testCase : slotCases)
    {
        SCOPED_TRACE (testCase.name);
        auto channel = makeChannel (testCase.notes);
        testCase.operation (*channel);

        EXPECT_EQ (eventsOf (*channel), testCase.expected);
        // Checks the channel's own counter against the list as walked, since an edit could update
        // one and not the other.
        EXPECT_EQ (channel->getNumActiveEvents(), testCase.expected.size());

        if (testCase.expectedCursorId)
        {
            EXPECT_EQ (cursorIdOf (*channel), *testCase.expectedCursorId);
        }
    }
}

//==============================================================================
namespace
{
struct SeekCase
{
    // A first seek that sets where the cursor stands before the seek under test. At 0.0 it leaves
    // the cursor at the head.
    double preSeekTick;
    double tick;
    SeekStart start;
    int expectedCursorId;
};

// The cursor lands on the last event strictly before the tick. The event at 239 is still ahead for
// a seek to 239.0, giving id 0, but passed for 239.5, giving id 1. After a seek to 2000 the cursor
// is on id 4, so a cursor search for 500 stops at id 4 itself and rests just before it, on id 3. A
// negative tick goes to the head and is not wrapped to the loop end.
const SeekCase seekCases[] = {
    { 0.0, 0.0, SeekStart::firstEvent, atHead },
    { 0.0, 239.0, SeekStart::firstEvent, 0 },
    { 0.0, 239.5, SeekStart::firstEvent, 1 },
    { 0.0, 960.0, SeekStart::firstEvent, 1 },
    { 0.0, 3000.0, SeekStart::firstEvent, 5 },           // past every event: the last event
    { 0.0, loopTicks + 240.0, SeekStart::firstEvent, 1 }, // taken modulo the loop
    { 0.0, -1.0, SeekStart::firstEvent, atHead },
    { 2000.0, 500.0, SeekStart::firstEvent, 1 },
    { 2000.0, 500.0, SeekStart::cursor, 3 },   // searches only from the cursor's event on
    { 2000.0, 2100.0, SeekStart::cursor, 4 },
    { 0.0, 1000.0, SeekStart::cursor, 2 },     // from the head the whole list is searched
};
} // namespace

TEST (SequenceData, SeekPlacesTheCursorBeforeTheFirstEventAtOrAfterTheTick)
{
    for (const auto& seek : seekCases)
    {
        SCOPED_TRACE (juce::String (seek.preSeekTick) + " then " + juce::String (seek.tick));
        auto channel = makeChannel (threeNotes);
        channel->seekTo (seek.preSeekTick, SeekStart::firstEvent);
        channel->seekTo (seek.tick, seek.start);
        EXPECT_EQ (cursorIdOf (*channel), seek.expectedCursorId);
    }
}

//==============================================================================
TEST (SequenceData, EmitsEventsWithSampleOffsetsAndContinuesFromTheCursor)
{
    auto channel = makeMarkers ({ { 40, 0 }, { 41, 240 }, { 42, 480 } });

    // The segment covers ticks 0 to 250 at two samples per tick, so tick 240 lands on sample 480
    // and tick 480 is left for a later block.
    EXPECT_EQ (emit (*channel, 0.0, 250.0, 0.0, 2.0),
               (std::vector<Emitted> { { 0, 40, true }, { 480, 41, true } }));
    EXPECT_EQ (cursorIdOf (*channel), 41);

    // Tick 480 is 230 ticks into this block, which makes sample 460.
    EXPECT_EQ (emit (*channel, 250.0, 250.0, 0.0, 2.0), (std::vector<Emitted> { { 460, 42, true } }))
        << "the next block goes on after the cursor";
    EXPECT_EQ (emit (*channel, 500.0, 250.0, 0.0, 2.0), std::vector<Emitted> {});

    // The cursor is still on the last marker here, so marker 40 can only sound if starting at tick
    // 0 resets it. The offset of 5 ticks gives sample 10.
    EXPECT_EQ (emit (*channel, 0.0, 10.0, 5.0, 2.0), (std::vector<Emitted> { { 10, 40, true } }))
        << "a segment starting at tick 0 starts from the head";
}

TEST (SequenceData, EmitsAcrossTheLoopEndAtTheOffsetOfEachPass)
{
    auto channel = makeMarkers ({ { 40, 0 }, { 41, 3600 } });
    channel->seekTo (3500.0, SeekStart::firstEvent);

    // Tick 3600 is 100 ticks in, plus the offset of 10. The loop wraps 340 ticks in, so tick 0 of
    // the next pass falls at 340 + 10 = 350 ticks, before both are scaled by 1.5.
    EXPECT_EQ (emit (*channel, 3500.0, 500.0, 10.0, 1.5),
               (std::vector<Emitted> { { (int) (110 * 1.5), 41, true }, { (int) (350 * 1.5), 40, true } }));
    EXPECT_EQ (cursorIdOf (*channel), 40);
}

TEST (SequenceData, ASegmentLongerThanTheLoopEmitsEveryFullPass)
{
    // One beat makes the loop 960 ticks, so a segment of 2500 holds two full passes and 580 ticks
    // of a third, enough to reach tick 480 again at 2400.
    auto channel = makeMarkers ({ { 40, 0 }, { 41, 480 } }, 1.0);

    EXPECT_EQ (emit (*channel, 0.0, 2500.0),
               (std::vector<Emitted> { { 0, 40, true },
                                       { 480, 41, true },
                                       { 960, 40, true },
                                       { 1440, 41, true },
                                       { 1920, 40, true },
                                       { 2400, 41, true } }));
}

TEST (SequenceData, AppliesShuffleAndNudgeToThePlayTick)
{
    auto channel = makeMarkers ({ { 40, 0 }, { 41, 240 }, { 42, 3839 } });
    channel->setShuffle (0.75);

    // A shuffle of 0.75 delays the off-beat step at 240 by 120 ticks to 360 and leaves tick 0
    // alone. The event at 3839 is pushed to the loop end or past it, and is dropped rather than
    // wrapped into the next pass.
    EXPECT_EQ (emit (*channel, 0.0, loopTicks), (std::vector<Emitted> { { 0, 40, true }, { 360, 41, true } }))
        << "a shuffled tick reaching the loop end is never emitted";
    channel->seekTo (3000.0, SeekStart::firstEvent);
    // Only tick 0 of the next pass sounds, at 3840 - 3000 = 840. The late marker at 3839 stays
    // silent here too.
    EXPECT_EQ (emit (*channel, 3000.0, 1000.0), (std::vector<Emitted> { { 840, 40, true } }));

    channel->setShuffle (0.5);
    // A nudge of 0.5 delays each event by 60 ticks, so a full nudge of 1 would be 120 ticks, half
    // a step.
    channel->setNudge (0.5);
    channel->seekTo (0.0, SeekStart::firstEvent);
    EXPECT_EQ (emit (*channel, 0.0, 400.0), (std::vector<Emitted> { { 60, 40, true }, { 300, 41, true } }));
}

TEST (SequenceData, ANegativeNudgeAtTickZeroSoundsAtTheStartOfItsPass)
{
    auto channel = makeMarkers ({ { 40, 0 } });
    channel->setNudge (-0.99);

    // About 118 ticks early, even with the offset of 30, comes out before the buffer starts, so
    // the event is held at sample 0 instead of being lost or given a negative position.
    EXPECT_EQ (emit (*channel, 0.0, 100.0, 30.0, 2.0), (std::vector<Emitted> { { 0, 40, true } }));

    // The pass that begins 40 ticks into this segment: 118 ticks early is before the segment.
    channel->seekTo (3800.0, SeekStart::firstEvent);
    EXPECT_EQ (emit (*channel, 3800.0, 100.0), (std::vector<Emitted> { { 0, 40, true } }));

    // A quarter nudge is 30 ticks early. The pass begins 40 ticks in, so the event fits at tick 10
    // and needs no clamping.
    channel->setNudge (-0.25);
    channel->seekTo (3800.0, SeekStart::firstEvent);
    EXPECT_EQ (emit (*channel, 3800.0, 100.0), (std::vector<Emitted> { { 10, 40, true } }));
}

TEST (SequenceData, TracksHeldNotesAndFlushesThemInNoteOrder)
{
    // Note 38 starts before note 36, so a flush in order of starting would differ from the
    // ascending note order expected below. The off for 36 and the velocity-0 note-on for 38 lie
    // after tick 150, beyond the first segment.
    auto channel = makeChannel();
    channel->insert (0, noteOn (38), 0);
    channel->insert (2, noteOn (36), 100);
    channel->insert (3, noteOff (36), 200);
    channel->insert (4, juce::MidiMessage::noteOn (1, 38, (juce::uint8) 0), 300);

    emit (*channel, 0.0, 150.0);
    EXPECT_TRUE (channel->isNoteHeld (36));
    EXPECT_TRUE (channel->isNoteHeld (38));

    juce::MidiBuffer flushed;
    channel->flushHeldNotes (flushed);
    EXPECT_EQ (emittedBy (flushed), (std::vector<Emitted> { { 0, 36, false }, { 0, 38, false } }));

    for (const auto metadata : flushed)
    {
        EXPECT_EQ (metadata.getMessage().getChannel(), 1);
        EXPECT_EQ (metadata.getMessage().getVelocity(), 0);
        // Passing false makes JUCE reject a note-on of velocity 0, so this requires a real
        // note-off message.
        EXPECT_TRUE (metadata.getMessage().isNoteOff (false));
    }

    EXPECT_FALSE (channel->isNoteHeld (36));
    flushed.clear();
    channel->flushHeldNotes (flushed);
    EXPECT_TRUE (flushed.isEmpty()) << "each note is released once";

    // Starting at tick 0 again replays both note-ons from the head, and the second segment then
    // reaches the two releases at 200 and 300.
    emit (*channel, 0.0, 150.0);
    emit (*channel, 150.0, 200.0);
    EXPECT_FALSE (channel->isNoteHeld (36)) << "a note-off clears the flag";
    EXPECT_FALSE (channel->isNoteHeld (38)) << "so does a note-on of velocity 0";
}

TEST (SequenceData, SetsTheVelocityOfOneEventAndCachesIt)
{
    auto channel = makeChannel (threeNotes);

    const auto velocityOf = [&] (int id)
    {
        // Stays -1 if no event has the id, which no real velocity can equal.
        int velocity = -1;
        channel->forEachEvent ([&] (const Channel::Event& event)
                               {
                                   if (event.id == id)
                                       velocity = event.message.getVelocity();
                               });
        return velocity;
    };

    // The 0 to 1 value is scaled to 127 and rounded: 0.5 * 127 = 63.5 becomes 64.
    channel->setVelocityById (2, 0.5f);
    EXPECT_EQ (velocityOf (2), 64);
    EXPECT_EQ (velocityOf (0), 100);

    channel->setVelocityById (2, 1.0f);
    EXPECT_EQ (velocityOf (2), 127) << "through the cache";

    // Neither 99 nor the removed 2 names an event when its velocity is set. Id 2 was edited
    // through the cache just before, so a removal must not leave the cache able to reach it.
    channel->setVelocityById (99, 0.1f);
    channel->removeById (2);
    channel->setVelocityById (2, 0.1f);
    EXPECT_EQ (eventsOf (*channel).size(), 5u) << "a removed event is neither found nor revived";

    channel->setVelocityById (0, 0.5f);
    EXPECT_EQ (velocityOf (0), 64);
    EXPECT_EQ (velocityOf (1), 0) << "the note's note-off keeps its velocity";
}

//==============================================================================
TEST (SequenceData, NothingHangsOrEmitsWithoutAPositiveLoop)
{
    struct LoopCase
    {
        int ticksPerBeat;
        double lengthBeats;
    };

    // The pair -960 and -4.0 multiplies to a positive 3840, so checking only the product would let
    // it through. NaN compares false with everything, so a test for "less than or equal to zero"
    // would miss it.
    const LoopCase loops[] = { { -1, 4.0 }, { 960, -1.0 }, { 960, 0.0 }, { 0, 4.0 }, { -960, -4.0 },
                               { 960, std::nan ("") } };

    for (const auto& loop : loops)
    {
        SCOPED_TRACE (juce::String (loop.ticksPerBeat) + " ticks per beat, " + juce::String (loop.lengthBeats));
        auto channel = makeMarkers ({ { 40, 0 }, { 41, 240 } });
        // The markers went in while the loop was valid. Making it invalid must silence them
        // without deleting them, which the count of 2 below confirms.
        channel->setTicksPerBeat (loop.ticksPerBeat);
        channel->setLength (loop.lengthBeats);

        channel->seekTo (1000.0, SeekStart::firstEvent);
        EXPECT_EQ (cursorIdOf (*channel), atHead);
        EXPECT_TRUE (emit (*channel, 0.0, 1.0e6).empty());
        EXPECT_TRUE (emit (*channel, 500.0, 1.0e6).empty());
        EXPECT_EQ (channel->getNumActiveEvents(), 2u);
    }

    // Here the loop is valid and the segment is not. An infinite length would mean endless passes,
    // so it has to be refused before any are emitted.
    auto channel = makeMarkers ({ { 40, 0 } });
    EXPECT_TRUE (emit (*channel, 0.0, std::numeric_limits<double>::infinity()).empty());
    EXPECT_TRUE (emit (*channel, std::nan (""), 100.0).empty());
}

TEST (SequenceData, DropsInsertsBeyondItsPoolAndLongMessages)
{
    // A capacity of 4 lets the test fill the pool with a few inserts.
    Channel channel (0, 4);

    for (int id = 0; id < 4; ++id)
        EXPECT_TRUE (channel.insert (id, noteOn(), id * 10));

    // A full pool refuses the new event and counts it, and never evicts a stored one to make room.
    EXPECT_FALSE (channel.insert (4, noteOn(), 5));
    EXPECT_EQ (channel.getNumDroppedInserts(), 1u);
    EXPECT_EQ (channel.getNumActiveEvents(), 4u);

    channel.removeById (1);
    EXPECT_TRUE (channel.insert (5, noteOn(), 5)) << "a removed event's node is reused";

    channel.clear();

    for (int id = 0; id < 4; ++id)
        EXPECT_TRUE (channel.insert (id, noteOn(), 0)) << "clearing returns every node";

    channel.clear();
    // Ten data bytes plus the two framing bytes make a message too long to store. It is refused
    // although the pool is empty, and the drop count reaching 2 shows that clear() does not reset
    // it.
    const juce::uint8 sysEx[] = { 1, 2, 3, 4, 5, 6, 7, 8, 9, 10 };
    EXPECT_FALSE (channel.insert (9, juce::MidiMessage::createSysExMessage (sysEx, (int) sizeof (sysEx)), 0));
    EXPECT_EQ (channel.getNumDroppedInserts(), 2u);
    EXPECT_EQ (channel.getNumActiveEvents(), 0u);
}

TEST (SequenceData, NeitherEmittingNorEditingAllocates)
{
    {
        // Proves that the counter works before a zero from it is relied on: one allocation and one
        // release make 2. The inner scope ends this count before the real one begins.
        quarn_test::ScopedAllocationCount counting;
        // Direct operator calls, unlike new-expressions, may not be optimised away.
        auto* probe = ::operator new (16);
        ::operator delete (probe);
        ASSERT_EQ (counting.stop(), 2) << "the counter must see allocations";
    }

    auto channel = makeChannel();
    juce::MidiBuffer output;
    // Reserves the buffer's storage before counting starts, so that adding messages later doesn't
    // have to grow it.
    output.ensureSize (64 * 1024);

    // Declared outside the counted scope so that the expectation can run after counting has
    // stopped.
    long calls = 0;
    {
        quarn_test::ScopedAllocationCount counting;

        // 600 steps make 1200 events, within the default capacity of 2048. The last one falls on
        // tick 599 * 6 + 5 = 3599, inside the 3840-tick loop.
        for (int step = 0; step < 600; ++step)
        {
            channel->insert (step * 2, noteOn (36 + step % 16), step * 6);
            channel->insert (step * 2 + 1, noteOff (36 + step % 16), step * 6 + 5);
        }

        for (int block = 0; block < 100; ++block)
        {
            output.clear();
            // The blocks run up to tick 10000, past two loop ends, so wrapping is measured as well
            // as plain playback.
            channel->emitSegment (output, block * 100.0, 100.0, 0.0, 0.5);
        }

        channel->seekTo (1234.0, SeekStart::firstEvent);
        channel->seekTo (2000.0, SeekStart::cursor);
        channel->setVelocityById (40, 0.25f);
        // Repeats the id so that the path through the velocity cache is counted too.
        channel->setVelocityById (40, 0.5f);
        channel->removeById (41);
        channel->rotate (-240, loopTicks);
        channel->clearForRecordedNote (960, 1199);
        channel->insert (channel->takeNextRecordId(), noteOn(), 960);
        output.clear();
        channel->flushHeldNotes (output);
        channel->clear();
        // Inserting and emitting once more after the clear covers reuse of returned nodes, and
        // leaves the single event expected at the end.
        channel->insert (7, noteOn(), 0);
        channel->emitSegment (output, 0.0, 10.0, 0.0, 1.0);

        calls = counting.stop();
    }

    EXPECT_EQ (calls, 0);
    EXPECT_EQ (channel->getNumActiveEvents(), 1u);
}

// An event is identified by its source and id together. Two sources may use equal ids on one
// channel, and an edit for one source must leave the other's events alone.
TEST (SequenceData, EventsOfTwoSourcesWithTheSameIdsNeverMeet)
{
    struct SourcedEvent
    {
        int source;
        int id;
        int tick;
        int velocity;

        bool operator== (const SourcedEvent&) const = default;
    };

    const auto eventsBySource = [] (const Channel& channel)
    {
        std::vector<SourcedEvent> events;
        channel.forEachEvent ([&] (const Channel::Event& e)
                              { events.push_back ({ e.source, e.id, e.tick, e.message.getVelocity() }); });
        return events;
    };

    // Source 1 and source 2 each have note 0 (ids 0 and 1) on the same slot.
    const auto makeShared = []
    {
        auto channel = makeChannel();
        for (const auto& [source, start, end] : { std::tuple { 1, 0, 100 }, std::tuple { 2, 480, 700 } })
        {
            channel->insert (0, noteOn(), start, source);
            channel->insert (1, noteOff(), end, source);
        }
        return channel;
    };

    // Source 2's note as inserted, which is the whole list once source 1's note has been removed.
    const std::vector<SourcedEvent> untouchedTwo { { 2, 0, 480, 100 }, { 2, 1, 700, 0 } };

    struct Case
    {
        const char* what;
        std::function<void (Channel&)> edit;
        std::vector<SourcedEvent> expected;
    };

    // Each edit targets source 1 only. Rotating by 960 moves its note from 0 and 100 to 960 and
    // 1060, behind source 2's note, which shows that order is kept across sources. The recording
    // range 0 to 900 also covers source 2's start at 480, yet only source 1's note is cleared.
    const Case cases[] = {
        { "remove", [] (Channel& c) { c.removeById (0, 1); c.removeById (1, 1); }, untouchedTwo },
        { "velocity", [] (Channel& c) { c.setVelocityById (0, 0.5f, 1); },
          { { 1, 0, 0, 64 }, { 1, 1, 100, 0 }, { 2, 0, 480, 100 }, { 2, 1, 700, 0 } } },
        { "rotate", [] (Channel& c) { c.rotate (960, loopTicks, 1); },
          { { 2, 0, 480, 100 }, { 2, 1, 700, 0 }, { 1, 0, 960, 100 }, { 1, 1, 1060, 0 } } },
        { "recording", [] (Channel& c) { c.clearForRecordedNote (0, 900, 1); }, untouchedTwo },
    };

    for (const auto& c : cases)
    {
        auto channel = makeShared();
        c.edit (*channel);
        EXPECT_EQ (eventsBySource (*channel), c.expected) << c.what;
    }
}
