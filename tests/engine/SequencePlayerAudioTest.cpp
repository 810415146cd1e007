/*
 * Drives the audio half of the sequence player block by block and compares the MIDI that comes out
 * with sample positions worked out by hand. The rig numbers its blocks across render calls, so a
 * test can render, change a setting and render on in one continuous timeline. Calls that the
 * player queues for the message thread are counted and discarded, not run. Work that might loop
 * without end on odd input runs on a second thread under a time limit. Expected positions rest on
 * one ratio: at 48000 Hz, 120 bpm and 960 ticks per beat, a tick is 25 samples.
 */
#include "audio/ControllerManager.h"
#include "engine/SequencePlayer.h"

#include <gtest/gtest.h>

#include "support/AllocationCounter.h"

#include <chrono>
#include <cmath>
#include <cstdlib>
#include <functional>
#include <future>
#include <limits>
#include <memory>
#include <vector>

namespace
{
using Audio = engine::SequencePlayer::Audio;

constexpr double rate = 48000.0;
constexpr int blockSize = 512;
constexpr int ticksPerBeat = 960;
// A beat lasts half a second at 120 bpm, so 24000 samples. Divided by 960 ticks that gives a whole
// number, which lets the tests state exact positions; another rate or resolution could bring
// rounding into them.
constexpr double samplesPerBeatAt120 = rate / 2.0; // 25 samples per tick

struct Emitted
{
    // Counted from the rig's block 0, not from the start of the block that held the event.
    std::int64_t sample;
    int note;
    bool on;
};

/** A player driven block by block, as the processor drives it, with the model's values set
    directly on the audio half. */
struct PlayerRig
{
    // Leaving out the first block suits tests about what the very first block does. Lengths are in
    // beats, so a channel repeats after 4 × 960 = 3840 ticks and the whole cycle restarts after 16
    // × 960 = 15360.
    explicit PlayerRig (bool hostSyncAvailable = true, bool renderFirstBlock = true) : player (manager, hostSyncAvailable)
    {
        player.prepareToPlay (blockSize, rate);
        audio.setBpm (120.0);
        audio.setTicksPerBeat (ticksPerBeat);
        audio.setClipLength (4);
        audio.setPolyrhythmResetLength (16.0);

        // Every pad is played by one model channel, source 0, which also takes its recordings.
        for (int slot = 0; slot < 16; ++slot)
        {
            audio.setChannelLength (slot, 4.0);
            audio.setRecordSource (slot, 0);
        }

        // The first block tells the player the host is stopped, as a host without a transport
        // does; a later stop would otherwise end the playing that a test starts.
        if (! renderFirstBlock)
            return;

        TransportSnapshot idle;
        idle.blockLength = blockSize;
        // Rendered directly rather than through play(), so renderedBlocks stays 0 and the first
        // block of a test is still the one hostBlock marks as a jump.
        audio.renderEvents (idle);
        manager.getAudioToMessageQueue().discardAll();
    }

    // Start and end are ticks. The note-on takes `id` and the note-off `id + 1`, so callers step
    // ids by two within a slot. Slot n plays MIDI note 36 + n, which is how the tests tell slots
    // apart in the output.
    void addNote (int slot, int id, int start, int end, int velocity = 100)
    {
        audio.insertEvent (slot, 0, id, juce::MidiMessage::noteOn (1, 36 + slot, (juce::uint8) velocity), start);
        audio.insertEvent (slot, 0, id + 1, juce::MidiMessage::noteOff (1, 36 + slot, (juce::uint8) velocity), end);
    }

    /** A host transport that plays on from `startBeats`; the first block counts as a jump. */
    TransportSnapshot hostBlock (std::int64_t blockIndex, double startBeats, double bpm = 120.0) const
    {
        TransportSnapshot transport;
        transport.tempo = bpm;
        transport.playing = true;
        transport.blockLength = blockSize;
        transport.blockDuration = blockSize / rate;
        transport.timeInSamples = blockIndex * blockSize;
        // Samples become seconds, then minutes, then beats. Block 100 at 120 bpm starts at sample
        // 51200, which is 1.0667 seconds or 2.1333 beats after `startBeats`.
        transport.songPosition = startBeats + (double) (blockIndex * blockSize) / rate / 60.0 * bpm;
        // The index runs on over later render calls, so those continue the song without another
        // relocation.
        transport.jumped = blockIndex == 0;
        return transport;
    }

    /** Renders blocks and collects the note events at absolute sample positions. */
    std::vector<Emitted> render (int numBlocks, const std::function<TransportSnapshot (std::int64_t)>& makeTransport)
    {
        std::vector<Emitted> events;
        play (numBlocks, makeTransport, &events);
        return events;
    }

