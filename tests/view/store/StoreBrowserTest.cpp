/*
 * Drives the store window's sidebar, content and main view over an expansion manager model, and
 * checks bounds, texts and the model's values. A click on a sidebar tab installs filters and an
 * order in the manager, and the content rebuilds its tiles from the items that remain visible. The
 * layout tests put their offers straight into the model through OfflineStore; the picture and
 * browser tests fetch and install packages through LoopbackStore. Slides and fades move by
 * explicit step calls, so a test must step far enough before it checks an end position.
 */
#include "StoreFixture.h"

#include "model/online/ExpansionFilters.h"
#include "network/HttpRequest.h"
#include "online/ServiceAvailability.h"
#include "view/store/ContentSubLabel.h"
#include "view/store/ExpansionBrowserMain.h"
#include "view/store/ExpansionItem.h"
#include "view/toolkit/SatelliteSpinner.h"

namespace
{
using namespace store_view_test;
using Content = view::ExpansionBrowserContent;
using Sidebar = view::ExpansionBrowserSidebar;
using Main = view::ExpansionBrowserMain;
using Filters = model::ExpansionManagerModel::Filters;

// Does by hand what a sidebar tab does, so content can be tested without a sidebar. The filters
// are added in the order of the template arguments, which is also the order in which the title
// names them.
template <typename... FilterTypes>
void showTab (model::ExpansionManagerModel& manager)
{
    Filters filters;
    (filters.push_back (std::make_unique<FilterTypes>()), ...);
    manager.setFilters (filters);
    manager.setSortFunction (Sidebar::sortPremiumFirst);
    // Applied last, so the visible items are worked out with both the new filters and the new
    // order.
    manager.applyFilters();
}

/** Sets the service address for one test and puts back what was there. */
struct ScopedStoreServiceAddress
{
    // The old address is read in the initialiser, before the body overwrites it.
    explicit ScopedStoreServiceAddress (const juce::String& address) : previous (network::getApiBaseAddress())
    {
        network::setApiBaseAddress (address);
    }
    // Runs on a failed ASSERT as well, so a test that stops early does not leave its address to
    // the next one.
    ~ScopedStoreServiceAddress() { network::setApiBaseAddress (previous); }
    juce::String previous;
};

// Any address that is not empty counts as a service here. This one points at the machine itself,
// so a request would not leave it.
constexpr auto someStoreService = "https://127.0.0.1:1/api/";

/** A store model without a server: trees go in directly. */
struct OfflineStore
{
    // Begins without filters, which the content shows as the title "All" and no tiles.
    OfflineStore() { manager.clearFilters (false); }

    // Adds items named P0, P1 and so on for premium and F0, F1 and so on for free, then sets the
    // state to 2, in which the content shows its grid.
    void offer (int premiumCount, int freeCount)
    {
        juce::Array<juce::ValueTree> trees;
        for (int i = 0; i < premiumCount; ++i)
            trees.add (metadata ("P" + juce::String (i), 10000, true));
        for (int i = 0; i < freeCount; ++i)
            trees.add (metadata ("F" + juce::String (i), 10000, false));
        manager.setAvailableExpansions (trees);
        manager.availableExpansionsState.setValue (2, nullptr);
    }

