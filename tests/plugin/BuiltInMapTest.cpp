#include "ProcessorFixture.h"

#include "model/analysis/LibraryData.h"
#include "audio/ControllerManager.h"
#include "model/content/BrowserModel.h"
#include "model/content/BrowserSettings.h"
#include "model/content/ContentObject.h"
#include "model/content/EmbeddedContentInstaller.h"
#include "model/ResourcePath.h"
#include "view/MainContentComponent.h"
#include "view/PluginAudioProcessorEditor.h"
#include "view/PluginAudioProcessorEditorContainer.h"
#include "view/browser/BrowserSettingsView.h"
#include "view/toolkit/WelcomeScreen.h"
#include "model/map/Library.h"
#include "model/map/LibraryElement.h"
#include "model/map/Map.h"
#include "model/map/MapFilterModel.h"
#include "model/map/MapListModel.h"
#include "platform/AppDataFolders.h"
#include "support/FileFaults.h"

#include <gtest/gtest.h>

#include <set>

using namespace processor_fixture;

TEST (BuiltInMap, InstallsOpensAndPlaysAPad)
{
    HeadlessProcessor host;
    host.prepare();
    auto& application = host.application();
    application.showBrowserPanel.setValue (true, nullptr);

    model::QuarnEmbeddedContentInstaller installer (&application, &host.settings());
    installer.openInstalledMap();
    EXPECT_EQ (host.settings().mapStartup.getValue().toString(), "");
    EXPECT_TRUE (static_cast<bool> (application.showBrowserPanel.getValue()));

    // A backslash is part of a name here, and must stay one for the map to reopen at the next start.
    const auto content = host.folder.getChildFile ("first\\run content");
    ASSERT_EQ (installer.install (content), "");
    installer.openInstalledMap();

    const auto mapFile = installer.getInstalledMapFile();
    EXPECT_EQ (host.settings().mapStartup.getValue().toString(), mapFile.getFullPathName());
    EXPECT_FALSE (static_cast<bool> (application.showBrowserPanel.getValue()));

    auto* map = application.getChildOfType<model::Map>();
    ASSERT_NE (map, nullptr);
    ASSERT_NE (map->getLibraryElement(), nullptr);
    const auto* data = map->getLibraryElement()->getLibraryData();
    ASSERT_NE (data, nullptr);
    EXPECT_GT (data->records.size(), 300u);

    // Every sample is one the program installed beside the map: none needs a package or a folder
    // of the machine it was made on.
    const auto samples = mapFile.getSiblingFile (model::builtInMapSamplesFolderName);
    std::set<std::string> categories;
    for (const auto& record : data->records)
    {
        const juce::File sample (data->getSampleFilePath (record));
        EXPECT_TRUE (sample.existsAsFile()) << sample.getFullPathName();
        EXPECT_TRUE (sample.isAChildOf (samples)) << sample.getFullPathName();
        categories.insert (record.category);
    }
    EXPECT_TRUE (map->getLibraryElement()->uuid.getValue().toString().startsWith (juce::String::repeatedString ("0", 30)))
        << "the built-in map is listed first";
    EXPECT_GE (categories.size(), 10u);

    model::MapListModel list (*map, *map->getFilterModel());
    list.setDrumKit (&host.kit());
    ASSERT_EQ (list.getNumRows(), static_cast<int> (data->records.size()));
    host.kit().selectedDrums.setValue (juce::Array<juce::var> { 1 }, nullptr);
    list.hotSwapSample (0);
    EXPECT_TRUE (juce::File (host.pad (1).samplePath.getValue().toString()).isAChildOf (samples));

    const auto sounded = quarn_test::pumpUntil ([&] { return busPeak (host.render ({ { 36 + 1, 0 } }), 0) > 0.001f; }, 10000);
    EXPECT_TRUE (sounded);
    host.settle();

    // A second install keeps the map the user has, and the next start opens it again.
    const auto modified = mapFile.getLastModificationTime();
    EXPECT_EQ (installer.install (content), "");
    EXPECT_EQ (mapFile.getLastModificationTime(), modified);

    PluginAudioProcessor next;
    const auto* reopened = next.getApplication()->getChildOfType<model::Map>();
    ASSERT_NE (reopened, nullptr);
    ASSERT_NE (reopened->getLibraryElement(), nullptr);
    EXPECT_EQ (model::getLocalFileOfResource (reopened->getLibraryElement()->getResourcePath()), mapFile);
    EXPECT_TRUE (reopened->getLibraryElement()->hasLibraryData());
}