    /** Renders blocks; collects their note events only when given somewhere to put them. */
    void play (int numBlocks, const std::function<TransportSnapshot (std::int64_t)>& makeTransport,
               std::vector<Emitted>* events = nullptr)
    {
        for (int i = 0; i < numBlocks; ++i)
        {
            const auto block = renderedBlocks++;
            const auto& output = audio.renderEvents (makeTransport (block));

            if (events == nullptr)
                continue;

            for (const auto metadata : output)
            {
                const auto message = metadata.getMessage();
                // Other messages are left out, so the expected lists hold notes alone. JUCE counts
                // a note-on of velocity 0 as a note-off, and it would be stored with `on` false.
                if (message.isNoteOnOrOff())
                    events->push_back ({ block * blockSize + metadata.samplePosition, message.getNoteNumber(), message.isNoteOn() });
            }
        }
    }

    // Sets the block length and leaves the rest of the snapshot at its defaults, so movement comes
    // from the player's own play state and tempo.
    std::vector<Emitted> renderOwnTransport (int numBlocks)
    {
        return render (numBlocks, [] (std::int64_t)
                       {
                           TransportSnapshot transport;
                           transport.blockLength = blockSize;
                           return transport;
                       });
    }

    // Counts the calls queued since the last count and empties the queue without running them, so
    // each count covers only what happened in between. Tests call it once just to clear earlier
    // reports.
    int countReports()
    {
        const auto count = manager.getAudioToMessageQueue().getNumReady();
        manager.getAudioToMessageQueue().discardAll();
        return count;
    }

    // The order of these members matters: the player is built from the manager, and `audio` refers
    // into the player, so each must exist before the next and be destroyed after it.
    audio::ControllerManager manager { juce::Thread::getCurrentThreadId(), false };
    engine::SequencePlayer player;
    Audio& audio = player.getAudio();
    std::int64_t renderedBlocks = 0;
};

std::vector<std::int64_t> noteOnSamples (const std::vector<Emitted>& events, int note)
{
    std::vector<std::int64_t> samples;
    for (const auto& e : events)
        if (e.on && e.note == note)
            samples.push_back (e.sample);
    return samples;
}

std::vector<std::int64_t> beatsToSamples (std::initializer_list<int> beats)
{
    std::vector<std::int64_t> samples;
    for (auto beat : beats)
        samples.push_back ((std::int64_t) (beat * samplesPerBeatAt120));
    return samples;
}

/** Runs the work on another thread and fails, rather than hanging the test program, when it
    does not come back. Not a speed test: the limit is generous. */
void expectReturns (std::function<void()> work)
{
    // The explicit launch policy forces a thread of its own. A deferred task would not start until
    // someone waited for its result, and wait_for would report it as not ready.
    auto done = std::async (std::launch::async, std::move (work));

    if (done.wait_for (std::chrono::seconds (10)) != std::future_status::ready)
    {
        ADD_FAILURE() << "the audio thread did not come back";
        // Returning is no way out here: the destructor of a future from std::async waits for its
        // task, so the test program would hang on the very thread that is stuck.
        std::abort();
    }
}
} // namespace

TEST (SequencePlayerAudio, FollowsTheHostSampleAccuratelyAcrossBlocks)
{
    PlayerRig rig;
    rig.audio.setHostSync (true);
    // Ticks 511 and 512 fall on either side of the boundary between blocks 24 and 25.
    rig.addNote (0, 0, 0, 100);
    rig.addNote (0, 2, 240, 300);
    rig.addNote (0, 4, 511, 512);
    // Tick 512 is sample 12800, exactly the first sample of block 25, while tick 511 at 12775 is
    // 25 samples before the end of block 24. Neither may be lost or played twice.
    rig.addNote (1, 0, 512, 600);
    rig.addNote (1, 2, 3839, 3840);

    const auto events = rig.render (200, [&rig] (std::int64_t block) { return rig.hostBlock (block, 0.0); });

    // The channel is 96000 samples long and 200 blocks end at 102400. The notes at ticks 0 and 240
    // therefore come round again at 96000 and 102000, while the next pass of tick 511, at 108775,
    // lies beyond the end.
    EXPECT_EQ (noteOnSamples (events, 36), (std::vector<std::int64_t> { 0, 6000, 12775, 96000, 102000 }));
    EXPECT_EQ (noteOnSamples (events, 37), (std::vector<std::int64_t> { 12800, 95975 }));
    EXPECT_TRUE (rig.audio.isPlaying());
}

