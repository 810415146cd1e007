/*
 * Exercises map files from creation through reading, opening, analysis and deletion, on real files
 * in temporary folders. A map file holds two parts that are written separately, the sample records
 * (LibraryData) and the stored LibraryElement model, and the helpers write or damage either part.
 * A Library follows the content tree of a BrowserModel and turns its map nodes into elements,
 * while openMapFile puts a Map into an Application. Much of this finishes on the message loop or
 * on analysis threads, so the tests pump until a state is reached. The deletion and save tests
 * then check the disk after the elements, and often the Library itself, are gone.
 */
#include "model/content/ContentFixtures.h"

#include "model/map/LibraryAnalysisController.h"
#include "model/analysis/LibraryAnalyzer.h"
#include "model/analysis/LibraryData.h"
#include "model/map/MapWrite.h"
#include "model/Application.h"
#include "model/Core.h"
#include "model/content/BrowserModel.h"
#include "model/content/BrowserSettings.h"
#include "model/DrumKit.h"
#include "model/Sample.h"
#include "model/map/Library.h"
#include "model/map/LibraryElement.h"
#include "model/map/Map.h"
#include "model/map/MapFileFixtures.h"
#include "model/map/SampleMapDatabase.h"
#include "model/Settings.h"
#include "support/HeldMapWrite.h"
#include "support/TestHelpers.h"
#include "support/WavFiles.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <gtest/gtest.h>

namespace
{
using model::Library;
using model::LibraryElement;
using model::ResourcePath;
using quarn_test::HeldMapWrite;
using quarn_test::TemporaryFolder;

// The full path passes through escapeField first, so a temporary folder whose name holds
// characters special to ResourcePath still names the same file. getLocalFileOfResource is the way
// back, as the reading test checks.
ResourcePath pathOf (const juce::File& file)
{
    return ResourcePath (ResourcePath::escapeField (file.getFullPathName()));
}

/** A map file holding a model with this uuid and progress, and two laid-out records. */
void writeMap (const juce::File& file, const juce::String& uuid, double progress = 1.0)
{
    // Callers name files in folders that do not exist yet, such as B/B.qnmap2 or Maps/Cut.qnmap2,
    // so the parent has to be made before the database is.
    file.getParentDirectory().createDirectory();
    analysis::LibraryData data;
    // An analysis that runs to its end stores stage 3 as well, which
    // ASaveStillRunningWhenItsLibraryGoesFinishesOnItsOwn checks, so this file passes for a
    // finished map.
    data.setAnalysisStage (3);
    // Key 1 is what path_id refers to in the records below, so the two must agree. Nothing creates
    // /samples: a map opens here without its sample files being present.
    data.pathEntries[1] = { analysis::LibraryData::absoluteFolder, "/samples" };
    data.records.resize (2);

    // Gives hit0.wav at x 0 and hit1.wav at x 1, both in the folder of path entry 1. Later tests
    // count on exactly two records and change records[1], so a smaller fixture would break them.
    for (size_t i = 0; i < 2; ++i)
    {
        data.records[i].file_name = "hit" + std::to_string (i) + ".wav";
        data.records[i].path_id = 1;
        data.records[i].category = "kick";
        data.records[i].tsne_x = float (i);
        data.records[i].dna.assign (41, 0.5);
    }

    // A failed ASSERT leaves only this helper, not the test that called it, so a test may go on
    // with a file that was not fully written. The first failure in the output is then the one to
    // look at.
    ASSERT_EQ (analysis::LibraryData::saveToMapFile (file, data, false).getErrorMessage(), "");

    // The model goes into the file that already holds the records. Both saves are needed: a file
    // with records alone is reported as corrupt by readMapFileModel, and openMapFile refuses a
    // progress below 1.0.
    LibraryElement element;
    element.setResourcePath (pathOf (file));
    element.uuid.setValue (uuid, nullptr);
    element.name.setValue (file.getFileNameWithoutExtension(), nullptr);
    element.analysisProgress.setValue (progress, nullptr);
    ASSERT_EQ (element.saveToMapFile().getErrorMessage(), "");
}

// Swaps the model's bytes and leaves the records as they were, so a test can have a proper
// database with an unusable model. The file must already exist, and the database is closed again
// so that the reader under test opens it afresh.
void replaceStoredModel (const juce::File& file, const juce::MemoryBlock& bytes)
{
    model::SampleMapDatabase database;
    ASSERT_EQ (database.open (file, true).getErrorMessage(), "");
    ASSERT_EQ (database.saveModel (bytes).getErrorMessage(), "");
    ASSERT_EQ (database.close().getErrorMessage(), "");
}

// Produces JUCE's binary form of a tree, which replaceStoredModel can store as a model. The
// returned block is a copy and outlives the stream.
juce::MemoryBlock bytesOf (const juce::ValueTree& tree)
{
    juce::MemoryOutputStream stream;
    tree.writeToStream (stream);
    return stream.getMemoryBlock();
}

/** A content folder with a maps folder, loaded into a browser the library follows. */
class LibraryContentTest : public ::testing::Test
{
protected:
    // Files a test wants found by the first read must be written before this call. The settings
    // and the library's connection are in place before loading starts, so that the browser knows
    // its folder and the library hears the state change. Loading ends on the message loop, hence
    // the pumping, with a limit of 20 seconds.
    void load()
    {
        browser = std::make_unique<model::BrowserModel>();
        auto browserSettings = std::make_unique<model::BrowserSettings>();
        browserSettings->mainContentFolder.setValue (content.getFullPathName(), nullptr);
        browser->addChildGroup (std::move (browserSettings), nullptr);
        library.connectToBrowser (browser.get());
        browser->loadContentDatabase();
        ASSERT_TRUE (quarn_test::pumpUntil ([this] { return static_cast<int> (browser->contentState.getValue()) == 7; }, 20000));
    }

    // Looks the node up afresh on every call, because a rescan replaces the content nodes and a
    // kept handle would go on pointing at the old one. The tree is invalid while the content has
    // no maps folder.
    juce::ValueTree mapsRoot() { return browser->getContentTree().getChildWithName ("QuarnSampleMapRoot"); }

    // Lists elements by file name alone, so B/B.qnmap2 appears as B.qnmap2. Sorting makes the
    // comparison independent of the order in which elements joined the library.
    std::vector<juce::String> elementFiles() const
    {
        std::vector<juce::String> files;
        for (auto* element : library.getChildrenOfType<LibraryElement>())
            files.push_back (model::getLocalFileOfResource (element->getResourcePath()).getFileName());
        std::sort (files.begin(), files.end());
        return files;
    }

    // The order of these members matters. content and maps are built from folder, and destruction
    // runs backwards: the library goes before the browser it is connected to, and the folder goes
    // last, when nothing uses its files any more.
    TemporaryFolder folder;
    juce::File content = folder.getChildFile ("content");
    juce::File maps = content.getChildFile (model::getMapsFolderName());
    std::unique_ptr<model::BrowserModel> browser;
    Library library;
};
} // namespace

