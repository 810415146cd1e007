/*
 * Exercises saving and loading of the content database file: the round trip, the version check,
 * damaged input, two older file forms and a target folder that does not exist. Each test works in
 * its own temporary folder and compares the returned text, where an empty string means success.
 * Loading also sets resource_path from the folder the file is in, so expected trees are adjusted
 * before they are compared. A tree passed to a load that finds corrupt data must come back empty.
 */
#include "ContentFixtures.h"

#include "data/CompactTree.h"
#include "support/TestHelpers.h"

namespace
{
using quarn_test::TemporaryFolder;

// The stored resource_path is a place where the file never lies, so a load that kept it would fail
// the comparisons. The version is a var so that tests can store integers, text, doubles or
// booleans.
juce::ValueTree makeRoot (const juce::var& version)
{
    juce::ValueTree root ("BrowserContentModel", { { "resource_path", "/elsewhere" }, { "model_version", version } });
    root.appendChild (juce::ValueTree ("Folder", { { "name", "User" } }), nullptr);
    return root;
}

juce::String readBack (const juce::File& file, juce::ValueTree& tree)
{
    return model::readContentDatabase (file, tree);
}
} // namespace

TEST (ContentDatabaseFile, RoundTripTakesTheFolderWhereTheFileNowLies)
{
    TemporaryFolder folder;
    const auto file = folder.getChildFile (model::getContentDatabaseName());
    const auto written = makeRoot (20221004);
    ASSERT_EQ (model::writeContentDatabase (file, written), "");

    // Copying the finished file elsewhere separates the folder it was written in from the folder
    // it is read from; the second must win.
    const auto moved = folder.getChildFile ("Moved/" + model::getContentDatabaseName());
    moved.getParentDirectory().createDirectory();
    ASSERT_TRUE (file.copyFileTo (moved));

    juce::ValueTree read ("BrowserContentModel");
    ASSERT_EQ (readBack (moved, read), "");
    EXPECT_EQ (read["resource_path"].toString(), moved.getParentDirectory().getFullPathName());

    // ValueTree copies share one node, so a deep copy is needed to change the path without
    // changing written.
    auto expected = written.createCopy();
    expected.setProperty ("resource_path", moved.getParentDirectory().getFullPathName(), nullptr);
    EXPECT_TRUE (read.isEquivalentTo (expected));

    // The count does not descend into subfolders, so the copy in "Moved" is left out and the one
    // file is the database itself.
    EXPECT_EQ (folder.get().getNumberOfChildFiles (juce::File::findFiles), 1) << "no temporary file stays behind";
}

TEST (ContentDatabaseFile, VersionDecidesWhatIsRead)
{
    // Text is accepted only as bare digits: "20221004" loads, while a space, a plus sign or
    // trailing letters make it corrupt. A double must be whole, so 20221004.0 loads and 20221004.7
    // does not. Being lower is not enough for "RESCAN": 1 gives it, 20221003 is corrupt.
    const struct
    {
        // Two cases lie exactly 2^32 above and below the accepted version. Cut to 32 bits, both
        // would become 20221004 and pass, so the check must use the full 64-bit value.
        juce::var version;
        const char* message;
    } cases[] = {
        { 20221004, "" },
        { "20221004", "" },
        { 20221005, "This content database was saved using a NEWER version of the Browser than this. "
                    "\t\t\t\t\t\t\t\t\t\tYou will need to install the newer version to open this." },
        { 20221003, "Content Database is corrupt." },
        { 1, "RESCAN" },
        { "not a number", "Content Database is corrupt." },
        { "20221004abc", "Content Database is corrupt." },
        { " 20221004", "Content Database is corrupt." },
        { "20221004 ", "Content Database is corrupt." },
        { "+20221004", "Content Database is corrupt." },
        { "", "Content Database is corrupt." },
        { 20221004.7, "Content Database is corrupt." },
        { 20221004.0, "" },
        { (juce::int64) 20221004 + ((juce::int64) 1 << 32), "This content database was saved using a NEWER version of the Browser than this. "
                                                            "\t\t\t\t\t\t\t\t\t\tYou will need to install the newer version to open this." },
        { (juce::int64) 20221004 - ((juce::int64) 1 << 32), "Content Database is corrupt." },
        { true, "Content Database is corrupt." },
    };

    TemporaryFolder folder;
    const auto file = folder.getChildFile ("db");
    for (const auto& testCase : cases)
    {
        // The same file is written again for each case, so a save must fully replace the one
        // before it.
        ASSERT_EQ (model::writeContentDatabase (file, makeRoot (testCase.version)), "");
        juce::ValueTree read ("BrowserContentModel");
        EXPECT_EQ (readBack (file, read), testCase.message) << testCase.version.toString();
    }
}