TEST (SequencePlayerAudio, PlayPressedBeforeTheFirstBlockIsNotStoppedByIt)
{
    // With no idle block rendered, the block that follows is the first word of a stopped host. It
    // must not be read as a change from playing to stopped, which would cancel the play request
    // made before it.
    PlayerRig rig (true, false);
    rig.addNote (0, 0, 0, 100);
    rig.audio.setPlaying (true);

    const auto events = rig.renderOwnTransport (4);

    EXPECT_TRUE (rig.audio.isPlaying());
    EXPECT_EQ (noteOnSamples (events, 36), (std::vector<std::int64_t> { 0 }));

    // A synced player joins a host that already plays at the first block.
    PlayerRig synced (true, false);
    synced.addNote (0, 0, 0, 100);
    synced.audio.setHostSync (true);

    const auto syncedEvents = synced.render (4, [&synced] (std::int64_t block) { return synced.hostBlock (block, 0.0); });

    EXPECT_TRUE (synced.audio.isPlaying());
    EXPECT_EQ (noteOnSamples (syncedEvents, 36), (std::vector<std::int64_t> { 0 }));
}

TEST (SequencePlayerAudio, RelocatesOnAHostJumpOnly)
{
    PlayerRig rig;
    rig.audio.setHostSync (true);
    rig.addNote (0, 0, 1920, 2000); // beat 2

    // The host starts at beat 1.5 and jumps back to 0 at block 100.
    const auto events = rig.render (120, [&rig] (std::int64_t block)
                                    {
                                        // The negative start cancels the beats that have gone by:
                                        // 100 blocks are 2.1333 beats, so the song position at
                                        // block 100 comes out as 0 and runs on from there.
                                        auto transport = rig.hostBlock (block, block < 100 ? 1.5 : -100.0 * blockSize / samplesPerBeatAt120);
                                        transport.jumped = block == 0 || block == 100;
                                        return transport;
                                    });

    // Beat 2 is half a beat after the start; after the jump the note is not due again yet.
    EXPECT_EQ (noteOnSamples (events, 36), (std::vector<std::int64_t> { 12000 }));
    // Twenty blocks follow the jump, 10240 samples or 409.6 ticks, far short of the note at tick
    // 1920. Had the jump been missed, the position would be near beat 4.
    EXPECT_NEAR (rig.audio.getCyclePosition(), 20 * blockSize / 25.0, 1.0e-6);
}

TEST (SequencePlayerAudio, SongPositionRelocationUsesTheMultiplierAndAudioPositionIgnoresIt)
{
    struct Case
    {
        engine::SequencePlayer::HostSyncType type;
        double songPosition;
        std::int64_t timeInSamples;
        double expectedBeats;
    };

    // A song position is multiplied by 2 and then wrapped into the 16-beat cycle: -1 becomes -2
    // and wraps to 14. The audio position is turned into beats at the plain tempo instead: 72000
    // samples are 1.5 seconds, which is 3 beats at 120 bpm.
    const Case cases[] = {
        { engine::SequencePlayer::HostSyncType::SongPosition, 3.0, 0, 6.0 },
        { engine::SequencePlayer::HostSyncType::SongPosition, -1.0, 0, 14.0 },
        { engine::SequencePlayer::HostSyncType::SongPosition, 9.0, 0, 2.0 },  // 18 beats in a 16-beat cycle
        { engine::SequencePlayer::HostSyncType::AudioPosition, 0.0, 72000, 3.0 },
    };

    for (const auto& c : cases)
    {
        PlayerRig rig;
        rig.audio.setTempoMultiplier (2.0);
        rig.audio.setHostSync (true);
        rig.audio.setHostSyncType (c.type);

        TransportSnapshot transport;
        transport.songPosition = c.songPosition;
        transport.timeInSamples = c.timeInSamples;
        // The jump flag is what makes the player take up the host's position, so a single block is
        // enough to see where it lands.
        transport.jumped = true;
        rig.audio.renderEvents (transport);

        EXPECT_DOUBLE_EQ (rig.audio.getCyclePosition(), c.expectedBeats * ticksPerBeat) << c.songPosition;
    }
}