TEST (MapFileOperations, NewMapFileNames)
{
    TemporaryFolder folder;
    const auto existing = folder.getChildFile ("old/Old Map.qnmap2");
    const auto defaults = folder.getChildFile ("maps");

    // existing is the file a map already has, if any. Its folder takes precedence over
    // defaultFolder, so old/Old Map.qnmap2 with the name Kicks gives old/Kicks.qnmap2.
    struct Case
    {
        const char* name;
        juce::File existing, defaultFolder;
        const char* result;
        juce::File expected;
    };

    // Characters that a file name cannot hold are dropped: "Hats?" becomes Hats.qnmap2, while
    // "?*:|" leaves nothing and is refused like an empty name. A dot in the name is kept and the
    // extension is appended, not exchanged, so "Snares.v2" gives Snares.v2.qnmap2.
    const Case cases[] {
        { "", {}, defaults, "Invalid file name", {} },
        { "?*:|", {}, defaults, "Invalid file name", {} },
        { "Kicks", {}, {}, "Invalid default folder.", {} },
        { "Kicks", {}, defaults, "", defaults.getChildFile ("Kicks.qnmap2") },
        { "Kicks", existing, defaults, "", existing.getSiblingFile ("Kicks.qnmap2") },
        { "Snares.v2", {}, defaults, "", defaults.getChildFile ("Snares.v2.qnmap2") },
        { "Hats?", {}, defaults, "", defaults.getChildFile ("Hats.qnmap2") },
    };

    for (const auto& c : cases)
    {
        // Starts with a path so that the failing cases prove something: their expected value is an
        // empty File, which means an error must clear the result and not leave /previous in it.
        juce::File result ("/previous");
        EXPECT_EQ (Library::createMapFilePath (c.name, c.existing, c.defaultFolder, result).getErrorMessage(), c.result) << c.name;
        EXPECT_EQ (result, c.expected) << c.name;
    }
}

TEST (MapFileOperations, ReadingAModelReportsCorruptFiles)
{
    TemporaryFolder folder;
    const auto good = folder.getChildFile ("good.qnmap2");
    writeMap (good, "aaaa");

    std::unique_ptr<LibraryElement> element;
    ASSERT_EQ (model::readMapFileModel (good, element).getErrorMessage(), "");
    EXPECT_EQ (element->uuid.getValue().toString(), "aaaa");
    EXPECT_EQ (model::getLocalFileOfResource (element->getResourcePath()), good);

    // Five ways to be corrupt follow: text that merely begins like an SQLite header, a schema
    // version one above the known one, records without a model, a model that is no tree, and, in
    // the loop, a file that is not there.
    const auto plain = folder.getChildFile ("plain.qnmap2");
    plain.replaceWithText ("SQLite format 3 but not really");
    const auto newer = folder.getChildFile ("newer.qnmap2");
    quarn_test::writeMapFileAtVersion (newer, model::SampleMapDatabase::schemaVersion + 1);
    const auto noModel = folder.getChildFile ("nomodel.qnmap2");
    analysis::LibraryData empty;
    ASSERT_EQ (analysis::LibraryData::saveToMapFile (noModel, empty, false).getErrorMessage(), "");
    const auto garbage = folder.getChildFile ("garbage.qnmap2");
    writeMap (garbage, "g");
    // The length of 10 is three control bytes plus the seven letters of "garbage", without the
    // terminating zero. The escape \x03 ends before the g, as g is no hexadecimal digit.
    replaceStoredModel (garbage, juce::MemoryBlock ("\x01\x02\x03garbage", 10));
    const auto otherType = folder.getChildFile ("other.qnmap2");
    writeMap (otherType, "o");
    replaceStoredModel (otherType, bytesOf (juce::ValueTree ("Map")));

    // element still holds the good model when the first file is read, so the null check shows that
    // a failed read clears what the caller passed in and does not leave the previous map's model
    // there.
    for (const auto& file : { plain, newer, noModel, garbage, folder.getChildFile ("missing.qnmap2") })
    {
        EXPECT_EQ (model::readMapFileModel (file, element).getErrorMessage(), "Map file is corrupt") << file.getFileName();
        EXPECT_EQ (element, nullptr);
    }

    const auto future = folder.getChildFile ("future.qnmap2");
    writeMap (future, "f");
    // These two models are well-formed trees, one with a schema version far ahead and one of
    // another type. They get past the corruption check and fail in loading, which has a message of
    // its own; only its beginning is compared.
    replaceStoredModel (future, bytesOf (juce::ValueTree ("LibraryElement", { { "schema_version", 2099010100 } })));
    for (const auto& file : { future, otherType })
    {
        const auto result = model::readMapFileModel (file, element).getErrorMessage();
        EXPECT_TRUE (result.startsWith ("Error loading map file: ")) << result;
        EXPECT_EQ (element, nullptr);
    }

    // Never opened, so the function must report that itself and not attempt a query.
    model::SampleMapDatabase closed;
    EXPECT_EQ (model::readMapModelFromDatabase (closed, element).getErrorMessage(), "Map database is not open.");
}

TEST (MapFileOperations, OpeningReplacesTheOpenMapAndKeepsItsDisplayValues)
{
    TemporaryFolder folder;
    const auto first = folder.getChildFile ("first.qnmap2");
    const auto second = folder.getChildFile ("second.qnmap2");
    const auto unfinished = folder.getChildFile ("unfinished.qnmap2");
    writeMap (first, "first");
    writeMap (second, "second");
    // Just short of 1.0, to pin down that openMapFile wants the complete progress and does not
    // round 0.999 up.
    writeMap (unfinished, "unfinished", 0.999);

    model::Application application;
    model::Settings settings;
    // Differs from the mode 2 set later, so the test can tell a mode taken from the settings from
    // one carried over from the map that was open.
    settings.mapModeDefault.setValue (1, nullptr);

    // Each refusal has its own message, and the check after them shows that none of the three
    // leaves a Map behind in the application.
    EXPECT_EQ (Library::openMapFile (ResourcePath ("relative.qnmap2"), &application, &settings).getErrorMessage(), "Invalid map file: relative.qnmap2");
    EXPECT_EQ (Library::openMapFile (pathOf (folder.getChildFile ("gone.qnmap2")), &application, &settings).getErrorMessage(), "Map file does not exist");
    EXPECT_EQ (Library::openMapFile (pathOf (unfinished), &application, &settings).getErrorMessage(), "Map is not fully analyzed yet.");
    EXPECT_EQ (application.getChildOfType<model::Map>(), nullptr);

    ASSERT_EQ (Library::openMapFile (pathOf (first), &application, &settings).getErrorMessage(), "");
    auto* map = application.getChildOfType<model::Map>();
    ASSERT_NE (map, nullptr);
    EXPECT_EQ (map->library.getValue().toString(), "first");
    EXPECT_EQ (static_cast<int> (map->mapMode.getValue()), 1);
    ASSERT_NE (map->getLibraryElement(), nullptr);
    ASSERT_TRUE (map->getLibraryElement()->hasLibraryData());
    EXPECT_FALSE (map->getLibraryElement()->hasUnsavedLibraryData());

    // A change to the first map's samples is saved when the second opens.
    auto* records = map->getLibraryElement()->getLibraryDataForEditing();
    // Written straight into the first map's data, with modified set by hand as the mark of a
    // changed record. The pointer belongs to the first map's element and must not be used after
    // the second map opens.
    records->records[1].rating = 1;
    records->records[1].modified = true;
    map->mapMode.setValue (2, nullptr);
    map->triggerOnHover.setValue (true, nullptr);
    map->mapFiltersShowHide.setValue (true, nullptr);

    ASSERT_EQ (Library::openMapFile (pathOf (second), &application, &settings).getErrorMessage(), "");
    ASSERT_EQ (application.getChildrenOfType<model::Map>().size(), size_t (1));
    // Fetched again because opening replaces the Map child; the earlier pointer belonged to the
    // first map.
    map = application.getChildOfType<model::Map>();
    EXPECT_EQ (map->library.getValue().toString(), "second");
    // Mode 2 comes from the replaced map. The default of 1 in the settings applies only when no
    // map was open, as with the first opening above.
    EXPECT_EQ (static_cast<int> (map->mapMode.getValue()), 2);
    EXPECT_TRUE (static_cast<bool> (map->triggerOnHover.getValue()));
    EXPECT_TRUE (static_cast<bool> (map->mapFiltersShowHide.getValue()));
    // Opening a map must not become an undo step, or undo would bring back a map whose element has
    // already been let go.
    EXPECT_FALSE (application.getInstanceUndoManager().canUndo());

    // Reads the first file from disk into new data, so the rating can only come from the save made
    // while the second map opened.
    std::unique_ptr<analysis::LibraryData> reread;
    ASSERT_EQ (analysis::LibraryData::loadFromMapFile (first, reread, false).getErrorMessage(), "");
    EXPECT_EQ (reread->records[1].rating, 1);
}

