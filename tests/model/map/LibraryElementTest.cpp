/*
 * Checks a LibraryElement without running an analysis: its defaults, which values mark it as
 * changed, how records and model are loaded and saved, the text of each refusal, and the check for
 * changed folders. Two closing groups cover the map colour palette and the acronyms. Tests that
 * need a disk work in a temporary folder of their own and read results back through a separate
 * database or load, so nothing carries over from one test to the next. Error texts are compared
 * word for word, and the order of the steps shows which condition is tested first.
 */
#include "model/map/LibraryAnalysisController.h"
#include "model/analysis/LibraryData.h"
#include "model/map/LibraryElement.h"
#include "model/map/MapColourScheme.h"
#include "model/map/MapFileFixtures.h"
#include "model/map/SampleMapDatabase.h"
#include "support/TestHelpers.h"

#include <gtest/gtest.h>

namespace
{
using model::LibraryElement;
using model::ResourcePath;
using quarn_test::TemporaryFolder;

/** A laid-out map file of a few records. */
void writeLaidOutMap (const juce::File& file, int numRecords)
{
    // Writes through LibraryData itself, so the file has the real format. Categories alternate and
    // the positions differ: four records lie at (0,0), (1,1), (2,2) and (3,0).
    analysis::LibraryData data;
    data.setAnalysisStage (3);
    // The key must match the path_id given to every record below, which is how a record finds its
    // folder.
    data.pathEntries[1] = { analysis::LibraryData::absoluteFolder, "/samples" };

    for (int i = 0; i < numRecords; ++i)
    {
        analysis::LibrarySample record;
        record.file_name = "hit" + std::to_string (i) + ".wav";
        record.path_id = 1;
        record.category = i % 2 == 0 ? "kick" : "snare";
        record.tsne_x = float (i);
        record.tsne_y = float (i % 3);
        record.dna.assign (41, double (i));
        data.records.push_back (record);
    }

    ASSERT_EQ (analysis::LibraryData::saveToMapFile (file, data, false).getErrorMessage(), "");
}

// The path is escaped because a resource path gives some characters a meaning of their own. A file
// name that has such a character must come back unchanged.
ResourcePath pathOf (const juce::File& file)
{
    return ResourcePath (ResourcePath::escapeField (file.getFullPathName()));
}

juce::String storedSetting (const juce::File& file, const char* name)
{
    model::SampleMapDatabase database;
    EXPECT_EQ (database.open (file, false).getErrorMessage(), "");
    juce::String value;
    // The result is read and then dropped: a setting that cannot be read shows up as a wrong text
    // in the caller's comparison, not as an error here.
    database.getSetting (name, value).getErrorMessage();
    return value;
}
} // namespace

TEST (LibraryElement, NewElementHasItsDefaultsAndKeepsTransientValuesOutOfTheModel)
{
    LibraryElement element;
    const auto& tree = element.getValueTree();

    EXPECT_EQ (tree.getProperty ("file_formats").toString(), "wav,aif,aiff");
    EXPECT_TRUE (static_cast<bool> (tree.getProperty ("analyze_with_file_hinting")));
    EXPECT_EQ (tree.getProperty ("colour_1").toString(), "ffffa500");
    EXPECT_EQ (tree.getProperty ("colour_3").toString(), "ff008080");
    // A new element has no uuid of its own; whoever creates a map sets one, as with
    // createUuidText().
    EXPECT_EQ (tree.getProperty ("uuid").toString(), "");

    for (const auto* key : { "analysis_running", "analysis_pause", "should_reanalyze", "only_drums", "analyze_allow_all", "read_only" })
        EXPECT_FALSE (static_cast<bool> (tree.getProperty (key))) << key;

    // Asks hasProperty() and not getProperty(), since a stored false or empty value would look the
    // same as a missing one.
    for (const auto* transient : { "analysis_progress_message", "force_full_reanalyze", "is_loaded" })
        EXPECT_FALSE (tree.hasProperty (transient)) << transient;

    // Two values outside the model that differ in one way: this one can be reached by name, the
    // next one cannot.
    EXPECT_NE (element.getDataValue ("force_full_reanalyze"), nullptr);
    EXPECT_EQ (element.getDataValue ("is_loaded"), nullptr);
    EXPECT_FALSE (element.hasLibraryData());
    EXPECT_FALSE (element.isModelChanged());
}

