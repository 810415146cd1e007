/*
 * Checks which panels the root view builds, where it puts them, how it stacks them and when it
 * deletes them. Tests change flags or add and remove child groups on the models, and the view
 * reacts; findPanel then gives the panel, or null when there is none. Panels slide, so bounds are
 * mostly read after host.settle has run the animation to its end, while checks without it prove
 * that a change takes effect at once. Most expected numbers follow from a 1200 by 750 window with
 * a bar of 38 at the top and at the bottom.
 */
#include "RootViewFixture.h"

#include "model/map/MapFixtures.h"

#include "model/content/DrumKitFile.h"
#include "model/map/QuarnEmbeddedContentInstaller.h"
#include "model/map/SampleMapConvertor.h"
#include "model/SequenceData.h"
#include "network/HttpRequest.h"
#include "online/ServiceAvailability.h"
#include "view/NotificationButton.h"
#include "view/PluginAudioProcessorEditorContainer.h"
#include "view/map/DataView.h"
#include "view/map/MapOptionsBarView.h"
#include "view/map/MapPanelView.h"
#include "view/TopBar.h"
#include "view/toolkit/UserAccountToolbarItem.h"
#include "view/browser/BrowserSettingsView.h"
#include "view/toolkit/ConfirmationDialog.h"
#include "platform/AppDataFolders.h"

#include <gtest/gtest.h>

