/*
 * Checks that first-generation maps, each a settings file with a data file beside it, are found,
 * read and converted into map files that open with the right samples. The fixtures write such
 * pairs into temporary folders, and openConverted loads a result through an Application so that
 * its records can be compared. The earlier tests call the settings reader and convertMap directly,
 * while the LegacyMapConvertorRun tests start a whole run over the libraries folder. Such a run
 * reports through callbacks, so messages must be pumped until it has finished. Failure and cancel
 * tests also look at the target folder, where no half-written map may remain.
 */
#include "LegacyMapFixtures.h"
#include "MapFileFixtures.h"

#include "model/analysis/LibraryData.h"
#include "model/Application.h"
#include "model/content/BrowserModel.h"
#include "model/content/BrowserSettings.h"
#include "model/content/ContentObject.h"
#include "model/map/LegacyMapFiles.h"
#include "model/map/Library.h"
#include "model/map/LibraryElement.h"
#include "model/map/Map.h"
#include "model/map/SampleMapConvertor.h"
#include "model/map/SampleMapDatabase.h"
#include "platform/Folders.h"
#include "support/FileFaults.h"
#include "support/StuckWork.h"
#include "support/TestHelpers.h"

#include <gtest/gtest.h>

#include <utility>

namespace
{
using model::SampleMapConvertor;
using quarn_test::LegacySample;
using quarn_test::TemporaryFolder;
namespace legacy_maps = model::legacy_maps;

// Ids of 32 characters, the length findSettingsFiles is tested with. They name the settings and
// data files and become the uuid of the element.
const juce::String idA ("0123456789abcdef0123456789abcdef");
const juce::String idB ("fedcba9876543210fedcba9876543210");
const juce::String idC ("00000000111111112222222233333333");
const juce::String idD ("44444444555555556666666677777777");

// The order matters, since the conversion test refers to the rows by index and keeps the first
// three. Row 0 uses backslashes and carries mark 1, and row 1 has a comma inside its quoted path,
// which must not split the row.
std::vector<LegacySample> makeSamples()
{
    return {
        { "C:\\Kits\\Acoustic\\kick 1.wav", "kick", -2.0f, 1.0f, 0.0f, 0.0f, 1 },
        { "C:/Kits/Acoustic/Snares/snare, tight.wav", "snare", 3.0f, -1.0f, 1.0f, 1.0f, 0 },
        { "/home/user/Hats/hat.wav", "hihat_closed", 0.5f, 4.0f, 0.5f, 0.0f, 0 },
        { "C:/Kits/Acoustic2/kick.wav", "kick", 1.0f, 1.0f, 0.0f, 0.0f, 0 },
        { "C:/Kits/Acoustic/../../Windows/evil.wav", "kick", 1.0f, 2.0f, 0.0f, 0.0f, 0 },
        { "D:/Elsewhere/tom.wav", "tom", 2.0f, 2.0f, 0.0f, 0.0f, 0 },
    };
}

// The backslashes of the first folder must still match row 1, which is written with forward
// slashes.
const juce::StringArray legacyFolders { "C:\\Kits\\Acoustic", "/home/user/Hats" };

// Opens the map as a child of the application and returns a copy of its data, so the result does
// not depend on the map staying open. Returns null when there is no map, element or data, which
// callers must check before they read records.
std::unique_ptr<analysis::LibraryData> openConverted (const juce::File& mapFile, model::Application& application)
{
    // The full path becomes one field of a resource path, so it is escaped first to keep its own
    // characters from being read as part of that format.
    EXPECT_EQ (model::Library::openMapFile (model::ResourcePath (model::ResourcePath::escapeField (mapFile.getFullPathName())),
                                            &application, nullptr).getErrorMessage(),
               "");
    auto* map = application.getChildOfType<model::Map>();
    if (map == nullptr || map->getLibraryElement() == nullptr || ! map->getLibraryElement()->hasLibraryData())
        return nullptr;
    return std::make_unique<analysis::LibraryData> (*map->getLibraryElement()->getLibraryData());
}

// Lists the files directly inside the folder, without subfolders. The names are sorted because a
// directory is read in no fixed order and the callers compare whole lists.
juce::StringArray filesIn (const juce::File& folder)
{
    juce::StringArray names;
    for (const auto& entry : juce::RangedDirectoryIterator (folder, false, "*", juce::File::findFiles))
        names.add (entry.getFile().getFileName());
    names.sort (false);
    return names;
}
} // namespace