TEST (SequencePlayerAudio, ChannelsOfThreeAndFourBeatsRestartTogetherAtThePolyrhythmReset)
{
    struct Case
    {
        double resetBeats;
        std::vector<std::int64_t> threeBeatChannel;
        std::vector<std::int64_t> fourBeatChannel;
    };

    // Twelve is a multiple of both lengths, so that reset changes nothing audible. Sixteen is not
    // a multiple of three, so the sixth pass of the shorter channel is cut off after one beat.
    const Case cases[] = {
        { 12.0, beatsToSamples ({ 0, 3, 6, 9, 12, 15, 18 }), beatsToSamples ({ 0, 4, 8, 12, 16 }) },
        // Five passes of three beats and the first beat of a sixth, then both restart at 16.
        { 16.0, beatsToSamples ({ 0, 3, 6, 9, 12, 15, 16 }), beatsToSamples ({ 0, 4, 8, 12, 16 }) },
    };

    for (const auto& c : cases)
    {
        PlayerRig rig;
        rig.audio.setPolyrhythmResetLength (c.resetBeats);
        rig.audio.setChannelLength (0, 3.0);
        rig.audio.setChannelLength (1, 4.0);
        rig.addNote (0, 0, 0, 100);
        rig.addNote (1, 0, 0, 100);
        rig.audio.setPlaying (true);

        // Nineteen beats are 456000 samples, which rounds down to 890 blocks or 455680 samples.
        // The end falls just before beat 19, where the three-beat channel would play again after
        // its restart at 16.
        const auto events = rig.renderOwnTransport ((int) (19 * samplesPerBeatAt120 / blockSize));

        EXPECT_EQ (noteOnSamples (events, 36), c.threeBeatChannel) << c.resetBeats;
        EXPECT_EQ (noteOnSamples (events, 37), c.fourBeatChannel) << c.resetBeats;
    }
}

TEST (SequencePlayerAudio, ABlockThatWrapsTheCycleSeveralTimesEmitsEveryCycleAtItsOffset)
{
    PlayerRig rig;
    // Prepared again because the rig's 512 samples are shorter than the block this test renders.
    rig.player.prepareToPlay (4800, rate);
    rig.audio.setPolyrhythmResetLength (0.0625); // 60 ticks, 1500 samples at 120 bpm
    rig.audio.setChannelLength (0, 0.0625);
    rig.addNote (0, 0, 0, 10);
    rig.audio.setPlaying (true);

    TransportSnapshot transport;
    transport.blockLength = 4800;
    std::vector<int> positions;
    for (const auto metadata : rig.audio.renderEvents (transport))
        if (metadata.getMessage().isNoteOn())
            positions.push_back (metadata.samplePosition);

    // The 4800 samples hold three whole cycles of 1500 and the start of a fourth. Each onset has
    // to carry its own offset in the block instead of gathering at the start.
    EXPECT_EQ (positions, (std::vector<int> { 0, 1500, 3000, 4500 }));
}

TEST (SequencePlayerAudio, PreRollHoldsEventsUntilTheSongPositionCrossesZero)
{
    PlayerRig rig;
    rig.audio.setHostSync (true);
    rig.addNote (0, 0, 0, 100);
    rig.addNote (0, 2, 480, 500);

    // One beat before zero is 24000 samples, so the first note falls inside block 46, at offset
    // 448, and not on a block boundary.
    const auto events = rig.render (100, [&rig] (std::int64_t block) { return rig.hostBlock (block, -1.0); });
    const auto onsets = noteOnSamples (events, 36);

    ASSERT_EQ (onsets.size(), 2u);
    // Half a second of pre-roll; positions are truncated to whole samples.
    EXPECT_EQ (onsets[0], (std::int64_t) samplesPerBeatAt120);
    EXPECT_EQ (onsets[1], (std::int64_t) samplesPerBeatAt120 + 12000);
}

TEST (SequencePlayerAudio, AStopFromTheModelSendsNoteOffsAndAHostStopDoesNot)
{
    {
        PlayerRig rig;
        // Four blocks cover 81.92 ticks, so a note that ends at tick 3000 is still sounding when
        // the stop comes.
        rig.addNote (3, 0, 0, 3000);
        rig.audio.setPlaying (true);
        rig.renderOwnTransport (4);

        rig.audio.setPlaying (false);
        const auto events = rig.renderOwnTransport (1);

        ASSERT_EQ (events.size(), 1u);
        EXPECT_FALSE (events[0].on);
        EXPECT_EQ (events[0].note, 39);
        // The release is sent at the first sample of the next rendered block, because setPlaying
        // itself has no output buffer to write to.
        EXPECT_EQ (events[0].sample, 4 * blockSize);
        EXPECT_TRUE (rig.renderOwnTransport (1).empty()); // flushed once
    }
    {
        PlayerRig rig;
        rig.audio.setHostSync (true);
        rig.addNote (3, 0, 0, 3000);
        rig.render (4, [&rig] (std::int64_t block) { return rig.hostBlock (block, 0.0); });

        const auto events = rig.render (1, [&rig] (std::int64_t block)
                                        {
                                            auto transport = rig.hostBlock (block, 0.0);
                                            // Same held note, but now the stop arrives inside the
                                            // transport. The player stops without sending anything
                                            // for the note.
                                            transport.playing = false;
                                            return transport;
                                        });

        EXPECT_TRUE (events.empty());
        EXPECT_FALSE (rig.audio.isPlaying());
    }
}