TEST (LibraryElement, FileWildcardsFollowTheFormatList)
{
    // An empty entry between two commas is kept and becomes "*.", while an empty list gives an
    // empty text and not a lone "*.".
    const std::pair<const char*, const char*> cases[] {
        { "wav,aif,aiff", "*.wav;*.aif;*.aiff" },
        { "wav,,aif", "*.wav;*.;*.aif" },
        { "", "" },
        { "flac", "*.flac" },
    };

    for (const auto& [formats, expected] : cases)
    {
        LibraryElement element;
        element.fileFormats.setValue (formats, nullptr);
        EXPECT_EQ (element.getFileWildcards(), expected) << formats;
    }
}

TEST (LibraryElement, OnlyWatchedValuesMarkTheModelChangedUntilTheNextWatch)
{
    LibraryElement element;
    // These three values are set without marking the model, so a save that looks only at the flag
    // would not be prompted by them.
    element.uuid.setValue ("abc", nullptr);
    element.analyzeWithFileHinting.setValue (false, nullptr);
    element.analysisProgress.setValue (0.5, nullptr);
    EXPECT_FALSE (element.isModelChanged());

    element.name.setValue ("Kicks", nullptr);
    element.name.setValue ("", nullptr);
    EXPECT_TRUE (element.isModelChanged()) << "changing back does not clear the flag";

    // Clears the flag and starts over: from here on only a later change counts, as the onlyDrums
    // line shows.
    element.watchForModelChanges();
    EXPECT_FALSE (element.isModelChanged());
    element.onlyDrums.setValue (true, nullptr);
    EXPECT_TRUE (element.isModelChanged());
}

TEST (LibraryElement, UuidTextsAreRandomVersionFourHex)
{
    const auto first = model::createUuidText();
    // A uuid has 128 bits, which makes 32 hex digits when written without dashes.
    EXPECT_EQ (first.length(), 32);
    EXPECT_TRUE (first.containsOnly ("0123456789abcdef")) << first;
    // In the dashed form, groups of 8 and 4 digits come first, so index 12 is the first digit of
    // the third group, which holds the version.
    EXPECT_EQ (first[12], '4');
    EXPECT_NE (first, model::createUuidText());
}

TEST (LibraryElement, LocalFileOnlyForAbsolutePlainPaths)
{
    TemporaryFolder folder;
    // The bar puts the escaping in pathOf to the test: the whole name must survive the way into
    // the resource path and back. The file itself is never created.
    const auto file = folder.getChildFile ("a|b.qnmap2");

    EXPECT_EQ (model::getLocalFileOfResource (pathOf (file)), file);
    EXPECT_EQ (model::getLocalFileOfResource (ResourcePath ("relative/map.qnmap2")), juce::File());
    EXPECT_EQ (model::getLocalFileOfResource (ResourcePath()), juce::File());
    // An entry inside a pack is not a file of its own, so the answer is the empty juce::File, the
    // same as for a relative or an empty path.
    EXPECT_EQ (model::getLocalFileOfResource (ResourcePath (ResourcePath::createPackPath ("/a.qdkp", "x"))), juce::File());
}

