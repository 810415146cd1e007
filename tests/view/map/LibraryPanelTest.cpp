/*
 * Checks how the library panel switches between the map browser and a hint about a missing content
 * folder, and how it behaves inside the full editor. The fixture joins the shared models with a
 * stage, and each panel is built on those models and placed on that stage. The tests then write
 * model values or send mouse events, and read the outcome back from the panel's child views. In
 * the fixture tests the checks follow the writes directly, while the editor test settles its host
 * after changing the models. Some tests also write pictures of the panel.
 */
#include "view/map/LibraryViewFixtures.h"

#include "view/shell/RootViewFixture.h"

#include "view/map/LibraryBrowser.h"
#include "view/map/LibraryElement.h"
#include "view/map/LibraryView.h"
#include "view/map/LibraryCreateEditLoad.h"

namespace
{
using library_views_test::LibraryModels;

// GoogleTest builds a new fixture for each test, so maps, settings and the temporary folder of one
// test do not reach the next.
struct LibraryPanelFixture : public ::testing::Test, public LibraryModels
{
    // The stage only displays the panel, while the returned pointer owns it. Tests keep it in a
    // local variable, so the panel goes before the stage and the models it refers to.
    std::unique_ptr<view::LibraryView> makePanel (int width = 1200, int height = 750)
    {
        auto panel = std::make_unique<view::LibraryView> (*application, browser, library, *settings);
        stage.setSize (width, height);
        stage.addAndMakeVisible (*panel);
        panel->setBounds (0, 0, width, height);
        return panel;
    }

    // The null check has to come before the visibility calls, because a panel that has had a
    // content folder from the start has no button yet. The warning icon is taken to exist whenever
    // the button does.
    bool showsHint (const view::LibraryView& panel) const
    {
        return ! panel.doesContentFolderExist() && panel.getOpenSettingsButton() != nullptr
               && panel.getOpenSettingsButton()->isVisible() && panel.getWarningIcon()->isVisible();
    }
};
} // namespace

TEST_F (LibraryPanelFixture, ContentFolderDecidesBetweenMapsAndHint)
{
    auto panel = makePanel();
    EXPECT_TRUE (panel->doesContentFolderExist());
    EXPECT_TRUE (panel->getBrowser().isVisible());
    EXPECT_EQ (panel->getOpenSettingsButton(), nullptr);
    EXPECT_EQ (panel->getBrowser().getBounds(), juce::Rectangle<int> (0, 0, 1200, 750));
    EXPECT_EQ (panel->getCreateEditLoad().getBounds(), juce::Rectangle<int> (0, 0, 1200, 750));

    // An existing path is not enough, so one of the candidates below is a plain file.
    const auto aFile = folder.getChildFile ("file.txt");
    aFile.replaceWithText ("x");
    // Four ways to have no usable folder: an empty setting, a relative path, a path that names a
    // file, and an absolute path where nothing exists yet. Each is written while the panel is
    // alive, so the panel has to react to the setting itself.
    for (const auto& missing : { juce::String(), juce::String ("relative/folder"), aFile.getFullPathName(),
                                 folder.getChildFile ("later").getFullPathName() })
    {
        browserSettings->mainContentFolder.setValue (missing, nullptr);
        EXPECT_TRUE (showsHint (*panel)) << missing;
        EXPECT_FALSE (panel->getBrowser().isVisible()) << missing;
    }

    auto* button = panel->getOpenSettingsButton();
    // Both parts are centred across the width of 1200: (1200 - 160) / 2 = 520 for the button and
    // (1200 - 100) / 2 = 550 for the icon. Measured from the middle height of 375, the icon starts
    // 160 above and the button 60 below.
    EXPECT_EQ (button->getBounds(), juce::Rectangle<int> (520, 435, 160, 28));
    EXPECT_EQ (panel->getWarningIcon()->getBounds(), juce::Rectangle<int> (550, 215, 100, 100));

    // No polling: the folder appearing changes nothing until the setting is written again.
    folder.getChildFile ("later").createDirectory();
    EXPECT_TRUE (showsHint (*panel));
    browserSettings->mainContentFolder.setValue (folder.getChildFile ("later").getFullPathName(), nullptr);
    EXPECT_TRUE (panel->doesContentFolderExist());
    // The button is hidden rather than deleted when the folder becomes valid, which is why the
    // pointer taken earlier may still be used here.
    EXPECT_FALSE (button->isVisible());
    EXPECT_TRUE (panel->getBrowser().isVisible());

    browserSettings->mainContentFolder.setValue ("", nullptr);
    EXPECT_EQ (panel->getOpenSettingsButton(), button) << "the same button comes back";

    // Without any browser settings the panel has to fall back to the hint too. This step comes
    // last because browserSettings is not to be used once its group has been removed.
    browser.removeGivenChildGroup (browserSettings, nullptr);
    EXPECT_TRUE (showsHint (*panel));
}

TEST_F (LibraryPanelFixture, OpenSettingsLeadsToTheBrowserPanel)
{
    // Here the setting is already empty when the panel is built, so the hint has to come from
    // construction and not from a later change.
    browserSettings->mainContentFolder.setValue ("", nullptr);
    // Starts as true so that the false expected below proves that the click changed it.
    application->showMapBrowserPanel.setValue (true, nullptr);
    auto panel = makePanel();
    auto* button = panel->getOpenSettingsButton();
    ASSERT_NE (button, nullptr);
    // Only the press is sent, with no release, and the flags are read straight afterwards, so the
    // button has to act on mouse down and without waiting for the message loop.
    button->mouseDown (toolkit_test::mouseEvent (*button, { 10.0f, 10.0f }));
    EXPECT_FALSE (static_cast<bool> (application->showMapBrowserPanel.getValue()));
    EXPECT_TRUE (static_cast<bool> (application->showBrowserPanel.getValue()));
}