// The map sample panel shows the Map Select pad: a sample of the map that was open before
// would stay there, neither likeable nor removable, after another map opened.
TEST (MapFileOperations, AnotherMapOpeningEmptiesTheMapSelectPadAndNothingElse)
{
    TemporaryFolder folder;
    const auto first = folder.getChildFile ("first.qnmap2");
    const auto second = folder.getChildFile ("second.qnmap2");
    writeMap (first, "first");
    writeMap (second, "second");

    model::Application application;
    auto* kit = application.addChildGroup (std::make_unique<model::DrumKit>(), nullptr);
    // DrumKit is given its pads by hand. They have to be there before the getPad results below are
    // dereferenced.
    for (int i = 0; i < model::DrumKit::numPads; ++i)
        kit->addChildGroup (std::make_unique<model::Sample>(), nullptr);
    // Both pads get identical values, so that the different outcome after the second opening can
    // come only from which pad it is, not from what it holds.
    const auto holdFirstMapsSample = [] (model::Sample& pad)
    {
        pad.libraryUuid.setValue ("first", nullptr);
        pad.sampleIndex.setValue (1, nullptr);
        pad.samplePath.setValue ("/samples/one.wav", nullptr);
    };
    auto& audition = *kit->getPad (model::DrumKit::mapSelectPad);
    auto& pad = *kit->getPad (3);
    holdFirstMapsSample (audition);
    holdFirstMapsSample (pad);

    // The audition pad names the uuid "first", the very map that opens here, so it must survive.
    // The null settings show that openMapFile also works without them.
    ASSERT_EQ (Library::openMapFile (pathOf (first), &application, nullptr).getErrorMessage(), "");
    EXPECT_EQ (audition.samplePath.getValue().toString(), "/samples/one.wav") << "the same map keeps its audition";

    ASSERT_EQ (Library::openMapFile (pathOf (second), &application, nullptr).getErrorMessage(), "");
    EXPECT_EQ (audition.libraryUuid.getValue().toString(), "");
    // An emptied pad has the index -1, since 0 would still name the first record of a map.
    EXPECT_EQ (static_cast<int> (audition.sampleIndex.getValue()), -1);
    EXPECT_EQ (audition.samplePath.getValue().toString(), "");
    EXPECT_EQ (pad.samplePath.getValue().toString(), "/samples/one.wav") << "a pad of the kit is the user's";
    EXPECT_FALSE (application.getInstanceUndoManager().canUndo());
}

TEST_F (LibraryContentTest, FollowsMapNodesAndRegistersNewFiles)
{
    writeMap (maps.getChildFile ("A.qnmap2"), "uuid-a");
    writeMap (maps.getChildFile ("B/B.qnmap2"), "uuid-b");
    // Present before the content is read, so the scan itself meets a file it cannot read. It must
    // produce neither an element nor a node, and must not stop the other two from being listed.
    maps.getChildFile ("Broken.qnmap2").replaceWithText ("broken");
    load();

    EXPECT_EQ (elementFiles(), (std::vector<juce::String> { "A.qnmap2", "B.qnmap2" }));
    EXPECT_NE (library.getElementByUuid ("uuid-b"), nullptr);
    EXPECT_EQ (mapsRoot().getChildWithProperty ("name", "A")["uuid"].toString(), "uuid-a") << "nodes carry the stored uuid";
    EXPECT_FALSE (mapsRoot().getChildWithProperty ("name", "Broken").isValid());

    // A second file of a known uuid gets a node but no element.
    const auto copy = maps.getChildFile ("C.qnmap2");
    // The file is a valid map, but its uuid is already taken by A. Elements are kept one to a uuid
    // on this route, so the element count stays at 2 while the browser still gains a node.
    writeMap (copy, "uuid-a");
    EXPECT_EQ (Library::addMapFileToBrowser (copy, browser.get()).getErrorMessage(), "");
    EXPECT_EQ (Library::addMapFileToBrowser (copy, browser.get()).getErrorMessage(), "") << "a node of the same name is not added twice";
    EXPECT_EQ (mapsRoot().getChildWithProperty ("name", "C").isValid(), true);
    EXPECT_EQ (elementFiles().size(), size_t (2));
    EXPECT_EQ (Library::addMapFileToBrowser (maps.getChildFile ("none.qnmap2"), browser.get()).getErrorMessage(),
               "Map file does not exist: " + maps.getChildFile ("none.qnmap2").getFullPathName());
    EXPECT_EQ (Library::addMapFileToBrowser (copy, nullptr).getErrorMessage(), "Could not save to Browser");

    // Deleting by uuid takes the library's element with its own file and node only.
    ASSERT_EQ (Library::deleteMap (library, "uuid-a", nullptr, browser.get()).getErrorMessage(), "");
    EXPECT_FALSE (maps.getChildFile ("A.qnmap2").exists());
    EXPECT_TRUE (copy.existsAsFile());
    EXPECT_FALSE (mapsRoot().getChildWithProperty ("name", "A").isValid());
    EXPECT_TRUE (mapsRoot().getChildWithProperty ("name", "C").isValid());
    EXPECT_EQ (elementFiles(), (std::vector<juce::String> { "B.qnmap2" }));
    EXPECT_EQ (Library::deleteMap (library, "uuid-a", nullptr, browser.get()).getErrorMessage(), "Could not find library to delete");
}

TEST_F (LibraryContentTest, DuplicateUuidsAreDeletedByElementAndAnAnalysisIsStoppedFirst)
{
    maps.createDirectory();
    // Loaded while the maps folder is empty and before the twins are written. Otherwise the
    // library would register one of them by itself and refuse the other, and the test could not
    // put both in.
    load();
    const auto first = maps.getChildFile ("First.qnmap2");
    const auto second = maps.getChildFile ("Second.qnmap2");
    writeMap (first, "twin");
    writeMap (second, "twin");

    // The library owns the elements and these are plain pointers, each of which is dangling once
    // deleteMap has taken its element.
    std::vector<LibraryElement*> twins;
    for (const auto& file : { first, second })
    {
        std::unique_ptr<LibraryElement> element;
        ASSERT_EQ (model::readMapFileModel (file, element).getErrorMessage(), "");
        twins.push_back (library.addChildGroup (std::move (element), nullptr));
    }

    model::Application application;
    ASSERT_EQ (Library::openMapFile (pathOf (first), &application, nullptr).getErrorMessage(), "");
    auto* openMap = application.getChildOfType<model::Map>();

    // The second twin is deleted while it analyses; the open map shows the first and stays.
    const auto samples = folder.getChildFile ("samples");
    // The folder stays empty: the test needs an analysis that has been started, not one that
    // yields records.
    samples.createDirectory();
    twins[1]->path.setValue (samples.getFullPathName(), nullptr);
    twins[1]->getAnalysisController().setNumPoolThreads (1);
    twins[1]->beginAnalysis();
    twins[1]->analysisRunning.setValue (true, nullptr);

    // The overload that takes an element is needed because both twins answer to the same uuid.
    // openMap is passed along so that it can be closed if it shows the deleted element, which is
    // not the case here.
    ASSERT_EQ (Library::deleteMap (library, *twins[1], openMap, browser.get()).getErrorMessage(), "");
    EXPECT_FALSE (second.exists());
    EXPECT_TRUE (first.existsAsFile());
    EXPECT_EQ (application.getChildOfType<model::Map>(), openMap);
    EXPECT_EQ (elementFiles(), (std::vector<juce::String> { "First.qnmap2" }));

    // Deleting the first closes the open map that shows it.
    ASSERT_EQ (Library::deleteMap (library, *twins[0], openMap, browser.get()).getErrorMessage(), "");
    EXPECT_EQ (application.getChildOfType<model::Map>(), nullptr);
    EXPECT_TRUE (elementFiles().empty());

    // A map without a file leaves the disk alone.
    auto fileless = std::make_unique<LibraryElement>();
    fileless->uuid.setValue ("solo", nullptr);
    auto* solo = library.addChildGroup (std::move (fileless), nullptr);
    EXPECT_EQ (Library::deleteMap (library, *solo, nullptr, browser.get()).getErrorMessage(), "");
    EXPECT_TRUE (elementFiles().empty());
}

