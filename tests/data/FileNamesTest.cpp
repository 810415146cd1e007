/*
 * Checks how file names that are not valid UTF-8 are recognised, shown in messages and kept out of
 * folder listings. The first test works on byte strings alone. The others build real folders on
 * disk, with names made by renaming to raw bytes, symbolic links and a named pipe, and compare
 * sorted listings with fixed expectations. Names left out are reported in an escaped form, and
 * folders with such names are not entered.
 */
#include "data/FileNames.h"
#include "support/TestHelpers.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>

#include <sys/stat.h>

namespace
{
using data::FileNames::describe;
using data::FileNames::isUsable;
using quarn_test::TemporaryFolder;

TEST (FileNames, OnlyWellFormedUtf8WithoutZeroBytesIsUsableAndMessagesShowTheRestByByte)
{
    // Bytes that do not form valid UTF-8 appear as \x and two hex digits, while the valid text
    // around them stays as it is. The name with a zero byte needs an explicit length of 3, since
    // building it from a plain literal would stop after the a.
    const struct
    {
        std::string bytes;
        bool usable;
        const char* shown;
    } cases[] {
        { "kick.wav", true, "kick.wav" },
        { "Caf\xc3\xa9", true, "Caf\xc3\xa9" },
        { "Caf\xe9", false, "Caf\\xE9" },                // Latin-1
        { "Kits/\xd4", false, "Kits/\\xD4" },            // a lead byte at the end
        { "a\xc1\xbf.wav", false, "a\\xC1\\xBF.wav" },   // overlong: decodes to fewer bytes than it holds
        { "\xe0\x80\x80x", false, "\\xE0\\x80\\x80x" },  // overlong zero
        { "\xed\xa0\x80", false, "\\xED\\xA0\\x80" },    // surrogate
        { std::string ("a\0b", 3), false, "a\\x00b" },
        { "", true, "" },
    };

    for (const auto& c : cases)
    {
        EXPECT_EQ (isUsable (c.bytes), c.usable) << c.shown;
        EXPECT_EQ (describe (c.bytes), juce::String::fromUTF8 (c.shown)) << c.shown;
        // The prefix makes the path absolute, so that the bytes alone decide. The empty name
        // passes too, as the path is then just the folder.
        EXPECT_EQ (data::FileNames::toFile ("/tmp/" + c.bytes).has_value(), c.usable) << c.shown;
    }
    // The bytes are fine here; the path is refused because it is relative.
    EXPECT_FALSE (data::FileNames::toFile ("relative/kick.wav").has_value());
}

/** A folder holding names of every kind, the bad ones made by bytes. */
struct MixedFolder
{
    TemporaryFolder folder;

    // The bad names start as plain ones, because write takes an ordinary path, and are then
    // renamed by raw bytes. Caf must get its file before its own rename, or the later path would
    // no longer lead to it. The link Kit/Up leads back to the root, so a walk that followed it
    // would go round in circles.
    MixedFolder()
    {
        for (const auto* path : { "Kit/kick.wav", "Kit/snare.WAV", "Kit/.hidden.wav", "notes.txt", "Caf/inside.wav", "Deep/bad/x.wav" })
            write (folder.getChildFile (path));
        write (folder.getChildFile ("Kit/latin.wav"));
        write (folder.getChildFile ("Kit/over.wav"));
        EXPECT_FALSE (quarn_test::renameToBytes (folder.getChildFile ("Kit/latin.wav"), "caf\xe9.wav").empty());
        EXPECT_FALSE (quarn_test::renameToBytes (folder.getChildFile ("Kit/over.wav"), "o\xc1\xbf.wav").empty());
        EXPECT_FALSE (quarn_test::renameToBytes (folder.getChildFile ("Caf"), "Caf\xe9").empty());
        EXPECT_FALSE (quarn_test::renameToBytes (folder.getChildFile ("Deep/bad"), "\xd4").empty());
        EXPECT_TRUE (folder.get().createSymbolicLink (folder.getChildFile ("Kit/Up"), true)) << "a link back up";
    }

    static void write (const juce::File& file)
    {
        // The parent comes first, since the paths name folders that do not exist yet.
        file.getParentDirectory().createDirectory();
        EXPECT_TRUE (file.replaceWithText ("x"));
    }

