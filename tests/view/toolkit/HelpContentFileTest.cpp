/*
 * Checks how help texts are read from a file or from memory, and how they reach the help system.
 * The fixture writes the map section's file into a temporary folder, loads it, and compares both
 * the text printed to stdout and the section that was filled. A tag such as [control:zoom] opens
 * an entry, the next line is its heading and the following lines are its body. Problems inside the
 * text are printed but do not fail the load, whereas unreadable, damaged or oversized input gives
 * an error string and leaves no content.
 */
#include "support/TestHelpers.h"
#include "data/InputGuard.h"
#include "view/HelpSystem.h"
#include "view/toolkit/HelpContentFile.h"

#include <QuarnResources.h>

#include <gtest/gtest.h>

namespace
{
struct HelpContentFixture : public ::testing::Test
{
    /** Writes the map section's file, loads it and returns what was printed. */
    juce::String load (const juce::String& text)
    {
        const auto file = data::getHelpContentFile ("map", folder.get());
        // With a null line ending JUCE writes the text as it stands, so mixed line ends reach the
        // reader unchanged.
        EXPECT_TRUE (file.replaceWithText (text, false, false, nullptr));
        ::testing::internal::CaptureStdout();
        const auto result = content.load();
        const auto printed = juce::String (::testing::internal::GetCapturedStdout());
        // Holds for texts with bad entries too, since those are only printed. Tests of input that
        // cannot be loaded call content.load() themselves.
        EXPECT_EQ (result, "");
        return printed;
    }

    // Dereferences the content, which is null after a failed load, so call this only after a
    // successful one.
    const data::HelpContent_Section& section() const { return *content.getContent(); }

    // Must stay before content, whose initialiser already uses the folder.
    quarn_test::TemporaryFolder folder;
    data::HelpContentFile content { "map", folder.get() };
};
} // namespace

TEST_F (HelpContentFixture, AWellFormedFileFillsTheSectionAndItsControls)
{
    EXPECT_EQ (content.getFile().getFileName(), "map_CONTENT.txt");
    // Mixes all three kinds of line end with comments, a blank line, words after a closing bracket
    // and controls without a body.
    const auto printed = load ("// guide of the map panel\r\n[section:map]\r\nMap\r\nThe map shows every analysed sample.\r\n\r\n"
                               "Drag to move.\r\n[control:zoom]\nZoom\nChanges the zoom. // note\n[control:b] extra // x\rB\r[control:a]\nA");
    EXPECT_EQ (printed, "");
    EXPECT_EQ (section().getHeading(), "Map");
    // Each body line ends in a single line feed whatever the file used, and the blank line between
    // the paragraphs is kept.
    EXPECT_EQ (section().getBody(), "The map shows every analysed sample.\n\nDrag to move.\n");

    const auto& items = section().getItems();
    ASSERT_EQ (items.size(), 3u);
    EXPECT_EQ (items[0].getTagId(), "map.a"); // in tag order, not file order
    EXPECT_EQ (items[1].getTagId(), "map.b");
    EXPECT_EQ (items[2].getTagId(), "map.zoom");
    EXPECT_EQ (items[2].getHeading(), "Zoom");
    EXPECT_EQ (items[2].getBody(), "Changes the zoom.\n");
    EXPECT_EQ (items[1].getBody(), "\n"); // a single text line leaves a body of one line feed
    EXPECT_EQ (items[0].getHeading(), "A");
}

TEST_F (HelpContentFixture, ProblemsArePrintedAndMalformedEntriesSkipped)
{
    struct Case
    {
        juce::String text;
        juce::String printed;
    };
    // A zoom tag repeated straight after itself prints nothing, but with pan in between it is
    // reported as a duplicate. A faulty line can print several problems: "[]" lacks its type, its
    // id and its content.
    const std::vector<Case> cases {
        { "", "" },
        { "[control:zoom]", "\nErrors: \nMissing CONTENT from line: [control:zoom]\n" },
        { "[control]\nx", "\nErrors: \nMissing TAG ID in line: [control]\n" },
        { "[:x]\nx", "\nErrors: \nMissing TAG TYPE in line: [:x]\n" },
        { "[]", "\nErrors: \nMissing TAG TYPE in line: []\nMissing TAG ID in line: []\nMissing CONTENT from line: []\n" },
        { "[section:Map]\nMap", "\nErrors: \nSection ID does not match between file and UI | File: [section:Map]  UI: map\n" },
        { "[other:x]\nX", "\nErrors: \nUnknown TAG TYPE: other | [other:x]\n" },
        { "[control:zoom]\none\n[control:zoom]\ntwo", "" },
        { "[control:zoom]\none\n[control:pan]\np\n[control:zoom]\nthree", "\nErrors: \nDuplicate tag: [control:zoom]\n" },
    };
    // The cases share one content object, so each load also has to clear what the previous one
    // left.
    for (const auto& c : cases)
    {
        EXPECT_EQ (load (c.text), c.printed) << c.text;
        for (const auto& item : section().getItems())
            EXPECT_TRUE (item.getTagId() == "map.zoom" || item.getTagId() == "map.pan") << c.text;
    }

    // In tag order map.zoom follows map.pan, so it is the last item. Its heading shows that the
    // later of two duplicate entries wins over "one".
    EXPECT_EQ (section().getItems().back().getHeading(), "three");
    EXPECT_EQ (section().getHeading(), "");
}