TEST (LegacyMapFiles, FindsOnlySettingsFilesNamedByAnId)
{
    TemporaryFolder folder;
    EXPECT_TRUE (legacy_maps::findSettingsFiles (folder.getChildFile ("missing")).isEmpty());

    // The z name is accepted, so an id need not be hexadecimal. The others fail by a short id, by
    // text after "_lib", by the wrong extension or by having no "_lib". The matching file in "sub"
    // is left out because subfolders are not searched.
    for (const auto* name : { "0123456789abcdef0123456789abcdef_lib.txt", "zzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzz_lib.txt",
                              "notes_lib.txt", "0123456789abcdef0123456789abcdef_lib_old.txt",
                              "0123456789abcdef0123456789abcdef_lib.xml", "0123456789abcdef0123456789abcdef.txt" })
        folder.getChildFile (name).replaceWithText ("x");
    folder.getChildFile ("sub").createDirectory();
    folder.getChildFile ("sub/fedcba9876543210fedcba9876543210_lib.txt").replaceWithText ("x");

    juce::StringArray found;
    for (const auto& file : legacy_maps::findSettingsFiles (folder.get()))
        found.add (file.getFileName());
    found.sort (false);
    EXPECT_EQ (found, juce::StringArray ("0123456789abcdef0123456789abcdef_lib.txt", "zzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzz_lib.txt"));
    // The .qrz name is returned although this folder has no such file and does hold a plain .txt
    // of the same id.
    EXPECT_EQ (legacy_maps::getDataFile (folder.getChildFile (idA + "_lib.txt")), folder.getChildFile (idA + ".qrz"));
}

TEST (LegacyMapFiles, SettingsReadIntoAnElementOrARefusal)
{
    TemporaryFolder folder;
    // The two maps differ in analysis progress, 0.5 and 1.0. The first must be read as paused and
    // the second as not paused.
    const auto half = quarn_test::writeLegacyMap (folder.get(), idA, "Half", legacyFolders, "", true, 0.5);
    const auto done = quarn_test::writeLegacyMap (folder.get(), idB, "Done", legacyFolders, "", true, 1.0);

    std::unique_ptr<model::LibraryElement> element;
    ASSERT_EQ (legacy_maps::readSettings (half, element), "");
    EXPECT_EQ (element->name.getValue().toString(), "Half");
    EXPECT_TRUE (static_cast<bool> (element->analysisPause.getValue()));
    // Reading must not count as a change, or a freshly read element would look edited. The rename
    // shows that real edits are still noticed.
    EXPECT_FALSE (element->isModelChanged());
    element->name.setValue ("Renamed", nullptr);
    EXPECT_TRUE (element->isModelChanged());

    // The pointer still holds the renamed element of the first read, so this also covers reading
    // into one that is in use.
    ASSERT_EQ (legacy_maps::readSettings (done, element), "");
    EXPECT_FALSE (static_cast<bool> (element->analysisPause.getValue()));

    const auto write = [&folder] (const char* name, const juce::String& text)
    {
        folder.getChildFile (name).replaceWithText (text);
        return folder.getChildFile (name);
    };

    // Two hundred opening tags and no closing ones, so the text is both deeply nested and
    // unfinished.
    juce::String deep;
    for (int i = 0; i < 200; ++i)
        deep << "<LibraryElement>";

    // The default File and the folder itself are both refused as missing, so the path has to be
    // that of an actual file.
    const std::pair<juce::File, juce::String> refusals[] {
        { {}, "File does not exist" },
        { folder.getChildFile ("gone_lib.txt"), "File does not exist" },
        { folder.get(), "File does not exist" },
        { write ("broken.txt", "<LibraryElement name=\"x\""), "Error parsing XML" },
        { write ("deep.txt", deep), "Error parsing XML" },
        { write ("other.txt", "<Map/>"), "Error loading library data: " },
        { write ("future.txt", "<LibraryElement schema_version=\"2099010100\"/>"), "Error loading library data: " },
    };

    for (const auto& [file, expected] : refusals)
    {
        // A fresh element goes in before each read, so finding null afterwards proves that a
        // refusal clears the pointer.
        element = std::make_unique<model::LibraryElement>();
        const auto result = legacy_maps::readSettings (file, element);
        // An expected text that ends in a space is compared as a prefix, because details follow
        // it. The rest must match exactly.
        EXPECT_TRUE (expected.endsWithChar (' ') ? result.startsWith (expected) : result == expected) << file.getFullPathName() << ": " << result;
        EXPECT_EQ (element, nullptr);
    }
}

