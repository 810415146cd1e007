#include "data/FileNames.h"
#include "support/TestHelpers.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

namespace
{
using data::FileNames::describe;
using data::FileNames::isUsable;
using quarn_test::TemporaryFolder;

TEST (FileNames, OnlyWellFormedUtf8WithoutZeroBytesIsUsableAndMessagesShowTheRestByByte)
{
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
        EXPECT_EQ (data::FileNames::toFile ("/tmp/" + c.bytes).has_value(), c.usable) << c.shown;
    }
    EXPECT_FALSE (data::FileNames::toFile ("relative/kick.wav").has_value());
}

/** A folder holding names of every kind, the bad ones made by bytes. */
struct MixedFolder
{
    TemporaryFolder folder;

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
        file.getParentDirectory().createDirectory();
        EXPECT_TRUE (file.replaceWithText ("x"));
    }

    juce::StringArray relative (const juce::Array<juce::File>& files) const
    {
        juce::StringArray paths;
        for (const auto& file : files)
            paths.add (file.getRelativePathFrom (folder.get()));
        paths.sort (false);
        return paths;
    }
};

TEST (FileNames, ListingsLeaveOutAndCountNamesThatAreNotUsableAndNeverEnterSuchFolders)
{
    MixedFolder mixed;
    const auto root = mixed.folder.get().getFullPathName();

    const auto all = data::FileNames::listFolder (mixed.folder.get(), juce::File::findFilesAndDirectories, true);
    EXPECT_EQ (mixed.relative (all.entries).joinIntoString (","),
               "Deep,Kit,Kit/.hidden.wav,Kit/Up,Kit/kick.wav,Kit/snare.WAV,notes.txt");
    auto leftOut = all.leftOut;
    leftOut.sort (false);
    EXPECT_EQ (leftOut.joinIntoString (","), root + "/Caf\\xE9," + root + "/Deep/\\xD4," + root + "/Kit/caf\\xE9.wav,"
                                                 + root + "/Kit/o\\xC1\\xBF.wav");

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

    int visited = 0;
    data::FileNames::forEachEntry (mixed.folder.get(), juce::File::findFilesAndDirectories, true, "*",
                                   juce::File::FollowSymlinks::no, [&visited] (const juce::File&, bool) { return ++visited < 2; });
    EXPECT_EQ (visited, 2) << "a walk ends when asked";
}
} // namespace
