/*
 * Follows the built-in map from installation to a sounding pad in a processor that runs without a
 * real host. The first editor shows a welcome screen with a content-folder view; its save()
 * installs the map below the chosen folder, stores the path in mapStartup, opens the map and lets
 * the greeting end. The tests read the outcome from the application, the settings and the disk,
 * and pump messages where it arrives later. The documents folder lies under the
 * HeadlessProcessor's own folder, and a further PluginAudioProcessor made while it lives plays the
 * next start.
 */
#include "ProcessorFixture.h"

#include "model/analysis/LibraryData.h"
#include "audio/ControllerManager.h"
#include "model/content/BrowserModel.h"
#include "model/content/BrowserSettings.h"
#include "model/content/ContentObject.h"
#include "model/map/QuarnEmbeddedContentInstaller.h"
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
    // The panel is shown first, so that hiding it can be seen as an effect of opening the map.
    application.showBrowserPanel.setValue (true, nullptr);

    model::QuarnEmbeddedContentInstaller installer (&application, &host.settings());
    // With nothing installed this has to leave both the startup setting and the panel alone.
    installer.openInstalledMap();
    EXPECT_EQ (host.settings().mapStartup.getValue().toString(), "");
    EXPECT_TRUE (static_cast<bool> (application.showBrowserPanel.getValue()));

    // A backslash is part of a name here, and must stay one for the map to reopen at the next start.
    const auto content = host.folder.getChildFile ("first\\run content");
    // install returns an error text, empty on success; opening is a separate step that stores the
    // startup path and hides the browser panel.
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
    // One row per record shows that the filter model starts out hiding nothing, so row 0 below is
    // a valid row.
    ASSERT_EQ (list.getNumRows(), static_cast<int> (data->records.size()));
    // hotSwapSample loads the row's sample into the selected pad, so the selection has to come
    // first.
    host.kit().selectedDrums.setValue (juce::Array<juce::var> { 1 }, nullptr);
    list.hotSwapSample (0);
    EXPECT_TRUE (juce::File (host.pad (1).samplePath.getValue().toString()).isAChildOf (samples));

    // Each poll plays the note again and renders, so the sample is heard whenever its loading is
    // done. Notes start at 36, which makes pad 1 note 37.
    const auto sounded = quarn_test::pumpUntil ([&] { return busPeak (host.render ({ { 36 + 1, 0 } }), 0) > 0.001f; }, 10000);
    EXPECT_TRUE (sounded);
    host.settle();

    // A second install keeps the map the user has, and the next start opens it again.
    const auto modified = mapFile.getLastModificationTime();
    EXPECT_EQ (installer.install (content), "");
    EXPECT_EQ (mapFile.getLastModificationTime(), modified);

    // Constructing a processor is enough to reopen the stored map; no editor and no further call
    // is needed.
    PluginAudioProcessor next;
    const auto* reopened = next.getApplication()->getChildOfType<model::Map>();
    ASSERT_NE (reopened, nullptr);
    ASSERT_NE (reopened->getLibraryElement(), nullptr);
    EXPECT_EQ (model::getLocalFileOfResource (reopened->getLibraryElement()->getResourcePath()), mapFile);
    EXPECT_TRUE (reopened->getLibraryElement()->hasLibraryData());
}

