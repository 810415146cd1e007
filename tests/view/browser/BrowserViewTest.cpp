/*
 * Checks the browser panel as a user sees it, alone on a stage and inside the whole editor, and
 * writes pictures of its main states. PanelFixture first has RealContent write kits to disk, then
 * scans them, then builds the panel over the loaded tree. Tests open items by node type and name
 * and call settle() before taking a picture or using row components. Popup menus are shown for
 * real in two tests, which therefore put the stage on the desktop and give it focus.
 */
#include "BrowserFixture.h"
#include "view/browser/BrowserView.h"
#include "view/browser/BrowserLoadingView.h"
#include "view/browser/TreeItem_Folder.h"
#include "model/content/EmbeddedContentInstaller.h"
#include "view/shell/RootViewFixture.h"

using browser_test::BrowserModels;

namespace
{
/** A content folder of real Hydrogen samples: two kits in User/Acoustic, one in
    User/Electronic/Dark, an empty Unsorted folder and the built-in map. */
struct RealContent
{
    // Only writes files. The model learns of them when the fixture rebuilds the content
    // afterwards, so this has to run before that scan.
    explicit RealContent (BrowserModels& modelsToUse) : models (modelsToUse)
    {
        const auto user = models.content.getChildFile ("User");
        models.writeRealKit (user.getChildFile ("Acoustic"), "GM Rock", browser_test::realSamples ("GMRockKit", 6));
        models.writeRealKit (user.getChildFile ("Acoustic"), "Colombo", browser_test::realSamples ("ColomboAcousticDrumkit", 5));
        models.writeRealKit (user.getChildFile ("Electronic/Dark"), "Hard Electro", browser_test::realSamples ("HardElectro1", 8));
        user.getChildFile ("Unsorted").createDirectory();
        // EXPECT is used because the ASSERT macros return from the function and cannot be used in
        // a constructor.
        EXPECT_TRUE (model::installEmbeddedMapFile (models.content).wasOk());
    }

    BrowserModels& models;
};

// Member order carries the set-up: models exist before realContent writes into their folder, and
// panel comes after the models, account and stage, so it is destroyed before the objects it refers
// to.
struct PanelFixture : public ::testing::Test
{
    void SetUp() override
    {
        // A fatal failure here or on the next line keeps the test body from running. Without the
        // sample folder the kits would have been written with no samples.
        ASSERT_TRUE (browser_test::hydrogenKits.isDirectory());
        // The scan finishes before the panel is built, so the explorer starts on a loaded tree.
        ASSERT_TRUE (models.rebuildContent());
        stage.setSize (420, 760);
        panel = std::make_unique<view::BrowserView> (*models.application, *models.browser, account);
        stage.addAndMakeVisible (*panel);
        panel->setBounds (0, 0, 420, 760);
        stage.finishAnimations();
        // Menus asked for through the explorer are stored with their callback and not shown, so
        // they neither take focus nor wait for a choice.
        explorer().setMenuPresenter ([this] (juce::PopupMenu& menu, std::function<void (int)> onResult)
                                     {
                                         lastMenu = menu;
                                         lastResult = std::move (onResult);
                                     });
    }

    view::ContentExplorerView& explorer() { return panel->getExplorer(); }

    // Opens the ancestors, then the item itself. Returns null when the node has no item in the
    // explorer, so a mistyped name shows up at the caller's ASSERT.
    view::ExplorerTreeViewItemBase* open (const juce::String& type, const juce::String& name)
    {
        auto* shown = browser_test::reveal (explorer(), BrowserModels::findNode (models.browser->getContentTree(), type, name));
        if (shown != nullptr)
            shown->setOpen (true);
        return shown;
    }

    // Messages are pumped first because handling them may create rows or start animations, which
    // are then brought to their end. The picture is taken at scale 1, so its size in pixels equals
    // the component's.
    juce::Image settle (juce::Component& c)
    {
        quarn_test::pumpMessages (60);
        stage.finishAnimations();
        return c.createComponentSnapshot (c.getLocalBounds(), true, 1.0f);
    }

    BrowserModels models;
    RealContent realContent { models };
    online::UserAccount account;
    browser_test::DialogStage stage;
    std::unique_ptr<view::BrowserView> panel;
    juce::PopupMenu lastMenu;
    std::function<void (int)> lastResult;
};
} // namespace