// The parameter chooses the form of the data file: true writes an enciphered .qrz, false a plain
// .txt. Both must give the same map.
class LegacyMapConversion : public ::testing::TestWithParam<bool>
{
};

TEST_P (LegacyMapConversion, WritesAMapThatOpensWithTheSamplesInItsFolders)
{
    TemporaryFolder folder;
    const auto settings = quarn_test::writeLegacyMap (folder.getChildFile ("Libraries"), idA, "Acoustic Kit", legacyFolders,
                                                      quarn_test::legacyDataText (makeSamples()), GetParam());
    const auto mapFile = folder.getChildFile ("maps/Acoustic Kit.qnmap2");
    mapFile.getParentDirectory().createDirectory();

    std::vector<float> reported;
    ASSERT_EQ (SampleMapConvertor::convertMap (settings, legacy_maps::getDataFile (settings), mapFile,
                                               [&reported] (float p) { reported.push_back (p); }, {}).getErrorMessage(),
               "");
    // The map is the one file in its folder, so no temporary file of the conversion is left beside
    // it.
    EXPECT_EQ (filesIn (mapFile.getParentDirectory()), juce::StringArray ("Acoustic Kit.qnmap2"));
    ASSERT_FALSE (reported.empty());
    // Progress may stand still but not fall, and the last report must be exactly 1.
    EXPECT_TRUE (std::is_sorted (reported.begin(), reported.end()));
    EXPECT_EQ (reported.back(), 1.0f);

    // What the map should show: the first generation's samples, laid out afresh.
    std::unique_ptr<analysis::LibraryData> expected;
    // The expected positions come from loading the same data and laying it out again, not from the
    // numbers in makeSamples. The layout covers all six samples, so the kept ones must match
    // positions worked out with the dropped ones present.
    ASSERT_EQ (analysis::loadResultsContainer (legacy_maps::getDataFile (settings), expected), "");
    analysis::LibraryData::tidyUpLayout (*expected, true, [] (float, const juce::String&) {});

    model::Application application;
    const auto opened = openConverted (mapFile, application);
    ASSERT_NE (opened, nullptr);
    auto* element = application.getChildOfType<model::Map>()->getLibraryElement();
    EXPECT_EQ (element->uuid.getValue().toString(), idA);
    EXPECT_EQ (element->name.getValue().toString(), "Acoustic Kit");

    // Only the samples inside a listed folder are kept: not Acoustic2, not the one climbing out, not D:.
    const std::vector<std::pair<size_t, juce::String>> kept { { 0, "C:/Kits/Acoustic/kick 1.wav" },
                                                              { 1, "C:/Kits/Acoustic/Snares/snare, tight.wav" },
                                                              { 2, "/home/user/Hats/hat.wav" } };
    // This has to stop the test on a mismatch, because the loop below indexes the opened records
    // by position.
    ASSERT_EQ (opened->records.size(), kept.size());

    for (size_t i = 0; i < kept.size(); ++i)
    {
        const auto& record = opened->records[i];
        // The opened record is found by its place in the new map, the expected one by its row in
        // the old data.
        const auto& source = expected->records[kept[i].first];
        SCOPED_TRACE (kept[i].second);
        EXPECT_EQ (opened->getSampleFilePath (record), kept[i].second);
        EXPECT_EQ (record.category, source.category);
        EXPECT_FLOAT_EQ (record.tsne_x, source.tsne_x);
        EXPECT_FLOAT_EQ (record.tsne_y, source.tsne_y);
        EXPECT_EQ (record.dna, source.dna);
        EXPECT_EQ (record.rating, source.rating);
    }

    // Row 0 was written with mark 1, which arrives as its rating.
    EXPECT_EQ (opened->records[0].rating, 1);
    EXPECT_EQ (opened->pathEntries.at (0).path, "C:/Kits/Acoustic");
    EXPECT_EQ (opened->pathEntries.at (1).path, "/home/user/Hats");

    // The colour follows the colour coordinates of the fresh layout.
    const auto raw = quarn_test::openRawMapFile (mapFile);
    // Ordering by id lines the rows up with the kept list, which the loop walks in step with the
    // statement.
    SQLite::Statement colours (*raw, "SELECT colour FROM Samples ORDER BY id");
    for (const auto& [index, path] : kept)
    {
        ASSERT_TRUE (colours.executeStep());
        const auto& source = expected->records[index];
        EXPECT_EQ (colours.getColumn (0).getString(), analysis::LibraryData::getColourText (source.colour_x, source.colour_y)) << path;
    }
    // The old data said stage 3, while the new map must store 4.
    EXPECT_EQ (raw->execAndGet ("SELECT value FROM Settings WHERE name = 'analysis_stage'").getString(), "4");
    // The kept samples use three categories: kick, snare and hihat_closed. The six source rows
    // name four, counting tom, whose one sample is dropped.
    EXPECT_EQ (raw->execAndGet ("SELECT COUNT(*) FROM CategoryLabels").getInt(), 4);
}