namespace
{
// Gives null while no map is open, which several tests rely on as their proof that nothing was
// opened.
model::Map* openMapOf (model::Application& application) { return application.getChildOfType<model::Map>(); }

// Builds the path without the installer, so the tests can check where the installer put the map.
juce::File builtInMapFileIn (const juce::File& contentFolder)
{
    return contentFolder.getChildFile (model::getMapsFolderName()).getChildFile (model::Map::builtInMapFileName);
}

// The result belongs with the container, so callers keep the container alive while they use it. A
// container that is null or of another type gives null.
view::PluginAudioProcessorEditor* editorOf (const std::unique_ptr<juce::AudioProcessorEditor>& container)
{
    auto* shell = dynamic_cast<view::PluginAudioProcessorEditorContainer*> (container.get());
    return shell != nullptr ? shell->getEditor() : nullptr;
}

// Null stands for both cases: no greeting on screen, or a greeting without this kind of view.
view::BrowserSettingsView* contentFolderViewOf (view::PluginAudioProcessorEditor& editor)
{
    auto* welcome = editor.getWelcomeScreen();
    return welcome != nullptr ? dynamic_cast<view::BrowserSettingsView*> (welcome->getContentFolderView()) : nullptr;
}

/** The first start as a user goes through it: the first editor greets, the arrow leads to the
    content folder, and Save keeps the folder it offers. The editor is handed back, still open. */
std::unique_ptr<juce::AudioProcessorEditor> goThroughTheFirstStart (HeadlessProcessor& host)
{
    std::unique_ptr<juce::AudioProcessorEditor> container (host.processor->createEditor());
    auto* editor = editorOf (container);
    // ASSERT macros return without a value and cannot be used here, so null is handled by hand and
    // the container is handed back even on failure.
    EXPECT_NE (editor, nullptr);
    auto* folderView = editor != nullptr ? contentFolderViewOf (*editor) : nullptr;
    EXPECT_NE (folderView, nullptr) << "the first start asks where content goes";
    if (folderView == nullptr)
        return container;

    // Switching the toggle stands for a click on the arrow and comes before save(), as it does for
    // a user.
    editor->getWelcomeScreen()->getContinueButton().setToggleState (true, true, true);
    EXPECT_TRUE (folderView->isVisible()) << "the arrow leads to the content folder";
    // No folder is picked, so save() takes the one the view offers.
    folderView->save();
    return container;
}
} // namespace

TEST (BuiltInMap, AHostThatNeverShowsAnEditorWritesNothing)
{
    // A note is played without any editor, which covers hosts that use the plugin in the
    // background: neither folders, settings nor a map may appear.
    HeadlessProcessor host;
    host.prepare();
    host.render ({ { 36, 0 } });
    host.settle();

    EXPECT_FALSE (model::getDefaultContentFolder().exists());
    EXPECT_FALSE (platform::Folders::getUserDocuments().exists());
    EXPECT_FALSE (model::BrowserSettings::getSettingsFile (platform::getVendorDataFolder()).exists());
    EXPECT_EQ (openMapOf (host.application()), nullptr);
    EXPECT_EQ (host.settings().mapStartup.getValue().toString(), "");
}