TEST_F (PanelFixture, HeaderButtonsDriveTheApplicationAndTheContentSectionStaysOpen)
{
    // The panel is 420 by 760. The settings button is 20 wide and ends at the right edge, so it
    // starts at 400; the content area leaves 2 at each side and 20 at the top, which gives 416 by
    // 740.
    EXPECT_EQ (panel->getCloseButton().getBounds(), juce::Rectangle<int> (2, 2, 16, 16));
    EXPECT_EQ (panel->getSettingsButton().getBounds(), juce::Rectangle<int> (400, 0, 20, 20));
    EXPECT_EQ (panel->getContentArea(), juce::Rectangle<int> (2, 20, 416, 740));

    // Switched on first so that the press has something to switch off.
    models.application->showBrowserPanel.setValue (true, nullptr);
    panel->getCloseButton().pressFromCaption();
    EXPECT_FALSE (static_cast<bool> (models.application->showBrowserPanel.getValue()));
    panel->getSettingsButton().pressFromCaption();
    EXPECT_TRUE (static_cast<bool> (models.browserSettings->showMustHaveSettingsPanel.getValue()));

    auto& content = panel->getContentSection();
    // The same click at the same place is sent to both sections: the content section stays open,
    // the random section stays shut.
    content.mouseDown (toolkit_test::mouseEvent (content, { 50.0f, 10.0f }));
    EXPECT_TRUE (content.isOpen());
    auto& random = panel->getRandomSection();
    random.mouseDown (toolkit_test::mouseEvent (random, { 50.0f, 10.0f }));
    EXPECT_FALSE (random.isOpen());

    // With 4 of width and 20 of height the margins use up the whole panel. The area must come out
    // as zero and not negative.
    panel->setSize (4, 20);
    EXPECT_EQ (panel->getContentArea().getWidth(), 0);
    EXPECT_EQ (panel->getContentArea().getHeight(), 0);
}

TEST_F (PanelFixture, Pictures)
{
    ASSERT_NE (open ("Folder", "User"), nullptr);
    open ("Folder", "Acoustic");
    open ("Folder", "Electronic");
    open ("Folder", "Dark");
    auto picture = settle (*panel);
    quarn_test::writePicture (picture, "browser-folders-open");

    ASSERT_NE (open ("DrumKit", "GM Rock"), nullptr);
    picture = settle (*panel);
    quarn_test::writePicture (picture, "browser-kit-open");
    // GM Rock was written from six samples, and its node has one child for each.
    EXPECT_EQ (BrowserModels::findNode (models.browser->getContentTree(), "DrumKit", "GM Rock").getNumChildren(), 6);

    auto* dark = browser_test::findItem (explorer(), BrowserModels::findNode (models.browser->getContentTree(), "Folder", "Dark"));
    ASSERT_NE (dark, nullptr);
    // The tree makes components only for rows in or near the visible part, and does so later on
    // the message thread. The row is scrolled into view and waited for before it is used.
    explorer().getTree().scrollToKeepItemVisible (dark);
    ASSERT_TRUE (quarn_test::pumpUntil ([dark] { return dark->getRowComponent() != nullptr; }));
    dark->setSelected (true, true);
    dark->startRename();
    // The text editor exists only after startRename(). The new text is set in it but not
    // committed, so the picture shows a rename in progress.
    dark->getRowComponent()->getLabel().getInnerLabel().getCurrentTextEditor()->setText ("Darker");
    picture = settle (*panel);
    quarn_test::writePicture (picture, "browser-rename");
    // Passing true discards the text, so the folder keeps the name "Dark".
    dark->getRowComponent()->getLabel().getInnerLabel().hideEditor (true);

    // The context menu as the framework draws it with the explorer's look.
    auto* acoustic = browser_test::findItem (explorer(), BrowserModels::findNode (models.browser->getContentTree(), "Folder", "Acoustic"));
    ASSERT_NE (acoustic->getRowComponent(), nullptr);
    auto* folderRow = dynamic_cast<view::TreeItem_Folder*> (acoustic->getRowComponent());
    ASSERT_NE (folderRow, nullptr);
    auto menu = folderRow->makeMenu();
    // The menu refers to the explorer's look without owning it, so the menu has to be gone before
    // the explorer is.
    menu.setLookAndFeel (&explorer().getPopupLookAndFeel());
    // The stage and the menu at 100,100 lie well inside the smallest screen assumed.
    ASSERT_TRUE (quarn_test::screenIsAtLeastTheSmallestAssumed());
    stage.addToDesktop (0);
    stage.setVisible (true);
    // JUCE dismisses popup menus while the application is not in the foreground, so the stage
    // takes focus before the menu is shown.
    ASSERT_TRUE (quarn_test::takeFocus (stage));
    menu.showMenuAsync (juce::PopupMenu::Options().withTargetScreenArea ({ 100, 100, 10, 10 }));
    // A safe pointer, because the menu window can be deleted while messages are pumped; it then
    // reads as null instead of dangling.
    juce::Component::SafePointer<juce::Component> window;
    quarn_test::pumpUntil ([&window, this]
                           {
                               // showMenuAsync() hands back no window, so the menu is looked for
                               // among the desktop's components: showing, not the stage and more
                               // than 100 high. If several fit, the last one is taken.
                               for (int i = 0; i < juce::Desktop::getInstance().getNumComponents(); ++i)
                                   if (auto* c = juce::Desktop::getInstance().getComponent (i);
                                       c != &stage && c->isShowing() && c->getHeight() > 100)
                                       window = c;
                               return window != nullptr;
                           }, 2000);
    ASSERT_NE (window.getComponent(), nullptr);
    quarn_test::writePicture (window->createComponentSnapshot (window->getLocalBounds(), true, 1.0f), "browser-context-menu");
    // Dismissal is finished by messages, so they are pumped before the stage and the explorer's
    // look are destroyed.
    juce::PopupMenu::dismissAllActiveMenus();
    quarn_test::pumpMessages (50);
}