TEST_F (LibraryPanelFixture, TheEditPanelLetsClicksThroughWhileNoMapIsFocused)
{
    addMap ("Mine", uuidOf (1), 0.5);
    auto panel = makePanel();
    auto& inner = panel->getBrowser().getInternalView();
    auto* tile = inner.findTile (library.getChildOfType<model::LibraryElement>());
    ASSERT_NE (tile, nullptr);
    // The tile sits several levels below the panel, so its centre goes through screen coordinates
    // before it is turned into a point of the panel.
    const auto centre = tile->getScreenBounds().getCentre();
    // The edit panel covers the same area as the browser, so it would be the answer here if it
    // took the mouse itself. Getting the tile also means that no child of the tile claims its
    // centre.
    EXPECT_EQ (panel->getComponentAt (panel->getLocalPoint (nullptr, centre)), tile);
}

TEST_F (LibraryPanelFixture, Pictures)
{
    // The maps differ in progress, read-only flag, loaded flag and colours, so that one picture
    // shows the tile in many of its states.
    auto& builtIn = addMap ("Quarn Drums", juce::String::repeatedString ("0", 31) + "1", 1.0, true);
    builtIn.isLoaded.setValue (true, nullptr);
    addMap ("Acoustic Kits", uuidOf (1));
    addMap ("Breaks and Loops", uuidOf (2), 0.42);
    addMap ("Factory Electro", uuidOf (3), 1.0, true);
    auto& hovered = addMap ("Studio Toms", uuidOf (4));
    hovered.colour1.setValue ("ff0984e3", nullptr);
    hovered.colour2.setValue ("ff00b894", nullptr);
    hovered.colour3.setValue ("ffdfe6e9", nullptr);
    // Map files lying in the libraries folder under ids that no map in the library carries. They
    // are written before the panel is built, and the import bar expected further down depends on
    // them. The folder lies inside the temporary one through the override in LibraryModels.
    for (const auto& uuid : { "fedcba9876543210fedcba9876543210", "fedcba9876543210fedcba9876543211" })
    {
        const auto file = model::Library::getLibrariesFolder().getChildFile (juce::String (uuid) + "_lib.txt");
        file.getParentDirectory().createDirectory();
        file.replaceWithText ("legacy");
    }

    auto panel = makePanel();
    auto* tile = panel->getBrowser().getInternalView().findTile (&hovered);
    ASSERT_NE (tile, nullptr);
    // The hover is sent to the detector directly, as no real pointer exists. Its animation then
    // has to be run to the end, or the picture would catch the tile halfway.
    tile->getHoverDetector().mouseEnter (toolkit_test::mouseEvent (*tile, { 100.0f, 60.0f }));
    stage.finishAnimations();
    ASSERT_NE (panel->getBrowser().getInternalView().getImportBar(), nullptr);
    quarn_test::writePicture (toolkit_test::snapshot (*panel), "library-panel");

    // The same panel is reused, so this picture shows the hint after a switch and not after a
    // fresh start.
    browserSettings->mainContentFolder.setValue ("", nullptr);
    quarn_test::writePicture (toolkit_test::snapshot (*panel), "library-missing-content-folder");
}

TEST (LibraryPanelInEditor, OpensOverTheEditorAndShowsTheMaps)
{
    quarn_test::RootViewModels models;
    const auto content = models.folder.getChildFile ("content");
    content.createDirectory();
    models.browserSettings->mainContentFolder.setValue (content.getFullPathName(), nullptr);
    // These models are not a LibraryModels, so addMap is not available and the map is filled in by
    // hand. Only the static uuidOf is borrowed.
    auto map = std::make_unique<model::LibraryElement>();
    map->name.setValue ("Acoustic Kits", nullptr);
    map->acronym.setValue ("AK", nullptr);
    map->uuid.setValue (LibraryModels::uuidOf (1), nullptr);
    map->colour1.setValue ("ffe84393", nullptr);
    map->colour2.setValue ("ff0984e3", nullptr);
    map->colour3.setValue ("fffdcb6e", nullptr);
    map->analysisProgress.setValue (1.0, nullptr);
    map->isLoaded.setValue (true, nullptr);
    // The library takes ownership, and the raw pointer stays useful for finding the tile and
    // comparing the edited element.
    auto* added = models.library.addChildGroup (std::move (map), nullptr);

    auto root = models.makeRootView();
    models.application->showMapBrowserPanel.setValue (true, nullptr);
    models.host.settle();
    // The panel is looked up by type among the direct children of the root view, so it has to be a
    // direct child for the test to find it.
    view::LibraryView* panel = nullptr;
    for (auto* child : root->getChildren())
        if (auto* library = dynamic_cast<view::LibraryView*> (child))
            panel = library;
    ASSERT_NE (panel, nullptr);
    EXPECT_TRUE (panel->isVisible());
    EXPECT_TRUE (panel->doesContentFolderExist());
    EXPECT_NE (panel->getBrowser().getInternalView().findTile (added), nullptr);
    quarn_test::writePicture (toolkit_test::snapshot (models.host), "library-editor");

    // The focus is an index into the library, and 0 is the single map added above. Writing -1
    // later takes the focus away again before the panel is closed.
    models.library.libraryFocus.setValue (0, nullptr);
    models.host.settle();
    EXPECT_TRUE (panel->getCreateEditLoad().isVisible());
    EXPECT_EQ (panel->getCreateEditLoad().getElement(), added);
    quarn_test::writePicture (toolkit_test::snapshot (models.host), "library-edit-editor");
    models.library.libraryFocus.setValue (-1, nullptr);
    models.host.settle();

    models.application->showMapBrowserPanel.setValue (false, nullptr);
    models.host.settle();
}
