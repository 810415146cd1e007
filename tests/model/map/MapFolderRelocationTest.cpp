/*
 * Replaces one stored folder of a built map through relocateMapFolder and checks both the map file
 * and the application afterwards. The tests write a real map file on disk, relocate a folder in it
 * and read the folder rows straight from the database, so the result does not rest on objects
 * still in memory. A successful relocation closes the map that is open in the application, which
 * is why one test opens the file again to look at its samples. Refused calls return their reason
 * as text and must leave the file unchanged.
 */
#include "model/analysis/LibraryData.h"
#include "model/Application.h"
#include "model/map/Library.h"
#include "model/map/LibraryElement.h"
#include "model/map/Map.h"
#include "model/map/MapFolderRelocation.h"
#include "model/map/SampleMapDatabase.h"
#include "support/TestHelpers.h"

#include <gtest/gtest.h>

namespace
{
using model::LibraryElement;
using model::ResourcePath;
using quarn_test::TemporaryFolder;

// The path is escaped before it becomes a ResourcePath, since it has to stand there as a single
// field of the reference.
ResourcePath pathOf (const juce::File& file)
{
    return ResourcePath (ResourcePath::escapeField (file.getFullPathName()));
}

/** A built map of two folders, one sample in each. */
std::unique_ptr<LibraryElement> writeBuiltMap (const juce::File& file, double progress = 1.0)
{
    // The file is written in two steps to the same path: first the samples and folders, then the
    // element's own values. The element gets no library data of its own here, so the second save
    // has only its properties to add.
    analysis::LibraryData data;
    data.setAnalysisStage (3);
    data.pathEntries[1] = { analysis::LibraryData::absoluteFolder, "C:/Samples/Kicks" };
    data.pathEntries[2] = { analysis::LibraryData::absoluteFolder, "/home/user/Snares" };
    data.records.resize (2);

    for (int i = 0; i < 2; ++i)
    {
        auto& record = data.records[(size_t) i];
        // The first sample lies in a subfolder, so a relocation must exchange the folder row and
        // leave "Deep/kick.wav" alone.
        record.file_name = i == 0 ? "Deep/kick.wav" : "snare.wav";
        record.path_id = i + 1;
        record.category = i == 0 ? "kick" : "snare";
        record.tsne_x = 0.25f * (float) i;
        record.dna.assign (41, 0.5);
    }

    EXPECT_EQ (analysis::LibraryData::saveToMapFile (file, data, false).getErrorMessage(), "");

    auto element = std::make_unique<LibraryElement>();
    element->setResourcePath (pathOf (file));
    element->uuid.setValue ("relocated", nullptr);
    element->path.setValue ("C:/Samples/Kicks;/home/user/Snares", nullptr);
    element->analysisProgress.setValue (progress, nullptr);
    EXPECT_EQ (element->saveToMapFile().getErrorMessage(), "");
    return element;
}

// Each folder row becomes "id:type:path", so "2:1:/home/user/Snares" is folder 2, an absolute
// folder. The id is included because the samples refer to their folder by it, and it has to
// survive the relocation.
std::vector<juce::String> storedFolders (const juce::File& file)
{
    model::SampleMapDatabase database;
    EXPECT_EQ (database.open (file, false).getErrorMessage(), "");
    std::vector<juce::String> folders;
    for (const auto& row : database.getAllPaths())
        folders.push_back (juce::String (row.id) + ":" + juce::String (row.path_type) + ":" + row.path);
    return folders;
}
} // namespace

TEST (MapFolderRelocation, RewritesOneFolderAndTheMapOpensWithoutARebuild)
{
    TemporaryFolder folder;
    const auto file = folder.getChildFile ("Kit.qnmap2");
    auto element = writeBuiltMap (file);

    model::Application application;
    ASSERT_EQ (model::Library::openMapFile (pathOf (file), &application, nullptr).getErrorMessage(), "");

    // The open map shows this map: it is closed, and the panel's element is its own copy.
    ASSERT_EQ (model::relocateMapFolder (&application, element.get(), "C:/Samples/Kicks", "/mnt/new/Kicks"), "");
    EXPECT_EQ (application.getChildOfType<model::Map>(), nullptr);
    // The relocation is written to the file and leaves nothing that Undo could take back.
    EXPECT_FALSE (application.getInstanceUndoManager().canUndo());
    EXPECT_EQ (storedFolders (file), (std::vector<juce::String> { "1:1:/mnt/new/Kicks", "2:1:/home/user/Snares" }));

    ASSERT_EQ (model::Library::openMapFile (pathOf (file), &application, nullptr).getErrorMessage(), "");
    const auto* data = application.getChildOfType<model::Map>()->getLibraryElement()->getLibraryData();
    ASSERT_NE (data, nullptr);
    ASSERT_EQ (data->records.size(), size_t (2));
    // The new folder and the unchanged relative name give the path: "/mnt/new/Kicks" plus
    // "Deep/kick.wav".
    EXPECT_EQ (data->getSampleFilePath (data->records[0]), "/mnt/new/Kicks/Deep/kick.wav");
    EXPECT_EQ (data->getSampleFilePath (data->records[1]), "/home/user/Snares/snare.wav");
    // All 41 feature values are still there, so the samples need no new analysis.
    EXPECT_EQ (data->records[0].dna.size(), size_t (41));
}