TEST (MapFileOperations, AnalysedKitFolderOpensWithEverySamplePlacedAndCategorised)
{
    // The test depends on a drum kit installed on the machine and is skipped, not failed, where
    // the kit is missing.
    const juce::File kit ("/usr/share/hydrogen/data/drumkits/Audiophob");
    if (! kit.isDirectory())
        GTEST_SKIP() << quarn_test::absentFromMachine << "hydrogen-drumkits is not installed";

    TemporaryFolder folder;
    const auto mapFile = folder.getChildFile ("Audiophob.qnmap2");
    {
        // The element lives in its own block and is gone before the map opens, so everything
        // checked later was read from the file the analysis wrote. No save is called here: the
        // analysis creates and fills the file itself.
        LibraryElement element;
        element.setResourcePath (pathOf (mapFile));
        element.uuid.setValue (model::createUuidText(), nullptr);
        element.path.setValue (kit.getFullPathName(), nullptr);
        element.analyzeAllowAll.setValue (true, nullptr);
        element.beginAnalysis();
        // The controller is active until its work has ended, and that end arrives on the message
        // loop. Waiting for inactivity and then checking the progress separates a timeout from an
        // analysis that stopped early, whose message is printed.
        ASSERT_TRUE (quarn_test::pumpUntil ([&] { return ! element.getAnalysisController().isActive(); }, 60000));
        ASSERT_EQ (static_cast<double> (element.analysisProgress.getValue()), 1.0) << element.analysisProgressMessage.getValue().toString();
    }

    model::Application application;
    ASSERT_EQ (Library::openMapFile (pathOf (mapFile), &application, nullptr).getErrorMessage(), "");
    const auto* data = application.getChildOfType<model::Map>()->getLibraryElement()->getLibraryData();
    ASSERT_NE (data, nullptr);

    juce::AudioFormatManager formats;
    // The expected number is counted independently of the analyser: a file counts when some
    // registered format can make a reader from its stream. Passing a stream and not a File keeps
    // the extension from deciding, and files that nothing can decode are left out on both sides.
    formats.registerBasicFormats();
    // A sample is read by what it holds, whatever its name says: ask every format, as the map does.
    auto decodable = 0;
    for (const auto& entry : juce::RangedDirectoryIterator (kit, true, "*.wav;*.aif;*.aiff"))
        decodable += std::unique_ptr<juce::AudioFormatReader> (
                         formats.createReaderFor (std::make_unique<juce::FileInputStream> (entry.getFile())))
                             != nullptr
                         ? 1
                         : 0;

    EXPECT_EQ (data->records.size(), size_t (decodable));

    for (const auto& record : data->records)
    {
        EXPECT_FALSE (record.category.empty()) << record.file_name;
        // A failed layout would show up as NaN or infinity, which a plain comparison of positions
        // could miss.
        EXPECT_TRUE (std::isfinite (record.tsne_x) && std::isfinite (record.tsne_y)) << record.file_name;
        EXPECT_TRUE (juce::File (data->getSampleFilePath (record)).existsAsFile()) << record.file_name;
    }
}

TEST (MapLibrary, RestoredMapOpensOnceTheContentIsLoaded)
{
    TemporaryFolder folder;
    const auto file = folder.getChildFile ("restored.qnmap2");
    writeMap (file, "restored");

    model::BrowserModel browser;
    model::Application application;
    {
        // This library asks for the same map and is destroyed before the content is ready. Its
        // request must end with it: the state changes below would otherwise reach an object that
        // no longer exists.
        Library gone;
        gone.connectToBrowser (&browser);
        gone.openMapWhenContentReady ("restored", &application, nullptr);
    }

    Library library;
    library.connectToBrowser (&browser);
    std::unique_ptr<LibraryElement> element;
    ASSERT_EQ (model::readMapFileModel (file, element).getErrorMessage(), "");
    library.addChildGroup (std::move (element), nullptr);

    // The two lookups differ on purpose: getElementByUuid answers only when the content is loaded,
    // findElementByUuid looks at the elements whatever the state. Once the state is loaded, both
    // give the same element.
    EXPECT_EQ (library.getElementByUuid ("restored"), nullptr) << "only once the content is loaded";
    EXPECT_NE (library.findElementByUuid ("restored"), nullptr);

    // A request for a uuid that no element has must not keep the later request from opening its
    // map.
    library.openMapWhenContentReady ("unknown", &application, nullptr);
    library.openMapWhenContentReady ("restored", &application, nullptr);
    // A change of state alone is not enough; a rebuild in progress must leave the request waiting.
    browser.contentState.setValue (model::BrowserModel::contentRebuilding, nullptr);
    EXPECT_EQ (application.getChildOfType<model::Map>(), nullptr);

    // The map is expected directly after this line, without pumping, so the opening happens inside
    // the state's notification. The end of the waiting may come later, which is why that check
    // pumps.
    browser.contentState.setValue (model::BrowserModel::contentDatabaseLoaded, nullptr);
    ASSERT_NE (application.getChildOfType<model::Map>(), nullptr);
    EXPECT_EQ (application.getChildOfType<model::Map>()->library.getValue().toString(), "restored");
    EXPECT_EQ (library.getElementByUuid ("restored"), library.findElementByUuid ("restored"));
    EXPECT_TRUE (quarn_test::pumpUntil ([&] { return ! library.isWaitingForContent(); }));
}