// GoogleTest puts the prefix in front of the suite name, so these runs stay apart from the plain
// tests that are also named LegacyMapConversion.
INSTANTIATE_TEST_SUITE_P (PlainAndEnciphered, LegacyMapConversion, ::testing::Bool());

TEST (LegacyMapConversion, RefusalsLeaveNoFileBehind)
{
    TemporaryFolder folder;
    const auto libraries = folder.getChildFile ("Libraries");
    const auto samples = makeSamples();
    const auto full = quarn_test::legacyDataText (samples);

    struct Case
    {
        const char* name;
        juce::String data;
        juce::String error;
        bool cancel = false;
    };

    // The second argument of legacyDataText is the stage, 3 when left out. Dropping 40 characters
    // removes the "EOF" mark and the end of the last row. The replacement takes the last field
    // from every row but keeps "EOF", so the row length itself has to be checked.
    const Case cases[] {
        { "unfinished", quarn_test::legacyDataText (samples, 2),
          "This Map was not finished being analyzed. Partially analyzed Maps can not be imported." },
        { "build stage", quarn_test::legacyDataText (samples, 0),
          "Analysis was paused/exited at the file build stage and we can't resume from that." },
        { "ends early", full.dropLastCharacters (40), "Corrupt File" },
        { "row cut short", full.replace (",1000,1\n", ",1000\n"), "Corrupt File" },
        { "cancelled", full, "Canceled", true },
    };

    for (const auto& test : cases)
    {
        SCOPED_TRACE (test.name);
        // Every case overwrites the same settings and data files, while the map file gets a name
        // of its own.
        const auto settings = quarn_test::writeLegacyMap (libraries, idA, "Kit", legacyFolders, test.data);
        const auto mapFile = folder.getChildFile ("maps").getChildFile (test.name).withFileExtension ("qnmap2");
        mapFile.getParentDirectory().createDirectory();
        int checks = 0;
        // The count rises only in the cancel case. Checks one to five return false and the sixth
        // returns true, so the conversion is already under way when it is told to stop.
        EXPECT_EQ (SampleMapConvertor::convertMap (settings, legacy_maps::getDataFile (settings), mapFile, {},
                                                   [&checks, &test] { return test.cancel && ++checks > 5; }).getErrorMessage(),
                   test.error);
        EXPECT_TRUE (filesIn (mapFile.getParentDirectory()).isEmpty());
    }
}