    // The order of these members matters. The folder override takes its paths from temp, and the
    // account and the manager are built after the override and destroyed before it ends, so they
    // live entirely within the temporary folders.
    quarn_test::TemporaryFolder temp;
    platform::Folders::ScopedOverride folders { temp.getChildFile ("roaming"), temp.getChildFile ("common") };
    online::UserAccount account;
    model::ExpansionManagerModel manager;
};

/** The content at a width whose container is exactly the given width. */
void sizeForContainer (Content& content, int containerWidth)
{
    // The container is narrower than the content by 14 and the scroll bar. With a bar 8 thick, a
    // container of 700 needs a content width of 722.
    content.setSize (containerWidth + 14 + content.getViewport().getScrollBarThickness(), 700);
}

// Bounds in the order of the children, with headers and tiles mixed, so one comparison checks both
// position and order.
std::vector<juce::Rectangle<int>> childBounds (const Content& content)
{
    std::vector<juce::Rectangle<int>> bounds;
    for (const auto& child : content.getChildren())
        bounds.push_back (child->getBounds());
    return bounds;
}

//==============================================================================
TEST (StoreContent, StatusOfEachStateAndTab)
{
    // State 1 is busy and 2 is done; 0 and the out-of-the-way value 7 both ask for a login. The
    // update-all button depends on the tab alone, so it is there in both Update cases.
    const struct
    {
        const char* tab;
        int state;
        const char* message;
        bool login, busy, grid, updateAll;
    } cases[] = {
        { "Available", 0, "Please login to access free and premium Expansion content", true, false, false, false },
        { "Available", 1, "Checking for new Expansions...", false, true, false, false },
        { "Available", 2, "No new Expansions available.", false, false, true, false },
        { "Available", 7, "Please login to access free and premium Expansion content", true, false, false, false },
        { "Update", 2, "All installed Expansions are up to date.", false, false, true, true },
        { "Update", 1, "Checking for new Expansions...", false, true, false, true },
        { "Installed", 1, "Scanning Installed Expansions...", false, true, false, false },
        { "Installed", 2, "", false, false, true, false },
    };

    // Without a service address the content shows another text in place of the login request, so
    // one is set for all cases.
    const ScopedStoreServiceAddress service (someStoreService);
    for (const auto& c : cases)
    {
        // A fresh store for each case keeps filters and states from carrying over.
        OfflineStore store;
        const juce::String tab (c.tab);
        if (tab == "Available")
            showTab<model::Filter_Available> (store.manager);
        else if (tab == "Update")
            showTab<model::Filter_UpdateAvailable> (store.manager);
        else
            showTab<model::Filter_Installed> (store.manager);
        (tab == "Installed" ? store.manager.installedListPopulating : store.manager.availableExpansionsState).setValue (c.state, nullptr);

        // Built after the state is set, so these cases check what a new content shows, not how it
        // reacts to a change.
        Content content (store.manager, store.account);
        content.setSize (900, 700);
        const auto what = tab + " in state " + juce::String (c.state);
        // A missing message label counts as an empty text, so the finished Installed tab passes
        // with no label at all.
        EXPECT_EQ (juce::String (c.message), content.getMessage() != nullptr ? content.getMessage()->getText() : juce::String()) << what;
        EXPECT_EQ (c.login, content.getLoginButton() != nullptr) << what;
        EXPECT_EQ (c.busy, content.getBusyIndicator() != nullptr) << what;
        EXPECT_EQ (c.grid, content.getViewport().isVisible()) << what;
        EXPECT_EQ (c.grid, content.getRefreshButton().isVisible()) << what;
        EXPECT_EQ (c.updateAll, content.getUpdateAllButton() != nullptr) << what;
        // The two tabs that wait for the service must show this particular spinner; for Installed
        // the test only asks for some busy indicator.
        if (c.state == 1 && tab != "Installed")
        {
            EXPECT_NE (nullptr, dynamic_cast<const view::SatelliteSpinner*> (content.getBusyIndicator())) << what;
        }
    }
}

TEST (StoreContent, LoginButtonOpensTheAccountPanelOnlyWithAService)
{
    for (const auto* address : { someStoreService, "" })
    {
        const ScopedStoreServiceAddress service (address);
        const auto withService = juce::String (address).isNotEmpty();
        OfflineStore store;
        showTab<model::Filter_Available> (store.manager);
        Content content (store.manager, store.account);
        content.setSize (900, 700);
        ASSERT_NE (nullptr, content.getLoginButton());
        // The content's inner area is 876 x 688 and starts 12 in from the left and top. That puts
        // the button at x = 338 + 12 = 350 and y = 284 + 12 + 20 = 316.
        EXPECT_EQ (juce::Rectangle<int> ((876 - 200) / 2 + 12, (688 - 120) / 2 + 12 + 20, 200, 60), content.getLoginButton()->getBounds());
        EXPECT_EQ (withService, content.getLoginButton()->isEnabled()) << address;
        if (! withService)
        {
            EXPECT_EQ (content.getLoginButton()->getTooltip(), online::getServiceNotSetUpText());
            ASSERT_NE (nullptr, content.getMessage());
            EXPECT_EQ (content.getMessage()->getText(), online::getServiceNotSetUpText()) << "the store says why";
            quarn_test::writePicture (quarn_test::renderComponent (content, 900, 700), "store-without-service");
        }
        // Clicked in both rounds: without a service the button is disabled, and the click must
        // leave the account panel's value false.
        click (*content.getLoginButton());
        EXPECT_EQ (withService, (bool) store.manager.showUserAccountPanel.getValue()) << address;
    }
}

TEST (StoreContent, TitleNamesTheFiltersAndPremiumAndFreeAreGrouped)
{
    OfflineStore store;
    store.offer (2, 2);
    Content content (store.manager, store.account);
    EXPECT_EQ ("All", content.getTitle().getText());
    // Four items are on offer, but with no filter installed none of them gets a tile.
    EXPECT_TRUE (content.getChildren().empty());

    showTab<model::Filter_Available> (store.manager);
    EXPECT_EQ ("Available", content.getTitle().getText());
    juce::StringArray order;
    // Headers appear under their own text and any other child as "tile", which turns the layout
    // into one line that is easy to compare.
    for (const auto& child : content.getChildren())
        order.add (dynamic_cast<view::ContentSubLabel*> (child.get()) != nullptr
                       ? dynamic_cast<view::ContentSubLabel*> (child.get())->getText()
                       : juce::String ("tile"));
    EXPECT_EQ ("Premium,tile,tile,Free,tile,tile", order.joinIntoString (","));

    showTab<model::Filter_Available, model::Filter_Premium> (store.manager);
    EXPECT_EQ ("Available | Premium", content.getTitle().getText());
    // Two tiles and no header: with premium items alone there is nothing to tell apart.
    EXPECT_EQ (2u, content.getChildren().size());

    // The same holds for free items alone, even under the plain Available filter: three tiles and
    // no "Free" header.
    OfflineStore freeOnly;
    freeOnly.offer (0, 3);
    showTab<model::Filter_Available> (freeOnly.manager);
    Content onlyTiles (freeOnly.manager, freeOnly.account);
    EXPECT_EQ (3u, onlyTiles.getChildren().size());
}

TEST (StoreContent, GridRowsAndHeadersFollowTheContainerWidth)
{
    // Tiles are 220 x 180 with gaps of 20. Three columns need 3 * 220 + 2 * 20 = 700, so at 699
    // only two fit and the third tile wraps. A header is 46 high and its tiles start 52 below its
    // top; the next header then starts at 52 + 180 + 20 = 252.
    const struct
    {
        int width, premium, free;
        std::vector<juce::Rectangle<int>> bounds;
        // The last row's bottom plus 20: 304 + 180 + 20 = 504 with headers, 200 + 180 + 20 = 400
        // for two plain rows. With no tiles, only the 20 remain.
        int height;
    } cases[] = {
        { 700, 0, 4, { { 0, 0, 220, 180 }, { 240, 0, 220, 180 }, { 480, 0, 220, 180 }, { 0, 200, 220, 180 } }, 400 },
        { 699, 0, 3, { { 0, 0, 220, 180 }, { 240, 0, 220, 180 }, { 0, 200, 220, 180 } }, 400 },
        // A header after a full row and after a partly filled row starts 20 below the row.
        { 700, 3, 1, { { 0, 0, 700, 46 }, { 0, 52, 220, 180 }, { 240, 52, 220, 180 }, { 480, 52, 220, 180 },
                       { 0, 252, 700, 46 }, { 0, 304, 220, 180 } }, 504 },
        { 700, 2, 1, { { 0, 0, 700, 46 }, { 0, 52, 220, 180 }, { 240, 52, 220, 180 },
                       { 0, 252, 700, 46 }, { 0, 304, 220, 180 } }, 504 },
        { 700, 0, 0, {}, 20 },
    };

    for (const auto& c : cases)
    {
        OfflineStore store;
        store.offer (c.premium, c.free);
        showTab<model::Filter_Available> (store.manager);
        Content content (store.manager, store.account);
        sizeForContainer (content, c.width);
        EXPECT_EQ (c.bounds, childBounds (content)) << c.width << " " << c.premium << "+" << c.free;
        ASSERT_NE (nullptr, content.getViewport().getViewedComponent());
        EXPECT_EQ (c.height, content.getViewport().getViewedComponent()->getHeight());
    }
}

TEST (StoreContent, ListModeShowsRowsAndTheSwitchNeverTurnsItselfOff)
{
    OfflineStore store;
    store.offer (0, 3);
    showTab<model::Filter_Available> (store.manager);
    Content content (store.manager, store.account);
    sizeForContainer (content, 700);

    click (content.getListButton());
    EXPECT_EQ (1, content.getLayoutMode());
    EXPECT_TRUE (content.getListButton().getToggleState());
    EXPECT_FALSE (content.getGridButton().getToggleState());
    // Rows span the full width, are 34 high and have gaps of 10, so each starts 44 below the one
    // before.
    const std::vector<juce::Rectangle<int>> rows { { 0, 0, 700, 34 }, { 0, 44, 700, 34 }, { 0, 88, 700, 34 } };
    EXPECT_EQ (rows, childBounds (content));
    // The last row starts at 88, and 10 are left free below it, which makes 132.
    EXPECT_EQ (88 + 34 + 10, content.getViewport().getViewedComponent()->getHeight());
    for (const auto& child : content.getChildren())
        EXPECT_EQ (1, dynamic_cast<view::ExpansionItem&> (*child).getLayoutMode());

    // A second click on the chosen mode must not switch it off, or neither button would be on.
    click (content.getListButton());
    EXPECT_EQ (1, content.getLayoutMode());
    EXPECT_TRUE (content.getListButton().getToggleState());

    // A rebuild keeps the mode.
    store.manager.applyFilters();
    EXPECT_EQ (rows, childBounds (content));

    click (content.getGridButton());
    EXPECT_EQ (0, content.getLayoutMode());
    EXPECT_FALSE (content.getListButton().getToggleState());
    // The second tile is back in the second column, so the click laid out the existing children
    // again.
    EXPECT_EQ (juce::Rectangle<int> (240, 0, 220, 180), content.getChildren()[1]->getBounds());
}

TEST (StoreContent, ADeletedItemLosesItsTileAtOnce)
{
    OfflineStore store;
    store.offer (0, 2);
    showTab<model::Filter_Available> (store.manager);
    Content content (store.manager, store.account);
    // The events below only announce a deletion. The item itself stays in the manager, so the
    // pointer is still valid for the last check.
    auto* item = store.manager.getVisibleItems()[0];
    // An item can have a store part and an installed part. The Available tab shows the store part,
    // so announcing the installed part's deletion must leave both tiles.
    model::ExpansionManagerModel::ExpansionItemDeleting deleting { *item, Item::Installed };
    store.manager.onItemDeleting.call (deleting, nullptr);
    EXPECT_EQ (2u, content.getChildren().size());
    deleting.type = Item::Store;
    store.manager.onItemDeleting.call (deleting, nullptr);
    ASSERT_EQ (1u, content.getChildren().size());
    // Checks that the tile left over is the other item's and not the deleted one's.
    EXPECT_FALSE (dynamic_cast<view::ExpansionItem&> (*content.getChildren()[0]).shows (item, Item::Store));
}

//==============================================================================
TEST (StoreSidebar, OpensOnAvailableAndEachTabInstallsItsFiltersAndOrder)
{
    OfflineStore store;
    // The ids mix cases and numbers to show the order: premium before free, upper and lower case
    // alike so that a comes before B, and digits by their value so that c9 comes before c10.
    juce::Array<juce::ValueTree> trees { metadata ("B", 10000, false), metadata ("a", 10000, false), metadata ("z", 10000, true),
                                         metadata ("c10", 10000, true), metadata ("c9", 10000, true) };
    store.manager.setAvailableExpansions (trees);
    // Building the sidebar is enough to select the Available tab and install its filter and order.
    Sidebar sidebar (store.manager);
    sidebar.setSize (230, 700);

    EXPECT_EQ (&sidebar.getAvailableTab(), sidebar.getSelectedTab());
    EXPECT_EQ (juce::StringArray ("Available"), store.manager.getFilterNames());
    EXPECT_EQ (juce::Colour (0xffff69b4), sidebar.getBarColour());
    // At the start the bar already stands at the selected tab, with no slide towards it.
    EXPECT_EQ (sidebar.getAvailableTab().getY(), sidebar.getBar().getY());
    EXPECT_EQ (8, sidebar.getAvailableTab().getY());

    const auto names = [&]
    {
        // Reads the store part's id of each visible item in order, so the text shows both what
        // passes the filters and how it is sorted.
        juce::StringArray list;
        for (auto* item : store.manager.getVisibleItems())
            list.add (item->getTree (Item::Store)["id"].toString());
        return list.joinIntoString (",");
    };
    EXPECT_EQ ("c9,c10,z,a,B", names());

    // Tabs in a group are 30 apart, at 8, 38 and 68; Update and Installed each follow after 38, at
    // 106 and 144. Nothing is installed, so those two lists are empty. The last case goes back to
    // Available to show that its filters replace the ones before.
    const struct
    {
        Sidebar::FilterTab* tab;
        const char* filters;
        const char* order;
        int y;
    } cases[] = {
        { &sidebar.getPremiumTab(), "Available,Premium", "c9,c10,z", 38 },
        { &sidebar.getFreeTab(), "Available,Free", "a,B", 68 },
        { &sidebar.getUpdateTab(), "Update Available", "", 106 },
        { &sidebar.getInstalledTab(), "Installed", "", 144 },
        { &sidebar.getAvailableTab(), "Available", "c9,c10,z,a,B", 8 },
    };
    for (const auto& c : cases)
    {
        EXPECT_EQ (c.y, c.tab->getY());
        click (*c.tab);
        EXPECT_EQ (c.tab, sidebar.getSelectedTab());
        EXPECT_EQ (c.filters, store.manager.getFilterNames().joinIntoString (","));
        EXPECT_EQ (c.order, names());
    }
}

TEST (StoreSidebar, TheBarSlidesAndTakesTheTabColour)
{
    OfflineStore store;
    // The stage supplies the animation clock, so the slide can be stopped half-way.
    toolkit_test::Stage stage;
    Sidebar sidebar (store.manager);
    stage.addAndMakeVisible (sidebar);
    sidebar.setBounds (0, 0, 230, 700);
    ASSERT_EQ (8, sidebar.getBar().getY());

    click (sidebar.getAvailableTab());
    EXPECT_FALSE (stage.isTicking()) << "clicking the selected tab does nothing";

    click (sidebar.getInstalledTab());
    const auto target = sidebar.getInstalledTab().getY();
    // The slide lasts 0.3, so this is its middle. The smoothstep curve t * t * (3 - 2 * t) gives
    // 0.5 at t = 0.5, and the bar on its way from 8 to 144 stands at 8 + 68 = 76.
    stage.step (0.15f);
    // Half-way in time is half-way on the smoothstep curve.
    EXPECT_EQ (8 + (int) ((float) (target - 8) * 0.5f), sidebar.getBar().getY());
    stage.finishAnimations();
    EXPECT_EQ (target, sidebar.getBar().getY());
    EXPECT_EQ (juce::Colour (0xff4682b4), sidebar.getBarColour());
    // The selection fades along with the bar: fully on for the new tab, fully off for the old one.
    EXPECT_EQ (1.0f, sidebar.getInstalledTab().getSelectionAmount());
    EXPECT_EQ (0.0f, sidebar.getAvailableTab().getSelectionAmount());
    stage.removeChildComponent (&sidebar);
}

TEST (StoreSidebar, CountsBadgeAndSpinners)
{
    // Counts are padded with spaces to four characters, so 7 becomes three spaces and a 7. Longer
    // numbers are not cut, and zero and negative counts give an empty text.
    const struct { int count; const char* text; } counts[] = { { 7, "   7" }, { 0, "" }, { 1234, "1234" }, { 12345, "12345" }, { -1, "" } };
    for (const auto& c : counts)
        EXPECT_EQ (c.text, Sidebar::formatCount (c.count));

    OfflineStore store;
    Sidebar sidebar (store.manager);
    sidebar.setSize (230, 700);
    ASSERT_NE (nullptr, sidebar.getUpdateTab().getBadge());
    // With nothing to update the badge exists but stays hidden.
    EXPECT_FALSE (sidebar.getUpdateTab().getBadge()->isVisible());

    store.offer (1, 2);
    // The event is sent by hand to have the tabs count again. They count over all items whatever
    // tab is selected: one premium and two free make 3 for Available.
    store.manager.onItemsChanged.call (nullptr);
    EXPECT_EQ ("   3", sidebar.getAvailableTab().getCountLabel().getText());
    EXPECT_EQ ("   1", sidebar.getPremiumTab().getCountLabel().getText());
    EXPECT_EQ ("   2", sidebar.getFreeTab().getCountLabel().getText());
    EXPECT_EQ ("", sidebar.getUpdateTab().getCountLabel().getText());
    EXPECT_EQ (juce::Rectangle<int> (178, 7, 40, 16), sidebar.getAvailableTab().getCountLabel().getBounds());

    // During a check the counts of all four store tabs are hidden, but only Available and Update
    // show a spinner in their place.
    store.manager.availableExpansionsState.setValue (1, nullptr);
    for (auto* tab : { &sidebar.getAvailableTab(), &sidebar.getUpdateTab() })
    {
        EXPECT_NE (nullptr, tab->getSpinner());
        EXPECT_FALSE (tab->getCountLabel().isVisible());
    }
    for (auto* tab : { &sidebar.getPremiumTab(), &sidebar.getFreeTab() })
    {
        EXPECT_EQ (nullptr, tab->getSpinner());
        EXPECT_FALSE (tab->getCountLabel().isVisible());
    }
    // The installed count does not depend on the service, so a check leaves it in view.
    EXPECT_TRUE (sidebar.getInstalledTab().getCountLabel().isVisible());
    store.manager.availableExpansionsState.setValue (2, nullptr);
    EXPECT_EQ (nullptr, sidebar.getAvailableTab().getSpinner());
    EXPECT_TRUE (sidebar.getAvailableTab().getCountLabel().isVisible());
}

TEST (StoreSidebar, ACancelledDialogReportsNothing)
{
    OfflineStore store;
    juce::StringArray toasts;
    // Declared after the list of toasts, so the callback is removed before the list it writes to
    // is destroyed.
    data::CallbackHandles handles;
    store.manager.onNotification.addToHandleList (handles, [&] (auto, juce::String text) { toasts.add (text); }, &toasts);
    Sidebar sidebar (store.manager);
    // An empty file is what a file chooser returns when it is cancelled.
    sidebar.installChosenFile ({});
    // A report could arrive later through the message loop, so it gets some time before the list
    // is checked.
    quarn_test::pumpMessages (50);
    EXPECT_TRUE (toasts.isEmpty());

    // Without a content browser the model cannot install anything; that is reported.
    const auto file = store.temp.getChildFile ("pack.exw");
    file.replaceWithText ("x");
    sidebar.installChosenFile (file);
    ASSERT_TRUE (quarn_test::pumpUntil ([&] { return ! toasts.isEmpty(); }));
    // Only the start is compared, which leaves the reason that follows free to change.
    EXPECT_TRUE (toasts[0].startsWith ("Failed to install expansion: ")) << toasts[0];
}

//==============================================================================
TEST (StoreMain, PackageExtensions)
{
    // Case does not matter and the leading dot may be missing, but the whole extension has to
    // match, so ".exw.txt" is refused.
    const struct { const char* extension; bool accepted; } cases[] = {
        { ".exw", true }, { ".EXW", true }, { ".pkz", true }, { ".Exz", true }, { "exw", true }, { ".txt", false },
        { "", false }, { ".exw.txt", false }, { ".zip", false },
    };
    for (const auto& c : cases)
        EXPECT_EQ (c.accepted, view::isAcceptedPackageExtension (c.extension)) << c.extension;

    // A file's extension is what follows its last dot, dot included: "pack.exw.txt" gives ".txt",
    // and "pack" gives an empty text.
    EXPECT_TRUE (view::isAcceptedPackageExtension (juce::File ("/tmp/Pack.EXW").getFileExtension()));
    EXPECT_FALSE (view::isAcceptedPackageExtension (juce::File ("/tmp/pack.exw.txt").getFileExtension()));
    EXPECT_FALSE (view::isAcceptedPackageExtension (juce::File ("/tmp/pack").getFileExtension()));
}

TEST (StoreMain, LayoutAndToastArea)
{
    OfflineStore store;
    // The toast area is 600 x 300 in the bottom right corner: at 1200 x 800 it starts at 600, 500.
    // A smaller window limits it, so at 500 x 200 it fills the whole view.
    const struct { int w, h; juce::Rectangle<int> toasts; } cases[] = {
        { 800, 600, { 200, 300, 600, 300 } }, { 500, 200, { 0, 0, 500, 200 } }, { 1200, 800, { 600, 500, 600, 300 } },
    };
    for (const auto& c : cases)
    {
        Main main (store.manager, store.account);
        main.setSize (c.w, c.h);
        EXPECT_EQ (c.toasts, main.getToasts().getBounds());
        // The header takes the top 50 across the full width, the sidebar the left 230 below it,
        // and the content all the rest.
        EXPECT_EQ (juce::Rectangle<int> (0, 0, c.w, 50), main.getHeader().getBounds());
        EXPECT_EQ (juce::Rectangle<int> (0, 50, 230, c.h - 50), main.getSidebar().getBounds());
        EXPECT_EQ (juce::Rectangle<int> (230, 50, c.w - 230, c.h - 50), main.getContent().getBounds());
        // The button is 46 square and keeps 2 from the top and right: in a window 800 wide it
        // starts at 752.
        EXPECT_EQ (juce::Rectangle<int> (c.w - 48, 2, 46, 46), main.getHeader().getAccountButton().getBounds());
    }
}

TEST (StoreMain, DetailsSlideInAndOut)
{
    OfflineStore store;
    store.offer (0, 2);
    Main main (store.manager, store.account);
    main.setSize (1200, 800);
    auto* first = store.manager.getVisibleItems()[0];
    auto* second = store.manager.getVisibleItems()[1];

    store.manager.onShowItemDetails.call (*first, Item::Store, nullptr);
    ASSERT_NE (nullptr, main.getDetails());
    // The panel starts out of sight. The first 280 is half its height, and the 20 is the gap
    // between the window's bottom edge and the panel's top.
    EXPECT_EQ (juce::Point<int> (600, 800 + 280 + 20), main.getDetails()->getBounds().getCentre());
    // The backdrop appears only once the animation has begun to move.
    EXPECT_FALSE (main.getDetailsBackdrop().isVisible());
    for (int i = 0; i < 20; ++i)
        main.step (0.05f);
    EXPECT_EQ (juce::Point<int> (600, 400), main.getDetails()->getBounds().getCentre());
    EXPECT_TRUE (main.getDetailsBackdrop().isVisible());
    EXPECT_EQ (1.0f, main.getDetailsBackdrop().getAlpha());

    // A second request replaces the panel at once.
    store.manager.onShowItemDetails.call (*second, Item::Store, nullptr);
    // No step is made between the request and these checks, so the new panel must already be in
    // the centre without sliding in.
    EXPECT_TRUE (main.getDetails()->shows (second, Item::Store));
    EXPECT_EQ (juce::Point<int> (600, 400), main.getDetails()->getBounds().getCentre());

    // A press on the backdrop slides it out; it stays out of sight.
    const auto& backdrop = main.getDetailsBackdrop();
    // The main view handles the press itself and tells from the event's component that it hit the
    // backdrop. The getter returns a const reference, which the event helper does not take, hence
    // the cast.
    main.mouseDown (toolkit_test::mouseEvent (const_cast<juce::DrawableRectangle&> (backdrop), { 10.0f, 10.0f }));
    for (int i = 0; i < 20; ++i)
        main.step (0.05f);
    // Sliding out does not destroy the panel; it stays below the window, which is 800 high.
    ASSERT_NE (nullptr, main.getDetails());
    EXPECT_GT (main.getDetails()->getY(), 800);
    EXPECT_FALSE (main.getDetailsBackdrop().isVisible());

    // Deleting the other part of the item keeps the panel; deleting its own part closes it.
    model::ExpansionManagerModel::ExpansionItemDeleting deleting { *second, Item::Installed };
    // The panel shows the store part of the second item, so it is unaffected when the installed
    // part goes.
    store.manager.onItemDeleting.call (deleting, nullptr);
    EXPECT_NE (nullptr, main.getDetails());
    deleting.type = Item::Store;
    store.manager.onItemDeleting.call (deleting, nullptr);
    // Removed at once, with no step in between, so the panel cannot outlive the item part it
    // shows.
    EXPECT_EQ (nullptr, main.getDetails());
}

TEST (StoreMain, AccountPanelFollowsItsValue)
{
    OfflineStore store;
    Main main (store.manager, store.account);
    main.setSize (1200, 800);
    EXPECT_FALSE (main.getAccountBlocker().isVisible());
    store.manager.showUserAccountPanel.setValue (true, nullptr);
    // Ten steps of 0.05 make half a second, enough for the panel to arrive.
    for (int i = 0; i < 10; ++i)
        main.step (0.05f);
    EXPECT_TRUE (main.getAccountBlocker().isVisible());
    // A square of 400 in the centre: (1200 - 400) / 2 = 400 across and (800 - 400) / 2 = 200 down.
    EXPECT_EQ (juce::Rectangle<int> (400, 200, 400, 400), main.getAccountPanel().getBounds());
    // The press only sets the value to false. The blocker follows from that change and is gone
    // after the steps below.
    main.getAccountBlocker().mouseDown (toolkit_test::mouseEvent (main.getAccountBlocker(), { 5.0f, 5.0f }));
    EXPECT_FALSE ((bool) store.manager.showUserAccountPanel.getValue());
    for (int i = 0; i < 10; ++i)
        main.step (0.05f);
    EXPECT_FALSE (main.getAccountBlocker().isVisible());
}

TEST (StoreMain, DraggedAndDroppedPackages)
{
    OfflineStore store;
    Main main (store.manager, store.account);
    main.setSize (1200, 800);
    // The content is not a package, yet the drag below is accepted: at that stage only the name
    // and the kind of file count.
    const auto package = store.temp.getChildFile ("Pack.EXW");
    package.replaceWithText ("not really a package");
    const auto text = store.temp.getChildFile ("pack.exw.txt");
    text.replaceWithText ("x");
    // A folder with a package's extension, to show that the extension alone is not enough.
    const auto folder = store.temp.getChildFile ("folder.exw");
    folder.createDirectory();

    // The first path decides for the whole drag, so the same two files are accepted in one order
    // and refused in the other.
    EXPECT_TRUE (main.isInterestedInFileDrag ({ package.getFullPathName(), text.getFullPathName() }));
    EXPECT_FALSE (main.isInterestedInFileDrag ({ text.getFullPathName(), package.getFullPathName() }));
    EXPECT_FALSE (main.isInterestedInFileDrag ({ folder.getFullPathName() }));
    EXPECT_FALSE (main.isInterestedInFileDrag ({ store.temp.getChildFile ("missing.exw").getFullPathName() }));

    main.fileDragEnter ({ package.getFullPathName() }, 10, 10);
    ASSERT_NE (nullptr, main.getInstallOverlay());
    EXPECT_EQ (main.getLocalBounds(), main.getInstallOverlay()->getBounds());
    // A new drag with an unusable file takes the overlay away even though no exit came in between.
    main.fileDragEnter ({ text.getFullPathName() }, 10, 10);
    EXPECT_EQ (nullptr, main.getInstallOverlay());
    main.fileDragEnter ({ package.getFullPathName() }, 10, 10);
    main.fileDragExit ({});
    EXPECT_EQ (nullptr, main.getInstallOverlay());

    // A file of the wrong type is reported to the user.
    main.filesDropped ({ text.getFullPathName() }, 10, 10);
    ASSERT_EQ (1, main.getToasts().getNumToasts());
    EXPECT_EQ ("Failed to install expansion: Invalid file", main.getToasts().getToast (0)->getMessageLabel().getText());
    // A folder and an empty path are passed over without a report, so the number of toasts stays
    // at 1.
    main.filesDropped ({ folder.getFullPathName() }, 10, 10);
    main.filesDropped ({ "" }, 10, 10);
    EXPECT_EQ (1, main.getToasts().getNumToasts());
}

//==============================================================================
/** The loopback store with a few expansions, the store window's content over it. */
struct LoopbackStore
{
    LoopbackStore()
    {
        const auto package = kitPackage (env.temp.get(), "Kit");
        // Three premium and two free offers, which the content shows as five tiles under two
        // headers.
        const struct { const char* id; const char* name; juce::uint32 colour; bool premium; } offers[] = {
            { "A", "Acoustic Rooms", 0xffb03a2e, true }, { "B", "Brush Kits", 0xff2e6fb0, true }, { "C", "Circuit Bent", 0xff3aa05a, true },
            { "D", "Dusty Breaks", 0xffc9a227, false }, { "E", "Electro Toms", 0xff8e44ad, false },
        };
        for (const auto& offer : offers)
        {
            // The offer is added first, as the picture and the record edited below belong to its
            // id. All five share one package.
            env.store.addExpansion (offer.id, 10000, package, juce::String (offer.id) + ".exw", "thumb.jpg");
            env.store.setFile (juce::String (offer.id) + "/thumb.jpg", pictureBytes (300, 300, juce::Colour (offer.colour), true));
            // Having a "premium" property is what makes an offer premium, and an empty object is
            // enough. Free offers get no such property.
            env.store.editRecord (offer.id,
                                  [&] (juce::DynamicObject& record)
                                  {
                                      record.setProperty ("name", offer.name);
                                      if (offer.premium)
                                          record.setProperty ("premium", juce::var (new juce::DynamicObject()));
                                  });
        }
    }

