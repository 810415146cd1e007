/*
 * Checks the two readers that load MIDI files and sequence channels on job threads and hand the
 * result to a callback on the message thread. Helpers first write small files with known contents.
 * A test then starts a read and pumps messages until the callback has stored its result, since
 * nothing is delivered while the test holds the message thread. The last test makes sure that a
 * cancelled or destroyed reader delivers nothing.
 */
#include "data/BackgroundJob.h"
#include "model/SequenceData.h"
#include "model/SequenceReads.h"
#include "support/TestHelpers.h"

#include <gtest/gtest.h>

namespace
{
// Note i has pitch 36 + i, starts at beat i and lasts 20 ticks. With 96 ticks per quarter note,
// note 2 starts at 2 * 96 = 192. The file is returned so that a table of cases can write it in
// place.
juce::File writeMidiFile (const juce::File& file, int notes)
{
    juce::MidiMessageSequence track;
    for (int i = 0; i < notes; ++i)
    {
        track.addEvent (juce::MidiMessage::noteOn (10, 36 + i, 1.0f), i * 96.0);
        track.addEvent (juce::MidiMessage::noteOff (10, 36 + i), i * 96.0 + 20.0);
    }
    // Links each note-on to its note-off, which the sequence does not do as events are added.
    track.updateMatchedPairs();
    juce::MidiFile midi;
    midi.setTicksPerQuarterNote (96);
    midi.addTrack (track);
    juce::MemoryOutputStream out;
    midi.writeTo (out);
    file.replaceWithData (out.getData(), out.getDataSize());
    return file;
}

/** A 2-beat sequence of three channels; channel i has i + 1 notes. */
juce::File writeSequence (const juce::File& file)
{
    model::SequenceClip clip;
    clip.lengthBeats.setValue (2.0, nullptr);
    for (int i = 0; i < 3; ++i)
    {
        auto* channel = clip.addChildGroup (std::make_unique<model::SequenceChannel>(), nullptr);
        channel->target.setValue (i, nullptr);
        channel->lengthBeats.setValue (2.0, nullptr);
        for (int n = 0; n <= i; ++n)
            channel->addNote (0, n * 240, n * 240 + 100, 0.8f, nullptr);
    }
    EXPECT_EQ (model::writeSequenceFile (clip, file, nullptr), "");
    return file;
}

// Waits for the job threads alone. A finished job may still have a result queued for the message
// thread, so callers have to pump messages afterwards.
bool waitForIdleJobs()
{
    return quarn_test::pumpUntil ([] { return data::JobThreads::getInstance()->getNumRunning() == 0; }, 20000);
}
} // namespace

TEST (SequenceReads, AMidiFileIsReadBesideTheMessageThreadAndSaysWhyItIsRefused)
{
    quarn_test::TemporaryFolder folder;
    const auto notText = folder.getChildFile ("broken.mid");
    notText.replaceWithText ("not a midi file");
    struct Case
    {
        const char* name;
        juce::File file;
        // The two flags are separate: a file that is no MIDI is opened and then refused with a
        // message, while an absent file is not opened and gives no message.
        bool opened, refused;
        int notes;
    };
    const std::vector<Case> cases {
        { "a file of three notes", writeMidiFile (folder.getChildFile ("Groove.mid"), 3), true, false, 3 },
        { "a file that is no MIDI", notText, true, true, 0 },
        { "a file that is not there", folder.getChildFile ("missing.mid"), false, false, 0 },
    };

    // One reader serves all cases in turn, so it must be ready for a new read once a result has
    // arrived, also after a refused file.
    model::MidiFileReader reader;
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        std::shared_ptr<model::MidiFileReader::Read> result;
        bool onMessageThread = false;
        reader.read (c.file, [&] (std::shared_ptr<model::MidiFileReader::Read> read)
                     {
                         onMessageThread = juce::MessageManager::existsAndIsCurrentThread();
                         result = std::move (read);
                     });
        // The callback needs the message thread, which this test occupies until pumpUntil, so the
        // reader still counts as running even if the file has been read.
        EXPECT_TRUE (reader.isRunning());
        ASSERT_TRUE (quarn_test::pumpUntil ([&result] { return result != nullptr; }, 20000));
        EXPECT_TRUE (onMessageThread);
        EXPECT_FALSE (reader.isRunning());
        EXPECT_EQ (result->opened, c.opened);
        EXPECT_EQ (result->message.isNotEmpty(), c.refused) << result->message;
        EXPECT_EQ (result->file.numNoteOns, c.notes);
    }
}

