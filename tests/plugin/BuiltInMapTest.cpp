#include "ProcessorFixture.h"

#include "analysis/LibraryData.h"
#include "data/ControllerManager.h"
#include "model/content/BrowserModel.h"
#include "model/content/BrowserSettings.h"
#include "model/content/ContentObject.h"
#include "model/content/EmbeddedContentInstaller.h"
#include "model/ResourcePath.h"
#include "view/MainContentComponent.h"
#include "view/PluginAudioProcessorEditor.h"
#include "view/PluginAudioProcessorEditorContainer.h"
#include "view/toolkit/WelcomeScreen.h"
#include "model/map/LibraryElement.h"
#include "model/map/Map.h"
#include "model/map/MapFilterModel.h"
#include "model/map/MapListModel.h"

#include <gtest/gtest.h>

#include <set>

using namespace processor_fixture;

TEST (BuiltInMap, InstallsOpensAndPlaysAPad)
{
    if (! juce::File ("/usr/share/hydrogen/data/drumkits").isDirectory())
        GTEST_SKIP() << "hydrogen-drumkits is not installed";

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

    // Every sample is one of the package's files, where the package installs them.
    std::set<std::string> categories;
    for (const auto& record : data->records)
    {
        EXPECT_TRUE (juce::File (data->getSampleFilePath (record)).existsAsFile()) << data->getSampleFilePath (record);
        categories.insert (record.category);
    }
    EXPECT_GE (categories.size(), 10u);

    model::MapListModel list (*map, *map->getFilterModel());
    list.setDrumKit (&host.kit());
    ASSERT_EQ (list.getNumRows(), static_cast<int> (data->records.size()));
    host.kit().selectedDrums.setValue (juce::Array<juce::var> { 1 }, nullptr);
    list.hotSwapSample (0, nullptr);
    EXPECT_TRUE (juce::File (host.pad (1).samplePath.getValue().toString()).existsAsFile());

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
    EXPECT_TRUE (model::BrowserSettings::getSettingsFile (data::getVendorDataFolder()).existsAsFile())
        << "the chosen folder is remembered";

    auto* map = openMapOf (host.application());
    ASSERT_NE (map, nullptr);
    ASSERT_NE (map->getLibraryElement(), nullptr);
    EXPECT_TRUE (map->getLibraryElement()->hasLibraryData());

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