    store_fixtures::StoreEnvironment env;
};

// Runs 30 steps of 0.05, or 1.5 seconds, so that slides and fades have ended before the picture is
// taken.
void picture (Main& main, const juce::String& name)
{
    for (int i = 0; i < 30; ++i)
        main.step (0.05f);
    quarn_test::writePicture (quarn_test::renderComponent (main, main.getWidth(), main.getHeight()), name);
}

TEST (StorePictures, TheWholeStoreInEachState)
{
    LoopbackStore loopback;
    auto& env = loopback.env;
    auto& manager = env.manager;
    env.account.loginState.setValue ((int) online::UserAccount::signedOut, nullptr);

    {
        // This view lives only for the signed-out pictures. It is gone before the account signs
        // in, and a new one is built over the refreshed model.
        Main main (manager, env.account);
        main.setSize (1200, 800);
        picture (main, "store-logged-out");
        // Set by hand, so the busy state lasts as long as the picture needs and no request is
        // made.
        manager.availableExpansionsState.setValue (1, nullptr);
        picture (main, "store-checking");
        manager.showUserAccountPanel.setValue (true, nullptr);
        picture (main, "store-account-popup");
        manager.showUserAccountPanel.setValue (false, nullptr);
    }

    env.account.loginState.setValue ((int) online::UserAccount::signedIn, nullptr);
    ASSERT_TRUE (env.refresh());
    ASSERT_EQ (2, (int) manager.availableExpansionsState.getValue());

    Main main (manager, env.account);
    main.setSize (1200, 800);
    auto& content = main.getContent();
    ASSERT_EQ (7u, content.getChildren().size()) << "two headers and five tiles";
    picture (main, "store-available");
    EXPECT_EQ ("   3", main.getSidebar().getPremiumTab().getCountLabel().getText());

    // Child 0 is the Premium header, so the first tile is child 1.
    auto& firstTile = dynamic_cast<view::ExpansionItem&> (*content.getChildren()[1]);
    firstTile.mouseEnter (toolkit_test::mouseEvent (firstTile, toolkit_test::centreOf (firstTile)));
    picture (main, "store-hovered-tile");
    // The mouse leaves to a point outside the tile, so that the hover look does not stay on in the
    // pictures that follow.
    firstTile.mouseExit (toolkit_test::mouseEvent (firstTile, { -5.0f, -5.0f }));

    click (content.getListButton());
    picture (main, "store-list");
    click (content.getGridButton());

    ASSERT_EQ (Item::Finished, env.install ("A"));
    ASSERT_EQ (Item::Finished, env.install ("D"));
    // A is offered again at 10200 while 10000 is installed, which makes it an update. D is still
    // offered at the number that is installed, so the Update tab holds one tile. The picture, name
    // and premium mark are given again for the new offer.
    env.store.addExpansion ("A", 10200, kitPackage (env.temp.get(), "Kit2"), "A2.exw", "thumb.jpg");
    env.store.setFile ("A/thumb.jpg", pictureBytes (300, 300, juce::Colour (0xffb03a2e), true));
    env.store.editRecord ("A", [] (juce::DynamicObject& record) { record.setProperty ("name", "Acoustic Rooms"); record.setProperty ("premium", juce::var (new juce::DynamicObject())); });
    ASSERT_TRUE (env.refresh());
    click (main.getSidebar().getUpdateTab());
    ASSERT_EQ (1u, content.getChildren().size());
    ASSERT_NE (nullptr, content.getUpdateAllButton());
    EXPECT_NE (nullptr, dynamic_cast<view::ExpansionItem&> (*content.getChildren()[0]).getUpdateBadge());
    EXPECT_EQ ("   1", main.getSidebar().getUpdateTab().getCountLabel().getText());
    picture (main, "store-update");

    click (main.getSidebar().getAvailableTab());
    // State and text are set directly and no download runs, so the picture shows a steady 40%.
    manager.getItem ("B")->setState (Item::Installing);
    manager.getItem ("B")->setProgressText ("Downloading 40%");
    picture (main, "store-installing");
    // Back to idle, or B would still look busy in the pictures below.
    manager.getItem ("B")->setState (Item::Idle);

    click (main.getSidebar().getInstalledTab());
    // A and D are the two installed above.
    EXPECT_EQ (2u, content.getChildren().size());
    picture (main, "store-installed");

    manager.onShowItemDetails.call (*manager.getItem ("A"), Item::Installed, nullptr);
    picture (main, "store-details");
    // Closing starts the slide out, and the second of steps after it clears the panel from the
    // next pictures.
    main.getDetails()->onClose();
    for (int i = 0; i < 20; ++i)
        main.step (0.05f);

    // The file has to exist, because a drag of a missing file is refused and would show no
    // overlay.
    const auto package = env.temp.getChildFile ("Dropped.exw");
    package.replaceWithText ("x");
    main.fileDragEnter ({ package.getFullPathName() }, 100, 100);
    picture (main, "store-install-overlay");
    main.fileDragExit ({});

    manager.onNotification.call (model::ExpansionManagerModel::Success, "Expansion installed successfully.", nullptr);
    manager.onNotification.call (model::ExpansionManagerModel::Error, "Failed to install expansion: Invalid file", nullptr);
    quarn_test::writePicture (quarn_test::renderComponent (main, 1200, 800), "store-toasts");
    // A success and an error stand side by side; the second does not replace the first.
    EXPECT_EQ (2, main.getToasts().getNumToasts());
}

TEST (StoreBrowser, UpdateAllStartsOneDownloadPerItem)
{
    LoopbackStore loopback;
    auto& env = loopback.env;
    ASSERT_TRUE (env.refresh());
    ASSERT_EQ (Item::Finished, env.install ("A"));
    ASSERT_EQ (Item::Finished, env.install ("B"));
    for (const auto* id : { "A", "B" })
    {
        // Both items are installed at 10000, so offering 10100 makes each of them an update after
        // the next refresh.
        env.store.addExpansion (id, 10100, kitPackage (env.temp.get(), juce::String ("New") + id), juce::String (id) + "2.exw");
    }
    ASSERT_TRUE (env.refresh());

    Main main (env.manager, env.account);
    main.setSize (1200, 800);
    click (main.getSidebar().getUpdateTab());
    ASSERT_EQ (2u, main.getContent().getChildren().size());
    // Installing A and B has already made download requests, so only the increase from here on is
    // compared.
    const auto before = env.store.countRequests ("/api/store/expansions/download");
    click (*main.getContent().getUpdateAllButton());
    // Both downloads are pending as soon as the click returns, before any message has been pumped.
    EXPECT_TRUE (env.manager.isDownloadPending ("A"));
    EXPECT_TRUE (env.manager.isDownloadPending ("B"));
    ASSERT_TRUE (quarn_test::pumpUntil ([&] { return ! env.manager.isDownloadPending ("A") && ! env.manager.isDownloadPending ("B"); }, 20000));
    EXPECT_EQ (before + 2, env.store.countRequests ("/api/store/expansions/download"));
    // The label is empty when nothing is left to update, and an empty text reads as 0.
    EXPECT_EQ (0, main.getSidebar().getUpdateTab().getCountLabel().getText().getIntValue());
}

TEST (StoreBrowser, ADroppedPackageInstallsOnAWorker)
{
    LoopbackStore loopback;
    auto& env = loopback.env;
    Main main (env.manager, env.account);
    main.setSize (1200, 800);
    const auto package = env.temp.getChildFile ("Local.exw");
    const auto bytes = kitPackage (env.temp.get(), "Local");
    package.replaceWithData (bytes.getData(), bytes.getSize());
    // A second valid package in the same drop: were it installed too, it would bring a second
    // toast.
    const auto other = env.temp.getChildFile ("Other.exw");
    other.replaceWithData (bytes.getData(), bytes.getSize());

    main.filesDropped ({ package.getFullPathName(), other.getFullPathName() }, 10, 10);
    // The install runs off the message thread, so the test pumps messages until its toast arrives.
    ASSERT_TRUE (quarn_test::pumpUntil ([&] { return main.getToasts().getNumToasts() > 0; }, 20000));
    EXPECT_EQ ("Expansion installed successfully.", main.getToasts().getToast (0)->getMessageLabel().getText());
    // Leaves time for a second toast to turn up before the count is checked.
    quarn_test::pumpMessages (100);
    EXPECT_EQ (1, main.getToasts().getNumToasts()) << "only the first file is installed";
    EXPECT_EQ (1, env.countInstalledNodes ("LOCAL"));
    // No refresh is made here, so the count has to come from the install itself.
    EXPECT_EQ ("   1", main.getSidebar().getInstalledTab().getCountLabel().getText()) << "the tabs count a local install at once";
}
} // namespace
