/*
 * Exercises a sequence clip's MIDI conversion in both directions. Import tests build file bytes
 * with writeMidiFile, or with rawMidiFile where the exact event order matters, and then look at
 * the channels after importInto or at the raw result of readMidiData. Export tests fill channels
 * by hand, run exportClip and judge the file that JUCE's own reader parses back from the written
 * bytes. The clip counts 960 ticks to a beat, so times from a 480-tick file double on the way in
 * and beats times 960 give the expected export times. No clip is shared between tests, and the
 * tables of cases build a new LiveSequencer for each row that needs one.
 */
#include <gtest/gtest.h>

#include "SequenceFixtures.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <cstring>

using namespace sequence_fixtures;

namespace
{
struct FileNote
{
    int key;
    // Both are ticks in the file's own resolution, not the clip's. A negative off means that no
    // note-off is written, so { 37, 960, -1 } is a note that never ends.
    double on, off;
    int velocity = 100;
};

// Builds a one-track, format 1 file in memory. A bpm of 0 leaves the tempo event out altogether,
// so an import then meets a file that names no tempo.
juce::MemoryBlock writeMidiFile (const std::vector<FileNote>& notes, int ticksPerQuarter = 480, double bpm = 0.0)
{
    juce::MidiMessageSequence track;

    // The tempo event holds whole microseconds per quarter, and the cast truncates: 90 bpm gives
    // 666666, which reads back as about 90.0001. Tempo checks therefore need a small tolerance.
    if (bpm > 0.0)
        track.addEvent (juce::MidiMessage::tempoMetaEvent (static_cast<int> (60000000.0 / bpm)), 0.0);

    for (const auto& n : notes)
    {
        // A velocity of 0 is written as it stands, and by the MIDI convention such a note-on
        // counts as a note-off. The test of silent notes depends on it.
        track.addEvent (juce::MidiMessage::noteOn (1, n.key, static_cast<juce::uint8> (n.velocity)), n.on);
        if (n.off >= 0.0)
            track.addEvent (juce::MidiMessage::noteOff (1, n.key), n.off);
    }

    track.sort();
    juce::MidiFile file;
    file.setTicksPerQuarterNote (ticksPerQuarter);
    file.addTrack (track);

    juce::MemoryOutputStream out;
    file.writeTo (out, 1);
    return out.getMemoryBlock();
}

juce::String importInto (LiveSequencer& live, const juce::MemoryBlock& data, int root = -1)
{
    // The stream refers to the caller's block without copying it, so the block must live until the
    // import returns. A temporary passed as the argument does.
    juce::MemoryInputStream in (data, false);
    // Starts as a text no test expects: a result of "" then proves that the import set the
    // message, not that it left it alone.
    juce::String message = "not set";
    live.clip->importMidiFile (message, in, nullptr, root);
    return message;
}

std::vector<int> uuidsOf (const model::SequenceChannel& channel)
{
    std::vector<int> ids;
    for (auto* note : channel.getNotes())
        ids.push_back (note->uuid.getValue());
    return ids;
}

TEST (SequenceClipMidiImport, KickAt480TicksPerQuarter)
{
    LiveSequencer live;
    // Set away from 960 so that the ppq check at the end can pass only if the import writes the
    // value itself.
    live.clip->ppq.setValue (480, nullptr);
    const auto data = writeMidiFile ({ { 36, 0, 240 }, { 36, 480, 720 }, { 36, 960, 1200 }, { 36, 1440, 1680, 127 } }, 480, 90.0);

    EXPECT_EQ (importInto (live, data), "");

    auto* kick = live.channel (0);
    // Each file tick is two clip ticks: the note from 240 off at 480 per quarter ends at 480, and
    // the last one, 1440 to 1680, becomes 2880 to 3360.
    EXPECT_EQ (spansOf (*kick), (std::vector<Span> { { 0, 480 }, { 960, 1440 }, { 1920, 2400 }, { 2880, 3360 } }));
    // Ids go up in steps of two, so four notes take 0 to 6 and the channel's next id is 8.
    EXPECT_EQ (uuidsOf (*kick), (std::vector<int> { 0, 2, 4, 6 }));
    EXPECT_EQ (static_cast<int> (kick->nextUuid.getValue()), 8);
    EXPECT_NEAR (static_cast<double> (kick->getNotes()[3]->velocity.getValue()), 1.0, 1e-6);
    // The key has already chosen the channel, so the stored note is 0 and not 36.
    EXPECT_EQ (static_cast<int> (kick->getNotes()[0]->note.getValue()), 0);
    // The last note ends at 1680 / 480 = 3.5 beats and the length comes out as 4. Channel 15 gets
    // the same length although no note landed in it.
    EXPECT_DOUBLE_EQ (static_cast<double> (live.clip->lengthBeats.getValue()), 4.0);
    EXPECT_DOUBLE_EQ (static_cast<double> (live.channel (15)->lengthBeats.getValue()), 4.0);
    EXPECT_EQ (static_cast<int> (live.clip->ppq.getValue()), 960);
    EXPECT_NEAR (static_cast<double> (live.clip->bpmOriginal.getValue()), 90.0, 0.001);
}

TEST (SequenceClipMidiImport, RootNoteDecidesTheChannels)
{
    struct Case
    {
        std::vector<int> keys;
        int root;
        std::vector<size_t> expectedCounts; // notes in channels 0, 1, 2, 3
    };

    // A key goes to the channel numbered key minus root. With root -1 the import picks the root:
    // 35 and 36 land in channels 0 and 1, so the root was 35, yet 38 alone lands in channel 2, so
    // the root was 36 and not the lowest key. With root 36 given, keys 30 and 60 would need
    // channels -6 and 24, and are dropped without an error.
    const Case cases[] = {
        { { 35, 36 }, -1, { 1, 1, 0, 0 } },
        { { 38 }, -1, { 0, 0, 1, 0 } },
        { { 36, 39 }, 36, { 1, 0, 0, 1 } },
        { { 30, 60 }, 36, { 0, 0, 0, 0 } },
    };

    for (const auto& c : cases)
    {
        std::vector<FileNote> notes;
        // Notes start a quarter apart and last 100 ticks, so they never overlap and only the key
        // decides what is counted.
        for (size_t i = 0; i < c.keys.size(); ++i)
            notes.push_back ({ c.keys[i], 480.0 * static_cast<double> (i), 480.0 * static_cast<double> (i) + 100 });

        LiveSequencer live;
        EXPECT_EQ (importInto (live, writeMidiFile (notes), c.root), "");

        std::vector<size_t> counts;
        for (int i = 0; i < 4; ++i)
            counts.push_back (live.channel (i)->getNotes().size());
        EXPECT_EQ (counts, c.expectedCounts) << c.keys.front();
    }
}

TEST (SequenceClipMidiImport, IdsRunAcrossChannelsInFileOrder)
{
    LiveSequencer live;
    EXPECT_EQ (importInto (live, writeMidiFile ({ { 36, 0, 100 }, { 38, 100, 200 }, { 36, 200, 300 } })), "");

    // One counter serves the whole file: the notes get 0, 2 and 4 in time order, whichever channel
    // they go to. Each channel's own next id follows its own last note, so channel 0 holds 6 while
    // channel 2, whose only note is 2, holds 4.
    EXPECT_EQ (uuidsOf (*live.channel (0)), (std::vector<int> { 0, 4 }));
    EXPECT_EQ (uuidsOf (*live.channel (2)), (std::vector<int> { 2 }));
    EXPECT_EQ (static_cast<int> (live.channel (0)->nextUuid.getValue()), 6);
    EXPECT_EQ (static_cast<int> (live.channel (2)->nextUuid.getValue()), 4);
}

TEST (SequenceClipMidiImport, UnpairedAndSilentNoteOnsAreNotNotes)
{
    LiveSequencer live;
    // An import replaces what the clip held: this note lies in a channel the file does not touch,
    // and must still be gone afterwards.
    live.channel (3)->addNote (0, 0, 10, 1.0f, nullptr);
    // The second note-on has velocity 0 and acts as a note-off with nothing to end. The note on
    // key 37 has no note-off. Neither makes a note, so only 0 to 240, doubled to 480, is left.
    EXPECT_EQ (importInto (live, writeMidiFile ({ { 36, 0, 240 }, { 36, 480, 960, 0 }, { 37, 960, -1 } })), "");

    EXPECT_EQ (spansOf (*live.channel (0)), (std::vector<Span> { { 0, 480 } }));
    EXPECT_TRUE (live.channel (1)->getNotes().empty());
    EXPECT_TRUE (live.channel (3)->getNotes().empty());
}

TEST (SequenceClipMidiImport, FilesLongerThanSixteenBeatsKeepTheirNotes)
{
    LiveSequencer live;
    EXPECT_EQ (importInto (live, writeMidiFile ({ { 36, 0, 240 }, { 36, 480 * 19, 480 * 20 } })), "");

    // The length stops at 16 beats, but the note at beats 19 to 20 is kept beyond it, so a note's
    // end may exceed the clip's length.
    EXPECT_DOUBLE_EQ (static_cast<double> (live.clip->lengthBeats.getValue()), 16.0);
    EXPECT_EQ (spansOf (*live.channel (0)), (std::vector<Span> { { 0, 480 }, { 960 * 19, 960 * 20 } }));
}

TEST (SequenceClipMidiImport, EmptyAndShortFilesGetOneStep)
{
    struct Case
    {
        std::vector<FileNote> notes;
        double expectedLength;
    };

    // A quarter of a beat is the shortest length: no notes at all, or one note of a single tick,
    // both give 0.25. A note of 240 ticks at 480 per quarter fills 0.5 exactly and is not rounded
    // further.
    const Case cases[] = {
        { {}, 0.25 },
        { { { 36, 0, 1 } }, 0.25 },
        { { { 36, 0, 240 } }, 0.5 },
    };

    for (const auto& c : cases)
    {
        LiveSequencer live;
        EXPECT_EQ (importInto (live, writeMidiFile (c.notes)), "");
        EXPECT_DOUBLE_EQ (static_cast<double> (live.clip->lengthBeats.getValue()), c.expectedLength);
        EXPECT_DOUBLE_EQ (static_cast<double> (live.channel (0)->lengthBeats.getValue()), c.expectedLength);

        // Lengths from an empty file must leave the length operations finite.
        live.clip->rotateNotes (0.25f, nullptr);
        live.clip->growLength (1.0, nullptr);
        juce::MemoryOutputStream out;
        juce::String message;
        live.clip->exportMidiFile (message, out, "t", true, {});
        EXPECT_EQ (message, "");
    }
}

TEST (SequenceClipMidiImport, RefusedFilesLeaveTheClipAlone)
{
    // An SMPTE file counts in fractions of a second, not of a quarter note, so its times have no
    // fixed relation to beats. The file is otherwise well formed, which is why it gets a message
    // of its own.
    juce::MidiFile smpte;
    smpte.setSmpteTimeFormat (25, 40);
    smpte.addTrack (juce::MidiMessageSequence());
    juce::MemoryOutputStream smpteData;
    smpte.writeTo (smpteData, 1);

    // Three ways to be refused: no bytes, the right tag followed by " gar" where the header length
    // of 6 belongs, and a valid file with the wrong time format.
    const std::pair<juce::MemoryBlock, juce::String> cases[] = {
        { juce::MemoryBlock(), "Not a valid midi file." },
        { juce::MemoryBlock ("MThd garbage", 12), "Not a valid midi file." },
        { smpteData.getMemoryBlock(), "Invalid midi file time format." },
    };

    for (const auto& [data, expected] : cases)
    {
        LiveSequencer live;
        // A note put in beforehand, together with the fixture's length of 8 beats, shows that a
        // refused import changes neither notes nor length.
        live.channel (0)->addNote (0, 0, 10, 1.0f, nullptr);
        EXPECT_EQ (importInto (live, data), expected);
        EXPECT_EQ (live.channel (0)->getNotes().size(), 1u);
        EXPECT_DOUBLE_EQ (static_cast<double> (live.clip->lengthBeats.getValue()), 8.0);
    }
}

TEST (SequenceClipMidiImport, FarTicksAndExtremeTempoLandInsideTheClipLimits)
{
    LiveSequencer live;
    // One tick per quarter and a note far out: ticks x 960 leave int's range. A tempo of one
    // microsecond per quarter is sixty million beats per minute.
    const auto data = writeMidiFile ({ { 36, 0, 1 }, { 36, 200000000.0, 200000001.0 } }, 1, 60000000.0);

    EXPECT_EQ (importInto (live, data), "");
    for (auto* note : live.channel (0)->getNotes())
    {
        const auto start = static_cast<int> (note->start.getValue());
        const auto end = static_cast<int> (note->end.getValue());
        // 200,000,000 x 960 is 1.92e11, far above the largest int of about 2.1e9. What matters is
        // that the stored ticks keep their order and stay within the limit, so no exact position
        // is expected.
        EXPECT_TRUE (start >= 0 && end >= start && end <= model::maxStoredLengthBeats * 960) << start << " " << end;
    }
    EXPECT_EQ (static_cast<double> (live.clip->bpmOriginal.getValue()), model::maxStoredTempo);
}

TEST (SequenceClipMidiImport, FilesBeyondTheSizeOrNoteLimitAreRefused)
{
    // One note more than 65,536, at a resolution of 2 ticks per quarter.
    std::vector<FileNote> many;
    for (int i = 0; i < (1 << 16) + 1; ++i)
        many.push_back ({ 36, static_cast<double> (i), i + 0.5 });

    // One byte more than 16 MiB. It begins with the right tag, and the bytes after it are left
    // unset.
    juce::MemoryBlock huge ((size_t (16) << 20) + 1);
    std::memcpy (huge.getData(), "MThd", 4);

    for (const auto& data : { writeMidiFile (many, 2), huge })
    {
        LiveSequencer live;
        live.channel (0)->addNote (0, 0, 10, 1.0f, nullptr);
        // Any message will do here; the wording is left open. The note added beforehand must
        // survive the refusal.
        EXPECT_TRUE (importInto (live, data).isNotEmpty());
        EXPECT_EQ (live.channel (0)->getNotes().size(), 1u);
    }
}

/** Raw track events, written byte by byte: delay, then the message's bytes. */
juce::MemoryBlock rawMidiFile (const std::vector<std::vector<std::pair<int, std::vector<juce::uint8>>>>& tracks, int division = 480)
{
    // Writes a MIDI variable-length number: seven bits to a byte, highest first, with the top bit
    // set on every byte but the last. 200 becomes 0x81 0x48, from 200 >> 7 = 1 and 200 & 0x7f =
    // 0x48. The value must not be negative, as shifting it right would never reach 0 and the loop
    // would not end.
    const auto writeVariable = [] (juce::MemoryOutputStream& out, int value)
    {
        std::vector<juce::uint8> bytes { (juce::uint8) (value & 0x7f) };
        while ((value >>= 7) != 0)
            bytes.insert (bytes.begin(), (juce::uint8) ((value & 0x7f) | 0x80));
        out.write (bytes.data(), bytes.size());
    };

    juce::MemoryOutputStream out;
    out.write ("MThd", 4);
    // The header's length: three 16-bit numbers, which are the format, the track count and the
    // division.
    out.writeIntBigEndian (6);
    out.writeShortBigEndian (1);
    out.writeShortBigEndian ((short) tracks.size());
    out.writeShortBigEndian ((short) division);
    for (const auto& events : tracks)
    {
        // A chunk's length comes before its contents, so the track is collected in a stream of its
        // own first. No end-of-track event is added; a track holds just the events it was given.
        juce::MemoryOutputStream body;
        for (const auto& [delay, bytes] : events)
        {
            writeVariable (body, delay);
            body.write (bytes.data(), bytes.size());
        }
        out.write ("MTrk", 4);
        out.writeIntBigEndian ((int) body.getDataSize());
        out << body.getMemoryBlock();
    }
    return out.getMemoryBlock();
}

/** 2,048 note-ons, one on every key of every channel, never released, then controller events. */
juce::MemoryBlock heldNotesThenControllers (int numControllers)
{
    juce::MemoryOutputStream body;
    for (int channel = 0; channel < 16; ++channel)
        for (int key = 0; key < 128; ++key)
        {
            // A delay of 0 puts all the note-ons at tick 0; the status byte's low four bits carry
            // the channel.
            const juce::uint8 on[] { 0, (juce::uint8) (0x90 | channel), (juce::uint8) key, 100 };
            body.write (on, sizeof (on));
        }
    // Controllers follow one tick apart, so the last event lies at tick numControllers. A reader's
    // last time can be checked against that number.
    for (int i = 0; i < numControllers; ++i)
    {
        // Running status after the first: a delay and two data bytes each.
        const juce::uint8 first[] { 1, 0xb0, 7, 0 };
        const juce::uint8 next[] { 1, 7, (juce::uint8) (i & 0x7f) };
        if (i == 0)
            body.write (first, sizeof (first));
        else
            body.write (next, sizeof (next));
    }
    juce::MemoryOutputStream out;
    out.write ("MThd", 4);
    out.writeIntBigEndian (6);
    out.writeShortBigEndian (0);
    out.writeShortBigEndian (1);
    out.writeShortBigEndian (480);
    out.write ("MTrk", 4);
    out.writeIntBigEndian ((int) body.getDataSize());
    out << body.getMemoryBlock();
    return out.getMemoryBlock();
}

/** The notes the framework's own reader pairs, in the order an import walks them. */
std::vector<model::SequenceClip::MidiImport::Note> notesPairedByTheFramework (const juce::MemoryBlock& bytes)
{
    juce::MemoryInputStream in (bytes, false);
    juce::MidiFile file;
    EXPECT_TRUE (file.readFrom (in, true));
    std::vector<model::SequenceClip::MidiImport::Note> notes;
    // Reading with matching switched on has linked each note-on to its note-off. A note without
    // one repeats its start as its end and carries ended as false, so its end must not be
    // compared. A note-on of velocity 0 is not a note-on to JUCE and is passed over.
    for (int t = 0; t < file.getNumTracks(); ++t)
        for (const auto* event : *file.getTrack (t))
            if (event->message.isNoteOn())
                notes.push_back ({ event->message.getTimeStamp(),
                                   event->noteOffObject != nullptr ? event->noteOffObject->message.getTimeStamp() : event->message.getTimeStamp(),
                                   event->message.getNoteNumber(), (int) event->message.getVelocity(), event->noteOffObject != nullptr });
    return notes;
}

TEST (SequenceClipMidiImport, NotesArePairedAsTheFrameworkPairsThem)
{
    using Event = std::pair<int, std::vector<juce::uint8>>;
    const auto on = [] (int delay, int channel, int key, int velocity = 100)
    { return Event { delay, { (juce::uint8) (0x90 | channel), (juce::uint8) key, (juce::uint8) velocity } }; };
    const auto off = [] (int delay, int channel, int key) { return Event { delay, { (juce::uint8) (0x80 | channel), (juce::uint8) key, 0 } }; };
    const auto controller = [] (int delay, int number) { return Event { delay, { 0xb0, (juce::uint8) number, 1 } }; };
    // 0x07a120 is 500,000 microseconds per quarter, or 120 bpm.
    const Event tempo { 0, { 0xff, 0x51, 3, 0x07, 0xa1, 0x20 } };

    // Delays count from the preceding event of the same track. No results are written down, since
    // JUCE's own pairing supplies them. The key bytes above 127 are chosen to collide in a table
    // indexed by channel x 128 + key: 200 on channel 0 and 72 on channel 1 both give 200, and 255
    // on channel 15 gives 2175, past the 2,048 entries of such a table.
    const std::vector<std::pair<const char*, std::vector<std::vector<Event>>>> cases {
        { "a note-on again before its note-off", { { on (0, 0, 36), on (10, 0, 36), off (10, 0, 36) } } },
        { "a note-off and a note-on of one time", { { on (0, 0, 36), on (10, 0, 38), off (0, 0, 36), on (0, 0, 36), off (5, 0, 36), off (0, 0, 38) } } },
        { "a silent note-on ends a note", { { on (0, 0, 40), on (20, 0, 40, 0), on (0, 0, 40) } } },
        { "keys on other channels are other keys", { { on (0, 0, 36), on (0, 1, 36), off (5, 1, 36), off (5, 0, 36) } } },
        { "a controller of the key's number ends nothing", { { on (0, 0, 7), controller (3, 7), off (3, 0, 7) } } },
        { "notes held to the end", { { on (0, 0, 36), on (1, 0, 37), off (1, 0, 37) } } },
        { "a note-off of nothing", { { off (0, 0, 36), on (4, 0, 36), off (4, 0, 36), off (4, 0, 36) } } },
        { "key bytes above 127", { { on (0, 0, 200), on (0, 1, 72), off (4, 1, 72), on (1, 15, 255), off (2, 15, 255), off (1, 0, 200) } } },
        { "two tracks and tempo", { { tempo, on (0, 0, 36), off (5, 0, 36) }, { on (2, 0, 36), off (9, 0, 36), on (1, 0, 41) } } },
    };

    for (const auto& [label, tracks] : cases)
    {
        SCOPED_TRACE (label);
        const auto bytes = rawMidiFile (tracks);
        model::SequenceClip::MidiImport read;
        ASSERT_EQ (model::SequenceClip::readMidiData (bytes.getData(), bytes.getSize(), read), "");
        const auto expected = notesPairedByTheFramework (bytes);
        // Must stop here on a mismatch, because the loop indexes both lists by the same number.
        ASSERT_EQ (read.notes.size(), expected.size());
        for (size_t i = 0; i < expected.size(); ++i)
        {
            SCOPED_TRACE (i);
            EXPECT_EQ (read.notes[i].start, expected[i].start);
            EXPECT_EQ (read.notes[i].ended, expected[i].ended);
            if (expected[i].ended)
            {
                EXPECT_EQ (read.notes[i].end, expected[i].end);
            }
            EXPECT_EQ (read.notes[i].noteNumber, expected[i].noteNumber);
            EXPECT_EQ (read.notes[i].velocity, expected[i].velocity);
        }
    }
}

TEST (SequenceClipMidiImport, HeldNotesAmongManyEventsAreReadAndACancelStopsTheRead)
{
    // The framework's matching searched from every held note to the track's end.
    const auto bytes = heldNotesThenControllers (1 << 20);
    model::SequenceClip::MidiImport read;
    ASSERT_EQ (model::SequenceClip::readMidiData (bytes.getData(), bytes.getSize(), read), "");
    // 16 channels x 128 keys. All are reported although none ended, and the last time is that of
    // the final controller, not of a note.
    EXPECT_EQ (read.numNoteOns, 2048);
    EXPECT_EQ (read.lowestNote, 0);
    EXPECT_TRUE (std::none_of (read.notes.begin(), read.notes.end(), [] (const auto& note) { return note.ended; }));
    EXPECT_EQ (read.lastTime, (double) (1 << 20));

    // The callback lets the read go on at its first call and stops it at the second. A count of
    // exactly 2 shows that it is asked repeatedly during a long read, and not again once it has
    // said stop.
    int looks = 0;
    model::SequenceClip::MidiImport stopped;
    EXPECT_EQ (model::SequenceClip::readMidiData (bytes.getData(), bytes.getSize(), stopped, [&looks] { return ++looks > 1; }),
               model::SequenceClip::midiReadStoppedMessage);
    EXPECT_EQ (looks, 2);

    LiveSequencer live;
    live.channel (0)->addNote (0, 0, 10, 1.0f, nullptr);
    // Notes that never end are no error. The import succeeds, brings in nothing and still clears
    // the note added above.
    EXPECT_EQ (importInto (live, bytes), "");
    for (int channel = 0; channel < 16; ++channel)
        EXPECT_TRUE (live.channel (channel)->getNotes().empty());
}

struct ExportedEvent
{
    double time;
    bool on;
    int key;
    int velocity;

