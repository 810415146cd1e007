/*
 * Checks how ResourcePath reads a text reference to a sound and turns it into a file. The text is
 * a plain path, a pack entry or a downloadable file; fields are separated by "|", and a "|" inside
 * a field is stored as an escape. The first tests go from text to fields and back through
 * createPackPath() and createUrlPath(). Later ones turn such references into local files and check
 * that relative bases and names leading out of their folder give an empty juce::File. Tests that
 * need real paths make their own temporary folder, so none depends on another.
 */
#include <gtest/gtest.h>

#include "model/ResourcePath.h"
#include "support/TestHelpers.h"

using model::ResourcePath;

namespace juce
{
// Readable failures: gtest finds this through argument-dependent lookup.
[[maybe_unused]] static void PrintTo (const File& file, std::ostream* os)
{
    *os << '"' << file.getFullPathName() << '"';
}
} // namespace juce

namespace
{
// One input with what the parser should make of it. The table uses kind 0 for empty text, 1 for a
// plain path, 2 for a pack entry and 3 for a downloadable file. valid is separate from kind: a
// text may be recognised as a pack entry and still lack a field.
struct ParseCase
{
    const char* text;
    int kind;
    bool valid;
    const char* stored; // toString
    std::vector<const char*> readFields; // getField, escapes removed
};

// True where JUCE takes a drive letter as the start of an absolute path, as on Windows; elsewhere
// such a path names no file, and the tests expect an empty juce::File.
bool drivePathsAreNative()
{
    return juce::File::isAbsolutePath ("C:/Kits");
}
} // namespace

TEST (ResourcePath, ParsesEveryFormAndKeepsTheStoredText)
{
    // The kind hangs on an upper-case prefix followed by "|": "PACK" alone and "url|x|y" are plain
    // paths. A pack entry with two fields is invalid, and so is a URL with three or six, while a
    // URL whose fifth field is empty is valid.
    const ParseCase cases[] = {
        { "", 0, true, "", {} },
        // Plain paths: one field, a "|" escaped on the way in.
        { "C:/a|b.wav", 1, true, "C:/a&#124;b.wav", { "C:/a|b.wav" } },
        { "C:\\Samples\\kick.wav", 1, true, "C:\\Samples\\kick.wav", { "C:\\Samples\\kick.wav" } },
        { "/home/ann/Samples/kick 1.wav", 1, true, "/home/ann/Samples/kick 1.wav", { "/home/ann/Samples/kick 1.wav" } },
        { "C:/a&#124;b.wav", 1, true, "C:/a&#124;b.wav", { "C:/a|b.wav" } },
        { "url|x|y", 1, true, "url&#124;x&#124;y", { "url|x|y" } },
        { "PACK", 1, true, "PACK", { "PACK" } },
        // Pack entries.
        { "PACK|x.qdkp|y", 2, true, "PACK|x.qdkp|y", { "PACK", "x.qdkp", "y" } },
        { "PACK|x.qdkp", 2, false, "PACK|x.qdkp", { "PACK", "x.qdkp" } },
        { "PACK|C:/Kits/A&#124;B.qdkp|Samples/s.wav", 2, true, "PACK|C:/Kits/A&#124;B.qdkp|Samples/s.wav",
          { "PACK", "C:/Kits/A|B.qdkp", "Samples/s.wav" } },
        { "PACK|/home/ann/Kits/Funk.qdkp|Samples/kick.wav", 2, true, "PACK|/home/ann/Kits/Funk.qdkp|Samples/kick.wav",
          { "PACK", "/home/ann/Kits/Funk.qdkp", "Samples/kick.wav" } },
        // Downloadable files.
        { "URL|a|b|c|wav,flac|", 3, false, "URL|a|b|c|wav,flac|", { "URL", "a", "b", "c", "wav,flac", "" } },
        { "URL|https://host/My Map|C:/Maps/My&#124;Map|sub/kick|wav,ogg", 3, true,
          "URL|https://host/My Map|C:/Maps/My&#124;Map|sub/kick|wav,ogg",
          { "URL", "https://host/My Map", "C:/Maps/My|Map", "sub/kick", "wav,ogg" } },
        { "URL|https://host/m|/home/ann/Maps/m|kick|", 3, true, "URL|https://host/m|/home/ann/Maps/m|kick|",
          { "URL", "https://host/m", "/home/ann/Maps/m", "kick", "" } },
        { "URL|PACK|x", 3, false, "URL|PACK|x", { "URL", "PACK", "x" } },
    };

    for (const auto& c : cases)
    {
        const ResourcePath path (c.text);
        SCOPED_TRACE (c.text);
        EXPECT_EQ (path.getKind(), c.kind);
        EXPECT_EQ (ResourcePath::getTypeOfText (c.text), c.kind);
        EXPECT_EQ (path.isValid(), c.valid);
        EXPECT_EQ (path.toString(), c.stored);
        // Has to stop the test on a mismatch, because the loop indexes readFields by the path's
        // own count.
        ASSERT_EQ (path.getNumFields(), (int) c.readFields.size());
        for (int i = 0; i < path.getNumFields(); ++i)
            EXPECT_EQ (path.getField (i), c.readFields[(size_t) i]) << "field " << i;
        EXPECT_EQ (path.getField (-1), "");
        EXPECT_EQ (path.getField (path.getNumFields()), "");
    }
}