TEST (ContentDatabaseFile, DamagedInputIsCorruptAndEmptiesTheTree)
{
    TemporaryFolder folder;
    const auto file = folder.getChildFile ("db");

    juce::MemoryOutputStream good;
    makeRoot (20221004).writeToStream (good);
    const auto goodBytes = good.getMemoryBlock();

    // A chain of nested nodes far deeper than any content tree.
    juce::MemoryOutputStream deep;
    // A ValueTree refers to a shared node, and a node does not keep its parent alive. top
    // therefore holds the root while nested moves down; without it the upper nodes would be freed
    // during the loop.
    auto nested = juce::ValueTree ("Folder");
    auto top = nested;
    for (int depth = 0; depth < 2000; ++depth)
    {
        auto child = juce::ValueTree ("Folder");
        nested.appendChild (child, nullptr);
        nested = child;
    }
    // An accepted version is set so that a missing version cannot be the reason for the refusal.
    top.setProperty ("model_version", 20221004, nullptr);
    top.writeToStream (deep);

    juce::MemoryBlock truncated (goodBytes.getData(), goodBytes.getSize() / 2);

    juce::MemoryBlock hugeCount;
    // The literal is split because F is a hex digit and would otherwise be read as part of the \x
    // escape. The explicit length of 8 counts the escape, six letters and the zero byte.
    hugeCount.append ("\x0b" "Folder\0", 8);
    hugeCount.append ("\x04\xff\xff\xff\x7f", 5);

    for (const auto& bytes : { juce::MemoryBlock(), truncated, hugeCount, deep.getMemoryBlock(),
                               juce::MemoryBlock ("garbage text", 12) })
    {
        {
            // FileOutputStream opens an existing file at its end, so it is rewound and cut before
            // writing. The surrounding block closes the stream before the file is read; the empty
            // case leaves a file of zero length.
            juce::FileOutputStream stream (file);
            ASSERT_TRUE (stream.setPosition (0) && stream.truncate().wasOk());
            if (! bytes.isEmpty())
                stream.write (bytes.getData(), bytes.getSize());
        }
        // Starts with a child and two properties, so the zero counts below prove that the failed
        // load removed them. The root type must survive.
        auto tree = makeRoot (1);
        EXPECT_EQ (readBack (file, tree), "Content Database is corrupt.");
        EXPECT_EQ (tree.getNumChildren(), 0);
        EXPECT_EQ (tree.getNumProperties(), 0);
        EXPECT_TRUE (tree.hasType ("BrowserContentModel"));
    }

    juce::ValueTree tree ("BrowserContentModel");
    EXPECT_EQ (readBack (folder.getChildFile ("missing"), tree), "Database file does not exist.");
    // A folder given in place of a file is answered like a missing file.
    EXPECT_EQ (readBack (folder.get(), tree), "Database file does not exist.");
}

TEST (ContentDatabaseFile, AFileInTheOlderFormIsReadAndTheNextSaveReplacesIt)
{
    TemporaryFolder folder;
    const auto file = folder.getChildFile (model::getContentDatabaseName());
    auto written = makeRoot (20221004);
    written.getChild (0).appendChild (juce::ValueTree ("DrumKit", { { "name", "Kit" }, { "packed", false } }), nullptr);
    {
        // Writes the plain ValueTree stream directly, bypassing writeContentDatabase. The block
        // closes the file before it is read.
        juce::FileOutputStream stream (file);
        written.writeToStream (stream);
    }

    juce::ValueTree read ("BrowserContentModel");
    ASSERT_EQ (readBack (file, read), "");
    written.setProperty ("resource_path", folder.get().getFullPathName(), nullptr);
    EXPECT_TRUE (read.isEquivalentTo (written));

    ASSERT_EQ (model::writeContentDatabase (file, read), "");
    juce::MemoryBlock saved;
    ASSERT_TRUE (file.loadFileAsData (saved));
    // Loading alone does not convert the file; the header appears once the tree has been saved
    // again.
    EXPECT_TRUE (data::compact_tree::hasHeader (saved.getData(), saved.getSize()));

    juce::ValueTree again ("BrowserContentModel");
    ASSERT_EQ (readBack (file, again), "");
    EXPECT_TRUE (again.isEquivalentTo (written));
}

