/*
 * Checks how note patterns are made for sequencer channels: random fills, detection of a repeating
 * period, variations of existing notes, and whole clips loaded through a random sequence source.
 * Most tests build a LiveSequencer, call a generator on a channel or on the clip, and compare
 * plain copies of the notes. Seeded random sources keep the draws repeatable. The clip commands
 * return an error text that is empty on success, and the tests also check what one undo brings
 * back.
 */
#include <gtest/gtest.h>

#include "SequenceFixtures.h"
#include "support/TestHelpers.h"
#include "model/Core.h"
#include "model/SequenceData.h"
#include "model/SequenceGeneration.h"

#include <set>

using namespace sequence_fixtures;

namespace
{
struct Pattern
{
    int start;
    int end;
    float velocity;
};

// Copies the values out of the notes, so the result stays usable after a later generator call has
// replaced them. Velocities are narrowed to float to compare with float limits such as 0.35f.
std::vector<Pattern> patternOf (const model::SequenceChannel& channel)
{
    std::vector<Pattern> pattern;
    for (auto* n : channel.getNotes())
        pattern.push_back ({ n->start.getValue(), n->end.getValue(), static_cast<float> (static_cast<double> (n->velocity.getValue())) });
    return pattern;
}

// Four beats at 960 ticks are 3840 ticks, the upper limit for note starts in the tests below. The
// reference points into live, which must outlive it.
model::SequenceChannel& fourBeatChannel (LiveSequencer& live, int index = 0)
{
    auto& channel = *live.channel (index);
    channel.lengthBeats.setValue (4.0, nullptr);
    return channel;
}

TEST (SequenceGeneration, RandomPatternFillsAShareOfTheSteps)
{
    for (std::uint32_t seed = 1; seed <= 20; ++seed)
    {
        SCOPED_TRACE (seed);
        LiveSequencer live (1);
        auto& channel = fourBeatChannel (live);
        model::SequenceRandom random (seed);

        channel.generateRandomPattern (16, 960, 0.25f, 0.5f, 0, nullptr, random);
        const auto pattern = patternOf (channel);
        ASSERT_EQ (pattern.size(), 4u);

        std::set<int> starts;
        for (const auto& note : pattern)
        {
            EXPECT_EQ (note.start % 240, 0);
            EXPECT_LT (note.start, 3840);
            // A note stops one tick before the next step begins, so notes on neighbouring steps
            // never touch: 240 - 1 = 239.
            EXPECT_EQ (note.end - note.start, 239);
            EXPECT_GE (note.velocity, 0.35f);
            EXPECT_LE (note.velocity, 1.0f);
            starts.insert (note.start);
        }
        // The set drops duplicates, so four entries for four notes prove that no step was picked
        // twice.
        EXPECT_EQ (starts.size(), 4u);

        // Generating again replaces the earlier notes. Leftovers from the first call with a
        // velocity below 1.0 would fail the loop below.
        channel.generateRandomPattern (16, 960, 0.5f, 1.0f, 0, nullptr, random);
        for (const auto& note : patternOf (channel))
            EXPECT_EQ (note.velocity, 1.0f);

        // A share of zero still clears the channel; it is not a call that does nothing.
        channel.generateRandomPattern (16, 960, 0.0f, 0.5f, 0, nullptr, random);
        EXPECT_TRUE (channel.getNotes().empty());
    }
}

TEST (SequenceGeneration, SameSeedGivesTheSamePattern)
{
    LiveSequencer live (2);
    // Two sources with the same seed, one per channel. A single shared source would have moved on
    // after the first call and given the second channel other draws.
    model::SequenceRandom first (7), second (7);
    fourBeatChannel (live, 0).generateRandomPattern (16, 960, 0.5f, 0.2f, 0, nullptr, first);
    fourBeatChannel (live, 1).generateRandomPattern (16, 960, 0.5f, 0.2f, 0, nullptr, second);

    const auto a = patternOf (*live.channel (0));
    const auto b = patternOf (*live.channel (1));
    // Must stop the test on a mismatch, because the loop below indexes b by the size of a.
    ASSERT_EQ (a.size(), b.size());
    for (size_t i = 0; i < a.size(); ++i)
    {
        EXPECT_EQ (a[i].start, b[i].start);
        EXPECT_EQ (a[i].velocity, b[i].velocity);
    }
}

// A period of 1 beat holds 960 / 240 = 4 steps, and a share of 0.25 picks one of them. That step
// is repeated in all five beats, which gives 5 notes exactly 960 ticks apart with the same
// velocity.
TEST (SequenceGeneration, PeriodRepeatsTheChosenStepsInEveryWholePeriod)
{
    LiveSequencer live (1);
    auto& channel = *live.channel (0);
    channel.lengthBeats.setValue (5.0, nullptr);
    model::SequenceRandom random (3);

    channel.generateRandomPattern (16, 960, 0.25f, 0.5f, 1, nullptr, random);
    const auto pattern = patternOf (channel);
    ASSERT_EQ (pattern.size(), 5u);
    for (size_t i = 0; i < pattern.size(); ++i)
    {
        EXPECT_EQ (pattern[i].start, pattern[0].start + static_cast<int> (i) * 960);
        EXPECT_EQ (pattern[i].velocity, pattern[0].velocity);
    }

    // A two-beat period has 8 steps, and half of them are filled. Five beats hold 5 / 2 = 2 whole
    // periods, which end at 2 * 1920 = 3840 ticks, so later starts would belong to a partial
    // period.
    channel.generateRandomPattern (16, 960, 0.5f, 0.5f, 2, nullptr, random);
    EXPECT_EQ (channel.getNotes().size(), 8u); // two whole periods of 4 notes; the fifth beat stays empty
    for (const auto& note : patternOf (channel))
        EXPECT_LT (note.start, 3840);
}

TEST (SequenceGeneration, RepeatPeriodDetection)
{
    // The expected value is the period in beats, with 0 for no usable period. Starts may stray 10
    // ticks: { 5, 960, 1930, 2875 } lie 5, 0, 10 and 5 ticks off their beats and still give 1.
    // With 1931, one start is 11 ticks off and the answer becomes 4, the whole length of that
    // channel.
    struct Case { const char* what; double length; std::vector<int> starts; int expected; };
    const std::vector<Case> cases = {
        { "no notes", 4.0, {}, 0 },
        { "odd count", 4.0, { 0, 960, 1920 }, 0 },
        { "one per beat", 4.0, { 0, 960, 1920, 2880 }, 1 },
        { "one per beat within 10 ticks", 4.0, { 5, 960, 1930, 2875 }, 1 },
        { "11 ticks off: only the whole channel repeats", 4.0, { 0, 960, 1931, 2880 }, 4 },
        { "every two beats", 4.0, { 0, 240, 1920, 2160 }, 2 },
        { "once a bar, two bars", 8.0, { 480, 4320 }, 4 },
        { "no shorter repetition", 4.0, { 0, 240, 960, 2000 }, 4 },
        { "near-duplicate notes", 4.0, { 0, 5, 960, 2000 }, 0 },
        { "channel shorter than a beat", 0.5, { 0, 240 }, 0 },
        { "unsorted notes", 4.0, { 2880, 0, 1920, 960 }, 1 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        LiveSequencer live (1);
        for (const auto start : c.starts)
            live.channel (0)->addNote (0, start, start + 100, 1.0f, nullptr);

        // The length is an argument and is not read from the channel, so the fixture's own lengths
        // need no setup here.
        EXPECT_EQ (model::SequenceChannel::detectRepeatPeriod (live.channel (0)->getNotes(), c.length), c.expected);
    }
}

TEST (SequenceGeneration, VariationKeepsThePeriodAndBoundsTheDensity)
{
    for (std::uint32_t seed = 1; seed <= 10; ++seed)
    {
        SCOPED_TRACE (seed);
        LiveSequencer live (2);
        auto& perBeat = fourBeatChannel (live, 0);
        // One note on the second step of each beat, so the channel repeats with a period of one
        // beat. A variation has to keep that: again four notes, 960 ticks apart, though the step
        // may move.
        for (int beat = 0; beat < 4; ++beat)
            perBeat.addNote (0, beat * 960 + 240, beat * 960 + 479, 0.8f, nullptr);

        auto& full = fourBeatChannel (live, 1);
        // All 16 steps are taken, so a variation has no free step to add to. It has to remove at
        // least one note but may remove no more than four, which leaves 12 to 15.
        for (int step = 0; step < 16; ++step)
            full.addNote (0, step * 240, step * 240 + 239, 1.0f, nullptr);

        model::SequenceRandom random (seed);
        perBeat.generateVariation (16, 960, random);
        const auto pattern = patternOf (perBeat);
        ASSERT_EQ (pattern.size(), 4u);
        for (size_t i = 0; i < pattern.size(); ++i)
        {
            EXPECT_EQ (pattern[i].start, pattern[0].start + static_cast<int> (i) * 960);
            // The lowest velocity allowed is 0.7 * 0.8 = 0.56; the small term absorbs float
            // rounding.
            EXPECT_GE (pattern[i].velocity, 0.7f * 0.8f - 1e-6f);
        }

        full.generateVariation (16, 960, random);
        EXPECT_LT (full.getNotes().size(), 16u);
        EXPECT_GE (full.getNotes().size(), 12u);
    }

    LiveSequencer empty (1);
    // Without notes there is nothing to vary, and the channel must stay empty and not be filled at
    // random.
    empty.channel (0)->generateVariation (16, 960);
    EXPECT_TRUE (empty.channel (0)->getNotes().empty());
}

TEST (SequenceGeneration, CommandsLeaveLockedChannelsAndUndoAsOneStep)
{
    for (const auto option : { model::generateRandomChaosOption, model::generateVariationOption })
    {
        SCOPED_TRACE (option);
        LiveSequencer live (3);
        live.clip->lengthBeats.setValue (4.0, nullptr);
        for (int i = 0; i < 3; ++i)
            for (int beat = 0; beat < 4; ++beat)
                fourBeatChannel (live, i).addNote (0, beat * 960, beat * 960 + 100, 0.9f, nullptr);
        // The locked channel sits between two open ones, so a command that stopped at the lock
        // would leave channel 2 untouched and one that ignored it would change channel 1.
        live.channel (1)->lock.setValue (true, nullptr);
        live.clip->generateSequenceOption.setValue (option, nullptr);

        model::SequenceRandom random (11);
        EXPECT_EQ (live.clip->generateSequence (nullptr, random), "");
        // The locked channel still has its original notes, so it serves below as the reference for
        // what the other two started with.
        EXPECT_EQ (spansOf (*live.channel (1)), (std::vector<Span> { { 0, 100 }, { 960, 1060 }, { 1920, 2020 }, { 2880, 2980 } }));
        EXPECT_NE (spansOf (*live.channel (0)), spansOf (*live.channel (1)));

        // A single undo must restore both changed channels. If each channel made its own undo
        // step, one of them would still differ afterwards.
        live.undo.undo();
        EXPECT_EQ (spansOf (*live.channel (0)), spansOf (*live.channel (1)));
        EXPECT_EQ (spansOf (*live.channel (2)), spansOf (*live.channel (1)));
    }

    LiveSequencer other (1);
    other.channel (0)->addNote (0, 0, 10, 1.0f, nullptr);
    // Option 5 reports no error and leaves the number of notes as it was.
    other.clip->generateSequenceOption.setValue (5, nullptr);
    EXPECT_EQ (other.clip->generateSequence (nullptr), "");
    EXPECT_EQ (other.channel (0)->getNotes().size(), 1u);
}

// Answers each request with the path stored in answer, so a test decides what the browser picks.
// Left untouched, it gives a default path, which the clip reports as having no sequences.
struct FixedSource : model::RandomSequenceSource
{
    model::ResourcePath getRandomSequence() override { return answer; }
    model::ResourcePath answer;
};

// Being both a DataGroup and a sequence source, it can be added to the model tree and still answer
// the clip's request.
struct FakeBrowser : data::DataGroup, FixedSource
{
    FakeBrowser() : DataGroup ("Browser", data::DataGroup::firstSchemaVersion) {}
};

/** A stored 4-beat sequence named Loaded with channels targeting pads 0 to 3, each with one
    note at its own pad's beat. */
juce::File writeStoredSequence (const quarn_test::TemporaryFolder& temp)
{
    model::SequenceClip stored;
    stored.name.setValue ("Loaded", nullptr);
    stored.lengthBeats.setValue (4.0, nullptr);
    stored.stepResolution.setValue (32, nullptr);
    stored.globalShuffle.setValue (0.7, nullptr);
    for (int pad = 0; pad < 4; ++pad)
    {
        auto* channel = stored.addChildGroup (std::make_unique<model::SequenceChannel>(), nullptr);
        channel->target.setValue (pad, nullptr);
        channel->addNote (0, pad * 960, pad * 960 + 10, 1.0f, nullptr);
    }

    const auto file = temp.getChildFile ("Sequence_Loaded/Loaded.qnd");
    // EXPECT and not ASSERT, because a fatal assertion can only be used in a function that returns
    // void.
    EXPECT_EQ (model::writeSequenceFile (stored, file, nullptr), "");
    return file;
}

// The live channels for pads 0 and 1 are locked and pad 2 is open, while the stored sequence has
// pads 0 to 3. The result takes 0 and 1 from the live clip and 2 and 3 from the file, so each pad
// appears once.
TEST (SequenceGeneration, FromBrowserKeepsLockedChannelsAndDropsTheirLoadedCounterparts)
{
    quarn_test::TemporaryFolder temp;
    const auto file = writeStoredSequence (temp);

    LiveSequencer live (3);
    for (int i = 0; i < 2; ++i)
    {
        live.channel (i)->lock.setValue (true, nullptr);
        live.channel (i)->addNote (0, 100, 200, 1.0f, nullptr);
    }
    live.channel (2)->addNote (0, 100, 200, 1.0f, nullptr);
    // Kept to compare addresses later: the locked channel must be the same object, not a copy with
    // equal notes.
    const auto* lockedFirst = live.channel (0);

    FixedSource source;
    // The source names the folder here, and the clip has to find the sequence file inside it. The
    // last test passes the file itself.
    source.answer = model::ResourcePath (file.getParentDirectory().getFullPathName());
    ASSERT_EQ (live.clip->generateFromBrowser (&source, nullptr), "");

    const auto channels = live.clip->getChannels();
    ASSERT_EQ (channels.size(), 4u);
    EXPECT_EQ (channels[0], lockedFirst);
    std::vector<int> targets;
    for (auto* channel : channels)
        targets.push_back (channel->target.getValue());
    EXPECT_EQ (targets, (std::vector<int> { 0, 1, 2, 3 }));
    EXPECT_EQ (spansOf (*channels[0]), (std::vector<Span> { { 100, 200 } }));
    // The loaded note for pad 2 starts at 2 * 960 = 1920; the old note at 100 is gone.
    EXPECT_EQ (spansOf (*channels[2]), (std::vector<Span> { { 1920, 1930 } }));

    EXPECT_EQ (live.clip->name.getValue().toString(), "Loaded");
    EXPECT_DOUBLE_EQ (static_cast<double> (live.clip->lengthBeats.getValue()), 4.0);
    EXPECT_EQ (static_cast<int> (live.clip->stepResolution.getValue()), 32);
    EXPECT_NEAR (static_cast<double> (live.clip->globalShuffle.getValue()), 0.7, 1e-4);

    // One undo takes back the whole load, including the channel added for pad 3. live.channel()
    // looks the list up again, since channels was filled before the undo.
    live.undo.undo();
    ASSERT_EQ (live.clip->getChannels().size(), 3u);
    EXPECT_EQ (spansOf (*live.channel (2)), (std::vector<Span> { { 100, 200 } }));
}

TEST (SequenceGeneration, FromBrowserFailuresLeaveTheClipAlone)
{
    quarn_test::TemporaryFolder temp;
    LiveSequencer live (2);
    live.channel (0)->addNote (0, 0, 10, 1.0f, nullptr);

    // No option is set, and the default one loads from the browser. The fixture's tree has none,
    // so the command fails.
    EXPECT_EQ (live.clip->generateSequence (nullptr), "No Browser to load from.");

    FixedSource source;
    EXPECT_EQ (live.clip->generateFromBrowser (&source, nullptr), "No Sequences in Browser.");
    source.answer = model::ResourcePath ("PACK|only-two");
    EXPECT_EQ (live.clip->generateFromBrowser (&source, nullptr), "No Sequences in Browser.");
    source.answer = model::ResourcePath (temp.getChildFile ("Sequence_None").getFullPathName());
    // The folder has to exist and be empty, so that the search for a file inside it is what fails.
    ASSERT_TRUE (temp.getChildFile ("Sequence_None").createDirectory());
    EXPECT_EQ (live.clip->generateFromBrowser (&source, nullptr), "Could not find Sequence file in folder");

    EXPECT_EQ (live.clip->getChannels().size(), 2u);
    EXPECT_EQ (live.channel (0)->getNotes().size(), 1u);
    // A failed attempt may not leave an empty undo step behind.
    EXPECT_FALSE (live.undo.canUndo());
}

// Here the clip gets no source and has to reach the browser through the tree, where it is a child
// of the core beside the player. The clip starts without channels, so the four found afterwards
// come from the file.
TEST (SequenceGeneration, FromBrowserFindsTheBrowserUnderTheModelRoot)
{
    quarn_test::TemporaryFolder temp;
    const auto file = writeStoredSequence (temp);

    model::Core core;
    auto* browser = core.addChildGroup (std::make_unique<FakeBrowser>(), nullptr);
    browser->answer = model::ResourcePath (file.getFullPathName());
    auto* player = core.addChildGroup (std::make_unique<model::ClipPlayer>(), nullptr);
    auto* clip = player->addChildGroup (std::make_unique<model::SequenceClip>(), nullptr);

    EXPECT_EQ (clip->generateSequence (nullptr), "");
    EXPECT_EQ (clip->getChannels().size(), 4u);
    EXPECT_EQ (clip->name.getValue().toString(), "Loaded");
}
} // namespace