TEST (SequencePlayerAudio, MutingSilencesButKeepsThePositionMoving)
{
    PlayerRig rig;
    // The note-off at tick 2000 passes during the mute. The one release expected below is
    // therefore sent by muting, and the later note-off must not appear as a second event.
    rig.addNote (0, 0, 0, 2000);
    rig.addNote (0, 2, 2400, 2500);
    rig.audio.setPlaying (true);
    rig.renderOwnTransport (2);

    rig.audio.setMuteNotes (true);
    const auto muted = rig.renderOwnTransport (100);
    ASSERT_EQ (muted.size(), 1u); // the held note is released
    EXPECT_FALSE (muted[0].on);

    rig.audio.setMuteNotes (false);
    // 102 blocks have been played by now, 2088.96 ticks, so the position lies between the end of
    // the first note and the start of the second.
    const auto position = rig.audio.getCyclePosition();
    const auto resumed = rig.renderOwnTransport (20);

    // No burst of the events passed while muted: the next one is the one at tick 2400.
    ASSERT_FALSE (resumed.empty());
    EXPECT_GT (position, 2000.0);
    EXPECT_LT (position, 2400.0);
    // The 311.04 ticks left are 7776 samples; added to 52224 they give 60000, which is 2400 × 25.
    // The position kept true time while muted.
    EXPECT_NEAR ((double) resumed[0].sample, 102 * blockSize + (2400.0 - position) * 25.0, 1.0);
}

TEST (SequencePlayerAudio, ReportsThePositionEveryThirtiethOfASecondAndAtOnceOnAJump)
{
    PlayerRig rig;
    rig.player.prepareToPlay (blockSize, 44100.0);
    // 44100 / 30 = 1470 samples. Three blocks of 512 are the first whole number of blocks to reach
    // that, so reports come three blocks apart.
    EXPECT_EQ (rig.audio.getReportInterval(), 1470);
    rig.audio.setPlaying (true);
    rig.renderOwnTransport (1);
    rig.countReports(); // the host's tempo and play state

    std::vector<int> reportsPerBlock;
    // The block rendered before the loop counts towards the first interval, which is why the
    // second pass reports and not the third.
    for (int i = 0; i < 9; ++i)
    {
        rig.renderOwnTransport (1);
        reportsPerBlock.push_back (rig.countReports());
    }

    // After 1536 samples (three blocks) each time.
    EXPECT_EQ (reportsPerBlock, (std::vector<int> { 0, 1, 0, 0, 1, 0, 0, 1, 0 }));

    rig.audio.setHostSync (false);
    TransportSnapshot jump;
    jump.blockLength = blockSize;
    // This is the second block after the last report, so none is due by the interval; the one
    // counted below comes from the jump.
    jump.jumped = true;
    rig.audio.renderEvents (jump);
    EXPECT_EQ (rig.countReports(), 1);

    // Ten blocks would bring at least three reports in real time. In non-realtime rendering none
    // is queued.
    rig.manager.setNonRealtime (true);
    rig.renderOwnTransport (10);
    EXPECT_EQ (rig.countReports(), 0);
}