TEST (ContentDatabaseFile, AFileInTheFirstTableFormIsReadAndTheNextSaveReplacesIt)
{
    // The root with model_version 20221004 and a "User" folder, as the first table form
    // stored it: one table of all texts, no byte lengths.
    const std::vector<std::uint8_t> firstForm {
        0xff, 'Q', 'C', 'T', 1, 5,
        19, 'B', 'r', 'o', 'w', 's', 'e', 'r', 'C', 'o', 'n', 't', 'e', 'n', 't', 'M', 'o', 'd', 'e', 'l',
        13, 'm', 'o', 'd', 'e', 'l', '_', 'v', 'e', 'r', 's', 'i', 'o', 'n',
        6, 'F', 'o', 'l', 'd', 'e', 'r',
        4, 'n', 'a', 'm', 'e',
        4, 'U', 's', 'e', 'r',
        0, 1, 1, 1, 0x98, 0xb1, 0xa4, 0x13, 1,
        2, 1, 3, 5, 4, 0
    };

    TemporaryFolder folder;
    const auto file = folder.getChildFile (model::getContentDatabaseName());
    ASSERT_TRUE (file.replaceWithData (firstForm.data(), firstForm.size()));

    juce::ValueTree read ("BrowserContentModel");
    ASSERT_EQ (readBack (file, read), "");
    // The stored bytes carry no resource_path, yet the loaded tree must have one, because the load
    // adds it.
    auto expected = makeRoot (20221004);
    expected.setProperty ("resource_path", folder.get().getFullPathName(), nullptr);
    EXPECT_TRUE (read.isEquivalentTo (expected));

    ASSERT_EQ (model::writeContentDatabase (file, read), "");
    juce::MemoryBlock saved;
    ASSERT_TRUE (file.loadFileAsData (saved));
    // Comparing with the direct output of compact_tree::write shows that the database file is
    // exactly that data, with nothing before or after it.
    juce::MemoryOutputStream currentForm;
    ASSERT_TRUE (data::compact_tree::write (read, currentForm));
    EXPECT_EQ (saved, currentForm.getMemoryBlock());
    EXPECT_NE (saved, juce::MemoryBlock (firstForm.data(), firstForm.size()));

    juce::ValueTree again ("BrowserContentModel");
    ASSERT_EQ (readBack (file, again), "");
    EXPECT_TRUE (again.isEquivalentTo (expected));
}

TEST (ContentDatabaseFile, DamagedFilesInTheTableFormAreCorrupt)
{
    TemporaryFolder folder;
    const auto file = folder.getChildFile (model::getContentDatabaseName());
    ASSERT_EQ (model::writeContentDatabase (file, makeRoot (20221004)), "");
    juce::MemoryBlock good;
    ASSERT_TRUE (file.loadFileAsData (good));

    // MemoryBlock copies its bytes, so adding one or changing one here leaves good as it was.
    auto trailing = good;
    trailing.append ("\0", 1);
    auto newer = good;
    // Only the byte at offset 4 changes and the length stays the same, so this byte alone must
    // cause the refusal.
    static_cast<char*> (newer.getData())[4] = 9;

    // The cuts keep half the file, its first 5 bytes, and all but the last byte. One surplus byte
    // at the end must be refused too.
    for (const auto& bytes : { juce::MemoryBlock (good.getData(), good.getSize() / 2), juce::MemoryBlock (good.getData(), 5),
                               juce::MemoryBlock (good.getData(), good.getSize() - 1), trailing, newer })
    {
        ASSERT_TRUE (file.replaceWithData (bytes.getData(), bytes.getSize()));
        auto tree = makeRoot (1);
        EXPECT_EQ (readBack (file, tree), "Content Database is corrupt.");
        EXPECT_EQ (tree.getNumChildren(), 0);
    }
}

TEST (ContentDatabaseFile, WriteIntoAMissingFolderFailsAndCreatesNothing)
{
    TemporaryFolder folder;
    const auto file = folder.getChildFile ("Missing/db");
    // Writing does not create parent folders, so callers have to do that first.
    EXPECT_EQ (model::writeContentDatabase (file, makeRoot (20221004)), "Could not write to database file.");
    EXPECT_FALSE (file.getParentDirectory().exists());
}