TEST (BuiltInMap, TheFirstStartOffersAFolderInTheDocumentsAndSavingItInstallsAndOpensTheMap)
{
    HeadlessProcessor host;
    host.prepare();
    const auto content = model::getDefaultContentFolder();
    EXPECT_EQ (content, platform::Folders::getUserDocuments().getChildFile ("TessarinContent"));
    EXPECT_TRUE (content.isAChildOf (host.folder.get())) << "the documents folder follows the test's folders";

    std::unique_ptr<juce::AudioProcessorEditor> container (host.processor->createEditor());
    auto* editor = editorOf (container);
    ASSERT_NE (editor, nullptr);
    auto* welcome = editor->getWelcomeScreen();
    ASSERT_NE (welcome, nullptr);
    auto* folderView = contentFolderViewOf (*editor);
    ASSERT_NE (folderView, nullptr) << "the welcome screen asks for the content folder";
    EXPECT_FALSE (folderView->isVisible()) << "until the user goes on from the greeting";
    // There is nothing to go back to, so this use of the view has neither a cancel nor a close
    // button.
    EXPECT_EQ (folderView->getCancelButton(), nullptr);
    EXPECT_EQ (folderView->getCloseButton(), nullptr);
    ASSERT_NE (folderView->getContentInstaller(), nullptr);
    EXPECT_EQ (folderView->getChosenFolder(), content.getFullPathName()) << "a visible folder is offered";
    EXPECT_EQ (folderView->getPathLabel().getText(), content.getFullPathName());
    // Save must not depend on an existing parent folder, since the documents folder is made on
    // saving.
    EXPECT_TRUE (folderView->getSaveButton().isEnabled()) << "even before the documents folder exists";
    EXPECT_FALSE (content.exists()) << "offering writes nothing";
    EXPECT_EQ (openMapOf (host.application()), nullptr) << "nothing is open before the user says where";

    welcome->getContinueButton().setToggleState (true, true, true);
    EXPECT_TRUE (folderView->isVisible());
    editor->setSize (1200, 750);
    quarn_test::pumpMessages (800);
    quarn_test::writePicture (quarn_test::renderComponent (*editor, editor->getWidth(), editor->getHeight()),
                              "welcome-content-folder");
    // Up to here no content has been written; the checks after this line look at the results
    // without pumping, so the install has to be complete on return.
    folderView->save();

    const auto mapFile = builtInMapFileIn (content);
    EXPECT_TRUE (mapFile.existsAsFile()) << "the built-in map is installed in the offered folder";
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

    auto& browser = *host.processor->getBrowserModel();
    // The content database may load after save() has returned, so its state is awaited rather than
    // read once.
    EXPECT_TRUE (quarn_test::pumpUntil (
        [&] { return static_cast<int> (browser.contentState.getValue()) == model::BrowserModel::contentDatabaseLoaded; }, 20000))
        << "the browser is left waiting for a first load";
    EXPECT_EQ (browser.getContentFolder(), content.getFullPathName());
    EXPECT_TRUE (quarn_test::pumpUntil ([&] { return editor->getWelcomeScreen() == nullptr; }, 2000))
        << "saving the folder finishes the greeting";
    container.reset();

    // The next start opens it, and keeps it when a saved state that names no map replaces its application.
    juce::MemoryBlock saved;
    {
        // The scratch processor opens the stored map on its own, so the map is taken out before
        // the state is saved; that gives a state naming no map.
        PluginAudioProcessor scratch;
        if (auto* scratchMap = openMapOf (*scratch.getApplication()))
            scratch.getApplication()->removeGivenChildGroup (scratchMap, nullptr);
        // 1500 serves as a marker: finding it in the next processor proves that the state was
        // applied and not ignored.
        scratch.getApplication()->windowWidth.setValue (1500, nullptr);
        scratch.getStateInformation (saved);
    }

    PluginAudioProcessor next;
    ASSERT_NE (openMapOf (*next.getApplication()), nullptr);
    next.setStateInformation (saved.getData(), static_cast<int> (saved.getSize()));
    EXPECT_EQ (static_cast<int> (next.getApplication()->windowWidth.getValue()), 1500) << "the state was restored";
    // Restoring replaces the application, so both it and the map are fetched anew; a pointer from
    // before the call may be stale.
    auto* kept = openMapOf (*next.getApplication());
    ASSERT_NE (kept, nullptr);
    ASSERT_NE (kept->getLibraryElement(), nullptr);
    EXPECT_EQ (model::getLocalFileOfResource (kept->getLibraryElement()->getResourcePath()), mapFile);
}

TEST (BuiltInMap, AFirstStartPlaysAPadWithNothingButWhatTheProgramCarries)
{
    HeadlessProcessor host;
    host.prepare();
    // Held to the end of the test, so the editor stays open while the pad is played.
    const auto firstEditor = goThroughTheFirstStart (host);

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
    // The middle row, for example 150 of 301 records, shows that loading works beyond the first
    // entry.
    list.hotSwapSample (static_cast<int> (data->records.size()) / 2);
    EXPECT_TRUE (juce::File (host.pad (2).samplePath.getValue().toString()).isAChildOf (host.folder.get()));

    const auto sounded = quarn_test::pumpUntil ([&] { return busPeak (host.render ({ { 36 + 2, 0 } }), 0) > 0.001f; }, 10000);
    EXPECT_TRUE (sounded) << "the pad loaded from the built-in map stays silent";
    host.settle();
}

TEST (BuiltInMap, AFirstStartThatCannotMakeTheFolderSaysWhyAndOpensNothing)
{
    HeadlessProcessor host;
    // A file where the offered content folder should go.
    model::getDefaultContentFolder().getParentDirectory().createDirectory();
    // A plain file occupies the path, so making a folder of that name fails whatever rights the
    // user has.
    ASSERT_TRUE (model::getDefaultContentFolder().create().wasOk());

    const auto container = goThroughTheFirstStart (host);
    auto* editor = editorOf (container);
    ASSERT_NE (editor, nullptr);
    EXPECT_EQ (openMapOf (host.application()), nullptr);
    EXPECT_EQ (host.settings().mapStartup.getValue().toString(), "");
    ASSERT_NE (editor->getWelcomeScreen(), nullptr) << "the user is still asked where content goes";
    // The message belongs to the folder view here, because the failure comes before the greeting
    // is finished; when the samples fail later, the welcome screen owns it.
    auto* dialog = view::ConfirmationDialogOwner::findDialog (contentFolderViewOf (*editor));
    ASSERT_NE (dialog, nullptr);
    EXPECT_TRUE (dialog->isVisible()) << "the failure is said";
    EXPECT_TRUE (dialog->getMessageLabel().getText().isNotEmpty());
}