namespace
{
model::Map* openMapOf (model::Application& application) { return application.getChildOfType<model::Map>(); }

juce::File builtInMapFileIn (const juce::File& contentFolder)
{
    return contentFolder.getChildFile (model::getMapsFolderName()).getChildFile (model::Map::builtInMapFileName);
}
} // namespace

TEST (BuiltInMap, TheFirstStartInstallsAndOpensItAndTheNextStartsKeepIt)
{
    HeadlessProcessor host;
    host.prepare();
    ASSERT_EQ (openMapOf (host.application()), nullptr) << "nothing is open before anyone looks";

    ASSERT_EQ (host.processor->installBuiltInMapOnFirstStart(), "");
    const auto content = model::getDefaultContentFolder();
    EXPECT_TRUE (content.isAChildOf (host.folder.get())) << "the default content folder follows the data folders";
    const auto mapFile = builtInMapFileIn (content);
    EXPECT_TRUE (mapFile.existsAsFile());
    EXPECT_EQ (host.settings().mapStartup.getValue().toString(), mapFile.getFullPathName());
    auto* browserSettings = host.processor->getBrowserModel()->getChildOfType<model::BrowserSettings>();
    ASSERT_NE (browserSettings, nullptr);
    EXPECT_EQ (browserSettings->getContentFolder(), content);
    EXPECT_TRUE (model::BrowserSettings::getSettingsFile (platform::getVendorDataFolder()).existsAsFile())
        << "the chosen folder is remembered";

    auto* map = openMapOf (host.application());
    ASSERT_NE (map, nullptr);
    ASSERT_NE (map->getLibraryElement(), nullptr);
    EXPECT_TRUE (map->getLibraryElement()->hasLibraryData());

    // The browser was made before there was a folder; it reads the new one, map included.
    auto& browser = *host.processor->getBrowserModel();
    EXPECT_TRUE (quarn_test::pumpUntil (
        [&] { return static_cast<int> (browser.contentState.getValue()) == model::BrowserModel::contentDatabaseLoaded; }, 20000))
        << "the browser is left waiting for a first load";
    EXPECT_EQ (browser.getContentFolder(), content.getFullPathName());

    // Not a first start any more: nothing is installed or opened again.
    const auto modified = mapFile.getLastModificationTime();
    EXPECT_EQ (host.processor->installBuiltInMapOnFirstStart(), "");
    EXPECT_EQ (mapFile.getLastModificationTime(), modified);

    // The next start opens it, and keeps it when a saved state that names no map replaces its application.
    juce::MemoryBlock saved;
    {
        PluginAudioProcessor scratch;
        if (auto* scratchMap = openMapOf (*scratch.getApplication()))
            scratch.getApplication()->removeGivenChildGroup (scratchMap, nullptr);
        scratch.getApplication()->windowWidth.setValue (1500, nullptr);
        scratch.getStateInformation (saved);
    }

    PluginAudioProcessor next;
    ASSERT_NE (openMapOf (*next.getApplication()), nullptr);
    next.setStateInformation (saved.getData(), static_cast<int> (saved.getSize()));
    EXPECT_EQ (static_cast<int> (next.getApplication()->windowWidth.getValue()), 1500) << "the state was restored";
    auto* kept = openMapOf (*next.getApplication());
    ASSERT_NE (kept, nullptr);
    ASSERT_NE (kept->getLibraryElement(), nullptr);
    EXPECT_EQ (model::getLocalFileOfResource (kept->getLibraryElement()->getResourcePath()), mapFile);
}

