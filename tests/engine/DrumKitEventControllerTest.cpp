/*
 * Sends pad presses through a drum kit's event controller and checks the MIDI that comes out. A
 * press enters by a pad's onTriggerRequested, is picked up by processAudioThreadQueue, and appears
 * as a note-on when renderNoteOffs fills the block; the note-off follows once the note's length
 * has run out. The fixture's runBlock keeps those two calls in that order and flattens the result
 * into Note values, so whole blocks can be compared. Manager, model and controller are built anew
 * for each test.
 */
#include "audio/ControllerManager.h"
#include "engine/DrumKitEventController.h"

#include <gtest/gtest.h>

#include "engine/DrumKitFixtures.h"
#include "support/AllocationCounter.h"

#include <vector>

namespace
{
struct Note
{
    bool on;
    int note, channel, velocity, position;

    bool operator== (const Note& other) const
    {
        return on == other.on && note == other.note && channel == other.channel && velocity == other.velocity
               && position == other.position;
    }
};

// googletest finds this by argument-dependent lookup, so it has to stay in Note's namespace. A
// failed comparison then prints as "on 36 ch1 v127 @0".
void PrintTo (const Note& n, std::ostream* os)
{
    *os << (n.on ? "on " : "off ") << n.note << " ch" << n.channel << " v" << n.velocity << " @" << n.position;
}

class DrumKitEventControllerTest : public ::testing::Test
{
protected:
    /** One block as the processor runs it: queued presses first, then the merge. */
    std::vector<Note> runBlock (int numSamples)
    {
        manager.processAudioThreadQueue();
        juce::MidiBuffer midi;
        controller.getAudio().renderNoteOffs (numSamples, midi);

        std::vector<Note> notes;
        for (const auto event : midi)
        {
            const auto m = event.getMessage();
            notes.push_back ({ m.isNoteOn(), m.getNoteNumber(), m.getChannel(), m.getVelocity(), event.samplePosition });
        }
        return notes;
    }

    /** Runs blocks until a note-off arrives; answers the sample at which it did, or -1. */
    int samplesUntilNoteOff (int blockSize, int limit = 200000)
    {
        // Counting starts at this call, so a test that has already run the block with the press
        // adds one block size to the result.
        for (int done = 0; done < limit; done += blockSize)
            for (const auto& n : runBlock (blockSize))
                if (! n.on)
                    return done + n.position;
        return -1;
    }

    audio::ControllerManager manager { juce::Thread::getCurrentThreadId(), false };
    quarn_test::KitModel model;
    // Built from the two members above it, and destroyed before them because members go in reverse
    // order.
    engine::DrumKitEventControllerMain controller { manager, model.core };
};
} // namespace

// After 43 blocks of 512 (22016 samples) the note has 34 samples left, so it ends at the start of
// the next block.
TEST_F (DrumKitEventControllerTest, APressPlaysItsPadsNoteForHalfASecondAcrossBlocks)
{
    manager.prepareToPlay (512, 44100.0);
    model.pad (0)->onTriggerRequested.call (nullptr);

    EXPECT_EQ (runBlock (512), (std::vector<Note> { { true, 36, 1, 127, 0 } }));
    // 22050 samples: the note-off lands at the start of the block in which they run out.
    EXPECT_EQ (samplesUntilNoteOff (512) + 512, 43 * 512);
    EXPECT_EQ (controller.getAudio().getNumSoundingNotes(), 0);
    EXPECT_TRUE (runBlock (512).empty());
    manager.releaseResources();
}

TEST_F (DrumKitEventControllerTest, NoteLengthFollowsTheSampleRate)
{
    // At 48000 Hz the 24000 samples end exactly with the block that starts at 23000, so the
    // note-off belongs to that block and not to the one after.
    const struct { double rate; int blockSize; int noteOffAt; } cases[] = {
        { -1.0, 1000, 22000 },  // unknown rate: 22050 samples
        { 48000.0, 1000, 23000 },
        { 44100.0, 22050, 0 },  // runs out exactly with the first block
        { 1.0, 10, 90 },        // half a sample rounds to nothing: 100 samples
    };

    for (const auto& c : cases)
    {
        // The unknown rate is tested by leaving out prepareToPlay, so that case stands first,
        // before the manager has been given a rate.
        if (c.rate > 0.0)
            manager.prepareToPlay (c.blockSize, c.rate);
        model.pad (3)->onTriggerRequested.call (nullptr);
        const auto first = runBlock (c.blockSize);
        ASSERT_EQ (first.size(), c.noteOffAt == 0 ? 2u : 1u) << c.rate;
        EXPECT_EQ (first.back().note, 39);
        EXPECT_EQ (c.noteOffAt == 0 ? 0 : samplesUntilNoteOff (c.blockSize) + c.blockSize, c.noteOffAt) << c.rate;
        manager.releaseResources();
    }
}