namespace
{
/** Sets the service address for one test and puts back what was there. */
struct ScopedServiceAddress
{
    // The old address is read in the initialiser, before the body replaces it. Declare this ahead
    // of the models and the view: they are then built under the new address and destroyed before
    // the old one comes back.
    explicit ScopedServiceAddress (const juce::String& address) : previous (network::getApiBaseAddress())
    {
        network::setApiBaseAddress (address);
    }
    // Runs on an early return from a failed ASSERT too, so one failing test does not leave its
    // address to the next.
    ~ScopedServiceAddress() { network::setApiBaseAddress (previous); }
    juce::String previous;
};

using Panel = view::MainContentComponent::Panel;
using Rect = juce::Rectangle<int>;

// A missing panel gives an empty rectangle, so a comparison fails with a readable message instead
// of following a null pointer.
Rect boundsOf (const view::MainContentComponent& root, Panel panel)
{
    const auto* component = root.findPanel (panel);
    return component != nullptr ? component->getBounds() : Rect();
}

// A missing panel counts as not shown, so a false result does not tell hidden from deleted; tests
// that care ask findPanel as well.
bool isShown (const view::MainContentComponent& root, Panel panel)
{
    const auto* component = root.findPanel (panel);
    return component != nullptr && component->isVisible();
}

// JUCE draws children in index order, so the higher index lies in front.
int stackIndex (const view::MainContentComponent& root, Panel panel)
{
    return root.getIndexOfChildComponent (root.findPanel (panel));
}

TEST (RootView, BuildsTheBarsAndTheKitPanelsAndSavesTheSettingsOnce)
{
    quarn_test::RootViewModels models;
    const auto root = models.makeRootView();

    // The bars take the full width. The bottom one starts at 750 - 38 = 712, a number that returns
    // in many of the bounds below.
    EXPECT_EQ (boundsOf (*root, Panel::topBar), Rect (0, 0, 1200, 38));
    EXPECT_EQ (boundsOf (*root, Panel::bottomBar), Rect (0, 712, 1200, 38));
    EXPECT_TRUE (isShown (*root, Panel::drumKit));
    // The sequencer is built as soon as its models exist, but stays hidden; the settings and map
    // panels do not exist at all until they are needed.
    ASSERT_NE (root->findPanel (Panel::sequencer), nullptr) << "kit, player and clip all exist";
    EXPECT_FALSE (isShown (*root, Panel::sequencer)) << "closed until its flag opens it";
    EXPECT_EQ (root->findPanel (Panel::settings), nullptr);
    EXPECT_EQ (root->findPanel (Panel::mapPanel), nullptr) << "no map is open";
    EXPECT_TRUE (root->getWantsKeyboardFocus());
    EXPECT_TRUE (model::Settings::getSettingsFile (platform::getAppDataFolder()).existsAsFile())
        << "the closed settings panel's handler saves the settings while the root view is built";
}

// The kit is either a strip standing on the bottom bar or a block at the left. For layout 0, 534 +
// 178 = 712, the top of that bar; for layout 3, the block is 340 wide and runs from 38 to 712.
// Layout 1 appears twice because its strip grows with the window, from 220 at a height of 750 to
// 248 at 1000.
TEST (RootView, PlacesTheDrumKitPanelAndTheMapAreaForEachLayout)
{
    const struct
    {
        int layout, width, height;
        Rect drums;
    } cases[] = {
        { 0, 1200, 750, { 0, 534, 1200, 178 } },   { 1, 1200, 750, { 0, 492, 1200, 220 } },
        { 1, 1200, 1000, { 0, 714, 1200, 248 } },  { 3, 1200, 750, { 0, 38, 340, 674 } },
        { 9, 1000, 650, { 0, 434, 1000, 178 } },
    };

    for (const auto& c : cases)
    {
        quarn_test::RootViewModels models;
        // Set before the view is built, so the very first layout has to use it and no slide is
        // involved.
        models.kit->activeDrumLayout.setValue (c.layout, nullptr);
        const auto root = models.makeRootView (c.width, c.height);
        EXPECT_EQ (boundsOf (*root, Panel::drumKit), c.drums) << "layout " << c.layout;
    }
}

// The map area lies between the top bar and the kit strip: 38 + 496 = 534. With the similar
// samples strip open, the map starts at 40 and keeps 1160 of the 1200.
TEST (RootView, TheOpenMapGetsThePanelRightOfTheSimilarSamplesStripUntilTheMapOrKitGoes)
{
    quarn_test::RootViewModels models;
    models.application->showSimilarSamplesPanel.setValue (true, nullptr);
    const auto root = models.makeRootView();

    // The bounds are read without settling, so the map panel has to be in its place as soon as the
    // map is added.
    auto* map = models.application->addChildGroup (quarn_test::makeOpenMap (quarn_test::makeLibraryData (3)), nullptr);
    ASSERT_NE (root->findPanel (Panel::mapPanel), nullptr);
    EXPECT_EQ (boundsOf (*root, Panel::similarSamples), Rect (0, 38, 40, 496));
    EXPECT_EQ (boundsOf (*root, Panel::mapPanel), Rect (40, 38, 1160, 496));

    models.application->showSimilarSamplesPanel.setValue (false, nullptr);
    models.host.settle();
    EXPECT_EQ (boundsOf (*root, Panel::mapPanel), Rect (0, 38, 1200, 496)) << "the strip slid away";

    // Both panels must be gone when this call returns. They show the map, which no longer belongs
    // to the application, so waiting for a slide would leave them with a dead model.
    models.application->removeGivenChildGroup (map, nullptr);
    EXPECT_EQ (root->findPanel (Panel::mapPanel), nullptr);
    EXPECT_EQ (root->findPanel (Panel::similarSamples), nullptr);

    // A second map is opened so that the removal of the kit can be tested on its own, with the map
    // still there.
    models.application->addChildGroup (quarn_test::makeOpenMap (quarn_test::makeLibraryData (3)), nullptr);
    ASSERT_NE (root->findPanel (Panel::mapPanel), nullptr);
    models.application->removeGivenChildGroup (models.kit, nullptr);
    EXPECT_EQ (root->findPanel (Panel::mapPanel), nullptr) << "the map panel shows the kit's map-select pad";
}

// Layout 2 puts the kit in a block 340 wide at the left, so the pinned browser at the right has to
// take its room from the sequencer between them.
TEST (RootView, OpeningThePinnedBrowserNarrowsTheSequencerButNotTheLeftKitBlock)
{
    quarn_test::RootViewModels models;
    models.kit->activeDrumLayout.setValue (2, nullptr);
    models.application->pinBrowserPanel.setValue (true, nullptr);
    const auto root = models.makeRootView (1400, 750);

    models.application->showSequencerPanel.setValue (true, nullptr);
    models.application->showBrowserPanel.setValue (true, nullptr);
    models.host.settle();

    // The browser's own width is not fixed here; the test asks that its right edge meets the
    // window's and that the sequencer ends where it begins.
    const auto browser = boundsOf (*root, Panel::browser);
    EXPECT_EQ (browser.getRight(), 1400);
    EXPECT_EQ (boundsOf (*root, Panel::sequencer).getRight(), browser.getX());
    EXPECT_EQ (boundsOf (*root, Panel::sequencer).getX(), 340) << "right of the kit block";
    EXPECT_EQ (boundsOf (*root, Panel::drumKit).getWidth(), 340);
    EXPECT_EQ (boundsOf (*root, Panel::sequencer).getBottom(), 712) << "slid fully up from the bottom bar";

    // The closed browser is hidden but kept, so its resting place can still be read: x is 1400,
    // the width of the window.
    models.application->showBrowserPanel.setValue (false, nullptr);
    models.host.settle();
    EXPECT_FALSE (isShown (*root, Panel::browser));
    EXPECT_EQ (boundsOf (*root, Panel::browser).getX(), 1400) << "slid out past the right edge";
}

// The normal sequencer runs from 76 to 76 + 458 = 534, the top of the kit strip. Maximised, it
// runs from 38 to 38 + 674 = 712 and so covers the strip as well, which is why it must then lie in
// front of the kit.
TEST (RootView, TheMaximisedSequencerCoversTheBandBetweenTheBarsAndStacksAboveTheKit)
{
    quarn_test::RootViewModels models;
    const auto root = models.makeRootView();
    models.application->showSequencerPanel.setValue (true, nullptr);
    models.host.settle();
    EXPECT_EQ (boundsOf (*root, Panel::sequencer), Rect (0, 76, 1200, 458)) << "above the strip, under the top bar";
    EXPECT_LT (stackIndex (*root, Panel::sequencer), stackIndex (*root, Panel::drumKit));

    models.application->maximiseSequencerPanel.setValue (true, nullptr);
    // Read before settling: the order has to change when the slide starts, or the growing
    // sequencer would pass behind the kit.
    EXPECT_GT (stackIndex (*root, Panel::sequencer), stackIndex (*root, Panel::drumKit)) << "while it runs";
    models.host.settle();
    EXPECT_EQ (boundsOf (*root, Panel::sequencer), Rect (0, 38, 1200, 674));

    models.application->maximiseSequencerPanel.setValue (false, nullptr);
    models.host.settle();
    // Once it is back at its normal size, the sequencer has to lie behind the kit again.
    EXPECT_LT (stackIndex (*root, Panel::sequencer), stackIndex (*root, Panel::drumKit));
}

// The flags on the application model exclude each other: opening one panel sets the other's flag
// to false, so the models and the screen agree.
TEST (RootView, OpeningOnePanelClosesTheOthersAndTheSettingsAreSavedOnClose)
{
    quarn_test::RootViewModels models;
    const auto root = models.makeRootView();
    const auto settingsFile = model::Settings::getSettingsFile (platform::getAppDataFolder());

    models.application->showSettingsPanel.setValue (true, nullptr);
    models.host.settle();
    EXPECT_TRUE (isShown (*root, Panel::settings));
    EXPECT_EQ (boundsOf (*root, Panel::settings), Rect (0, 38, 1200, 674));

    // Building the view has already written this file. It is deleted so that finding it again can
    // mean nothing but a new save on closing.
    settingsFile.deleteFile();
    models.application->showMapBrowserPanel.setValue (true, nullptr);
    models.host.settle();
    EXPECT_FALSE (static_cast<bool> (models.application->showSettingsPanel.getValue()));
    EXPECT_FALSE (isShown (*root, Panel::settings));
    EXPECT_TRUE (isShown (*root, Panel::library));
    EXPECT_TRUE (settingsFile.existsAsFile()) << "closing the settings panel saves them";

    // The same exchange in the other direction, so neither panel takes precedence over the other.
    models.application->showSettingsPanel.setValue (true, nullptr);
    models.host.settle();
    EXPECT_FALSE (static_cast<bool> (models.application->showMapBrowserPanel.getValue()));
    EXPECT_FALSE (isShown (*root, Panel::library));
}

// The panel exists while it is open or sliding. Its address is kept to tell whether it was deleted
// and built anew or merely turned round.
TEST (RootView, TheSampleDetailsPanelIsDeletedOnlyWhenItHasSlidOut)
{
    quarn_test::RootViewModels models;
    const auto root = models.makeRootView();

    models.application->showAdvancedSamplePanel.setValue (true, nullptr);
    models.host.settle();
    auto* panel = root->findPanel (Panel::advancedSample);
    ASSERT_NE (panel, nullptr);
    EXPECT_EQ (panel->getBounds(), Rect (0, 38, 1200, 248));

    models.application->showAdvancedSamplePanel.setValue (false, nullptr);
    // A short step leaves the panel partway through its slide out. Opening it again now has to
    // cancel the deletion that waits at the end of that slide.
    models.host.step (0.05f);
    models.application->showAdvancedSamplePanel.setValue (true, nullptr);
    models.host.settle();
    EXPECT_EQ (root->findPanel (Panel::advancedSample), panel) << "reopened before it slid out";

    // This time the slide runs to its end, and the panel has to be deleted.
    models.application->showAdvancedSamplePanel.setValue (false, nullptr);
    models.host.settle();
    EXPECT_EQ (root->findPanel (Panel::advancedSample), nullptr);
    EXPECT_FALSE (isShown (*root, Panel::mapOverlay));
}

// Takes away the clip, then the kit, then the player. A panel that shows one of them has to go in
// the same call, so nothing here is settled before the checks.
TEST (RootView, NoPanelOutlivesTheKitOrTheClipItShows)
{
    quarn_test::RootViewModels models;
    const auto root = models.makeRootView();
    ASSERT_NE (root->findPanel (Panel::sequencer), nullptr);

    models.player->removeGivenChildGroup (models.clip, nullptr);
    EXPECT_EQ (root->findPanel (Panel::sequencer), nullptr) << "the clip is gone";

    // The old pointer is dead after the removal above, so the fixture's member is set to the new
    // clip.
    models.clip = models.player->addChildGroup (std::make_unique<model::SequenceClip>(), nullptr);
    ASSERT_NE (root->findPanel (Panel::sequencer), nullptr) << "a new clip brings the sequencer back";

    models.application->removeGivenChildGroup (models.kit, nullptr);
    EXPECT_EQ (root->findPanel (Panel::drumKit), nullptr);
    EXPECT_EQ (root->findPanel (Panel::sequencer), nullptr) << "the sequencer shows the kit's pads";
    // Lays the view out again with the kit and the sequencer gone; the layout has to cope with
    // panels that are missing.
    root->setSize (1300, 800);

    models.application->removeGivenChildGroup (models.player, nullptr);
    // The export needs a kit and a clip, and neither is left, so the flag must not build the
    // overlay.
    models.application->showSequenceExportPanel.setValue (true, nullptr);
    EXPECT_EQ (root->findPanel (Panel::exportOverlay), nullptr) << "no kit and no clip to export";
}

// The convertor's place in the library is the switch: adding it shows the cover and removing it
// deletes the cover, with no flag in between.
TEST (RootView, AMapConversionCoversTheWholeViewWhileItsConvertorExists)
{
    quarn_test::RootViewModels models;
    const auto root = models.makeRootView();
    EXPECT_EQ (root->findPanel (Panel::mapConvertor), nullptr);

    auto* convertor = models.library.addChildGroup (
        std::make_unique<model::SampleMapConvertor> (models.folder.getChildFile ("maps"), &models.browser), nullptr);
    ASSERT_TRUE (isShown (*root, Panel::mapConvertor));
    EXPECT_EQ (boundsOf (*root, Panel::mapConvertor), root->getLocalBounds());
    EXPECT_GT (stackIndex (*root, Panel::mapConvertor), stackIndex (*root, Panel::bottomBar)) << "above both bars";

    // The cover has to follow a change of size while the conversion is running.
    root->setSize (1000, 650);
    EXPECT_EQ (boundsOf (*root, Panel::mapConvertor), root->getLocalBounds());

    models.library.removeGivenChildGroup (convertor, nullptr);
    EXPECT_EQ (root->findPanel (Panel::mapConvertor), nullptr);
}

// The panel is built on the first opening and reused later, so the installer has to be provided on
// each opening and not just when the panel is built.
TEST (RootView, EveryOpeningOfTheContentSettingsGivesItTheBuiltInContentInstaller)
{
    quarn_test::RootViewModels models;
    const auto root = models.makeRootView();

    models.browserSettings->showMustHaveSettingsPanel.setValue (true, nullptr);
    auto* panel = dynamic_cast<view::BrowserSettingsView*> (root->findPanel (Panel::mustHaveSettings));
    // The cast gives null for a missing panel and for one of another type, so this check covers
    // both.
    ASSERT_NE (panel, nullptr);
    const auto* first = panel->getContentInstaller();
    EXPECT_NE (dynamic_cast<const model::QuarnEmbeddedContentInstaller*> (first), nullptr);

    // Closing and reopening keeps the panel object. The second installer is only required to
    // exist, not to be the same object as the first.
    models.browserSettings->showMustHaveSettingsPanel.setValue (false, nullptr);
    models.browserSettings->showMustHaveSettingsPanel.setValue (true, nullptr);
    EXPECT_EQ (root->findPanel (Panel::mustHaveSettings), panel) << "the panel is kept";
    EXPECT_NE (panel->getContentInstaller(), nullptr);
}

// Without a content folder the export has nowhere to write, so the request opens a dialog and
// leads to the settings where the folder is chosen.
TEST (RootView, ExportWithoutAContentFolderExplainsAndOpensTheBrowserSettings)
{
    quarn_test::RootViewModels models;
    const auto root = models.makeRootView();

    models.application->showSequenceExportPanel.setValue (true, nullptr);
    EXPECT_EQ (root->findPanel (Panel::exportOverlay), nullptr);
    EXPECT_TRUE (root->getDialog().isVisible());
    EXPECT_TRUE (static_cast<bool> (models.application->showBrowserPanel.getValue()));
    EXPECT_TRUE (static_cast<bool> (models.browserSettings->showMustHaveSettingsPanel.getValue()));

    const auto content = models.folder.getChildFile ("content");
    content.createDirectory();
    models.browserSettings->mainContentFolder.setValue (content.getFullPathName(), nullptr);
    // The flag goes to false first so that setting it to true is a real change and reaches the
    // view as a new request.
    models.application->showSequenceExportPanel.setValue (false, nullptr);
    models.application->showSequenceExportPanel.setValue (true, nullptr);
    ASSERT_NE (root->findPanel (Panel::exportOverlay), nullptr);
    // Opening the export dialog also creates its target folder inside the content folder.
    EXPECT_TRUE (content.getChildFile ("Internal/Exported").isDirectory());
    // The overlay covers the top bar but ends at 712, so the bottom bar stays free.
    EXPECT_EQ (boundsOf (*root, Panel::exportOverlay), Rect (0, 0, 1200, 712));

    models.application->showSequenceExportPanel.setValue (false, nullptr);
    // The overlay is deleted some time after the flag changes, so the test has to run the message
    // loop until it is gone.
    EXPECT_TRUE (quarn_test::pumpUntil ([&] { return root->findPanel (Panel::exportOverlay) == nullptr; }));
}

// A state saved with the export dialog open (the standalone saves its state at the quit) does
// not bring the dialog back at the next start.
TEST (RootView, TheExportDialogOpenAtTheQuitStaysClosedAtTheNextStart)
{
    quarn_test::RootViewModels models;
    const auto content = models.folder.getChildFile ("content");
    ASSERT_TRUE (content.createDirectory().wasOk());
    // The folder is set so that its absence cannot be the reason why the dialog stays closed.
    models.browserSettings->mainContentFolder.setValue (content.getFullPathName(), nullptr);
    // Set before the view exists, as a restored state would have it.
    models.application->showSequenceExportPanel.setValue (true, nullptr);

    const auto root = models.makeRootView();
    // Gives an opening that was put off to a later message the time to happen, so that the check
    // does not pass too early.
    quarn_test::pumpMessages (50);
    EXPECT_EQ (root->findPanel (Panel::exportOverlay), nullptr);
    EXPECT_FALSE (static_cast<bool> (models.application->showSequenceExportPanel.getValue()));
    quarn_test::writePicture (root->createComponentSnapshot (root->getLocalBounds(), false, 1.0f), "editor-start-after-quit-with-export-open");

    // The start has put the flag back to false, so this is a change again and has to open the
    // dialog.
    models.application->showSequenceExportPanel.setValue (true, nullptr);
    EXPECT_NE (root->findPanel (Panel::exportOverlay), nullptr) << "asked for now, it opens";
    models.application->showSequenceExportPanel.setValue (false, nullptr);
    EXPECT_TRUE (quarn_test::pumpUntil ([&] { return root->findPanel (Panel::exportOverlay) == nullptr; }));
}

TEST (RootView, AClickOnTheDimmedBackgroundClosesTheAccountPanel)
{
    // The account panel opens only where there is a service to sign in with.
    const ScopedServiceAddress service ("https://127.0.0.1:1/api/");
    quarn_test::RootViewModels models;
    const auto root = models.makeRootView();

    models.application->showUserManagementPanel.setValue (true, nullptr);
    models.host.settle();
    // What findPanel returns for the account is the backdrop over the whole view, not just the box
    // on it.
    auto* blocker = root->findPanel (Panel::account);
    ASSERT_NE (blocker, nullptr);
    EXPECT_EQ (blocker->getBounds(), root->getLocalBounds());

    const auto source = juce::Desktop::getInstance().getMainMouseSource();
    // Built by hand at 5, 5, close to the corner. The backdrop is both the event's component and
    // the one first pressed, so the press counts as one on the background and not on a child.
    const juce::MouseEvent press (source, { 5.0f, 5.0f }, {}, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, blocker, blocker,
                                  juce::Time::getCurrentTime(), { 5.0f, 5.0f }, juce::Time::getCurrentTime(), 1, false);
    // The press alone has to close the panel; no release is sent.
    blocker->mouseDown (press);
    models.host.settle();
    EXPECT_FALSE (static_cast<bool> (models.application->showUserManagementPanel.getValue()));
    // The backdrop is hidden and not deleted, so the pointer from above can still be used here.
    EXPECT_FALSE (blocker->isVisible());
}
} // namespace