TEST (MapFileOperations, AnalyseToolWritesAMapThatOpens)
{
    const auto tool = juce::File::getSpecialLocation (juce::File::currentExecutableFile).getSiblingFile ("quarn-analyse");
    const juce::File kit ("/usr/share/hydrogen/data/drumkits/Audiophob");
    if (! kit.isDirectory())
        GTEST_SKIP() << quarn_test::absentFromMachine << "hydrogen-drumkits is not installed";
    // The tool is built beside the tests (the model tests depend on it).
    ASSERT_TRUE (tool.existsAsFile()) << "quarn-analyse is not built beside the tests";

    TemporaryFolder folder;
    const auto output = folder.getChildFile ("Tool.qnmap2");
    // Reads the output to its end before waiting for the exit. The other way round, a tool that
    // fills the pipe would block on writing while the test waits for it to finish. Error output is
    // merged in, so printed holds both streams.
    const auto run = [&] (const juce::StringArray& arguments, juce::String& printed)
    {
        juce::ChildProcess process;
        EXPECT_TRUE (process.start (arguments, juce::ChildProcess::wantStdOut | juce::ChildProcess::wantStdErr));
        printed = process.readAllProcessOutput();
        EXPECT_TRUE (process.waitForProcessToFinish (60000));
        return process.getExitCode();
    };

    juce::String printed;
    // The output file comes first and the sample folder second. The map's name is then taken from
    // the output: Tool.qnmap2 gives "Tool".
    ASSERT_EQ (run ({ tool.getFullPathName(), output.getFullPathName(), kit.getFullPathName() }, printed), 0u) << printed;
    EXPECT_TRUE (printed.contains ("analyse")) << printed;

    model::Application application;
    ASSERT_EQ (Library::openMapFile (pathOf (output), &application, nullptr).getErrorMessage(), "");
    const auto* element = application.getChildOfType<model::Map>()->getLibraryElement();
    EXPECT_EQ (element->name.getValue().toString(), "Tool");
    EXPECT_EQ (element->uuid.getValue().toString().length(), 32);
    ASSERT_TRUE (element->hasLibraryData());
    EXPECT_FALSE (element->getLibraryData()->records.empty());

    // Repeats the identical command, so the only difference is that the output now exists. The
    // tool has to fail and not overwrite or extend the map.
    EXPECT_NE (run ({ tool.getFullPathName(), output.getFullPathName(), kit.getFullPathName() }, printed), 0u) << "an existing output is refused";
    EXPECT_TRUE (printed.contains ("output already exists")) << printed;
}

TEST (MapFileOperations, AnalyseToolTakesTheMapsFileFormats)
{
    const auto tool = juce::File::getSpecialLocation (juce::File::currentExecutableFile).getSiblingFile ("quarn-analyse");
    const juce::File flacKit ("/usr/share/hydrogen/data/drumkits/HardElectro1");
    if (! flacKit.isDirectory())
        GTEST_SKIP() << quarn_test::absentFromMachine << "hydrogen-drumkits is not installed";
    // The tool is built beside the tests (the model tests depend on it).
    ASSERT_TRUE (tool.existsAsFile()) << "quarn-analyse is not built beside the tests";

    TemporaryFolder folder;
    const auto run = [&] (const juce::StringArray& arguments, juce::String& printed)
    {
        juce::ChildProcess process;
        EXPECT_TRUE (process.start (arguments, juce::ChildProcess::wantStdOut | juce::ChildProcess::wantStdErr));
        printed = process.readAllProcessOutput();
        EXPECT_TRUE (process.waitForProcessToFinish (60000));
        return process.getExitCode();
    };

    // stored is the text the map should keep in fileFormats; null marks a case in which the tool
    // must fail before it creates an output.
    struct Case
    {
        const char* formats;
        juce::uint32 exitCode;
        const char* printed;
        const char* stored;
    };

    // The stored list has an order and case of its own: "flac,wav" is kept as "wav,flac" and
    // "FLAC" as "flac". One unknown name rejects the whole list, even beside a known one, and a
    // lone comma counts as an empty name, quoted as such in the message.
    const Case cases[] {
        { "flac,wav", 0, "files left out", "wav,flac" },
        { "FLAC,ogg", 0, "files left out", "flac,ogg" },
        { "wav,xyz", 2, "unknown file format: \"xyz\"", nullptr },
        { ",", 2, "unknown file format: \"\"", nullptr },
    };

    for (const auto& c : cases)
    {
        // The comma becomes a space, so "flac,wav" writes to "Formats flac wav.qnmap2". Each case
        // needs its own file because the tool refuses an output that exists.
        const auto output = folder.getChildFile (juce::String ("Formats ") + juce::String (c.formats).replaceCharacter (',', ' ') + ".qnmap2");
        juce::String printed;
        EXPECT_EQ (run ({ tool.getFullPathName(), "--formats", c.formats, output.getFullPathName(), flacKit.getFullPathName() }, printed),
                   c.exitCode) << c.formats << "\n" << printed;
        EXPECT_TRUE (printed.contains (c.printed)) << c.formats << "\n" << printed;

        if (c.stored == nullptr)
        {
            EXPECT_FALSE (output.exists()) << c.formats;
            continue;
        }

        model::Application application;
        ASSERT_EQ (Library::openMapFile (pathOf (output), &application, nullptr).getErrorMessage(), "") << c.formats;
        const auto* element = application.getChildOfType<model::Map>()->getLibraryElement();
        EXPECT_EQ (element->fileFormats.getValue().toString(), c.stored);
        ASSERT_TRUE (element->hasLibraryData());
        EXPECT_FALSE (element->getLibraryData()->records.empty()) << c.formats << "\n" << printed;
    }
}

TEST (MapFileOperations, AnalyseToolTakesAThreadCount)
{
    const auto tool = juce::File::getSpecialLocation (juce::File::currentExecutableFile).getSiblingFile ("quarn-analyse");
    const juce::File kit ("/usr/share/hydrogen/data/drumkits/Audiophob");
    if (! kit.isDirectory())
        GTEST_SKIP() << quarn_test::absentFromMachine << "hydrogen-drumkits is not installed";
    // The tool is built beside the tests (the model tests depend on it).
    ASSERT_TRUE (tool.existsAsFile()) << "quarn-analyse is not built beside the tests";

    TemporaryFolder folder;

    struct Case
    {
        const char* threads;
        juce::uint32 exitCode;
        const char* printed;
    };

    // The line break after "1 thread" is part of the check: without it, the wrong plural "1
    // threads" would match too. Zero, negative, non-numeric and very large counts all end with
    // exit code 2.
    const Case cases[] {
        { "1", 0, "analysed on 1 thread\n" },
        { "3", 0, "analysed on 3 threads" },
        { "0", 2, "not a thread count: \"0\"" },
        { "-2", 2, "not a thread count: \"-2\"" },
        { "two", 2, "not a thread count: \"two\"" },
        { "99999", 2, "not a thread count: \"99999\"" },
    };

    for (const auto& c : cases)
    {
        const auto output = folder.getChildFile (juce::String ("Threads ") + c.threads + ".qnmap2");
        juce::ChildProcess process;
        ASSERT_TRUE (process.start (juce::StringArray { tool.getFullPathName(), "--threads", c.threads, output.getFullPathName(), kit.getFullPathName() },
                                    juce::ChildProcess::wantStdOut | juce::ChildProcess::wantStdErr));
        const auto printed = process.readAllProcessOutput();
        ASSERT_TRUE (process.waitForProcessToFinish (60000));
        EXPECT_EQ (process.getExitCode(), c.exitCode) << c.threads << "\n" << printed;
        EXPECT_TRUE (printed.contains (c.printed)) << c.threads << "\n" << printed;
        // Holds in both directions: a run that succeeds leaves a map, and a refused thread count
        // is noticed before anything is written.
        EXPECT_EQ (output.exists(), c.exitCode == 0) << c.threads;
    }
}

TEST_F (LibraryContentTest, AMapInstalledAfterTheContentWasReadJoinsTheLibrary)
{
    // The content was read while its folder held no maps folder: there is no maps node yet.
    content.createDirectory();
    load();
    writeMap (maps.getChildFile ("Late.qnmap2"), "uuid-late");
    // The library has no node to hang the file on, so the content must be read again first, and
    // the element appears only after pumping. The second call, further down, is checked without
    // pumping because the node exists by then.
    library.addMapFileWhenContentReady (maps.getChildFile ("Late.qnmap2"));
    EXPECT_TRUE (quarn_test::pumpUntil ([this] { return elementFiles() == std::vector<juce::String> { "Late.qnmap2" }; }, 20000));

    // With the node there, a second file joins at once.
    writeMap (maps.getChildFile ("Later.qnmap2"), "uuid-later");
    library.addMapFileWhenContentReady (maps.getChildFile ("Later.qnmap2"));
    EXPECT_EQ (elementFiles(), (std::vector<juce::String> { "Late.qnmap2", "Later.qnmap2" }));
}