TEST (LegacyMapConversion, ADiskThatFillsMidConversionSaysSoAndLeavesNoMap)
{
    TemporaryFolder folder;
    std::vector<LegacySample> samples;
    // Each sample has 40 feature values, so at four bytes each the features alone come to 480,000
    // bytes, well over the limit of 262,144 set below. The positions form a grid 50 wide: sample
    // 123 lies at (23, 2).
    for (int i = 0; i < 3000; ++i)
        samples.push_back ({ "C:/Kits/Acoustic/kick " + juce::String (i) + ".wav", "kick", float (i % 50), float (i / 50), 0.0f, 0.0f, 0,
                             std::vector<float> (40, float (i)) });
    // Written before the limit is in force, since the data file is itself larger than the limit.
    const auto settings = quarn_test::writeLegacyMap (folder.getChildFile ("Libraries"), idA, "Full Disk", legacyFolders,
                                                      quarn_test::legacyDataText (samples));
    const auto mapFile = folder.getChildFile ("maps/Full Disk.qnmap2");
    mapFile.getParentDirectory().createDirectory();

    // Declared outside the block so that the limit is lifted before the result is checked and the
    // folder is listed.
    juce::String result;
    {
        const quarn_test::ScopedFileSizeLimit fullDisk (256 * 1024);
        result = SampleMapConvertor::convertMap (settings, legacy_maps::getDataFile (settings), mapFile, {}, {}).getErrorMessage();
    }
    EXPECT_TRUE (result.startsWith ("Could not write the map \"Full Disk\": ")) << result;
    EXPECT_TRUE (filesIn (mapFile.getParentDirectory()).isEmpty());
}

TEST (LegacyMapConversion, NeverReplacesAMapFileMadeAtItsNameMeanwhile)
{
    TemporaryFolder folder;
    const auto settings = quarn_test::writeLegacyMap (folder.getChildFile ("Libraries"), idA, "Kit", legacyFolders,
                                                      quarn_test::legacyDataText (makeSamples()));
    const auto mapFile = folder.getChildFile ("maps/Kit.qnmap2");
    mapFile.getParentDirectory().createDirectory();
    const juce::String theirs ("a new map of the same name, perhaps still being written");

    // Made while the samples are converted, after any look at the name could have seen it.
    const auto result = SampleMapConvertor::convertMap (settings, legacy_maps::getDataFile (settings), mapFile,
                                                        [&] (float share)
                                                        {
                                                            // Acts on the first report between 0.1 and 1. After
                                                            // that the file exists, so later reports leave it
                                                            // alone.
                                                            if (share > 0.1f && share < 1.0f && ! mapFile.exists())
                                                                mapFile.replaceWithText (theirs);
                                                        },
                                                        {})
                           .getErrorMessage();
    // The conversion has to fail and name the path, while the other file keeps its text unchanged.
    EXPECT_TRUE (result.contains (mapFile.getFullPathName())) << result;
    EXPECT_EQ (mapFile.loadFileAsString(), theirs);
    EXPECT_EQ (filesIn (mapFile.getParentDirectory()), juce::StringArray ("Kit.qnmap2")) << "the conversion left its file behind";
}

class LegacyMapConvertorRun : public ::testing::Test
{
protected:
    // Builds a convertor whose callbacks record into the members of the fixture. They are added
    // before the caller starts the run, so no report is missed. The reference is valid until
    // convertor is reset or replaced.
    SampleMapConvertor& makeConvertor (model::BrowserModel* browser = nullptr)
    {
        convertor = std::make_unique<SampleMapConvertor> (destination, browser);
        convertor->addCallbacks (
            handles, this, [this] (float p) { progress.push_back (p); }, [this] (juce::String& m) { messages.add (m); },
            [this] (juce::String& e) { errors.add (e); });
        convertor->addOnFinished (handles, [this] { ++finished; }, this);
        return *convertor;
    }

    // Pumps messages until the finish callback has run. The count is not reset, so a second call
    // in one test would return at once. A timeout fails the test but ends just this helper, not
    // the calling test.
    void runToEnd()
    {
        ASSERT_TRUE (quarn_test::pumpUntil ([this] { return finished > 0; }, 20000));
    }