// "User" is the content folder's own place: renamed, an empty one was made again and what it
// held left the browser; deleted, every kit and sequence went to the trash.
TEST_F (PanelFixture, TheContentRootOffersNeitherDeleteNorRenameWhileItsFoldersDo)
{
    // Collects the top-level texts only. StringArray::contains() compares whole strings, so an
    // entry such as "Rename..." would not count as "Rename".
    const auto menuTexts = [] (const juce::PopupMenu& menu)
    {
        juce::StringArray texts;
        for (juce::PopupMenu::MenuItemIterator item (menu); item.next();)
            texts.add (item.getItem().text);
        return texts;
    };

    auto* user = open ("Folder", "User");
    ASSERT_NE (user, nullptr);
    auto* acoustic = open ("Folder", "Acoustic");
    ASSERT_NE (acoustic, nullptr);
    // Called for its side effect: pumping messages lets the tree create the row components that
    // are cast below. The picture is dropped.
    settle (*panel);
    auto* userRow = dynamic_cast<view::TreeItem_Folder*> (user->getRowComponent());
    auto* acousticRow = dynamic_cast<view::TreeItem_Folder*> (acoustic->getRowComponent());
    ASSERT_NE (userRow, nullptr);
    ASSERT_NE (acousticRow, nullptr);

    const auto rootMenu = menuTexts (userRow->makeMenu());
    EXPECT_FALSE (rootMenu.contains ("Delete")) << rootMenu.joinIntoString (", ");
    EXPECT_FALSE (rootMenu.contains ("Rename")) << rootMenu.joinIntoString (", ");
    // Shows that the menu was really filled, without which the two checks above would pass on an
    // empty menu.
    EXPECT_TRUE (rootMenu.contains ("New Folder"));
    EXPECT_FALSE (userRow->isRenameable()) << "a slow second click would rename it too";

    const auto folderMenu = menuTexts (acousticRow->makeMenu());
    EXPECT_TRUE (folderMenu.contains ("Delete"));
    EXPECT_TRUE (folderMenu.contains ("Rename"));
    EXPECT_TRUE (acousticRow->isRenameable());

    // A choice that came from an older menu changes nothing either.
    userRow->menuItemChosen (view::TreeItem_Folder::rename);
    // The command is sent straight to the row, past the menu. A missing text editor shows that the
    // row refused to start the rename.
    EXPECT_EQ (userRow->getLabel().getInnerLabel().getCurrentTextEditor(), nullptr);

    auto menu = userRow->makeMenu();
    menu.setLookAndFeel (&explorer().getPopupLookAndFeel());
    stage.addToDesktop (0);
    stage.setVisible (true);
    ASSERT_TRUE (quarn_test::takeFocus (stage));
    menu.showMenuAsync (juce::PopupMenu::Options().withTargetScreenArea ({ 100, 100, 10, 10 }));
    juce::Component::SafePointer<juce::Component> window;
    quarn_test::pumpUntil ([&window, this]
                           {
                               for (int i = 0; i < juce::Desktop::getInstance().getNumComponents(); ++i)
                                   if (auto* c = juce::Desktop::getInstance().getComponent (i);
                                       c != &stage && c->isShowing() && c->getHeight() > 100)
                                       window = c;
                               return window != nullptr;
                           }, 2000);
    ASSERT_NE (window.getComponent(), nullptr);
    quarn_test::writePicture (window->createComponentSnapshot (window->getLocalBounds(), true, 1.0f), "browser-root-context-menu");
    juce::PopupMenu::dismissAllActiveMenus();
    quarn_test::pumpMessages (50);
}