TEST_F (LibraryContentTest, AMapInstalledBeforeTheContentWasEverReadHasItRead)
{
    content.createDirectory();
    // Does the same set-up as load() but stops short of loadContentDatabase, since the point is
    // that the library's request alone brings about the first read.
    browser = std::make_unique<model::BrowserModel>();
    auto browserSettings = std::make_unique<model::BrowserSettings>();
    browserSettings->mainContentFolder.setValue (content.getFullPathName(), nullptr);
    browser->addChildGroup (std::move (browserSettings), nullptr);
    library.connectToBrowser (browser.get());
    // Guards the premise: if connecting already started a load, the test would pass without
    // showing anything.
    ASSERT_EQ (static_cast<int> (browser->contentState.getValue()), model::BrowserModel::contentNotLoadedYet);

    writeMap (maps.getChildFile ("Installed.qnmap2"), "uuid-installed");
    library.addMapFileWhenContentReady (maps.getChildFile ("Installed.qnmap2"));
    EXPECT_TRUE (quarn_test::pumpUntil ([this] { return elementFiles() == std::vector<juce::String> { "Installed.qnmap2" }; }, 20000));
}

TEST_F (LibraryContentTest, ARescanOfTheContentKeepsTheElementsOfMapsThatStayed)
{
    // A rescan replaces every content node; the library's elements (and the badges drawn from them)
    // must outlive it, or a click on a badge during the rescan is lost and an open map loses its mark.
    writeMap (maps.getChildFile ("A.qnmap2"), "uuid-a");
    writeMap (maps.getChildFile ("B.qnmap2"), "uuid-b");
    load();
    // The pointer itself is kept for later, because an element that was removed and created again
    // would carry the same uuid and look right by every other check.
    auto* a = library.getElementByUuid ("uuid-a");
    ASSERT_NE (a, nullptr);

    // Covers the three possible fates in one rescan: A stays, B goes and C is new.
    maps.getChildFile ("B.qnmap2").deleteFile();
    writeMap (maps.getChildFile ("C.qnmap2"), "uuid-c");
    browser->rebuildContentDatabase();
    ASSERT_TRUE (quarn_test::pumpUntil ([this] { return static_cast<int> (browser->contentState.getValue()) == 7; }, 20000));
    // The element list is awaited separately from the state, so the test does not demand that the
    // library has caught up at the very moment the content counts as loaded.
    ASSERT_TRUE (quarn_test::pumpUntil ([this] { return elementFiles() == std::vector<juce::String> { "A.qnmap2", "C.qnmap2" }; }, 5000))
        << elementFiles().size();
    EXPECT_EQ (library.getElementByUuid ("uuid-a"), a);

    // The kept element follows its new node: removing that node removes it.
    const auto nodeA = mapsRoot().getChildWithProperty ("name", "A");
    ASSERT_TRUE (nodeA.isValid());
    ASSERT_EQ (Library::deleteMap (library, "uuid-a", nullptr, browser.get()).getErrorMessage(), "");
    EXPECT_EQ (elementFiles(), (std::vector<juce::String> { "C.qnmap2" }));
}

// Two instances share the content folder; the other one deletes the map this one shows. The
// folder watch hears of the file's end: the map closes and the map area says why.
TEST (MapLibrary, AnOpenMapWhoseFileAnotherInstanceDeletedIsClosedWithAMessage)
{
    // Holds for the scope of this test and makes the folder watch look often, so that the
    // deletions below are noticed well within the waits.
    const model::ScopedContentWatchInterval quickLooks (50);
    TemporaryFolder folder;
    const auto content = folder.getChildFile ("content");
    const auto maps = content.getChildFile (model::getMapsFolderName());
    writeMap (maps.getChildFile ("Snares.qnmap2"), "uuid-snares");
    writeMap (maps.getChildFile ("Kicks.qnmap2"), "uuid-kicks");

    // Browser, application and library are siblings under one Core, as the closing needs them: the
    // library is connected to the browser but is never handed the application whose map it has to
    // close.
    model::Core core;
    auto* browser = core.addChildGroup (std::make_unique<model::BrowserModel>(), nullptr);
    auto browserSettings = std::make_unique<model::BrowserSettings>();
    browserSettings->mainContentFolder.setValue (content.getFullPathName(), nullptr);
    browser->addChildGroup (std::move (browserSettings), nullptr);
    auto* application = core.addChildGroup (std::make_unique<model::Application>(), nullptr);
    auto* library = core.addChildGroup (std::make_unique<Library>(), nullptr);
    library->connectToBrowser (browser);
    browser->loadContentDatabase();
    ASSERT_TRUE (quarn_test::pumpUntil ([browser] { return static_cast<int> (browser->contentState.getValue()) == 7; }, 20000));

    model::Settings settings;
    ASSERT_EQ (Library::openMapFile (pathOf (maps.getChildFile ("Snares.qnmap2")), application, &settings).getErrorMessage(), "");
    ASSERT_NE (application->getChildOfType<model::Map>(), nullptr);

    // The other map going changes nothing here.
    ASSERT_TRUE (maps.getChildFile ("Kicks.qnmap2").deleteFile());
    // The element of Kicks disappearing proves that the watch has run and been acted upon. Only
    // then does it mean something that the open map is still there and that no problem is
    // reported.
    ASSERT_TRUE (quarn_test::pumpUntil ([library] { return library->getElementByUuid ("uuid-kicks") == nullptr; }, 20000));
    EXPECT_NE (application->getChildOfType<model::Map>(), nullptr);
    EXPECT_EQ (library->getMapAreaProblem(), "");

    // A rating given here and not saved yet must not bring the file back.
    auto* records = application->getChildOfType<model::Map>()->getLibraryElement()->getLibraryDataForEditing();
    // Replacing an open map saves such a change, as the opening test shows. Here the same unsaved
    // change must be dropped, because a save would create the file anew.
    records->records[1].rating = 1;
    records->records[1].modified = true;
    ASSERT_TRUE (maps.getChildFile ("Snares.qnmap2").deleteFile());
    ASSERT_TRUE (quarn_test::pumpUntil ([application] { return application->getChildOfType<model::Map>() == nullptr; }, 20000))
        << "the deleted map is still shown";
    EXPECT_FALSE (maps.getChildFile ("Snares.qnmap2").exists()) << "the closing saved the deleted map again";
    EXPECT_EQ (library->getMapAreaProblem(), "The map \"Snares\" was closed: its file " + maps.getChildFile ("Snares.qnmap2").getFullPathName()
                                                  + " was deleted outside this window.");
    EXPECT_EQ (library->getElementByUuid ("uuid-snares"), nullptr);
    EXPECT_FALSE (application->getInstanceUndoManager().canUndo());
    // Cuts the connection while both ends still exist; the Core owns the browser and the library
    // and destroys them at the end of the test.
    library->disconnectFromBrowser();
}