TEST_F (DrumKitEventControllerTest, PressingASoundingPadAgainRestartsItsNote)
{
    manager.prepareToPlay (1000, 44100.0);
    model.pad (2)->onTriggerRequested.call (nullptr);
    runBlock (1000);
    for (int i = 0; i < 5; ++i)
        EXPECT_TRUE (runBlock (1000).empty());

    // Only 6000 of 22050 samples have passed, so the note still sounds. Its note-off must come
    // before the new note-on at the same position, or it would cut off the second press.
    model.pad (2)->onTriggerRequested.call (nullptr);
    EXPECT_EQ (runBlock (1000), (std::vector<Note> { { false, 38, 1, 0, 0 }, { true, 38, 1, 127, 0 } }));
    EXPECT_EQ (controller.getAudio().getNumSoundingNotes(), 1);
    // A single note-off, half a second after the second press.
    EXPECT_EQ (samplesUntilNoteOff (1000) + 1000, 22000);
    EXPECT_TRUE (runBlock (100000).empty());
    manager.releaseResources();
}

TEST_F (DrumKitEventControllerTest, EdgePadsAndEmptyBlocks)
{
    model.pad (63)->onTriggerRequested.call (nullptr);
    model.pad (64)->onTriggerRequested.call (nullptr);

    // A block without samples keeps the presses for the next one.
    EXPECT_TRUE (runBlock (0).empty());
    EXPECT_EQ (runBlock (64), (std::vector<Note> { { true, 99, 1, 127, 0 }, { true, 100, 1, 127, 0 } }));

    // Pads whose note would leave the MIDI range are ignored.
    controller.getAudio().triggerPad (92);
    // Pad 0 is note 36, so pad 92 would be note 128 and pad -37 note -1, each one step outside 0
    // to 127.
    controller.getAudio().triggerPad (-37);
    EXPECT_TRUE (runBlock (64).empty());
}

TEST_F (DrumKitEventControllerTest, ReplacedApplicationsAreFollowedAndTheOldSamplesReleased)
{
    EXPECT_EQ (controller.getNumFollowedSamples(), 65);

    model.replaceApplication();
    // Still 65 and not 130, so the old kit's samples are no longer followed.
    EXPECT_EQ (controller.getNumFollowedSamples(), 65);
    model.pad (1)->onTriggerRequested.call (nullptr);
    EXPECT_EQ (runBlock (64), (std::vector<Note> { { true, 37, 1, 127, 0 } }));

    model.application->removeGivenChildGroup (model.kit, nullptr);
    EXPECT_EQ (controller.getNumFollowedSamples(), 0);
}

TEST_F (DrumKitEventControllerTest, MergingIntoTheBlockAllocatesNothing)
{
    manager.prepareToPlay (256, 44100.0);
    for (int pad = 0; pad < 16; ++pad)
        model.pad (pad)->onTriggerRequested.call (nullptr);

    juce::MidiBuffer midi;
    // Reserved outside the counted scope, so that the buffer's own growth is not counted.
    midi.ensureSize (2048);
    long allocations = -1;
    {
        quarn_test::ScopedAllocationCount counter;
        manager.processAudioThreadQueue();
        // 100 blocks of 256 make 25600 samples, more than a note's 22050, so the note-offs are
        // covered as well as the note-ons.
        for (int block = 0; block < 100; ++block)
        {
            midi.clear();
            controller.getAudio().renderNoteOffs (256, midi);
        }
        allocations = counter.stop();
    }
    EXPECT_EQ (allocations, 0);
    EXPECT_EQ (controller.getAudio().getNumSoundingNotes(), 0);
    manager.releaseResources();
}
