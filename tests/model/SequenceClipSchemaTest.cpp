/*
 * Checks how stored clips of older schema versions are brought up to date, through updateSchema,
 * through upgradeFrom1100 alone and through the whole load in createFromValueTree. makeNote builds
 * notes that have a start but no end, and the upgrade supplies an end one tick short of the next
 * step. Copies of a juce::ValueTree share the same node, so the tests keep hold of a channel and
 * see there what an upgrade did to the clip around it.
 */
#include <gtest/gtest.h>

#include <limits>

#include "SequenceFixtures.h"

using namespace sequence_fixtures;

namespace
{
juce::ValueTree makeNote (int start)
{
    juce::ValueTree note ("Note");
    note.setProperty ("start", start, nullptr).setProperty ("velocity", 1.0, nullptr);
    return note;
}

// An end of -1 stands for a note without that property, which is how a row shows that its notes
// were left alone.
std::vector<Span> storedSpans (const juce::ValueTree& channel)
{
    std::vector<Span> spans;
    for (const auto& child : channel)
        spans.emplace_back (static_cast<int> (child["start"]), static_cast<int> (child.getProperty ("end", -1)));
    return spans;
}

TEST (SequenceClipSchema, UpgradeTable)
{
    struct Case
    {
        const char* label;
        juce::var version;      // void: absent
        juce::var resolution;   // void: absent
        juce::var ppq;          // void: absent
        juce::String expectedMessage;
        int expectedVersion;
        int expectedResolution;
        std::vector<Span> expectedChannel;
    };

    // The channel is filled with starts 480, 0, 480. An upgrade sorts them, keeps one of the two
    // at 480 and sets each end to start + step - 1. With 16 steps to 4 beats of 960 ticks a step
    // is 240, giving 239 and 719; with 32 it is 120, giving 119 and 599.
    const std::vector<Span> upgraded { { 0, 239 }, { 480, 719 } };
    const std::vector<Span> untouched { { 480, -1 }, { 0, -1 }, { 480, -1 } };
    const juce::String failure = "Could not update SequenceClip data to version: 1100";

    // A clip with no version is treated as the oldest. Resolutions of 0 and 7 are replaced by 16,
    // while a ppq of 480 makes the upgrade fail and keeps version and notes as they were. From
    // 2000 on, notes are not touched and only the version moves up.
    const Case cases[] = {
        { "earliest", {}, {}, {}, {}, 2021030200, 16, upgraded },
        { "1100 at 32 steps", 1100, 32, 960, {}, 2021030200, 32, { { 0, 119 }, { 480, 599 } } },
        { "1100 with no steps", 1100, 0, {}, {}, 2021030200, 16, upgraded },
        { "1100 with odd steps", 1100, 7, {}, {}, 2021030200, 16, upgraded },
        { "1100 at 480 ppq", 1100, 16, 480, failure, 1100, 16, untouched },
        { "2000", 2000, 16, 960, {}, 2021030200, 16, untouched },
    };

    for (const auto& c : cases)
    {
        juce::ValueTree clip ("SequenceClip");
        if (! c.version.isVoid())
            clip.setProperty ("schema_version", c.version, nullptr);
        if (! c.resolution.isVoid())
            clip.setProperty ("step_resolution", c.resolution, nullptr);
        if (! c.ppq.isVoid())
            clip.setProperty ("ppq", c.ppq, nullptr);
        clip.setProperty ("mirror_edit", 1, nullptr).setProperty ("generate_sequence_option", 20, nullptr);

        juce::ValueTree channel ("SequenceChannel");
        for (const auto start : { 480, 0, 480 })
            channel.appendChild (makeNote (start), nullptr);
        // Marks the later of the two notes at 480. The check further down finds 0.5 in the
        // surviving note, so of two equal starts the last one wins.
        channel.getChild (2).setProperty ("velocity", 0.5, nullptr);
        clip.appendChild (channel, nullptr);

        juce::String message;
        model::SequenceClip().updateSchema (message, clip);

        SCOPED_TRACE (c.label);
        EXPECT_EQ (message, c.expectedMessage);
        EXPECT_EQ (static_cast<int> (clip["schema_version"]), c.expectedVersion);
        EXPECT_EQ (static_cast<int> (clip["step_resolution"]), c.expectedResolution);
        EXPECT_EQ (storedSpans (channel), c.expectedChannel);

        // generate_pattern_option was never set above, so finding 1 there shows that the upgrade
        // adds it. The row with 32 steps has other spans and skips these checks.
        if (c.expectedChannel == upgraded)
        {
            EXPECT_DOUBLE_EQ (static_cast<double> (channel.getChild (1)["velocity"]), 0.5);
            EXPECT_EQ (static_cast<int> (clip["mirror_edit"]), 0);
            EXPECT_EQ (static_cast<int> (clip["generate_sequence_option"]), 1);
            EXPECT_EQ (static_cast<int> (clip["generate_pattern_option"]), 1);
        }
    }
}

TEST (SequenceClipSchema, NotesOutsideChannelsGetEndsButKeepTheirOrder)
{
    juce::ValueTree clip ("SequenceClip");
    clip.appendChild (makeNote (480), nullptr);
    clip.appendChild (makeNote (480), nullptr);
    juce::ValueTree channel ("SequenceChannel");
    channel.appendChild (juce::ValueTree ("Other"), nullptr);
    channel.appendChild (makeNote (240), nullptr);
    clip.appendChild (channel, nullptr);

    // Two notes at 480 lie directly under the clip and both stay, making three children with the
    // channel, so duplicates are removed only inside a channel. With no resolution stored, the end
    // is 480 + 240 - 1 = 719.
    EXPECT_TRUE (model::SequenceClip::upgradeFrom1100 (clip));
    EXPECT_EQ (clip.getNumChildren(), 3);
    EXPECT_EQ (static_cast<int> (clip.getChild (1)["end"]), 719);
    // Within the channel, the note has moved ahead of the child that is not a note.
    EXPECT_TRUE (channel.getChild (0).hasType ("Note"));
    juce::ValueTree other ("Other");
    EXPECT_FALSE (model::SequenceClip::upgradeFrom1100 (other));
}

// A damaged older clip can hold any start; its end stops at the largest int, never wrapping
// round to a negative end before its start.
TEST (SequenceClipSchema, AStartAtTheLargestIntGetsAnEndThatDoesNotWrap)
{
    juce::ValueTree clip ("SequenceClip");
    juce::ValueTree channel ("SequenceChannel");
    // Adding 239 to this start would go 229 past the largest int. The second note already starts
    // at that limit, so its end equals its start.
    channel.appendChild (makeNote (std::numeric_limits<int>::max() - 10), nullptr);
    channel.appendChild (makeNote (std::numeric_limits<int>::max()), nullptr);
    clip.appendChild (channel, nullptr);

    EXPECT_TRUE (model::SequenceClip::upgradeFrom1100 (clip));
    for (const auto& note : channel)
        EXPECT_EQ (static_cast<int> (note["end"]), std::numeric_limits<int>::max());
}

TEST (SequenceClipSchema, CompareByStart)
{
    const auto other = juce::ValueTree ("Other");
    // Anything that is not a note sorts after every note, and two such children count as equal.
    EXPECT_EQ (model::Note::compareByStart (makeNote (1), makeNote (2)), -1);
    EXPECT_EQ (model::Note::compareByStart (makeNote (2), makeNote (1)), 1);
    EXPECT_EQ (model::Note::compareByStart (makeNote (2), makeNote (2)), 0);
    EXPECT_EQ (model::Note::compareByStart (makeNote (2), other), -1);
    EXPECT_EQ (model::Note::compareByStart (other, makeNote (2)), 1);
    EXPECT_EQ (model::Note::compareByStart (other, other), 0);
}

TEST (SequenceClipSchema, StoredEarlyClipIsCreatedUpgraded)
{
    juce::ValueTree clip ("SequenceClip");
    juce::ValueTree channel ("SequenceChannel");
    channel.appendChild (makeNote (240), nullptr);
    clip.appendChild (channel, nullptr);

    data::DataGroupFactory factory;
    registerSequenceTypes (factory);
    juce::String message;
    std::unique_ptr<data::DataGroup> rebuilt;
    // The clip has neither version nor resolution, so loading upgrades it first and the note from
    // 240 gets the end 479.
    data::createFromValueTree (message, factory, clip, nullptr, rebuilt);

    auto* loaded = dynamic_cast<model::SequenceClip*> (rebuilt.get());
    ASSERT_NE (loaded, nullptr) << message;
    EXPECT_EQ (spansOf (*loaded->getChannels()[0]), (std::vector<Span> { { 240, 479 } }));

    // Marked as 1100 with a ppq of 480, the same clip is refused, and the upgrade's own message
    // comes back behind a prefix.
    clip.setProperty ("schema_version", 1100, nullptr).setProperty ("ppq", 480, nullptr);
    data::createFromValueTree (message, factory, clip, nullptr, rebuilt);
    EXPECT_EQ (message, "Schema update error: Could not update SequenceClip data to version: 1100");
}
} // namespace