TEST (BuiltInMap, AFirstStartPlaysAPadWithNothingButWhatTheProgramCarries)
{
    HeadlessProcessor host;
    host.prepare();
    ASSERT_EQ (host.processor->installBuiltInMapOnFirstStart(), "");

    auto* map = openMapOf (host.application());
    ASSERT_NE (map, nullptr);
    ASSERT_NE (map->getLibraryElement(), nullptr);
    const auto* data = map->getLibraryElement()->getLibraryData();
    ASSERT_NE (data, nullptr);
    ASSERT_GT (data->records.size(), 300u);

    // Everything the map plays lies in the temporary home: no drum-kit package is read.
    for (const auto& record : data->records)
        ASSERT_TRUE (juce::File (data->getSampleFilePath (record)).isAChildOf (host.folder.get()))
            << data->getSampleFilePath (record);

    model::MapListModel list (*map, *map->getFilterModel());
    list.setDrumKit (&host.kit());
    host.kit().selectedDrums.setValue (juce::Array<juce::var> { 2 }, nullptr);
    list.hotSwapSample (static_cast<int> (data->records.size()) / 2);
    EXPECT_TRUE (juce::File (host.pad (2).samplePath.getValue().toString()).isAChildOf (host.folder.get()));

    const auto sounded = quarn_test::pumpUntil ([&] { return busPeak (host.render ({ { 36 + 2, 0 } }), 0) > 0.001f; }, 10000);
    EXPECT_TRUE (sounded) << "the pad loaded from the built-in map stays silent";
    host.settle();
}

TEST (BuiltInMap, AFirstStartThatCannotInstallSaysWhyAndOpensNothing)
{
    HeadlessProcessor host;
    // A file where the default content folder should go.
    model::getDefaultContentFolder().getParentDirectory().createDirectory();
    ASSERT_TRUE (model::getDefaultContentFolder().create().wasOk());

    EXPECT_NE (host.processor->installBuiltInMapOnFirstStart(), "");
    EXPECT_EQ (openMapOf (host.application()), nullptr);
    EXPECT_EQ (host.settings().mapStartup.getValue().toString(), "");
}

TEST (BuiltInMap, AFirstStartOnAFullDiskSaysWhyInTheMapArea)
{
    HeadlessProcessor host;
    host.prepare();

    std::unique_ptr<juce::AudioProcessorEditor> container;
    {
        const quarn_test::ScopedFileSizeLimit fullDisk (4096);
        container.reset (host.processor->createEditor());
    }
    auto* shell = dynamic_cast<view::PluginAudioProcessorEditorContainer*> (container.get());
    ASSERT_NE (shell, nullptr);
    auto* editor = shell->getEditor();
    ASSERT_NE (editor, nullptr);
    auto* root = editor->getMainContent();
    ASSERT_NE (root, nullptr);

    EXPECT_EQ (root->findPanel (view::MainContentComponent::Panel::mapPanel), nullptr);
    EXPECT_EQ (openMapOf (host.application()), nullptr);
    const auto& problem = host.processor->getLibrary()->getMapAreaProblem();
    EXPECT_TRUE (problem.startsWith ("The built-in map could not be installed.\n")) << problem;

    const auto picture = root->createComponentSnapshot (root->getLocalBounds());
    quarn_test::writePicture (picture, "built-in-map-full-disk");

    // The message is drawn: without it the picture differs.
    host.processor->getLibrary()->setMapAreaProblem ({});
    const auto without = root->createComponentSnapshot (root->getLocalBounds());
    int changed = 0;
    for (int y = 0; y < picture.getHeight(); ++y)
        for (int x = 0; x < picture.getWidth(); ++x)
            changed += picture.getPixelAt (x, y) != without.getPixelAt (x, y) ? 1 : 0;
    EXPECT_GT (changed, 200);

    // Once the disk has room, the next editor installs the map and the message goes.
    container.reset();
    container.reset (host.processor->createEditor());
    EXPECT_NE (openMapOf (host.application()), nullptr);
    EXPECT_EQ (host.processor->getLibrary()->getMapAreaProblem(), "");
}