TEST_F (HelpContentFixture, MissingUnreadableOrDamagedFilesLeaveNoContent)
{
    EXPECT_EQ (content.load(), "No content file.");
    EXPECT_EQ (content.getContent(), nullptr);

    // A folder bearing the file's name must count as no file.
    data::getHelpContentFile ("map", folder.get()).createDirectory();
    EXPECT_EQ (content.load(), "No content file.");
    data::getHelpContentFile ("map", folder.get()).deleteRecursively();

    // In UTF-8 0xc3 opens a two-byte character, and 0x28 cannot be its second byte.
    const char damaged[] = { '[', 's', '\xc3', '\x28', ']' };
    data::getHelpContentFile ("map", folder.get()).replaceWithData (damaged, sizeof (damaged));
    EXPECT_NE (content.load(), "");
    EXPECT_EQ (content.getContent(), nullptr);

    // Here the text ends after the first byte of a two-byte character.
    const char cutInsideACharacter[] = { '[', 'c', ']', '\n', 'Z', '\xc3' };
    data::getHelpContentFile ("map", folder.get()).replaceWithData (cutInsideACharacter, sizeof (cutInsideACharacter));
    EXPECT_NE (content.load(), "");
    EXPECT_EQ (content.getContent(), nullptr);

    juce::MemoryBlock huge;
    // This makes 2,097,152 zero bytes. Zeros alone are no fault, as they merely end lines, so it
    // is the size that is tested.
    huge.setSize ((size_t) 2 << 20, true);
    data::getHelpContentFile ("map", folder.get()).replaceWithData (huge.getData(), huge.getSize());
    EXPECT_NE (content.load(), "");
    EXPECT_EQ (content.getContent(), nullptr);

    EXPECT_EQ (data::HelpContentFile ("map", juce::File()).load(), "No content file.");
}

TEST_F (HelpContentFixture, CutAndNestedTagsStillNameTheirControl)
{
    // The first tag lacks its closing bracket and still gives "zo". The two pan tags follow one
    // another, so no duplicate is printed and the second heading replaces the first.
    EXPECT_EQ (load ("[control:zo\nZoom\n[[[[control:pan]]]]\nPan\n[control:pan]\nPan again"), "");
    const auto& items = section().getItems();
    ASSERT_EQ (items.size(), 2u);
    EXPECT_EQ (items[0].getTagId(), "map.pan"); // both bracketings of pan fill one item
    EXPECT_EQ (items[0].getHeading(), "Pan again");
    EXPECT_EQ (items[1].getTagId(), "map.zo");
}

TEST_F (HelpContentFixture, ZeroBytesEndLinesAndManyTagsAreBounded)
{
    // Each \0 is a single zero byte, because neither A nor [ can continue an octal escape.
    const char text[] = "[control:a]\0A\0[control:b]\nB";
    // sizeof is needed as a string length would stop at the first zero; the 1 taken off is the
    // terminator.
    data::getHelpContentFile ("map", folder.get()).replaceWithData (text, sizeof (text) - 1);
    ::testing::internal::CaptureStdout();
    EXPECT_EQ (content.load(), "");
    ::testing::internal::GetCapturedStdout();
    ASSERT_EQ (section().getItems().size(), 2u);
    EXPECT_EQ (section().getItems()[0].getHeading(), "A");

    juce::MemoryOutputStream many;
    for (int i = 0; i < 20000; ++i)
        many << "[control:c" << i << "]\nx\n";
    const auto printed = load (many.toString());
    EXPECT_TRUE (printed.contains ("Too many entries"));
    EXPECT_LT (section().getItems().size(), 20000u);

    // A body of hundreds of thousands of short lines, just under the size limit, is read in
    // one pass (line-by-line string appends made this take minutes).
    juce::MemoryOutputStream longBody;
    longBody << "[control:long]\nLong\n";
    // 450,000 lines of two bytes make 900,000 bytes below one heading, and must end up in a single
    // item.
    for (int i = 0; i < 450000; ++i)
        longBody << "x\n";
    load (longBody.toString());
    ASSERT_EQ (section().getItems().size(), 1u);
    EXPECT_EQ (section().getItems()[0].getHeading(), "Long");
}

