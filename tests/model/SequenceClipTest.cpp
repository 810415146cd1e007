#include <gtest/gtest.h>

#include "SequenceFixtures.h"

#include <limits>

using namespace sequence_fixtures;

namespace
{
double lengthOf (const data::DataValue& value) { return value.getValue(); }

TEST (SequenceClipLength, ShrinkCutsAndRemovesNotes)
{
    LiveSequencer live (3);
    live.channel (1)->lengthBeats.setValue (6.0, nullptr);
    live.channel (2)->lengthBeats.setValue (3.0, nullptr);
    for (const auto& span : { Span { 3700, 3900 }, Span { 3840, 3900 }, Span { 5000, 5239 }, Span { 0, 239 } })
        live.channel (0)->addNote (0, span.first, span.second, 1.0f, nullptr);

    live.clip->shrinkLength (4.0, nullptr);

    EXPECT_DOUBLE_EQ (lengthOf (live.clip->lengthBeats), 4.0);
    EXPECT_DOUBLE_EQ (lengthOf (live.channel (0)->lengthBeats), 4.0);
    EXPECT_DOUBLE_EQ (lengthOf (live.channel (1)->lengthBeats), 4.0);
    EXPECT_DOUBLE_EQ (lengthOf (live.channel (2)->lengthBeats), 3.0);
    EXPECT_EQ (spansOf (*live.channel (0)), (std::vector<Span> { { 3700, 3840 }, { 0, 239 } }));

    live.clip->shrinkLength (4.0, nullptr);
    live.clip->shrinkLength (6.0, nullptr);
    EXPECT_DOUBLE_EQ (lengthOf (live.clip->lengthBeats), 4.0);
}

TEST (SequenceClipLength, LengthsStayAtLeastOneStep)
{
    LiveSequencer live (1);
    live.channel (0)->addNote (0, 0, 100, 1.0f, nullptr);
    live.channel (0)->addNote (0, 480, 600, 1.0f, nullptr);

    live.clip->shrinkLength (0.0, nullptr);
    EXPECT_DOUBLE_EQ (lengthOf (live.clip->lengthBeats), 0.25);
    EXPECT_DOUBLE_EQ (lengthOf (live.channel (0)->lengthBeats), 0.25);
    EXPECT_EQ (spansOf (*live.channel (0)), (std::vector<Span> { { 0, 100 } }));

    live.clip->growLength (std::numeric_limits<double>::quiet_NaN(), nullptr);
    live.channel (0)->lengthBeats.setValue (-1.0, nullptr);
    EXPECT_DOUBLE_EQ (lengthOf (live.clip->lengthBeats), 0.25);
    EXPECT_DOUBLE_EQ (lengthOf (live.channel (0)->lengthBeats), 0.0625);
}

TEST (SequenceClipLength, GrowRepeatsThePattern)
{
    struct Case
    {
        double from, to;
        std::vector<Span> notes, expected;
    };

    const Case cases[] = {
        { 4.0, 8.0, { { 0, 239 }, { 1920, 2159 }, { 3600, 3839 }, { 3600, 3840 } },
          { { 0, 239 }, { 1920, 2159 }, { 3600, 3839 }, { 3840, 4079 }, { 5760, 5999 }, { 7440, 7679 } } },
        { 4.0, 6.0, { { 2880, 3119 }, { 1800, 2400 } }, { { 2880, 3119 }, { 1800, 2400 }, { 5640, 5760 } } },
        { 4.0, 4.0, { { 3600, 3840 } }, { { 3600, 3840 } } },
    };

    for (const auto& c : cases)
    {
        LiveSequencer live (1);
        live.clip->lengthBeats.setValue (c.from, nullptr);
        live.channel (0)->lengthBeats.setValue (c.from, nullptr);
        for (const auto& span : c.notes)
            live.channel (0)->addNote (0, span.first, span.second, 1.0f, nullptr);

        live.clip->growLength (c.to, nullptr);

        EXPECT_EQ (spansOf (*live.channel (0)), c.expected) << c.from << " to " << c.to;
        EXPECT_DOUBLE_EQ (lengthOf (live.channel (0)->lengthBeats), c.to);
    }
}

TEST (SequenceClipLength, GrowKeepsOtherChannelLengthsButRepeatsByTheClipLength)
{
    LiveSequencer live (1);
    live.clip->lengthBeats.setValue (4.0, nullptr);
    live.channel (0)->lengthBeats.setValue (2.0, nullptr);
    live.channel (0)->addNote (0, 0, 239, 1.0f, nullptr);

    live.clip->growLength (8.0, nullptr);

    EXPECT_DOUBLE_EQ (lengthOf (live.channel (0)->lengthBeats), 2.0);
    EXPECT_EQ (spansOf (*live.channel (0)), (std::vector<Span> { { 0, 239 }, { 3840, 4079 } }));
}

TEST (SequenceClipLength, RepeatNotesTable)
{
    struct Case
    {
        double oldTicks, newTicks;
        std::vector<Span> expected;
    };

    const Case cases[] = {
        { 960.0, 2880.0, { { 0, 100 }, { 960, 1060 }, { 1920, 2020 } } },
        { 960.0, 1000.0, { { 0, 100 }, { 960, 1000 } } },
        { 960.0, 960.0, { { 0, 100 } } },
        { 960.0, 500.0, { { 0, 100 } } },
        { 0.0, 960.0, { { 0, 100 } } },
    };

    for (const auto& c : cases)
    {
        LiveSequencer live (1);
        live.channel (0)->addNote (0, 0, 100, 1.0f, nullptr);
        live.channel (0)->repeatNotes (c.oldTicks, c.newTicks, nullptr);
        EXPECT_EQ (spansOf (*live.channel (0)), c.expected) << c.oldTicks << " to " << c.newTicks;
    }
}

TEST (SequenceClipLength, ClearSequenceResetsChannels)
{
    LiveSequencer live (2);
    live.clip->lengthBeats.setValue (4.0, nullptr);
    live.clip->globalShuffle.setValue (0.7, nullptr);
    auto* channel = live.channel (1);
    channel->addNote (0, 0, 10, 1.0f, nullptr);
    channel->lengthBeats.setValue (3.0, nullptr);
    channel->nudge.setValue (0.3, nullptr);
    channel->targetCategory.setValue ("kick", nullptr);

    live.clip->clearSequence (nullptr);

    EXPECT_TRUE (channel->getNotes().empty());
    EXPECT_EQ (static_cast<int> (channel->nextUuid.getValue()), 0);
    EXPECT_DOUBLE_EQ (lengthOf (channel->lengthBeats), 4.0);
    EXPECT_DOUBLE_EQ (static_cast<double> (channel->nudge.getValue()), 0.0);
    EXPECT_EQ (channel->targetCategory.getValue().toString(), "NONE");
    EXPECT_EQ (static_cast<int> (channel->target.getValue()), 1);
    EXPECT_DOUBLE_EQ (static_cast<double> (live.clip->globalShuffle.getValue()), 0.5);
}

TEST (SequenceClipLength, MinimumChannelLength)
{
    EXPECT_EQ (model::SequenceClip().getMinimumChannelLength(), std::numeric_limits<double>::max());

    LiveSequencer live (3);
    live.channel (1)->lengthBeats.setValue (3.0, nullptr);
    EXPECT_DOUBLE_EQ (live.clip->getMinimumChannelLength(), 3.0);
}

TEST (SequenceClipStoredValues, BadResolutionsAndLengthsAreMendedOnLoad)
{
    struct Case
    {
        juce::var resolution;
        int expectedResolution;
        juce::var length;
        double expectedLength;
    };

    const Case cases[] = {
        { 32, 32, 2.0, 2.0 },
        { 0, 16, 0.0, 0.0625 },
        { 5, 16, -4.0, 0.0625 },
        { "abc", 16, "x", 0.0625 },
        { 64, 64, 0.0625, 0.0625 },
    };

    data::DataGroupFactory factory;
    registerSequenceTypes (factory);

    for (const auto& c : cases)
    {
        auto stored = model::SequenceClip().getValueTree().createCopy();
        stored.setProperty ("step_resolution", c.resolution, nullptr);
        stored.setProperty ("length_beats", c.length, nullptr);
        auto channel = model::SequenceChannel().getValueTree().createCopy();
        channel.setProperty ("length_beats", c.length, nullptr);
        stored.appendChild (channel, nullptr);

        juce::String message;
        std::unique_ptr<data::DataGroup> rebuilt;
        data::createFromValueTree (message, factory, stored, nullptr, rebuilt);
        auto* clip = dynamic_cast<model::SequenceClip*> (rebuilt.get());
        ASSERT_NE (clip, nullptr) << message;

        EXPECT_EQ (static_cast<int> (clip->stepResolution.getValue()), c.expectedResolution) << c.resolution.toString();
        EXPECT_EQ (static_cast<int> (clip->getValueTree()["step_resolution"]), c.expectedResolution);
        EXPECT_DOUBLE_EQ (lengthOf (clip->lengthBeats), c.expectedLength) << c.length.toString();
        EXPECT_DOUBLE_EQ (lengthOf (clip->getChannels()[0]->lengthBeats), c.expectedLength);
    }
}

TEST (SequenceClipStoredValues, GroupsBroughtBackByUndoStillMendTheirValues)
{
    LiveSequencer live (1);
    auto* clip = live.clip;
    auto* channel = live.channel (0);

    for (auto* removed : std::vector<data::DataGroup*> { channel, clip })
    {
        const data::ScopedTransaction transaction (&live.undo, "Remove");
        removed->getParentGroup()->removeGivenChildGroup (removed, nullptr);
    }

    live.undo.undo();
    live.undo.undo();
    ASSERT_EQ (live.player->getChildOfType<model::SequenceClip>(), clip);
    ASSERT_EQ (clip->getChannels().size(), 1u);

    clip->lengthBeats.setValue (0.0, nullptr);
    clip->stepResolution.setValue (5, nullptr);
    channel->lengthBeats.setValue (0.0, nullptr);

    EXPECT_DOUBLE_EQ (lengthOf (clip->lengthBeats), 0.0625);
    EXPECT_EQ (static_cast<int> (clip->stepResolution.getValue()), 16);
    EXPECT_DOUBLE_EQ (lengthOf (channel->lengthBeats), 0.0625);
}

TEST (SequenceClipStoredValues, ObserversHearTheMendedValue)
{
    model::SequenceClip clip;
    data::CallbackHandles handles;
    std::vector<int> heard;
    clip.stepResolution.addCallback (handles, [&heard] (juce::var& v) { heard.push_back (v); }, &heard);

    clip.stepResolution.setValue (0, nullptr);

    EXPECT_EQ (heard, (std::vector<int> { 16, 16, 16 }));
}
} // namespace