TEST (LibraryElement, LibraryDataLoadsOnceSavesChangesAndReportsItsErrors)
{
    TemporaryFolder folder;
    const auto mapFile = folder.getChildFile ("map.qnmap2");
    LibraryElement element;

    const ResourcePath pack (ResourcePath::createPackPath ("/kits/a.qdkp", "map"));
    element.setResourcePath (pack);
    // The pack path is refused for its form, with a text that quotes it.
    EXPECT_EQ (element.loadLibraryData().getErrorMessage(), "Invalid map file: " + pack.toString());

    element.setResourcePath (pathOf (mapFile));
    EXPECT_EQ (element.loadLibraryData().getErrorMessage(), "Map file does not exist");
    // Nothing is loaded either at this point, yet the complaint is about the file. Once the file
    // exists, the same call complains about the missing data, so the file is tested first.
    EXPECT_EQ (element.saveLibraryData().getErrorMessage(), "Map file has not been specified");

    writeLaidOutMap (mapFile, 4);
    EXPECT_EQ (element.saveLibraryData().getErrorMessage(), "Library data is not loaded");
    ASSERT_EQ (element.loadLibraryData().getErrorMessage(), "");
    ASSERT_TRUE (element.hasLibraryData());
    EXPECT_EQ (element.getLibraryData()->records.size(), size_t (4));
    EXPECT_FALSE (element.hasUnsavedLibraryData());
    EXPECT_FALSE (element.getLibraryData()->categoryMembers.empty()) << "a laid-out map is tidied on loading";

    // The second load keeps the data in memory.
    const auto* loaded = element.getLibraryData();
    EXPECT_EQ (element.loadLibraryData().getErrorMessage(), "");
    // The same address shows that the second load returned without replacing the data, so pointers
    // taken before it stay valid.
    EXPECT_EQ (element.getLibraryData(), loaded);

    auto* editable = element.getLibraryDataForEditing();
    // Asking for the editable data is enough to mark it as unsaved; nothing has been changed yet.
    EXPECT_TRUE (element.hasUnsavedLibraryData());
    editable->records[2].rating = 1;
    editable->records[2].modified = true;
    // Frees the data that both loaded and editable point into, so neither may be used after this
    // call. What was changed must be written first, which the fresh read below confirms.
    element.unloadLibraryData();
    EXPECT_FALSE (element.hasLibraryData());
    EXPECT_FALSE (element.hasUnsavedLibraryData());

    std::unique_ptr<analysis::LibraryData> reread;
    ASSERT_EQ (analysis::LibraryData::loadFromMapFile (mapFile, reread, false).getErrorMessage(), "");
    EXPECT_EQ (reread->records[2].rating, 1) << "unloading saves changed data";
}

TEST (LibraryElement, SavingTheModelWritesOnlyChangesAndRefusesDuringAnalysis)
{
    TemporaryFolder folder;
    const auto mapFile = folder.getChildFile ("map.qnmap2");
    LibraryElement element;
    element.setResourcePath (pathOf (mapFile));
    element.uuid.setValue ("0123456789abcdef0123456789abcdef", nullptr);

    // Set by hand to stand for a running analysis. The first save still succeeds, because the test
    // for changes comes before the test for an analysis.
    element.analysisRunning.setValue (true, nullptr);
    EXPECT_EQ (element.saveToMapFile().getErrorMessage(), "") << "an unchanged model is not written, even during an analysis";
    EXPECT_FALSE (mapFile.exists());

    element.name.setValue ("Kicks", nullptr);
    EXPECT_EQ (element.saveToMapFile().getErrorMessage(), "Can't save while analysis is running.");
    element.analysisRunning.setValue (false, nullptr);

    // A second element, so that a bad path can be tried without disturbing the pending change of
    // the first.
    LibraryElement nowhere;
    nowhere.name.setValue ("x", nullptr);
    nowhere.setResourcePath (ResourcePath ("relative.qnmap2"));
    EXPECT_EQ (nowhere.saveToMapFile().getErrorMessage(), "Invalid resource path to save to: relative.qnmap2");

    ASSERT_EQ (element.saveToMapFile().getErrorMessage(), "");
    EXPECT_FALSE (element.isModelChanged());
    // Version and uuid are read here as settings of the file, apart from the model tree that is
    // loaded below.
    EXPECT_EQ (storedSetting (mapFile, "version"), "1000");
    EXPECT_EQ (storedSetting (mapFile, "uuid"), "0123456789abcdef0123456789abcdef");

    model::SampleMapDatabase database;
    ASSERT_EQ (database.open (mapFile, false).getErrorMessage(), "");
    juce::MemoryBlock bytes;
    ASSERT_EQ (database.loadModel (bytes).getErrorMessage(), "");
    const auto stored = juce::ValueTree::readFromData (bytes.getData(), bytes.getSize());
    EXPECT_EQ (stored.getProperty ("name").toString(), "Kicks");
    // Values that belong only to the running program must stay out of the file as well as out of
    // the tree in memory.
    EXPECT_FALSE (stored.hasProperty ("analysis_progress_message"));
}