    juce::StringArray relative (const juce::Array<juce::File>& files) const
    {
        juce::StringArray paths;
        for (const auto& file : files)
            paths.add (file.getRelativePathFrom (folder.get()));
        // The file system promises no order, so the paths are sorted. The sort heeds case, which
        // puts capitals before small letters in the expected strings.
        paths.sort (false);
        return paths;
    }
};

TEST (FileNames, ListingsLeaveOutAndCountNamesThatAreNotUsableAndNeverEnterSuchFolders)
{
    MixedFolder mixed;
    const auto root = mixed.folder.get().getFullPathName();

    // Kit/Up is listed but not followed. Deep stays in the list although its only entry is left
    // out.
    const auto all = data::FileNames::listFolder (mixed.folder.get(), juce::File::findFilesAndDirectories, true);
    EXPECT_EQ (mixed.relative (all.entries).joinIntoString (","),
               "Deep,Kit,Kit/.hidden.wav,Kit/Up,Kit/kick.wav,Kit/snare.WAV,notes.txt");
    auto leftOut = all.leftOut;
    leftOut.sort (false);
    // Four entries are reported, with full paths. Caf\xE9 counts once: inside.wav is neither
    // listed nor reported, because its folder is not entered.
    EXPECT_EQ (leftOut.joinIntoString (","), root + "/Caf\\xE9," + root + "/Deep/\\xD4," + root + "/Kit/caf\\xE9.wav,"
                                                 + root + "/Kit/o\\xC1\\xBF.wav");

    // Patterns ignore case, so *.wav finds snare.WAV, and a semicolon separates alternatives. A
    // link to a folder counts as a folder, which is why Kit/Up shows up in the last case.
    const struct
    {
        const char* what;
        int whatToFind;
        bool recursive;
        const char* pattern;
        const char* found;
    } cases[] {
        { "the top only", juce::File::findFilesAndDirectories, false, "*", "Deep,Kit,notes.txt" },
        { "files by a pattern in any case", juce::File::findFiles, true, "*.wav", "Kit/.hidden.wav,Kit/kick.wav,Kit/snare.WAV" },
        { "several patterns, hidden left out", juce::File::findFiles | juce::File::ignoreHiddenFiles, true, "*.txt;*.wav",
          "Kit/kick.wav,Kit/snare.WAV,notes.txt" },
        { "folders", juce::File::findDirectories, true, "*", "Deep,Kit,Kit/Up" },
    };
    for (const auto& c : cases)
        EXPECT_EQ (mixed.relative (data::FileNames::listUsable (mixed.folder.get(), c.whatToFind, c.recursive, c.pattern))
                       .joinIntoString (","),
                   c.found)
            << c.what;

    // The callback returns false on its second call. The folder holds more than two usable
    // entries, so a count of 2 shows that the walk stopped early.
    int visited = 0;
    data::FileNames::forEachEntry (mixed.folder.get(), juce::File::findFilesAndDirectories, true, "*",
                                   juce::File::FollowSymlinks::no, [&visited] (const juce::File&, bool) { return ++visited < 2; });
    EXPECT_EQ (visited, 2) << "a walk ends when asked";
}
TEST (FileNames, ATypedListingTellsEachEntrysKindAsTheFileSystemWould)
{
    namespace fs = std::filesystem;
    TemporaryFolder folder;
    MixedFolder::write (folder.getChildFile ("kit.qdkp"));
    folder.getChildFile ("Folder").createDirectory();
    ASSERT_EQ (::mkfifo (folder.getChildFile ("pipe.qnd").getFullPathName().toRawUTF8(), 0600), 0);
    ASSERT_TRUE (folder.getChildFile ("kit.qdkp").createSymbolicLink (folder.getChildFile ("to file.qdkp"), true));
    ASSERT_TRUE (folder.getChildFile ("Folder").createSymbolicLink (folder.getChildFile ("to folder"), true));
    // The target gone is never created, which leaves a broken link.
    ASSERT_TRUE (folder.getChildFile ("gone").createSymbolicLink (folder.getChildFile ("broken.qdkp"), true));

    // The type is that of the link's target, with isLink telling the two apart; a broken link has
    // type not_found. The rows are in case-sensitive name order to match the sort below.
    const struct
    {
        const char* name;
        fs::file_type type;
        bool isLink;
    } expected[] {
        { "Folder", fs::file_type::directory, false },    { "broken.qdkp", fs::file_type::not_found, true },
        { "kit.qdkp", fs::file_type::regular, false },    { "pipe.qnd", fs::file_type::fifo, false },
        { "to file.qdkp", fs::file_type::regular, true }, { "to folder", fs::file_type::directory, true },
    };

    auto listed = data::FileNames::listTyped (folder.get(), juce::File::findFilesAndDirectories);
    std::sort (listed.begin(), listed.end(),
               [] (const auto& a, const auto& b) { return a.file.getFileName() < b.file.getFileName(); });
    // Must stop the test on a mismatch, because the loop indexes both lists together.
    ASSERT_EQ (listed.size(), std::size (expected));
    for (size_t i = 0; i < listed.size(); ++i)
    {
        SCOPED_TRACE (expected[i].name);
        EXPECT_EQ (listed[i].file.getFileName(), expected[i].name);
        EXPECT_EQ (listed[i].type, expected[i].type);
        EXPECT_EQ (listed[i].isLink, expected[i].isLink);
    }

    // Finds Folder and the link to it.
    const auto folders = data::FileNames::listTyped (folder.get(), juce::File::findDirectories);
    ASSERT_EQ (folders.size(), 2u) << "a link counts as what it leads to";
    EXPECT_TRUE (folders[0].isFolder() && folders[1].isFolder());
    // The pipe is listed as a file, since it is not a folder.
    EXPECT_EQ (data::FileNames::listTyped (folder.get(), juce::File::findFiles, "*.qnd").size(), 1u);
}
} // namespace