TEST (ResourcePath, BuildsPackAndUrlTextsWithEscapes)
{
    // The pack's backslashes become slashes and its "|" is escaped, so that it cannot be read as a
    // field separator.
    const auto pack = ResourcePath::createPackPath ("C:\\Kits\\A|B.qdkp", "Samples/s.wav");
    EXPECT_EQ (pack, "PACK|C:/Kits/A&#124;B.qdkp|Samples/s.wav");
    EXPECT_EQ (ResourcePath (pack).getField (1), "C:/Kits/A|B.qdkp") << "a \"|\" reads back unchanged";

    EXPECT_EQ (ResourcePath::createPackPath ("/home/ann/Kits/Funk.qdkp", "Loops\\a|b.wav"),
               "PACK|/home/ann/Kits/Funk.qdkp|Loops\\a&#124;b.wav") << "the entry's separators stay as given";

    const auto url = ResourcePath::createUrlPath ("b", "f", "s", "wav,ogg");
    EXPECT_EQ (url, "URL|b|f|s|wav,ogg");
    EXPECT_EQ (ResourcePath::createUrlPath ("https://h/x|y", "C:/Maps/x|y", "sub/k|1", "wav,ogg"),
               "URL|https://h/x&#124;y|C:/Maps/x&#124;y|sub/k&#124;1|wav,ogg");

    const ResourcePath parsed (url);
    EXPECT_TRUE (parsed.isValid());
    // Quality 0 picks the first extension and 1 the second; 5, past the end of the list, still
    // gives ogg, and -1 leaves the name with no extension after its dot. Of these, only quality 1
    // goes to the preview folder.
    const struct { int quality; const char* fileName; const char* folder; } renditions[] = {
        { 0, "s.wav", "f_Samples/" }, { 1, "s.ogg", "f_Preview/" }, { 5, "s.ogg", "f_Samples/" }, { -1, "s.", "f_Samples/" },
    };
    for (const auto& r : renditions)
    {
        EXPECT_EQ (parsed.getUrlFileName (r.quality), r.fileName) << "quality " << r.quality;
        EXPECT_EQ (parsed.getUrlFolderPath (r.quality), r.folder) << "quality " << r.quality;
    }

    const ResourcePath windowsShaped ("URL|https://h/m|C:/Maps/My&#124;Map|Kit\\kick|");
    EXPECT_EQ (windowsShaped.getUrlFileName (0), "Kit/kick.wav") << "no extensions name a wav file";
    EXPECT_EQ (windowsShaped.getUrlFileName (1), "Kit/kick.wav");
    EXPECT_EQ (windowsShaped.getUrlFolderPath (1), "C:/Maps/My|Map_Preview/");
}