TEST (HelpContent, TextFormShowsTodoForEmptyBodies)
{
    data::HelpContent_Item item;
    item.setTypeAndId ("control", "map.zoom");
    item.setHeading ("Zoom");
    EXPECT_EQ (item.toText(), "[control:map.zoom]\nZoom\n\n@todo: control\n");
    item.setBody ("Zooms.\n");
    EXPECT_EQ (item.toText(), "[control:map.zoom]\nZoom\n\nZooms.\n\n");

    data::HelpContent_Section section ("map");
    EXPECT_EQ (section.getTag(), "[section:map]");
    EXPECT_EQ (section.toText(), "[section:map]\n\n\n@todo: section guide\n");
    // The section and control names are joined with a dot, giving "kit.pan".
    item.setControlId ("kit", "pan");
    EXPECT_TRUE (item.hasTagId ("kit.pan"));
}

TEST (HelpContent, LoadAllReadsEverySectionsFile)
{
    quarn_test::TemporaryFolder folder;
    // The map file carries the wrong section id on purpose: the printed mismatch proves that it
    // was read. The kit section has no file here, hence the check for a part of the output only.
    data::getHelpContentFile ("map", folder.get()).replaceWithText ("[section:kit]\nx");
    ::testing::internal::CaptureStdout();
    data::HelpContentFile::loadAll ({ data::HelpContent_Section ("map"), data::HelpContent_Section ("kit") }, folder.get());
    const juce::String printed (::testing::internal::GetCapturedStdout());
    EXPECT_TRUE (printed.contains ("File: [section:kit]  UI: map"));
}

// The sequencer's texts ship inside the program: they must read without a problem and reach the guide.
TEST (HelpSystem, TheBuiltInSequencerTextsAreRegisteredWithoutProblems)
{
    data::HelpContentFile embedded ("sequencer", {});
    EXPECT_EQ (embedded.loadFromData (juce::MemoryBlock (QuarnResources::sequencer_CONTENT_txt,
                                                         (size_t) QuarnResources::sequencer_CONTENT_txtSize)),
               "");
    // The empty result above only says that the data could be loaded, so the entries' own problems
    // have to be checked separately.
    EXPECT_TRUE (embedded.getErrors().isEmpty()) << embedded.getErrors().joinIntoString ("\n");

    juce::Component owner;
    const view::HelpSystem help ("Quarn 2", owner);
    const auto* section = help.findSection ("sequencer");
    ASSERT_NE (section, nullptr);
    EXPECT_EQ (section->getHeading(), "Sequencer");
    // As many items as in the text loaded directly, so none was lost on the way into the help
    // system.
    EXPECT_EQ (section->getItems().size(), embedded.getContent()->getItems().size());
    const auto play = std::find_if (section->getItems().begin(), section->getItems().end(),
                                    [] (const auto& item) { return item.hasTagId ("sequencer.play"); });
    ASSERT_NE (play, section->getItems().end());
    EXPECT_EQ (play->getHeading(), "Play");
    EXPECT_EQ (help.findSection ("map"), nullptr);
}

TEST (HelpSystem, ContentInMemoryIsCheckedLikeAFile)
{
    const struct
    {
        const char* what;
        juce::MemoryBlock bytes;
        juce::String result;
    } cases[] {
        { "not UTF-8", juce::MemoryBlock ("[section:map]\nM\xff\xfe", 17), "The content file is not UTF-8 text." },
        { "cut inside a tag", juce::MemoryBlock ("[section:map]\nMap\n[control:zo", 29), "" },
        { "empty", juce::MemoryBlock(), "" },
    };
    for (const auto& c : cases)
    {
        data::HelpContentFile content ("map", {});
        ::testing::internal::CaptureStdout();
        EXPECT_EQ (content.loadFromData (c.bytes), c.result) << c.what;
        juce::ignoreUnused (::testing::internal::GetCapturedStdout());
        // Content must exist exactly when no error was returned, and this includes empty input.
        EXPECT_EQ (content.getContent() != nullptr, c.result.isEmpty()) << c.what;
    }
    data::HelpContentFile content ("map", {});
    // One byte above the limit, the smallest size that has to be refused.
    juce::MemoryBlock huge (data::inputLimits::smallFile.maxBytes + 1, true);
    EXPECT_EQ (content.loadFromData (huge), "The content file is too large.");
}