    TemporaryFolder folder;
    // Must stand before libraries: members are initialised in order, and getLibrariesFolder has to
    // be asked while the override is in place, or the tests would use the real folders.
    platform::Folders::ScopedOverride folders { folder.getChildFile ("roaming"), folder.getChildFile ("shared") };
    juce::File libraries = model::Library::getLibrariesFolder();
    juce::File destination = folder.getChildFile ("content").getChildFile (model::getMapsFolderName());
    data::CallbackHandles handles;
    std::unique_ptr<SampleMapConvertor> convertor;
    std::vector<float> progress;
    juce::StringArray messages, errors;
    int finished = 0;
};

TEST_F (LegacyMapConvertorRun, WithNoMapsCompletesAtOnce)
{
    EXPECT_TRUE (SampleMapConvertor::findLegacyMaps().isEmpty());
    auto& run = makeConvertor();
    run.start();
    // Even with nothing to convert, the state is converting straight after start; completion
    // arrives once messages are pumped.
    EXPECT_EQ (static_cast<int> (run.state.getValue()), SampleMapConvertor::converting);
    runToEnd();

    EXPECT_EQ (messages, juce::StringArray ("Conversion complete"));
    EXPECT_TRUE (errors.isEmpty());
    EXPECT_EQ (progress.back(), 1.0f);
    EXPECT_EQ (static_cast<int> (run.state.getValue()), SampleMapConvertor::complete);
    EXPECT_FALSE (run.isRunning());

    // Starting a completed convertor again leaves it complete and does not set it running.
    run.start();
    EXPECT_EQ (static_cast<int> (run.state.getValue()), SampleMapConvertor::complete);
    EXPECT_FALSE (run.isRunning());
}

TEST_F (LegacyMapConvertorRun, ReportsEachMapsProblemAndGoesOn)
{
    const auto data = quarn_test::legacyDataText (makeSamples());
    quarn_test::writeLegacyMap (libraries, idA, "Kit", legacyFolders, data);
    // Has the same name and data as the first map but another id. One Kit.qnmap2 is expected in
    // the end, and neither map is reported as an error.
    quarn_test::writeLegacyMap (libraries, idB, "Kit", legacyFolders, data);
    quarn_test::writeLegacyMap (libraries, idC, "No Data", legacyFolders, data);
    libraries.getChildFile (idC + ".qrz").deleteFile();
    const auto nameless = quarn_test::writeLegacyMap (libraries, idD, "", legacyFolders, data);
    destination.createDirectory();
    // Left by a conversion that died part-way: it never counts as a converted map.
    ASSERT_TRUE (destination.getChildFile ("Kit.qnmap2.partial").replaceWithText ("half a map"));

    auto& run = makeConvertor();
    run.start();
    runToEnd();

    EXPECT_EQ (static_cast<int> (run.state.getValue()), SampleMapConvertor::complete);
    EXPECT_EQ (progress.back(), 1.0f);
    EXPECT_EQ (messages.strings.getLast(), "Conversion complete");
    // The leftover .partial file must be gone too, since the list holds the finished map alone.
    EXPECT_EQ (filesIn (destination), juce::StringArray ("Kit.qnmap2"));

    // Sorted because the maps may be handled in a varying order. "Error" then comes before
    // "Quarn".
    errors.sort (false);
    ASSERT_EQ (errors.size(), 2) << errors.joinIntoString ("|");
    EXPECT_EQ (errors[0], "Error converting map: \"\"\n" + nameless.getFullPathName() + "\nInvalid file name");
    EXPECT_EQ (errors[1], "Quarn 1 map \"No Data\" has missing data file: \n" + libraries.getChildFile (idC + ".qrz").getFullPathName());

    model::Application application;
    const auto opened = openConverted (destination.getChildFile ("Kit.qnmap2"), application);
    ASSERT_NE (opened, nullptr);
    EXPECT_EQ (opened->records.size(), size_t (3));
}