TEST (ResourcePath, StemOfPath)
{
    // The name is cut at its first dot, so "c.tar.gz" gives "c", but a dot in a folder name does
    // not count.
    EXPECT_EQ (ResourcePath::getStemOfPath ("a/b/c.tar.gz"), "c");
    EXPECT_EQ (ResourcePath::getStemOfPath ("name"), "name");
    EXPECT_EQ (ResourcePath::getStemOfPath ("C:/Kits/Funk.qdkp"), "Funk");
    EXPECT_EQ (ResourcePath::getStemOfPath ("dir.v2/file"), "file");
    EXPECT_EQ (ResourcePath::getStemOfPath (""), "");
}

TEST (ResourcePath, PackEntriesExtractBesideThePack)
{
    quarn_test::TemporaryFolder temp;
    const auto pack = temp.getChildFile ("Kits/Funk.qdkp");
    // The pack's dot becomes an underscore, which keeps the folder's name apart from the pack's
    // beside it.
    const auto extractFolder = temp.getChildFile ("Kits/Funk_qdkp");

    const ResourcePath reference (ResourcePath::createPackPath (pack.getFullPathName(), "Samples/kick.wav"));
    EXPECT_EQ (reference.getPackExtractFile(), extractFolder.getChildFile ("Samples/kick.wav"));
    EXPECT_EQ (ResourcePath (ResourcePath::createPackPath (pack.getFullPathName(), "Samples\\kick.wav")).getPackExtractFile(),
               extractFolder.getChildFile ("Samples/kick.wav"));
    // A pack with no extension still gets the underscore, so "Plain" extracts to "Plain_" and not
    // to the pack's own path.
    EXPECT_EQ (ResourcePath ("PACK|" + temp.getChildFile ("Kits/Plain").getFullPathName() + "|a.wav").getPackExtractFile(),
               temp.getChildFile ("Kits/Plain_/a.wav"));

    const ResourcePath windowsShaped ("PACK|C:/Kits/Funk.qdkp|Samples/kick.wav");
    if (drivePathsAreNative())
        EXPECT_EQ (windowsShaped.getPackExtractFile(), juce::File ("C:\\Kits\\Funk_qdkp\\Samples\\kick.wav"));
    else
        EXPECT_EQ (windowsShaped.getPackExtractFile(), juce::File()) << "a drive path names no file here";

    // A relative or missing pack path gives no file, rather than one resolved against the working
    // directory.
    EXPECT_EQ (ResourcePath ("PACK|Kits/Funk.qdkp|Samples/kick.wav").getPackExtractFile(), juce::File());
    EXPECT_EQ (ResourcePath ("PACK||Samples/kick.wav").getPackExtractFile(), juce::File());
    EXPECT_EQ (ResourcePath (pack.getFullPathName()).getPackExtractFile(), juce::File()) << "not a pack entry";
    EXPECT_FALSE (extractFolder.exists()) << "answering the path writes nothing";
}

TEST (ResourcePath, RefusesPackEntriesThatLeaveTheExtractFolder)
{
    quarn_test::TemporaryFolder temp;
    const auto pack = temp.getChildFile ("Kits/Funk.qdkp").getFullPathName();

    // Parent steps, absolute and drive paths, network shares and rooted names are refused on each
    // platform alike; so are entries that name nothing. "Samples/../../escape.wav" begins inside
    // the folder but ends one level above it.
    const juce::String refused[] = {
        "../escape.wav", "Samples/../../escape.wav", "..", "/etc/passwd", "C:\\Windows\\x.dll", "C:x.wav",
        "\\\\server\\share\\x.wav", "\\rooted.wav", "//", "",
    };
    for (const auto& entry : refused)
        EXPECT_EQ (ResourcePath (ResourcePath::createPackPath (pack, entry)).getPackExtractFile(), juce::File()) << entry;

    // Text ends at a NUL, so nothing hidden behind one reaches the file system.
    const juce::String withNul (std::string ("Samples/kick.wav\0/../../escape.wav", 35));
    // The explicit length carries the bytes behind the NUL into the std::string, and the answer
    // still ends at kick.wav.
    EXPECT_EQ (ResourcePath (ResourcePath::createPackPath (pack, withNul)).getPackExtractFile(),
               temp.getChildFile ("Kits/Funk_qdkp/Samples/kick.wav"));
}