TEST (BuiltInMap, AFirstStartOnAFullDiskSaysWhyTheMapIsEmptyOnceTheGreetingHasGone)
{
    HeadlessProcessor host;
    host.prepare();
    std::unique_ptr<juce::AudioProcessorEditor> container;
    {
        // The limit covers the first start alone. The folder can still be made under it, so the
        // failure arises at the samples, and the limit is gone before messages are pumped and the
        // picture written.
        const quarn_test::ScopedFileSizeLimit fullDisk (4096);
        container = goThroughTheFirstStart (host);
    }
    auto* editor = editorOf (container);
    ASSERT_NE (editor, nullptr);
    editor->setSize (1200, 750);
    // A failed install leaves no map open, but the folder choice stands, so the greeting would
    // normally end here.
    EXPECT_EQ (openMapOf (host.application()), nullptr);

    // The greeting is done with, but its message is not: it stays until the user has read it.
    quarn_test::pumpMessages (300);
    auto* welcome = editor->getWelcomeScreen();
    ASSERT_NE (welcome, nullptr) << "the message went with the greeting, unread";
    auto* dialog = view::ConfirmationDialogOwner::findDialog (welcome);
    ASSERT_NE (dialog, nullptr);
    EXPECT_TRUE (dialog->isVisible());
    const auto text = dialog->getMessageLabel().getText();
    EXPECT_TRUE (text.contains ("Could not install the map's samples")) << text;
    EXPECT_TRUE (text.contains ("disk full")) << text;
    quarn_test::pumpMessages (800);
    quarn_test::writePicture (quarn_test::renderComponent (*editor, editor->getWidth(), editor->getHeight()),
                              "welcome-map-not-installed");

    // Button 0 closes the message, which was the last thing holding the greeting.
    dialog->pressButton (0);
    EXPECT_TRUE (quarn_test::pumpUntil ([&] { return editor->getWelcomeScreen() == nullptr; }, 2000))
        << "the greeting ends once its message is read";
}

TEST (BuiltInMap, TheFirstEditorGreetsOnce)
{
    HeadlessProcessor host;
    host.prepare();
    // Each call makes an editor the caller owns; letting it go out of scope closes it.
    const auto open = [&] { return std::unique_ptr<juce::AudioProcessorEditor> (host.processor->createEditor()); };

    {
        const auto first = open();
        auto* editor = editorOf (first);
        ASSERT_NE (editor, nullptr);
        auto* root = editor->getMainContent();
        ASSERT_NE (root, nullptr);
        auto* welcome = editor->getWelcomeScreen();
        ASSERT_NE (welcome, nullptr);
        // The welcome screen sits in a parent of its own that covers the whole editor; a higher
        // child index means it is drawn in front.
        EXPECT_TRUE (welcome->getParentComponent()->getBounds() == editor->getLocalBounds());
        EXPECT_GT (editor->getIndexOfChildComponent (welcome->getParentComponent()),
                   editor->getIndexOfChildComponent (root))
            << "the greeting lies over the root view";
    }

    // A user who closed the first editor without choosing a folder is asked again.
    {
        // Closing the editor alone does not count as an answer; what ends the greeting for good is
        // a saved folder.
        const auto again = open();
        ASSERT_NE (editorOf (again), nullptr);
        EXPECT_NE (editorOf (again)->getWelcomeScreen(), nullptr);
    }

    {
        const auto chosen = goThroughTheFirstStart (host);
        EXPECT_TRUE (quarn_test::pumpUntil ([&] { return editorOf (chosen)->getWelcomeScreen() == nullptr; }, 2000));
        EXPECT_NE (editorOf (chosen)->getMainContent()->findPanel (view::MainContentComponent::Panel::mapPanel), nullptr)
            << "the map panel shows the map";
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
    // The blocked default does not get in the way, because the user moves on to another folder
    // before saving.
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
    // folderPicked stands in for the user's choice in a folder chooser. The picked folder is a
    // parent: content goes to Picked/TessarinContent, not into Picked itself.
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