// Runs once without and once with a service address. Each round builds its own view, because the
// address has to be in place before the buttons are made.
TEST (RootView, TheOnlineButtonsSayWhenNoServiceIsSetUp)
{
    struct Case { const char* address; bool configured; };
    for (const auto& c : { Case { "", false }, Case { "https://127.0.0.1:1/api/", true } })
    {
        const ScopedServiceAddress service (c.address);
        quarn_test::RootViewModels models;
        const auto root = models.makeRootView();
        auto* topBar = dynamic_cast<view::TopBar*> (root->findPanel (Panel::topBar));
        ASSERT_NE (topBar, nullptr);
        ASSERT_NE (topBar->getNotificationButton(), nullptr);

        const auto notSetUp = online::getServiceNotSetUpText();
        // Both sides are booleans: with a service the tooltip must differ from the notice, and
        // without one it must equal it.
        EXPECT_EQ (c.configured, topBar->getAccountItem().getIconButton().getTooltip() != notSetUp) << c.address;
        EXPECT_EQ (c.configured, topBar->getAccountItem().getIconButton().isEnabled())
            << "without a service the account icon opens nothing: " << c.address;
        if (! c.configured)
            quarn_test::writePicture (quarn_test::renderComponent (*topBar, topBar->getWidth(), topBar->getHeight()),
                                      "top-bar-without-service");
        EXPECT_EQ (c.configured, topBar->getNotificationButton()->getIconButton().getTooltip() != notSetUp) << c.address;
        EXPECT_EQ (c.configured, topBar->getNotificationButton()->getIconButton().isEnabled())
            << "without a service the bell opens nothing: " << c.address;
    }
}