namespace
{
/** A library's map of forty drum hits whose analysis has begun; null when it could not start. */
LibraryElement* startAnalysingFortyHits (Library& library, const juce::File& samples, const juce::File& mapFile)
{
    // Forty files give the analysis enough work for a test to interrupt it, and each gets its own
    // number in the third argument so that the hits are not all made alike.
    for (int i = 0; i < 40; ++i)
        quarn_test::writeDrumHitWav (samples.getChildFile ("hit" + juce::String (i) + ".wav"), i + 1, 44100.0);

    mapFile.getParentDirectory().createDirectory();
    // Writes the records part, still empty, and further down the model, so the map is on disk
    // before the analysis starts. Without that, a check that deletion removes the file would pass
    // trivially.
    analysis::LibraryData empty;
    if (analysis::LibraryData::saveToMapFile (mapFile, empty, false).failed())
        return nullptr;

    auto created = std::make_unique<LibraryElement>();
    created->setResourcePath (pathOf (mapFile));
    created->uuid.setValue (model::createUuidText(), nullptr);
    created->path.setValue (samples.getFullPathName(), nullptr);
    created->analyzeAllowAll.setValue (true, nullptr);
    if (created->saveToMapFile().failed())
        return nullptr;

    auto* element = library.addChildGroup (std::move (created), nullptr);
    // One pool thread keeps the analysis slow enough to be caught in the middle. The returned
    // pointer is the library's and ends with deleteMap or with the library.
    element->getAnalysisController().setNumPoolThreads (1);
    element->analysisRunning.setValue (true, nullptr);
    element->beginAnalysis();
    // Waits for measurable progress, not just for the start, so callers act on an analysis that is
    // really at work. A timeout gives null, which they assert on.
    const auto begun = quarn_test::pumpUntil ([element] { return static_cast<double> (element->analysisProgress.getValue()) > 0.01; }, 20000);
    return begun ? element : nullptr;
}
} // namespace

TEST (MapDeletion, AnAnalysisOfADeletedMapRunsDownWithoutWritingItsFile)
{
    struct Case
    {
        const char* name;
        bool paused;
    };

    for (const auto& c : { Case { "running", false }, Case { "paused", true } })
    {
        SCOPED_TRACE (c.name);
        TemporaryFolder folder;
        const auto samples = folder.getChildFile ("samples");
        const auto mapFile = folder.getChildFile ("Maps/Doomed.qnmap2");

        {
            // The inner block ends the library before the last checks, so those see what its
            // destructor left, while the temporary folder still exists.
            Library library;
            auto* element = startAnalysingFortyHits (library, samples, mapFile);
            ASSERT_NE (element, nullptr);

            if (c.paused)
            {
                // A paused analysis is the harder case: its work stands still, yet it has to
                // notice the deletion and end, or the library would wait for it without end.
                element->analysisPause.setValue (true, nullptr);
                element->setAnalysisPaused (true);
            }

            // No open map and no browser are passed; the element's removal and the deletion of its
            // file must not depend on either.
            ASSERT_EQ (Library::deleteMap (library, *element, nullptr, nullptr).getErrorMessage(), "");
            EXPECT_FALSE (mapFile.exists());
            EXPECT_EQ (library.getNumChildGroups(), 0);

            // Whatever the analysis still finishes, nothing of it reaches the disk.
            quarn_test::pumpUntil ([&library] { return library.getNumAbandonedAnalyses() == 0; }, 20000);
            // The condition is never true, so this simply runs the message loop for the given 300
            // milliseconds. That leaves a write which was still queued the time to show itself
            // before the file is checked again.
            quarn_test::pumpUntil ([] { return false; }, 300);
            EXPECT_FALSE (mapFile.exists()) << "a late write would bring the deleted map back";
        }

        EXPECT_EQ (analysis::LibraryAnalyzer::getNumRunning(), 0) << "the library waits for its abandoned analyses";
        EXPECT_FALSE (mapFile.exists());
        EXPECT_EQ (samples.getNumberOfChildFiles (juce::File::findFiles), 40) << "the samples stay";
    }
}

TEST (MapDeletion, DestroyingTheLibraryWaitsForTheAnalysesOfDeletedMaps)
{
    TemporaryFolder folder;
    const auto samples = folder.getChildFile ("samples");

    // Writes the samples itself and does not use startAnalysingFortyHits, because that helper
    // waits for progress and this test wants the deletion to hit analyses that have only just
    // begun. The three elements share the folder and have no map file.
    for (int i = 0; i < 40; ++i)
        quarn_test::writeDrumHitWav (samples.getChildFile ("hit" + juce::String (i) + ".wav"), i + 1, 44100.0);

    {
        Library library;

        for (int i = 0; i < 3; ++i)
        {
            auto created = std::make_unique<LibraryElement>();
            created->uuid.setValue (model::createUuidText(), nullptr);
            created->path.setValue (samples.getFullPathName(), nullptr);
            created->getAnalysisController().setNumPoolThreads (1);
            auto* element = library.addChildGroup (std::move (created), nullptr);
            element->analysisRunning.setValue (true, nullptr);
            element->beginAnalysis();
            // Deleted at once, while its analyzer has barely begun.
            ASSERT_EQ (Library::deleteMap (library, *element, nullptr, nullptr).getErrorMessage(), "");
        }

        // Nothing is pumped between the deletions and the end of this block, so the library's
        // destructor alone has to bring up to three analyses to their end.
        EXPECT_EQ (library.getNumChildGroups(), 0);
    }

    EXPECT_EQ (analysis::LibraryAnalyzer::getNumRunning(), 0);
}

TEST (MapDeletion, AStoppingAnalysisIsTakenOverByDeleteAndJoinedByTheLibrary)
{
    for (const auto deleted : { true, false })
    {
        SCOPED_TRACE (deleted ? "deleted while stopping" : "library destroyed while stopping");
        TemporaryFolder folder;
        const auto samples = folder.getChildFile ("samples");
        const auto mapFile = folder.getChildFile ("Maps/Stopping.qnmap2");

        {
            Library library;
            auto* element = startAnalysingFortyHits (library, samples, mapFile);
            ASSERT_NE (element, nullptr);
            // Asks for the stop without waiting for it, so the next step, deletion or destruction,
            // meets an analysis that is still winding down and has its final write ahead.
            element->stopAnalysis();

            if (deleted)
            {
                ASSERT_EQ (Library::deleteMap (library, *element, nullptr, nullptr).getErrorMessage(), "");
                EXPECT_FALSE (mapFile.exists());

                // The stop's write was cancelled: the records analysed so far never reach the disk.
                quarn_test::pumpUntil ([&library] { return library.getNumAbandonedAnalyses() == 0; }, 20000);
                quarn_test::pumpUntil ([] { return false; }, 300);
                EXPECT_FALSE (mapFile.exists()) << "a late write would bring the deleted map back";
            }
        }

        EXPECT_EQ (analysis::LibraryAnalyzer::getNumRunning(), 0) << "the library waits for every stopping analysis";
        // Deleting cancels the stop's write, so no file may exist; destroying the library lets
        // that write finish, so the file must be there.
        EXPECT_EQ (mapFile.exists(), ! deleted);

        if (! deleted)
        {
            // Only checks that the stored file loads. How many records it holds depends on how far
            // the analysis came before the stop, so no number is expected.
            std::unique_ptr<analysis::LibraryData> stored;
            EXPECT_EQ (analysis::LibraryData::loadFromMapFile (mapFile, stored, false).getErrorMessage(), "") << "the stop was written before the end";
        }
    }
}