// Uses the whole editor's models instead of PanelFixture, so content is written, set as the main
// folder and scanned here, in that order, before the root view is made.
TEST (BrowserInEditor, PicturesOfTheWholeEditorWithTheBrowserAndInSaveMode)
{
    quarn_test::RootViewModels root;
    const auto content = root.folder.getChildFile ("Content");
    content.createDirectory();
    BrowserModels::writeRealKit (content.getChildFile ("User/Acoustic"), "GM Rock", browser_test::realSamples ("GMRockKit", 6));
    BrowserModels::writeRealKit (content.getChildFile ("User/Electronic"), "Hard Electro", browser_test::realSamples ("HardElectro1", 8));
    content.getChildFile ("User/Unsorted").createDirectory();
    root.browserSettings->mainContentFolder.setValue (content.getFullPathName(), nullptr);
    root.browser.contentState.setValue (1, nullptr);
    root.browser.rebuildContentDatabase();
    ASSERT_TRUE (quarn_test::pumpUntil ([&root] { return static_cast<int> (root.browser.contentState.getValue()) == 7; }, 20000));

    auto view = root.makeRootView (1400, 800);
    root.application->showBrowserPanel.setValue (true, nullptr);
    root.host.settle();
    // The root view creates its own panel, so the test asks for it by its place and checks the
    // type.
    auto* panel = dynamic_cast<view::BrowserView*> (view->findPanel (view::MainContentComponent::Panel::browser));
    ASSERT_NE (panel, nullptr);
    ASSERT_TRUE (panel->isVisible());
    auto& explorer = panel->getExplorer();
    auto user = BrowserModels::findNode (root.browser.getContentTree(), "Folder", "User");
    if (auto* shown = browser_test::findItem (explorer, user))
        shown->setOpen (true);
    quarn_test::pumpMessages (60);
    root.host.settle();
    quarn_test::writePicture (view->createComponentSnapshot (view->getLocalBounds(), true, 1.0f), "browser-editor");

    explorer.beginSave ("DrumKit");
    EXPECT_TRUE (explorer.isSaving());
    // Save mode moves the same explorer object under another parent, so the reference taken above
    // stays usable throughout; endSave() must bring it back to the content section.
    EXPECT_NE (explorer.getParentComponent(), &panel->getContentSection());
    quarn_test::pumpMessages (60);
    root.host.settle();
    quarn_test::writePicture (view->createComponentSnapshot (view->getLocalBounds(), true, 1.0f), "browser-save-mode");
    explorer.endSave();
    EXPECT_EQ (explorer.getParentComponent(), &panel->getContentSection());
}

TEST_F (PanelFixture, AdditionalFoldersBeingReadShowAStripAtTheFootWithTheContentStillShownAbove)
{
    ASSERT_NE (open ("Folder", "User"), nullptr);
    open ("Folder", "Acoustic");
    auto* strip = panel->getFolderReadingView();
    ASSERT_NE (strip, nullptr);
    EXPECT_FALSE (strip->isVisible());

    models.browser->additionalFolderReads.setValue (1, nullptr);
    // The test calls waitEnded() and tick() itself, so it does not depend on real time passing
    // before the strip appears.
    strip->waitEnded();
    strip->tick();
    const auto picture = settle (*panel);
    quarn_test::writePicture (picture, "browser-additional-folders-read");
    EXPECT_TRUE (strip->isVisible());
    EXPECT_FALSE (panel->getLoadingView()->isVisible()) << "the content stays usable";
    const auto area = panel->getContentArea();
    // withTop() moves only the top edge. The area ends at 760, so the strip spans its full width
    // and takes the last preferredHeight of it, over the content.
    EXPECT_EQ (strip->getBounds(), area.withTop (area.getBottom() - view::AdditionalFoldersReadingView::preferredHeight));

    models.browser->additionalFolderReads.setValue (0, nullptr);
    // Checked without pumping messages, so the strip must hide as soon as the count returns to
    // zero.
    EXPECT_FALSE (strip->isVisible());
}