TEST (MapFolderRelocation, ClosesTheOpenMapEvenWhenThePanelShowsItsOwnElement)
{
    TemporaryFolder folder;
    const auto file = folder.getChildFile ("Kit.qnmap2");
    writeBuiltMap (file);

    model::Application application;
    ASSERT_EQ (model::Library::openMapFile (pathOf (file), &application, nullptr).getErrorMessage(), "");
    // This element belongs to the open map, which the relocation closes. The pointer must not be
    // used after the call.
    auto* shown = application.getChildOfType<model::Map>()->getLibraryElement();

    ASSERT_EQ (model::relocateMapFolder (&application, shown, "/home/user/Snares", "/home/user/Moved"), "");
    EXPECT_EQ (application.getChildOfType<model::Map>(), nullptr);
    EXPECT_EQ (storedFolders (file)[1], "2:1:/home/user/Moved");
}

TEST (MapFolderRelocation, RefusalsLeaveTheMapFileAsItWas)
{
    TemporaryFolder folder;
    const auto file = folder.getChildFile ("Kit.qnmap2");
    auto built = writeBuiltMap (file);
    const auto before = storedFolders (file);

    auto running = writeBuiltMap (folder.getChildFile ("Running.qnmap2"));
    // The progress stays at 1.0, so the running flag alone has to cause this refusal.
    running->analysisRunning.setValue (true, nullptr);
    auto paused = writeBuiltMap (folder.getChildFile ("Paused.qnmap2"), 0.5);
    paused->analysisPause.setValue (true, nullptr);
    LibraryElement unbuilt;
    // A full progress gets this element past the check for a finished analysis, so it fails later,
    // because it has no map file. The next two elements are set up the same way.
    unbuilt.analysisProgress.setValue (1.0, nullptr);
    LibraryElement missingFile;
    missingFile.analysisProgress.setValue (1.0, nullptr);
    missingFile.setResourcePath (pathOf (folder.getChildFile ("gone.qnmap2")));
    LibraryElement notAMap;
    notAMap.analysisProgress.setValue (1.0, nullptr);
    folder.getChildFile ("plain.qnmap2").replaceWithText ("not a database");
    notAMap.setResourcePath (pathOf (folder.getChildFile ("plain.qnmap2")));

    // The stored folder must match exactly. Other letter case is refused, and so is "C:/Samples",
    // although it is the parent of a stored folder.
    const struct
    {
        LibraryElement* element;
        const char* oldFolder;
        juce::String expected;
    } cases[] {
        { nullptr, "C:/Samples/Kicks", "No library open" },
        { running.get(), "C:/Samples/Kicks", "Can't relocate a folder while analysis is running." },
        { paused.get(), "C:/Samples/Kicks", "Map has to be fully analyzed before we can relocate." },
        { &unbuilt, "C:/Samples/Kicks", "Could not open map file" },
        { &missingFile, "C:/Samples/Kicks", "Could not open map file" },
        { &notAMap, "C:/Samples/Kicks", "Could not open map file" },
        { built.get(), "c:/samples/kicks", "Map does not contain a folder: c:/samples/kicks" },
        { built.get(), "C:/Samples", "Map does not contain a folder: C:/Samples" },
    };

    for (const auto& test : cases)
    {
        SCOPED_TRACE (test.expected);
        EXPECT_EQ (model::relocateMapFolder (nullptr, test.element, test.oldFolder, "/elsewhere"), test.expected);
    }

    EXPECT_EQ (storedFolders (file), before);
    // Trying to open a map that is not there must not create an empty file in its place.
    EXPECT_FALSE (folder.getChildFile ("gone.qnmap2").exists());
}