TEST (SequenceReads, PickedChannelsAreReadAndShapedForTheClipTheyGoTo)
{
    quarn_test::TemporaryFolder folder;
    const model::ResourcePath sequence (writeSequence (folder.getChildFile ("Groove.qnd")).getFullPathName());
    const model::ResourcePath missing (folder.getChildFile ("missing.qnd").getFullPathName());

    struct Case
    {
        const char* name;
        model::SequenceChannelReader::Shaping shaping;
        // The values from here on are expected after shaping. Unshaped, all three channels remain
        // and the pick keeps index 2. Shaped, the picked channel is alone at index 0, and its
        // 2-beat pattern fills 8 beats by repeating 8 / 2 = 4 times, so 3 notes become 12.
        size_t channels;
        int index;
        double lengthBeats;
        size_t notes;
    };
    const std::vector<Case> cases {
        { "as read", {}, 3, 2, 2.0, 3 },
        { "the picked channel alone, repeated to an 8-beat clip", { true, 8.0 }, 1, 0, 8.0, 12 },
        { "a clip no longer than the pattern keeps it", { true, 2.0 }, 1, 0, 2.0, 3 },
    };

    model::SequenceChannelReader reader ("Test picks");
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        model::SequenceChannelReader::Picks picks;
        // The unreadable pick comes first to show that it neither stops the next one nor shifts
        // its place in the result.
        picks.push_back ({ missing, 0, nullptr });
        picks.push_back ({ sequence, 2, nullptr });
        std::shared_ptr<model::SequenceChannelReader::Picks> result;
        reader.read (std::move (picks), c.shaping, [&result] (std::shared_ptr<model::SequenceChannelReader::Picks> read) { result = read; });
        ASSERT_TRUE (quarn_test::pumpUntil ([&result] { return result != nullptr; }, 20000));
        ASSERT_EQ (result->size(), 2u);
        EXPECT_EQ ((*result)[0].loaded, nullptr) << "a file that cannot be read leaves its channel alone";

        const auto& pick = (*result)[1];
        ASSERT_NE (pick.loaded, nullptr);
        EXPECT_EQ (pick.loaded->getChannels().size(), c.channels);
        EXPECT_EQ (pick.channelIndex, c.index);
        EXPECT_DOUBLE_EQ ((double) pick.loaded->lengthBeats.getValue(), c.lengthBeats);
        // The index is taken from the result, because shaping renumbers the picked channel from 2
        // to 0.
        auto* channel = pick.loaded->getChildOfTypeAt<model::SequenceChannel> (pick.channelIndex);
        ASSERT_NE (channel, nullptr);
        EXPECT_EQ (channel->getNotes().size(), c.notes);
    }
}

TEST (SequenceReads, AReaderThatGoesOrIsCancelledBeforeItsResultArrivesHearsNothing)
{
    quarn_test::TemporaryFolder folder;
    const auto midi = writeMidiFile (folder.getChildFile ("Groove.mid"), 2);
    const model::ResourcePath sequence (writeSequence (folder.getChildFile ("Groove.qnd")).getFullPathName());

    for (const bool destroy : { false, true })
    {
        SCOPED_TRACE (destroy ? "the readers go" : "the reads are cancelled");
        // Declared before the readers so that the counter their callbacks refer to outlives them.
        int results = 0;
        auto midiReader = std::make_unique<model::MidiFileReader>();
        auto channelReader = std::make_unique<model::SequenceChannelReader> ("Test picks");
        midiReader->read (midi, [&results] (std::shared_ptr<model::MidiFileReader::Read>) { ++results; });
        model::SequenceChannelReader::Picks picks;
        picks.push_back ({ sequence, 0, nullptr });
        channelReader->read (std::move (picks), {}, [&results] (std::shared_ptr<model::SequenceChannelReader::Picks>) { ++results; });

        // The reads may well have ended on their threads by now: only their delivery is left.
        if (destroy)
        {
            midiReader.reset();
            channelReader.reset();
        }
        else
        {
            midiReader->cancel();
            channelReader->cancel();
            EXPECT_FALSE (midiReader->isRunning());
            EXPECT_FALSE (channelReader->isRunning());
        }
        // The order matters: first the jobs must end, then messages are pumped so that a late
        // delivery gets its chance. Checking the counter without both would pass merely because
        // nothing had arrived yet.
        ASSERT_TRUE (waitForIdleJobs());
        quarn_test::pumpMessages (50);
        EXPECT_EQ (results, 0);
    }
}