// A state saved while a panel was open (or by another build with a service) must not open the
// account or notification panel where no service is set up: their buttons are off and say why.
TEST (RootView, ARestoredOpenAccountOrNotificationPanelStaysClosedWithoutAService)
{
    struct Case { const char* address; bool configured; };
    for (const auto& c : { Case { "", false }, Case { "https://127.0.0.1:1/api/", true } })
    {
        const ScopedServiceAddress service (c.address);
        quarn_test::RootViewModels models;
        // The flags are set before the view is built, in the way a restored state would set them.
        models.application->showUserManagementPanel.setValue (true, nullptr);
        models.application->showNotificationPanel.setValue (true, nullptr);
        const auto root = models.makeRootView();
        models.host.settle();

        // The panel can be missing or merely hidden when there is no service, so null and not
        // visible count as the same answer.
        const auto* account = root->findPanel (Panel::account);
        EXPECT_EQ (c.configured, account != nullptr && account->isVisible()) << c.address;
        const auto* notifications = root->findPanel (Panel::notification);
        EXPECT_EQ (c.configured, notifications != nullptr && notifications->isVisible()) << c.address;
        EXPECT_EQ (c.configured, static_cast<bool> (models.application->showUserManagementPanel.getValue()))
            << "a panel that cannot open is not kept open for the next start: " << c.address;
        EXPECT_EQ (c.configured, static_cast<bool> (models.application->showNotificationPanel.getValue())) << c.address;
        if (! c.configured)
            quarn_test::writePicture (root->createComponentSnapshot (root->getLocalBounds()), "root-restored-online-panels-without-service");

        // Nor does a later request open them.
        models.application->showUserManagementPanel.setValue (true, nullptr);
        models.host.settle();
        // Looked up again, since the request could have built a panel that was not there before.
        account = root->findPanel (Panel::account);
        EXPECT_EQ (c.configured, account != nullptr && account->isVisible()) << c.address;
    }
}