TEST (SequencePlayerAudio, RecordsPadNotesOnTheGridForwardAndBack)
{
    struct Case
    {
        const char* name;
        int blocksBefore;    // 20.48 ticks per block
        bool soundsAtOnce;
    };

    // Step resolution 16 splits four beats into steps of 3840 / 16 = 240 ticks, and a note goes to
    // the nearest step. A step still ahead will be played by the sequence, so the live note is
    // held back; a step already passed will not, so the note must sound at once.
    const Case cases[] = {
        { "forward: 204.8 ticks rounds up to step 240", 10, false },
        { "back: 266.24 ticks rounds down to step 240", 13, true },
    };

    for (const auto& c : cases)
    {
        PlayerRig rig;
        rig.audio.setStepResolution (16);
        rig.audio.setRecordArmed (true);
        rig.audio.setPlaying (true);
        rig.renderOwnTransport (c.blocksBefore);
        rig.countReports();

        juce::MidiBuffer incoming, passThrough;
        // Note 38 belongs to pad 2 whatever its MIDI channel. Note 60 lies outside the sixteen
        // pads and the controller is no note; neither ends up in the pass-through buffer.
        incoming.addEvent (juce::MidiMessage::noteOn (2, 38, (juce::uint8) 127), 0);
        incoming.addEvent (juce::MidiMessage::noteOff (2, 38), 10);
        incoming.addEvent (juce::MidiMessage::noteOn (1, 60, (juce::uint8) 100), 20);
        incoming.addEvent (juce::MidiMessage::controllerEvent (1, 7, 100), 30);

        ASSERT_TRUE (rig.audio.recordIncomingMidi (incoming, passThrough)) << c.name;
        EXPECT_EQ (passThrough.getNumEvents(), c.soundsAtOnce ? 1 : 0) << c.name;
        EXPECT_EQ (rig.countReports(), 1) << c.name;

        std::vector<std::pair<int, int>> events;
        rig.audio.getSequenceData().getChannel (2)->forEachEvent ([&] (const auto& e) { events.emplace_back (e.id, e.tick); });
        const auto id = engine::SequenceData::SequenceChannel::firstRecordId;
        // A recorded note is one step long whatever the player's own note-off says: it starts at
        // 240 and ends one tick before the next step, at 479.
        EXPECT_EQ (events, (std::vector<std::pair<int, int>> { { id, 240 }, { id + 1, 479 } })) << c.name;

        // A note quantised ahead sounds when the sequence reaches it, in this cycle.
        const auto rest = rig.renderOwnTransport (30);
        // Thirty blocks are 614.4 ticks. From 204.8 that crosses tick 240 once; from 266.24 it
        // ends near 880, long before the channel repeats, so a second sound would be a double of
        // the live one.
        EXPECT_EQ (noteOnSamples (rest, 38).size(), c.soundsAtOnce ? 0u : 1u) << c.name;
    }
}

TEST (SequencePlayerAudio, NothingIsRecordedOrReplacedWhileRecordIsNotArmed)
{
    PlayerRig rig;
    juce::MidiBuffer incoming, passThrough;
    incoming.addEvent (juce::MidiMessage::noteOn (1, 36, (juce::uint8) 100), 0);

    EXPECT_FALSE (rig.audio.recordIncomingMidi (incoming, passThrough));
    // The return value alone would not show a note slipped into the slot, so the slot is looked at
    // as well.
    EXPECT_EQ (rig.audio.getSequenceData().getChannel (0)->getNumActiveEvents(), 0u);
}

TEST (SequencePlayerAudio, RecordingGridIsAtLeastOneTickWhateverTheStepResolution)
{
    struct Case
    {
        int stepResolution;
        int samplePosition; // 25 samples per tick
        int start, end;
    };

    // The start is the nearest step and the end is start + step - 1. Tick 130 is past the middle
    // of a 240-tick step, so it goes to 240 and ends at 479. With steps of one tick, start and end
    // coincide at 7.
    const Case cases[] = {
        { 16, 25 * 130, 240, 479 },
        { 3, 25 * 700, 960, 1919 },  // below 4: a beat
        { 0, 25 * 100, 0, 959 },
        { -1, 25 * 100, 0, 959 },
        { 100000, 25 * 7, 7, 7 },    // finer than a tick: one tick
        { 16, 25 * 3800, 0, 239 },   // the last step reaches the clip end and wraps to 0
    };

    for (const auto& c : cases)
    {
        PlayerRig rig;
        rig.audio.setStepResolution (c.stepResolution);
        rig.audio.setRecordArmed (true);

        juce::MidiBuffer incoming, passThrough;
        // Playback has not started, so the position is 0 and the offset in the buffer alone
        // decides the tick. It may lie far beyond one block.
        incoming.addEvent (juce::MidiMessage::noteOn (1, 36, (juce::uint8) 100), c.samplePosition);
        // A step of zero ticks could stall the rounding, so the call runs under the time limit.
        expectReturns ([&] { rig.audio.recordIncomingMidi (incoming, passThrough); });

        std::vector<int> ticks;
        rig.audio.getSequenceData().getChannel (0)->forEachEvent ([&] (const auto& e) { ticks.push_back (e.tick); });
        EXPECT_EQ (ticks, (std::vector<int> { c.start, c.end })) << c.stepResolution;
    }
}

TEST (SequencePlayerAudio, RecordingOverANoteCutsOrReplacesItAsTheModelDoes)
{
    PlayerRig rig;
    rig.audio.setStepResolution (16);
    rig.audio.setRecordArmed (true);
    rig.addNote (0, 0, 0, 300);   // sounding at the new note's start: cut to 239
    rig.addNote (0, 2, 240, 400); // starts inside the step: removed
    rig.addNote (0, 4, 480, 700); // after it: kept

    juce::MidiBuffer incoming, passThrough;
    // Sample 6250 is tick 250, which goes back to step 240 and claims ticks 240 to 479. The three
    // notes around it meet that range in the three ways noted above.
    incoming.addEvent (juce::MidiMessage::noteOn (1, 36, (juce::uint8) 100), 25 * 250);
    rig.audio.recordIncomingMidi (incoming, passThrough);

    std::vector<std::pair<int, int>> events;
    rig.audio.getSequenceData().getChannel (0)->forEachEvent ([&] (const auto& e) { events.emplace_back (e.id, e.tick); });
    const auto id = engine::SequenceData::SequenceChannel::firstRecordId;
    EXPECT_EQ (events, (std::vector<std::pair<int, int>> { { 0, 0 }, { 1, 239 }, { id, 240 }, { id + 1, 479 }, { 4, 480 }, { 5, 700 } }));
}