    // Comparing doubles exactly works here because times read back from a file are whole ticks.
    bool operator== (const ExportedEvent& other) const
    {
        return time == other.time && on == other.on && key == other.key && velocity == other.velocity;
    }
};

// Lets a failed comparison print events as text such as "on 36 @0 v127".
std::ostream& operator<< (std::ostream& os, const ExportedEvent& e)
{
    return os << (e.on ? "on " : "off ") << e.key << " @" << e.time << " v" << e.velocity;
}

struct ExportResult
{
    juce::String message;
    juce::MidiFile file;
    // Stays -1 when nothing was parsed, which is no valid MIDI format.
    int format = -1;
    std::vector<ExportedEvent> notes;
};

ExportResult exportClip (model::SequenceClip& clip, bool groove = false, const std::vector<int>& leaveOut = {})
{
    ExportResult result;
    juce::MemoryOutputStream out;
    clip.exportMidiFile (result.message, out, "Beat", groove, leaveOut);

    // Nothing written (an export refused): copying an empty block would hand memcpy a null pointer.
    if (out.getDataSize() == 0)
        return result;

    juce::MemoryInputStream in (out.getData(), out.getDataSize(), false);
    if (result.file.readFrom (in, true, &result.format) && result.file.getNumTracks() == 1)
        for (const auto* event : *result.file.getTrack (0))
            if (event->message.isNoteOnOrOff())
                result.notes.push_back ({ event->message.getTimeStamp(), event->message.isNoteOn(),
                                          event->message.getNoteNumber(), event->message.getVelocity() });
    return result;
}

TEST (SequenceClipMidiExport, FormatOneAtTheClipTicksPerBeat)
{
    LiveSequencer live (2);
    live.clip->lengthBeats.setValue (4.0, nullptr);
    live.channel (0)->lengthBeats.setValue (2.0, nullptr);
    live.channel (0)->addNote (0, 0, 240, 1.0f, nullptr);
    live.channel (0)->addNote (0, 1920, 2000, 1.0f, nullptr); // at the channel's end: never exported
    live.channel (1)->lengthBeats.setValue (4.0, nullptr);
    live.channel (1)->target.setValue (4, nullptr);
    live.channel (1)->addNote (0, 960, 1200, 0.5f, nullptr);

    // Channel 0 is 2 beats long in a clip of 4, so its note at 0 plays again at 2 x 960 = 1920.
    // Channel 1 has target 4, which gives key 36 + 4 = 40. Its velocity of 0.5 x 127 = 63.5 is
    // written as 64, and a note-off carries the velocity of its note-on.
    const auto result = exportClip (*live.clip);

    ASSERT_EQ (result.message, "");
    ASSERT_EQ (result.format, 1);
    EXPECT_EQ (result.file.getTimeFormat(), 960);
    const auto& track = *result.file.getTrack (0);
    EXPECT_TRUE (track.getEventPointer (0)->message.isTrackNameEvent());
    EXPECT_EQ (track.getEventPointer (0)->message.getTextFromTextMetaEvent(), "Beat");
    EXPECT_EQ (result.notes, (std::vector<ExportedEvent> { { 0, true, 36, 127 }, { 240, false, 36, 127 },
                                                         { 960, true, 40, 64 }, { 1200, false, 40, 64 },
                                                         { 1920, true, 36, 127 }, { 2160, false, 36, 127 } }));
}

// A host loops a clip by its end-of-track: it must lie at the clip's length, not at its last note.
TEST (SequenceClipMidiExport, TheTrackEndsAtTheClipLength)
{
    // The expected end is beats x 960. Where the channels fit the clip it is the clip's own
    // length, 8 x 960 = 7680, and the reset length of 16 plays no part. Channels of 3 and 4 beats
    // run on to the reset instead, 12 x 960 = 11520. A note that runs past the end does not move
    // it.
    const struct
    {
        const char* what;
        double clipBeats, resetBeats;
        std::vector<double> channelBeats;
        int noteStart, noteEnd;
        double expectedEnd;
    } cases[] {
        { "eight beats, last note short of the end", 8.0, 16.0, { 8.0 }, 7200, 7439, 7680.0 },
        { "note running past the end", 4.0, 16.0, { 4.0 }, 3600, 5000, 3840.0 },
        { "polyrhythm up to its reset", 4.0, 12.0, { 3.0, 4.0 }, 0, 100, 11520.0 },
        { "one beat", 1.0, 16.0, { 1.0 }, 0, 10, 960.0 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        LiveSequencer live (static_cast<int> (c.channelBeats.size()));
        live.clip->lengthBeats.setValue (c.clipBeats, nullptr);
        live.clip->polyrhythmResetBeats.setValue (c.resetBeats, nullptr);
        for (size_t i = 0; i < c.channelBeats.size(); ++i)
        {
            live.channel (static_cast<int> (i))->lengthBeats.setValue (c.channelBeats[i], nullptr);
            live.channel (static_cast<int> (i))->addNote (0, c.noteStart, c.noteEnd, 1.0f, nullptr);
        }

        const auto result = exportClip (*live.clip);
        ASSERT_EQ (result.message, "");
        const auto& track = *result.file.getTrack (0);
        const auto& last = track.getEventPointer (track.getNumEvents() - 1)->message;
        EXPECT_TRUE (last.isEndOfTrackMetaEvent());
        EXPECT_EQ (last.getTimeStamp(), c.expectedEnd);
        EXPECT_EQ (track.getEndTime(), c.expectedEnd);
    }
}

// Velocities can come from files: whatever a note holds, the byte written is inside 0..127.
TEST (SequenceClipMidiExport, VelocitiesOutsideTheirRangeAreLimited)
{
    // Finite values are limited to the nearer end of the range, while infinities of either sign
    // and not-a-number all give 127. Text reads as the number 0, and 0.5 x 127 = 63.5 rounds up to
    // 64.
    const struct
    {
        const char* what;
        juce::var stored;
        int expected;
    } cases[] {
        { "three billion", 3.0e9, 127 },
        { "infinite", std::numeric_limits<double>::infinity(), 127 },
        { "minus infinite", -std::numeric_limits<double>::infinity(), 127 },
        { "negative", -2.0, 0 },
        { "not a number", std::numeric_limits<double>::quiet_NaN(), 127 },
        { "text", "loud", 0 },
        { "half", 0.5, 64 },
    };

    for (const auto& [what, stored, expected] : cases)
    {
        SCOPED_TRACE (what);
        LiveSequencer live (1);
        live.clip->lengthBeats.setValue (4.0, nullptr);
        live.channel (0)->lengthBeats.setValue (4.0, nullptr);
        live.channel (0)->addNote (0, 0, 240, 1.0f, nullptr);
        // Set on the stored property directly, since addNote takes a float and could not carry
        // text.
        live.channel (0)->getNotes()[0]->velocity.setValue (stored, nullptr);

        const auto result = exportClip (*live.clip);
        ASSERT_EQ (result.message, "");
        // A note-on written with velocity 0 reads back as a note-off, so the count and the
        // velocity are checked, but not which event is on.
        ASSERT_EQ (result.notes.size(), 2u);
        EXPECT_EQ (result.notes[0].velocity, expected);
    }
}

TEST (SequenceClipMidiExport, PolyrhythmsRunToTheResetLength)
{
    LiveSequencer live (2);
    live.clip->lengthBeats.setValue (4.0, nullptr);
    live.clip->polyrhythmResetBeats.setValue (12.0, nullptr);
    live.channel (0)->lengthBeats.setValue (3.0, nullptr);
    live.channel (0)->addNote (0, 0, 100, 1.0f, nullptr);
    live.channel (1)->lengthBeats.setValue (4.0, nullptr);
    live.channel (1)->addNote (0, 0, 100, 1.0f, nullptr);

    const auto result = exportClip (*live.clip);

    std::vector<double> kickOns, snareOns;
    for (const auto& e : result.notes)
        if (e.on)
            (e.key == 36 ? kickOns : snareOns).push_back (e.time);

    // 12 beats are 11520 ticks: four passes of 3 beats (2880 ticks) and three passes of 4 beats
    // (3840 ticks), after which both channels would start together again.
    EXPECT_EQ (kickOns, (std::vector<double> { 0, 2880, 5760, 8640 }));
    EXPECT_EQ (snareOns, (std::vector<double> { 0, 3840, 7680 }));
}

TEST (SequenceClipMidiExport, GrooveShufflesAndNudges)
{
    struct Case
    {
        double shuffle, nudge;
        int start;
        double expected;
    };

    // A shuffle of 0.75 moves the note at 240 to 360, three quarters of the way through a 480-tick
    // pair of steps. A nudge of 0.5 delays a note by 60 ticks.
    const Case cases[] = {
        { 0.75, 0.0, 240, 360 },
        { 0.5, 0.5, 0, 60 },
        { 0.5, -0.5, 0, -1 }, // moved before the start: left out
    };

    for (const auto& c : cases)
    {
        LiveSequencer live (1);
        live.clip->globalShuffle.setValue (c.shuffle, nullptr);
        live.channel (0)->nudge.setValue (c.nudge, nullptr);
        live.channel (0)->addNote (0, c.start, c.start + 100, 1.0f, nullptr);

        const auto result = exportClip (*live.clip, true);

        if (c.expected < 0)
            EXPECT_TRUE (result.notes.empty());
        else
            ASSERT_FALSE (result.notes.empty()) << c.shuffle;

        // The row that expects no notes also comes through here, and indexing its empty list would
        // be out of range. Where there are notes, start and end move together, so the length of
        // 100 is kept.
        if (! result.notes.empty())
        {
            EXPECT_EQ (result.notes[0].time, c.expected);
            EXPECT_EQ (result.notes[1].time, c.expected + 100);
        }
    }
}

TEST (SequenceClipMidiExport, NoteOffsAreCutAtTheEndAndBeforeOverlaps)
{
    LiveSequencer live (1);
    live.clip->lengthBeats.setValue (4.0, nullptr);
    live.channel (0)->lengthBeats.setValue (4.0, nullptr);
    live.channel (0)->addNote (0, 0, 600, 1.0f, nullptr);
    live.channel (0)->addNote (0, 480, 700, 1.0f, nullptr);
    live.channel (0)->addNote (0, 3600, 5000, 1.0f, nullptr);

    const auto result = exportClip (*live.clip);

    // The first note would end at 600, after the next one starts at 480 on the same key, so it is
    // cut to 479, one tick before. The last is cut from 5000 to the clip's end at 4 x 960 = 3840.
    EXPECT_EQ (result.notes, (std::vector<ExportedEvent> { { 0, true, 36, 127 }, { 479, false, 36, 127 },
                                                         { 480, true, 36, 127 }, { 700, false, 36, 127 },
                                                         { 3600, true, 36, 127 }, { 3840, false, 36, 127 } }));
}

TEST (SequenceClipMidiExport, LeftOutChannelsAndWriteFailures)
{
    LiveSequencer live (3);
    for (int i = 0; i < 3; ++i)
        live.channel (i)->addNote (0, 0, 100, 1.0f, nullptr);

    const auto keysAfterLeavingOut = [&live] (const std::vector<int>& leaveOut)
    {
        std::vector<int> keys;
        for (const auto& e : exportClip (*live.clip, false, leaveOut).notes)
            if (e.on)
                keys.push_back (e.key);
        // All the notes start at tick 0, so sorting keeps the comparison independent of the order
        // in which channels are written.
        std::sort (keys.begin(), keys.end());
        return keys;
    };

    // Each number is an index into the channels still left after the earlier removals: { 0, 0 }
    // takes out key 36 and then 37, leaving 38. An index past the end, such as 7, is ignored.
    EXPECT_EQ (keysAfterLeavingOut ({ 0, 0 }), (std::vector<int> { 38 }));
    EXPECT_EQ (keysAfterLeavingOut ({ 1, 7 }), (std::vector<int> { 36, 38 }));
    EXPECT_EQ (exportClip (*live.clip, false, { 0, 0, 0 }).message, "All sequence channels are muted. Nothing to export.");

    struct FailingStream : juce::OutputStream
    {
        void flush() override {}
        bool setPosition (juce::int64) override { return false; }
        juce::int64 getPosition() override { return 0; }
        bool write (const void*, size_t) override { return false; }
    } failing;

    juce::String message;
    std::vector<juce::MidiMessage> observed;
    live.clip->exportMidiFile (message, failing, "t", false, {}, [&observed] (const juce::MidiMessage& m) { observed.push_back (m); });
    EXPECT_EQ (message, "Could not write to output");
    // Messages reach the observer even though the stream refuses every write. Three notes with
    // their note-offs make up six of the seven.
    EXPECT_EQ (observed.size(), 7u);
}
} // namespace