TEST (BuiltInMap, TheFirstEditorGreetsOnceOverTheOpenBuiltInMap)
{
    HeadlessProcessor host;
    host.prepare();
    const auto open = [&]
    {
        return std::unique_ptr<juce::AudioProcessorEditor> (host.processor->createEditor());
    };
    const auto editorOf = [] (const std::unique_ptr<juce::AudioProcessorEditor>& container)
    {
        auto* shell = dynamic_cast<view::PluginAudioProcessorEditorContainer*> (container.get());
        return shell != nullptr ? shell->getEditor() : nullptr;
    };

    {
        const auto first = open();
        auto* editor = editorOf (first);
        ASSERT_NE (editor, nullptr);
        auto* root = editor->getMainContent();
        ASSERT_NE (root, nullptr);
        EXPECT_NE (root->findPanel (view::MainContentComponent::Panel::mapPanel), nullptr) << "the map panel shows the map";
        EXPECT_NE (openMapOf (host.application()), nullptr);

        auto* welcome = editor->getWelcomeScreen();
        ASSERT_NE (welcome, nullptr);
        EXPECT_EQ (welcome->getContentFolderView(), nullptr) << "the content folder was chosen with the map";
        EXPECT_TRUE (welcome->getParentComponent()->getBounds() == editor->getLocalBounds());
        EXPECT_GT (editor->getIndexOfChildComponent (welcome->getParentComponent()),
                   editor->getIndexOfChildComponent (root))
            << "the greeting lies over the root view";

        welcome->getContinueButton().setToggleState (true, true, true);
        EXPECT_TRUE (quarn_test::pumpUntil ([&] { return editor->getWelcomeScreen() == nullptr; }, 2000));
    }

    const auto second = open();
    ASSERT_NE (editorOf (second), nullptr);
    EXPECT_EQ (editorOf (second)->getWelcomeScreen(), nullptr) << "one greeting per first start";
}

TEST (BuiltInMap, AFirstStartWithoutAFolderAsksForOneOnTheWelcomeScreen)
{
    HeadlessProcessor host;
    host.prepare();
    // A file where the default content folder should go: the user has to pick a place.
    model::getDefaultContentFolder().getParentDirectory().createDirectory();
    ASSERT_TRUE (model::getDefaultContentFolder().create().wasOk());

    const std::unique_ptr<juce::AudioProcessorEditor> container (host.processor->createEditor());
    auto* shell = dynamic_cast<view::PluginAudioProcessorEditorContainer*> (container.get());
    ASSERT_NE (shell, nullptr);
    auto* editor = shell->getEditor();
    ASSERT_NE (editor, nullptr);
    auto* welcome = editor->getWelcomeScreen();
    ASSERT_NE (welcome, nullptr);
    auto* folderView = dynamic_cast<view::BrowserSettingsView*> (welcome->getContentFolderView());
    ASSERT_NE (folderView, nullptr) << "the welcome screen asks for the content folder";
    EXPECT_EQ (folderView->getCancelButton(), nullptr);
    EXPECT_EQ (folderView->getCloseButton(), nullptr);
    ASSERT_NE (folderView->getContentInstaller(), nullptr);

    welcome->getContinueButton().setToggleState (true, true, true);
    const auto place = host.folder.getChildFile ("Picked");
    place.createDirectory();
    folderView->folderPicked (place);
    folderView->save();

    const auto content = place.getChildFile ("TessarinContent");
    EXPECT_TRUE (builtInMapFileIn (content).existsAsFile()) << "the built-in map is installed where the user chose";
    EXPECT_NE (openMapOf (host.application()), nullptr);
    auto& browser = *host.processor->getBrowserModel();
    EXPECT_TRUE (quarn_test::pumpUntil (
        [&] { return static_cast<int> (browser.contentState.getValue()) == model::BrowserModel::contentDatabaseLoaded; }, 20000));
    EXPECT_TRUE (quarn_test::pumpUntil ([&] { return editor->getWelcomeScreen() == nullptr; }, 2000))
        << "saving the folder finishes the greeting";
}