TEST (SequencePlayerAudio, LengthsOfZeroOrLessNeverHangAndNeverMove)
{
    struct Case
    {
        const char* name;
        int clipLength;
        double resetLength;
    };

    // Each row breaks one length or both. A reset of 1e-9 beats is positive, yet far less than one
    // tick, so a check for values above zero alone would let it through.
    const Case cases[] = {
        { "clip length 0", 0, 16.0 },
        { "negative clip length", -4, 16.0 },
        { "reset length 0", 4, 0.0 },
        { "negative reset length", 4, -12.0 },
        { "reset length NaN", 4, std::numeric_limits<double>::quiet_NaN() },
        { "reset length below one tick", 4, 1.0e-9 },
        { "both 0", 0, 0.0 },
    };

    for (const auto& c : cases)
    {
        PlayerRig rig;
        rig.addNote (0, 0, 0, 100);
        rig.audio.setClipLength (c.clipLength);
        rig.audio.setPolyrhythmResetLength (c.resetLength);
        rig.audio.setHostSync (true);
        rig.audio.setStepResolution (16);
        rig.audio.setRecordArmed (true);
        rig.audio.rotateChannel (0, 0, 5);

        std::vector<Emitted> events;
        expectReturns ([&]
                       {
                           // A trillion beats before zero, a wrap that added one length at a time
                           // would run far past the time limit. The position is also large enough
                           // to show up careless rounding.
                           events = rig.render (50, [&rig] (std::int64_t block) { return rig.hostBlock (block, -1.0e12); });
                           juce::MidiBuffer incoming, passThrough;
                           incoming.addEvent (juce::MidiMessage::noteOn (1, 36, (juce::uint8) 100), 100);
                           rig.audio.recordIncomingMidi (incoming, passThrough);
                           rig.audio.rewind (true);
                       });

        for (const auto& e : events)
            EXPECT_FALSE (e.on) << c.name;
        // A division by a zero length, or a NaN carried along, would show here as a position that
        // is not finite.
        EXPECT_TRUE (std::isfinite (rig.audio.getCyclePosition())) << c.name;
        EXPECT_TRUE (std::isfinite (rig.audio.getClipPosition())) << c.name;
    }
}

TEST (SequencePlayerAudio, HugeOrInfiniteTempoNeverHangsAndThenPlaysOnAtASaneOne)
{
    const double tempos[] = { 1.0e300, std::numeric_limits<double>::infinity(), 1.0e9,
                              std::numeric_limits<double>::quiet_NaN() };

    // Both sync modes are tried because the tempo reaches the player in two ways, through setBpm
    // and through the transport.
    for (const auto tempo : tempos)
    {
        for (const bool hostSync : { false, true })
        {
            PlayerRig rig;
            rig.addNote (0, 0, 0, 100);
            rig.audio.setHostSync (hostSync);
            rig.audio.setBpm (tempo);
            rig.audio.setPlaying (true);

            // For the infinite tempo, block 0 computes 0 × infinity, so the song position is NaN
            // on the very block that asks for a relocation.
            expectReturns ([&] { rig.render (8, [&rig, tempo] (std::int64_t block) { return rig.hostBlock (block, 0.0, tempo); }); });
            EXPECT_TRUE (std::isfinite (rig.audio.getCyclePosition())) << tempo << " sync " << hostSync;

            // Back at a real tempo the clip plays again from a valid position.
            rig.audio.setBpm (120.0);
            // The index is 9 or more here, so hostBlock does not signal a jump and the player has
            // to recover from whatever position it was left with. The 200 blocks last 4.27 beats,
            // longer than the four-beat channel, so tick 0 must come round.
            const auto events = rig.render (200, [&rig] (std::int64_t block) { return rig.hostBlock (block + 1, 0.0); });
            EXPECT_FALSE (noteOnSamples (events, 36).empty()) << tempo << " sync " << hostSync;
        }
    }
}