TEST (LibraryElement, SavingIntoAFileTheDatabaseRefusesReportsItsText)
{
    TemporaryFolder folder;
    const auto plain = folder.getChildFile ("plain.qnmap2");
    plain.replaceWithText ("not a map file");
    const auto newer = folder.getChildFile ("newer.qnmap2");
    // One above the version this program knows, the smallest step that makes a map too new to
    // open.
    quarn_test::writeMapFileAtVersion (newer, model::SampleMapDatabase::schemaVersion + 1);

    for (const auto& file : { plain, newer })
    {
        LibraryElement element;
        element.setResourcePath (pathOf (file));
        element.name.setValue ("changed", nullptr);
        model::SampleMapDatabase database;
        // The expected text is taken from the database itself, so the test demands that the
        // element passes it on unchanged, whatever its wording.
        EXPECT_EQ (element.saveToMapFile().getErrorMessage(), database.open (file, true).getErrorMessage()) << file.getFileName();
        // A failed save must leave the flag set, or the change would be taken for stored and never
        // written again.
        EXPECT_TRUE (element.isModelChanged());
    }
}

TEST (LibraryElement, FolderCheckSeesNewerFoldersAndStops)
{
    TemporaryFolder folder;
    const auto root = folder.getChildFile ("root");
    root.getChildFile ("a/b").createDirectory();
    // A minute ahead of the clock, so the folders just created count as older than the reference.
    const auto now = juce::Time::currentTimeMillis() + 60000;
    const auto never = [] { return false; };

    // No folders means nothing has changed. A missing folder and an empty path count as changed,
    // as the lines below show.
    EXPECT_TRUE (LibraryElement::areFoldersUnchangedSince (now, {}, {}, never));
    EXPECT_TRUE (LibraryElement::areFoldersUnchangedSince (now, { root.getFullPathName() }, { "wav" }, never));
    EXPECT_FALSE (LibraryElement::areFoldersUnchangedSince (now, { root.getFullPathName(), folder.getChildFile ("gone").getFullPathName() }, {}, never));
    EXPECT_FALSE (LibraryElement::areFoldersUnchangedSince (now, { "" }, {}, never));

    // Only a folder two levels down changed after the reference; file times may count whole seconds.
    const auto reference = juce::Time::currentTimeMillis();
    // More than a whole second, so that even a file system that counts full seconds gives the new
    // folder a later time than the reference.
    juce::Thread::sleep (1100);
    // Creating c alters the time of a/b but not that of a or root, so only a walk down the tree
    // can notice it.
    root.getChildFile ("a/b/c").createDirectory();
    int asked = 0;

    // ++asked < 0 is never true: the callback only counts how often it was asked and never stops
    // the walk.
    EXPECT_FALSE (LibraryElement::areFoldersUnchangedSince (reference, { root.getFullPathName() }, {}, [&] { return ++asked < 0; }));
    EXPECT_GT (asked, 0);
    EXPECT_TRUE (LibraryElement::areFoldersUnchangedSince (reference, { root.getFullPathName() }, {}, [] { return true; }))
        << "a stop after the first, unchanged folder answers true";
}