// At the smallest editor size the open browser must leave the map room to show its samples
// beside and below its options bar, in every kit layout and with the map's filters open or not.
TEST (RootView, AtTheSmallestSizeTheOpenBrowserLeavesTheMapAUsableArea)
{
    // The least width and height that the map's display has to keep in each of the 14 combinations
    // of seven layouts and two filter states.
    constexpr int usableWidth = 160, usableHeight = 300;
    for (const auto layout : { 0, 1, 2, 3, 4, 5, 6 })
        for (const auto filters : { false, true })
        {
            quarn_test::RootViewModels models;
            models.kit->activeDrumLayout.setValue (layout, nullptr);
            const auto root = models.makeRootView (view::PluginAudioProcessorEditorContainer::minimumWidth,
                                                   view::PluginAudioProcessorEditorContainer::minimumHeight);
            auto* map = models.application->addChildGroup (quarn_test::makeOpenMap (quarn_test::makeLibraryData (30)), nullptr);
            map->mapFiltersShowHide.setValue (filters, nullptr);
            models.application->showBrowserPanel.setValue (true, nullptr);
            models.host.settle();
            auto* panel = dynamic_cast<view::MapPanelView*> (root->findPanel (Panel::mapPanel));
            // A failed ASSERT ends the whole test, so the combinations after it do not run; the
            // EXPECTs below let the loop go on.
            ASSERT_NE (panel, nullptr);
            const auto display = panel->getDataView().getBounds();
            const auto options = panel->getOptionsBar().getBounds();
            // Collects the measured bounds, so that a failure in one of the combinations can be
            // understood from its message.
            const auto name = "layout " + juce::String (layout) + (filters ? " with filters" : "") + ": display " + display.toString()
                              + ", options bar " + options.toString() + ", panel " + panel->getBounds().toString();
            // The strip of the display beside the options bar, top to bottom, is where samples show.
            const auto besideOptions = juce::jmin (display.getRight(), options.getX()) - display.getX();
            EXPECT_GE (besideOptions, usableWidth) << name;
            EXPECT_GE (display.getHeight(), usableHeight) << name;
            // In this setup the panel that takes the right side is the mustHaveSettings one, so
            // its left edge is where the map has to end.
            const auto* browser = root->findPanel (Panel::mustHaveSettings);
            ASSERT_NE (browser, nullptr);
            // Checked before the map's edge is compared, because a panel still on its way in would
            // leave the map more room than it has at rest.
            EXPECT_EQ (browser->getRight(), root->getWidth()) << "the panel has slid in whole: " << name;
            EXPECT_EQ (panel->getRight(), browser->getX()) << name;
            quarn_test::writePicture (root->createComponentSnapshot (root->getLocalBounds()),
                                      "root-smallest-browser-layout" + juce::String (layout) + (filters ? "-filters" : ""));
        }
}