TEST (SequencePlayerAudio, RenderEventsBeforePrepareOrWithoutABlockDoesNotMove)
{
    PlayerRig rig;
    rig.addNote (0, 0, 0, 100);
    rig.audio.setPlaying (true);

    TransportSnapshot noPosition; // what the processor builds when the host gives no position
    noPosition.expectedNextSongPosition = -1000.0;
    EXPECT_EQ (rig.audio.renderEvents (noPosition).getNumEvents(), 0);

    // From here on the player is no longer prepared. A block of normal length must leave the
    // position at 0 and keep back the note that is due at tick 0.
    rig.player.releaseResources();
    TransportSnapshot transport;
    transport.blockLength = blockSize;
    EXPECT_EQ (rig.audio.renderEvents (transport).getNumEvents(), 0);
    EXPECT_EQ (rig.audio.getCyclePosition(), 0.0);
}

TEST (SequencePlayerAudio, HostSyncSwitchedOnWhileTheHostIsStoppedStopsAndRewinds)
{
    PlayerRig rig;
    rig.audio.setPlaying (true);
    rig.renderOwnTransport (10);
    ASSERT_GT (rig.audio.getCyclePosition(), 0.0);
    rig.countReports();

    // The idle block of the rig has already told the player that the host is stopped. Switching
    // sync on therefore acts on that stored state at once, without waiting for another block.
    rig.audio.setHostSync (true);

    EXPECT_FALSE (rig.audio.isPlaying());
    EXPECT_EQ (rig.audio.getCyclePosition(), 0.0);
    EXPECT_EQ (rig.countReports(), 1);
}

TEST (SequencePlayerAudio, RotatingSetsNoteOffsPendingEvenForAnEmptyOrUnknownSlot)
{
    // Slot 4 exists but holds no events, and 99 lies beyond the sixteen slots.
    for (const auto slot : { 4, 99 })
    {
        PlayerRig rig;
        rig.addNote (0, 0, 0, 3000);
        rig.audio.setPlaying (true);
        rig.renderOwnTransport (1);

        rig.audio.rotateChannel (slot, 0, 240);
        const auto events = rig.renderOwnTransport (1);

        ASSERT_FALSE (events.empty()) << slot;
        EXPECT_FALSE (events[0].on) << slot;
        // The note is held until tick 3000, so an off at the first sample of the next block can
        // only come from the rotation.
        EXPECT_EQ (events[0].sample, blockSize) << slot;
    }
}

TEST (SequencePlayerAudio, NeitherPlayingNorEditingNorRecordingAllocates)
{
    PlayerRig rig;
    rig.audio.setHostSync (true);
    rig.audio.setStepResolution (16);

    for (int slot = 0; slot < 16; ++slot)
        for (int step = 0; step < 16; ++step)
            rig.addNote (slot, step * 2, step * 240, step * 240 + 120);

    juce::MidiBuffer incoming, passThrough;
    incoming.addEvent (juce::MidiMessage::noteOn (1, 40, (juce::uint8) 100), 100);
    // Room is made beforehand, since a buffer growing inside the counted stretch would be counted
    // as well.
    passThrough.ensureSize (600);
    const auto noteOn = juce::MidiMessage::noteOn (1, 36, (juce::uint8) 90);

    // A first block for the one-time host reports, so the queue holds only what follows.
    rig.render (1, [&rig] (std::int64_t block) { return rig.hostBlock (block, 0.0); });
    rig.countReports();

    quarn_test::ScopedAllocationCount count;

    // Uses play without a place for events, because render would grow a vector and count against
    // the player. The 400 blocks span more than eight beats, so the channels also restart within
    // the count.
    rig.play (400, [&rig] (std::int64_t block) { return rig.hostBlock (block, 0.0); });
    rig.audio.insertEvent (5, 0, 1000, noteOn, 100);
    rig.audio.setEventVelocity (5, 0, 1000, 0.5f);
    rig.audio.removeEvent (5, 0, 1000);
    rig.audio.rotateChannel (6, 0, 480);
    rig.audio.clearChannel (7);
    rig.audio.setMuteNotes (true);
    rig.audio.setMuteNotes (false);
    rig.audio.setRecordArmed (true);
    rig.audio.recordIncomingMidi (incoming, passThrough);
    rig.audio.rewind (true);
    rig.play (100, [&rig] (std::int64_t block) { return rig.hostBlock (block, 0.0); });
    rig.audio.setPlaying (false);
    // A default transport lets the pending note-offs of the stop above go out while allocations
    // are still counted.
    rig.play (1, [] (std::int64_t) { return TransportSnapshot {}; });

    // The count ends before the comparison is made, so whatever the test library allocates for
    // itself is left out.
    EXPECT_EQ (count.stop(), 0);
}