TEST (LibraryElement, FolderCheckAnswersAStopAtEveryEntry)
{
    // Files in one folder and in a folder below it: a stop must not wait for the walk through them.
    TemporaryFolder folder;
    const auto root = folder.getChildFile ("root");
    constexpr int filesPerFolder = 150;

    // An empty child path gives the folder itself, so the first round fills root and the second
    // the folder below it. create() makes missing parents.
    for (const auto* sub : { "", "deeper" })
        for (int i = 0; i < filesPerFolder; ++i)
            root.getChildFile (sub).getChildFile ("hit" + juce::String (i) + ".wav").create();

    const auto later = juce::Time::currentTimeMillis() + 60000;
    int asked = 0;
    EXPECT_TRUE (LibraryElement::areFoldersUnchangedSince (later, { root.getFullPathName() }, {}, [&] { return ++asked < 0; }));
    // 2 * 150 files and the one folder below root make 301 entries, and the stop must be asked
    // about at least once for each.
    EXPECT_GE (asked, 2 * filesPerFolder + 1);

    asked = 0;
    // The fourth question is the first to be answered with true. Any further call would raise
    // asked above 4.
    EXPECT_TRUE (LibraryElement::areFoldersUnchangedSince (later, { root.getFullPathName() }, {}, [&] { return ++asked > 3; }));
    EXPECT_EQ (asked, 4) << "the walk ends at the entry where the stop was asked for";
}

TEST (MapColourScheme, PaletteHasItsFixedEntries)
{
    const auto schemes = model::getDefaultMapColourSchemes();
    ASSERT_EQ (schemes.size(), size_t (101));

    // Each row is an index followed by the three colours expected there, including both ends of
    // the table, 0 and 100.
    const std::tuple<size_t, juce::uint32, juce::uint32, juce::uint32> rows[] {
        { 0, 0xff45b8c8, 0xffc3e10a, 0xffe10e8c },  { 1, 0xffcc7474, 0xffb00a0a, 0xff65d93d },
        { 2, 0xffe63556, 0xffecc465, 0xff087e95 },  { 61, 0xffffea4a, 0xff868686, 0xff818181 },
        { 62, 0xffff7979, 0xff7db1ff, 0xff4d62ff }, { 99, 0xffff679b, 0xffcea540, 0xff283ce8 },
        { 100, 0xffdf8e89, 0xff64b237, 0xffcd332a },
    };

    for (const auto& [index, first, second, third] : rows)
    {
        EXPECT_EQ (schemes[index].first, first) << index;
        EXPECT_EQ (schemes[index].second, second) << index;
        EXPECT_EQ (schemes[index].third, third) << index;
    }

    for (const auto& scheme : schemes)
        for (auto colour : { scheme.first, scheme.second, scheme.third })
            EXPECT_EQ (colour >> 24, 0xffu);

    // A single draw could fit by chance, so twenty are made. Each must match one scheme in all
    // three colours, not a mix of several.
    for (int i = 0; i < 20; ++i)
    {
        const auto drawn = model::getRandomMapColourScheme();
        EXPECT_TRUE (std::any_of (schemes.begin(), schemes.end(), [&] (auto& s)
                                  { return s.first == drawn.first && s.second == drawn.second && s.third == drawn.third; }));
    }
}

TEST (MapColourScheme, AcronymTable)
{
    // Two or more words give the initials of the first two, and a single word gives its first two
    // characters, in capitals. "Ab_c" giving "B_" and " Kick" giving " K" are expected results
    // too, so a change to the splitting must keep them.
    const std::pair<const char*, const char*> cases[] {
        { "Kick Drums", "KD" }, { "hi-hats", "HH" }, { "Snares", "SN" }, { "Aero", "AE" }, { "808", "80" },
        { "ab", "AB" },         { "x", "X" },        { "!!", "" },        { "Ab_c", "B_" }, { " Kick", " K" },
        { "Kick, Snare & Hat", "KS" }, { "a-b", "AB" }, { "", "" },
    };

    for (const auto& [name, acronym] : cases)
        EXPECT_EQ (model::makeMapAcronym (juce::String::fromUTF8 (name)), acronym) << name;
}