TEST (ResourcePath, DownloadsLandInTheRenditionFolder)
{
    quarn_test::TemporaryFolder temp;
    const auto localBase = temp.getChildFile ("Maps/Drums").getFullPathName();
    const ResourcePath reference (ResourcePath::createUrlPath ("https://host/Drums", localBase, "Kit 1/kick", "wav,ogg"));

    // The suffix goes onto the last part of the local base, and the folders in the stem are kept
    // below it.
    EXPECT_EQ (reference.getUrlLocalFile (0), temp.getChildFile ("Maps/Drums_Samples/Kit 1/kick.wav"));
    EXPECT_EQ (reference.getUrlLocalFile (1), temp.getChildFile ("Maps/Drums_Preview/Kit 1/kick.ogg"));

    const ResourcePath windowsShaped ("URL|https://host/Drums|C:/Maps/Drums|kick|wav");
    if (drivePathsAreNative())
        EXPECT_EQ (windowsShaped.getUrlLocalFile (0), juce::File ("C:\\Maps\\Drums_Samples\\kick.wav"));
    else
        EXPECT_EQ (windowsShaped.getUrlLocalFile (0), juce::File());
    EXPECT_EQ (ResourcePath ("URL|https://host/Drums|Maps/Drums|kick|wav").getUrlLocalFile (0), juce::File())
        << "a relative local folder";
}

TEST (ResourcePath, RefusesDownloadsThatLeaveTheRenditionFolder)
{
    quarn_test::TemporaryFolder temp;
    const auto localBase = temp.getChildFile ("Maps/Drums").getFullPathName();

    // The extension can lead out as well: "kick.wav/../../../escape" climbs from Drums_Samples
    // past Maps to the temporary folder.
    const struct { const char* stem; const char* extensions; } refused[] = {
        { "../../escape", "wav" }, { "Kit/../../escape", "wav" }, { "/etc/escape", "wav" }, { "C:\\escape", "wav" },
        { "\\\\server\\share\\escape", "wav" }, { "kick", "wav/../../../escape" },
    };
    for (const auto& r : refused)
    {
        const ResourcePath reference (ResourcePath::createUrlPath ("https://host", localBase, r.stem, r.extensions));
        EXPECT_EQ (reference.getUrlLocalFile (0), juce::File()) << r.stem << " / " << r.extensions;
    }
}

TEST (ResourcePath, ExistsOnlyForAbsolutePathsOfFiles)
{
    quarn_test::TemporaryFolder temp;
    const auto sample = temp.getChildFile ("kick.wav");
    ASSERT_TRUE (sample.replaceWithText ("RIFF"));
    const auto pack = temp.getChildFile ("Funk.qdkp");
    ASSERT_TRUE (pack.replaceWithText ("pack"));

    EXPECT_TRUE (ResourcePath (sample.getFullPathName()).exists());
    EXPECT_FALSE (ResourcePath (temp.get().getFullPathName()).exists()) << "a folder";
    EXPECT_FALSE (ResourcePath ("kick.wav").exists()) << "relative";
    EXPECT_FALSE (ResourcePath (temp.getChildFile ("missing.wav").getFullPathName()).exists());
    EXPECT_FALSE (ResourcePath().exists());
    // For a pack entry the pack file decides: the missing entry does not matter, and this pack is
    // only text.
    EXPECT_TRUE (ResourcePath (ResourcePath::createPackPath (pack.getFullPathName(), "missing.wav")).exists());
    EXPECT_FALSE (ResourcePath (ResourcePath::createPackPath (temp.getChildFile ("gone.qdkp").getFullPathName(), "a.wav")).exists());
    // A downloadable file counts as existing though nothing was downloaded.
    EXPECT_TRUE (ResourcePath ("URL|a|b|c|wav").exists());
}