TEST_F (LegacyMapConvertorRun, CancelStopsTheRunAndKeepsOnlyWholeMaps)
{
    std::vector<LegacySample> many;
    // Three thousand rows in each of two maps give the run enough work to be still busy when
    // cancel is called.
    for (int i = 0; i < 3000; ++i)
        many.push_back ({ "/home/user/Hats/hat" + juce::String (i) + ".wav", "hihat_closed", (float) i, (float) (i % 17) });
    const auto data = quarn_test::legacyDataText (many);
    quarn_test::writeLegacyMap (libraries, idA, "First", legacyFolders, data);
    quarn_test::writeLegacyMap (libraries, idB, "Second", legacyFolders, data);

    auto& run = makeConvertor();
    run.start();
    run.cancel();
    // No messages have been pumped yet, so this text must be sent from within cancel itself.
    EXPECT_EQ (messages, juce::StringArray ("Canceling conversion..."));
    runToEnd();

    EXPECT_EQ (static_cast<int> (run.state.getValue()), SampleMapConvertor::cancelled);
    EXPECT_EQ (messages.strings.getLast(), "Conversion cancelled");
    EXPECT_LT (progress.back(), 1.0f);

    model::Application application;
    // How far the run got depends on timing, so the number of maps is not checked. Whatever is
    // there must have the final extension and open.
    for (const auto& name : filesIn (destination))
    {
        SCOPED_TRACE (name);
        EXPECT_TRUE (name.endsWith (".qnmap2"));
        EXPECT_NE (openConverted (destination.getChildFile (name), application), nullptr);
    }
}

TEST_F (LegacyMapConvertorRun, AddsConvertedMapsToTheBrowser)
{
    quarn_test::writeLegacyMap (libraries, idA, "Kit", legacyFolders, quarn_test::legacyDataText (makeSamples()));
    // The maps folder exists but is empty before the browser loads, so its node can be found with
    // no children.
    destination.createDirectory();

    model::BrowserModel browser;
    auto browserSettings = std::make_unique<model::BrowserSettings>();
    browserSettings->mainContentFolder.setValue (destination.getParentDirectory().getFullPathName(), nullptr);
    browser.addChildGroup (std::move (browserSettings), nullptr);
    browser.loadContentDatabase();
    ASSERT_TRUE (quarn_test::pumpUntil ([&browser] { return static_cast<int> (browser.contentState.getValue()) == 7; }, 20000));
    // A ValueTree refers to shared data, so this node shows maps added later without being looked
    // up again.
    const auto maps = browser.getContentTree().getChildWithName ("QuarnSampleMapRoot");
    ASSERT_EQ (maps.getNumChildren(), 0);

    makeConvertor (&browser).start();
    runToEnd();

    EXPECT_TRUE (errors.isEmpty()) << errors.joinIntoString ("|");
    ASSERT_EQ (maps.getNumChildren(), 1);
    EXPECT_EQ (maps.getChild (0).getProperty ("name").toString(), "Kit");
}

TEST_F (LegacyMapConvertorRun, AConversionStuckInAReadIsLeftToEndWhenTheConvertorGoesAndWritesNoPartOfAMap)
{
    quarn_test::writeLegacyMap (libraries, idA, "First", legacyFolders, quarn_test::legacyDataText (makeSamples()));
    quarn_test::writeLegacyMap (libraries, idB, "Second", legacyFolders, quarn_test::legacyDataText (makeSamples()));
    destination.createDirectory();

    std::shared_ptr<quarn_test::StuckWork> stuck;
    // The hook holds a reference to the pointer, which is still null here. It must be filled
    // before the conversion starts, as the hook dereferences it.
    const model::ScopedMapConversionHook hook ([&stuck] (const juce::File&) { stuck->wait(); });
    quarn_test::expectOwnerLeavesStuckWork ("the map convertor", [this, &stuck] (std::shared_ptr<quarn_test::StuckWork> work)
    {
        // Stored before start, because the hook may run on a job thread as soon as the conversion
        // begins.
        stuck = work;
        makeConvertor().start();
        // Handed back for the helper to call: it destroys the convertor, which must not wait for
        // the stuck read.
        return [this] { convertor.reset(); };
    });
    // The conversion left running ends on the job threads.
    EXPECT_TRUE (quarn_test::holdsWithinAMinute ([] { return data::JobThreads::getInstance()->getNumRunning() == 0; }));

    // Asked to stop before it let go, the conversion wrote nothing: no half-written map.
    EXPECT_EQ (filesIn (destination), juce::StringArray());
}