TEST (MapDeletion, ASaveUnderWayIsLeftToRunDownAndWritesNothingMore)
{
    TemporaryFolder folder;
    const auto samples = folder.getChildFile ("samples");
    const auto mapFile = folder.getChildFile ("Maps/Saving.qnmap2");
    // Set up before the analysis starts, so the save cannot slip past it, and outside the
    // library's block, so it outlives the writer it holds. The second argument names the step at
    // which the write is held.
    HeldMapWrite held (mapFile, "model");

    {
        Library library;
        auto* element = startAnalysingFortyHits (library, samples, mapFile);
        ASSERT_NE (element, nullptr);
        // The hold takes effect only when the analysis has worked through its files and begins to
        // save, hence the longer limit.
        ASSERT_TRUE (quarn_test::pumpUntil ([&held] { return held.isHolding(); }, 60000));
        ASSERT_TRUE (element->getAnalysisController().isSaving());

        // The save goes on with the data it writes, which the deleted element no longer owns.
        ASSERT_EQ (Library::deleteMap (library, *element, nullptr, nullptr).getErrorMessage(), "");
        EXPECT_EQ (library.getNumChildGroups(), 0);
        // The save is still held at this point and is released only further down. If deleteMap
        // waited for it, the test would never get here; the save is instead handed to the library
        // as one abandoned analysis.
        EXPECT_EQ (library.getNumAbandonedAnalyses(), 1) << "the message thread did not wait for the save";
        EXPECT_TRUE (held.isHolding());
        EXPECT_FALSE (mapFile.exists());

        held.release();
        ASSERT_TRUE (quarn_test::pumpUntil ([&library] { return library.getNumAbandonedAnalyses() == 0; }, 60000));
        EXPECT_FALSE (mapFile.exists()) << "the save wrote its model after the deletion";
    }
    EXPECT_EQ (samples.getNumberOfChildFiles (juce::File::findFiles), 40) << "the samples stay";
}

TEST (MapDeletion, AWriteThatEndsAfterTheDeletionLeavesAMapMadeLaterAtItsPathAlone)
{
    struct Case
    {
        const char* name;
        const char* heldStep;
        bool stopped;
    };

    // Covers both steps of a save, since a write that goes on after its records were stored could
    // still put down its model, and covers the write of a stop, which takes a different way there.
    for (const auto& c : { Case { "the save, before its records", "records", false },
                           Case { "the save, before its model", "model", false },
                           Case { "a stop, before its records", "records", true } })
    {
        SCOPED_TRACE (c.name);
        TemporaryFolder folder;
        const auto samples = folder.getChildFile ("samples");
        const auto mapFile = folder.getChildFile ("Maps/Reused.qnmap2");
        HeldMapWrite held (mapFile, c.heldStep);

        {
            Library library;
            auto* element = startAnalysingFortyHits (library, samples, mapFile);
            ASSERT_NE (element, nullptr);

            if (c.stopped)
                element->stopAnalysis();

            ASSERT_TRUE (quarn_test::pumpUntil ([&held] { return held.isHolding(); }, 60000));
            ASSERT_EQ (Library::deleteMap (library, *element, nullptr, nullptr).getErrorMessage(), "");
            ASSERT_FALSE (mapFile.exists());

            // The new map is made at the same path while the old write is still held. When
            // released, the old write must neither add its data nor remove the file as a leftover
            // of its own.
            writeMap (mapFile, "made-after-the-deletion");
            held.release();
            ASSERT_TRUE (quarn_test::pumpUntil ([&library] { return library.getNumAbandonedAnalyses() == 0; }, 60000));
        }

        ASSERT_TRUE (mapFile.existsAsFile()) << "the end of the deleted map's write took the new map with it";
        std::unique_ptr<LibraryElement> stored;
        ASSERT_EQ (model::readMapFileModel (mapFile, stored).getErrorMessage(), "");
        EXPECT_EQ (stored->uuid.getValue().toString(), "made-after-the-deletion");
        std::unique_ptr<analysis::LibraryData> records;
        ASSERT_EQ (analysis::LibraryData::loadFromMapFile (mapFile, records, false).getErrorMessage(), "");
        // Two is the number writeMap stores. Any of the forty hits arriving from the old write
        // would change it, and the uuid above shows the same for the model.
        EXPECT_EQ (records->records.size(), size_t (2)) << "the deleted map's records went into the new one";
    }
}

TEST (MapSaveEnd, ASaveStillRunningWhenItsLibraryGoesFinishesOnItsOwn)
{
    TemporaryFolder folder;
    const auto samples = folder.getChildFile ("samples");
    const auto mapFile = folder.getChildFile ("Maps/Finishing.qnmap2");
    HeldMapWrite held (mapFile, "model");

    {
        // The block ends while the save is held. A destructor that waited for the save would hang
        // here, as the release comes after the block.
        Library library;
        auto* element = startAnalysingFortyHits (library, samples, mapFile);
        ASSERT_NE (element, nullptr);
        ASSERT_TRUE (quarn_test::pumpUntil ([&held] { return held.isHolding(); }, 60000));
    }

    EXPECT_TRUE (held.isHolding()) << "the library's end waited for the save";
    // The count belongs to MapWrite and not to the library, so it still knows of the write when
    // its library is gone. At least 1 is asked for, because it counts the whole process.
    EXPECT_GE (model::MapWrite::getNumUnderWay(), 1) << "the process's end would not wait for it";
    held.release();
    ASSERT_TRUE (quarn_test::pumpUntil ([] { return model::MapWrite::getNumUnderWay() == 0; }, 60000));

    std::unique_ptr<analysis::LibraryData> records;
    ASSERT_EQ (analysis::LibraryData::loadFromMapFile (mapFile, records, false).getErrorMessage(), "");
    // Stage 3, forty records and a progress of 1.0 together show that both parts of the save were
    // completed, though the element that started it no longer exists.
    EXPECT_EQ (records->getAnalysisStage(), 3);
    EXPECT_EQ (records->records.size(), size_t (40));
    std::unique_ptr<LibraryElement> stored;
    ASSERT_EQ (model::readMapFileModel (mapFile, stored).getErrorMessage(), "");
    EXPECT_EQ (static_cast<double> (stored->analysisProgress.getValue()), 1.0) << "the finished model was written";
}

TEST (MapSaveEnd, AMapWhoseWriteTheProcessEndCutShortIsReadAsItWasBefore)
{
    TemporaryFolder folder;
    const auto mapFile = folder.getChildFile ("Maps/Cut.qnmap2");
    const auto left = folder.getChildFile ("Left/Cut.qnmap2");
    writeMap (mapFile, "cut-short");
    left.getParentDirectory().createDirectory();

    {
        auto raw = quarn_test::openRawMapFile (mapFile);
        // With room for a single page, SQLite has to write changed pages into the file before the
        // commit. The file is then really altered in mid-transaction, and only the journal knows
        // the earlier content.
        raw->exec ("PRAGMA cache_size = 1");
        // Never committed. The destructor rolls the change back in mapFile itself, so the
        // half-written state survives only in the copies made inside this block.
        SQLite::Transaction change (*raw);
        raw->exec ("DELETE FROM Samples");
        raw->exec ("DELETE FROM Model");

        // The process ends here: the file and its journal stay as they are now.
        ASSERT_TRUE (mapFile.copyFileTo (left));
        // SQLite finds a journal by its name, the database's full name plus "-journal", in the
        // same folder. Copied under another name it would be ignored, and the file would be read
        // as the deletions left it.
        ASSERT_TRUE (juce::File (mapFile.getFullPathName() + "-journal").copyFileTo (juce::File (left.getFullPathName() + "-journal")));
    }

    // As the library reads it at the next start, before anything writes it.
    std::unique_ptr<LibraryElement> stored;
    // Opening the copy meets the leftover journal, and SQLite rolls the unfinished change back
    // before the first read. Both deleted tables must return: the model with its uuid here, and
    // the two records below.
    ASSERT_EQ (model::readMapFileModel (left, stored).getErrorMessage(), "") << "the map would not be listed";
    EXPECT_EQ (stored->uuid.getValue().toString(), "cut-short");
    std::unique_ptr<analysis::LibraryData> records;
    ASSERT_EQ (analysis::LibraryData::loadFromMapFile (left, records, false).getErrorMessage(), "");
    EXPECT_EQ (records->records.size(), size_t (2));
}
