/*
 * Shows the model's visible expansions as cards or rows, or a status message with a spinner or
 * login button in their place. A change of the visible list runs rebuildItems(), which drops the
 * old tiles, subscribes to the list states that the active filters need, and creates new tiles.
 * The state handlers then choose between status and list, while resized() places the fixed
 * controls and ends in layoutContainer(), which positions the tiles and sizes the scrolled area.
 * Tiles stay hidden until that last step, so code that adds tiles or status components must finish
 * with resized().
 */
#include "ExpansionBrowserContent.h"

#include "ContentSubLabel.h"
#include "ExpansionItem.h"
#include "model/content/BrowserModel.h"
#include "model/online/ExpansionFilters.h"
#include "online/ServiceAvailability.h"
#include "view/StyleSheet.h"
#include "view/toolkit/Icon.h"
#include "view/toolkit/SatelliteSpinner.h"
#include "view/toolkit/Spinner.h"

namespace view
{
namespace
{
using Item = model::ExpansionManagerModel::ExpansionItem;

constexpr float titleHeight = 28.8f;
constexpr float messageHeight = 26.4f;
constexpr float buttonCaptionHeight = 19.2f;
constexpr int spinnerSize = 33;
constexpr int edge = 12;
constexpr int cardWidth = 220;
constexpr int cardHeight = 180;
constexpr int cardGap = 20;
constexpr int rowHeight = 34;
constexpr int rowPitch = 44;
constexpr int headerHeight = 46;
constexpr int headerGap = 6;

/** An icon drawing of the given size in units, as Icon draws it: a composite holding the path. */
std::unique_ptr<juce::Drawable> filledPath (const juce::Path& path, float units)
{
    auto shape = std::make_unique<juce::DrawablePath>();
    shape->setPath (path);
    shape->setFill (juce::Colour (Icon::fillPlaceholder));
    auto drawable = std::make_unique<juce::DrawableComposite>();
    drawable->addAndMakeVisible (shape.release());
    drawable->setContentArea (juce::Rectangle<float> (units, units));
    drawable->setBoundingBox (juce::Rectangle<float> (units, units));
    return drawable;
}

// 300 by 300 units: four squares.
std::unique_ptr<juce::Drawable> makeGridIcon()
{
    // Squares of 110 units at 20 and 170 span 20 to 130 and 170 to 280, which leaves a margin of
    // 20 and a gap of 40.
    juce::Path p;
    for (auto x : { 20.0f, 170.0f })
        for (auto y : { 20.0f, 170.0f })
            p.addRoundedRectangle (x, y, 110.0f, 110.0f, 14.0f);
    return filledPath (p, 300.0f);
}

// 300 by 300 units: three rows, each a dot and a bar.
std::unique_ptr<juce::Drawable> makeListIcon()
{
    juce::Path p;
    for (auto y : { 30.0f, 125.0f, 220.0f })
    {
        p.addRoundedRectangle (20.0f, y, 50.0f, 50.0f, 8.0f);
        p.addRoundedRectangle (95.0f, y, 185.0f, 50.0f, 8.0f);
    }
    return filledPath (p, 300.0f);
}

// 20 by 20 units: an open circle with an arrow head.
std::unique_ptr<juce::Drawable> makeRefreshIcon()
{
    // Angles run clockwise from the top, so the arc leaves a gap of 0.7 radians there. It is
    // turned into a stroked outline because filledPath() fills a path and would otherwise fill the
    // open circle. The triangle sits at the arc's end and points clockwise.
    juce::Path arc;
    arc.addCentredArc (10.0f, 10.0f, 7.0f, 7.0f, 0.0f, 0.5f, juce::MathConstants<float>::twoPi - 0.2f, true);
    juce::Path p;
    juce::PathStrokeType (2.2f).createStrokedPath (p, arc);
    p.addTriangle (10.0f, 0.0f, 15.5f, 3.2f, 10.0f, 6.6f);
    return filledPath (p, 20.0f);
}

} // namespace

void ExpansionBrowserContent::GridViewport::visibleAreaChanged (const juce::Rectangle<int>& newArea)
{
    // The callback is optional, and calling an empty std::function would throw.
    if (onVisibleAreaChanged != nullptr)
        onVisibleAreaChanged (newArea);
}

ExpansionBrowserContent::ExpansionBrowserContent (model::ExpansionManagerModel& modelToUse, online::UserAccount& accountToUse)
    : model (&modelToUse), account (&accountToUse)
{
    // Opaque promises JUCE that paint() covers the whole area, which its fillAll() does.
    setOpaque (true);

    const auto styleSwitch = [this] (std::unique_ptr<IconButton>& button, std::unique_ptr<juce::Drawable> icon, const juce::String& tooltip)
    {
        button = std::make_unique<IconButton> (std::move (icon), tooltip);
        button->removeShadows();
        button->setFillColours (juce::Colours::white, juce::Colour (style::colours::icon::pressed), juce::Colours::white, juce::Colour (style::colours::icon::normal));
        button->setTitle (tooltip);
        addAndMakeVisible (*button);
    };
    styleSwitch (gridButton, makeGridIcon(), "Show Content as Grid");
    styleSwitch (listButton, makeListIcon(), "Show Content as List");
    // Neither switch turns itself off: the other one does.
    gridButton->setToggledOnSilently();
    listButton->setToggledOnSilently();
    listButton->setToggleState (false, true, false);
    // Only a switch turning on changes the mode. The switch that setLayoutMode() turns off reports
    // false, if anything, and so cannot start a second change.
    gridButton->addOnClick (permanentHandles, [this] (bool on) { if (on) setLayoutMode (0); });
    listButton->addOnClick (permanentHandles, [this] (bool on) { if (on) setLayoutMode (1); });

    title = std::make_unique<juce::Label>();
    title->setFont (style::fonts::main (titleHeight));
    title->setColour (juce::Label::textColourId, juce::Colour (style::colours::text::primary));
    title->setJustificationType (juce::Justification::centredLeft);
    title->setInterceptsMouseClicks (false, false);
    addAndMakeVisible (*title);

    busyIndicator = std::make_unique<Spinner>();
    busyIndicator->setSize (spinnerSize, spinnerSize);
    addAndMakeVisible (*busyIndicator);

    refreshButton = std::make_unique<IconButton> (makeRefreshIcon(), "Refresh list");
    refreshButton->setToggleable (false);
    refreshButton->removeShadows();
    refreshButton->setFillColours (juce::Colours::white, juce::Colours::white, juce::Colour (style::colours::icon::pressed).interpolatedWith (juce::Colours::white, 0.5f),
                                   juce::Colour (style::colours::icon::pressed));
    refreshButton->setTitle ("Refresh list");
    addChildComponent (*refreshButton);

    viewport = std::make_unique<GridViewport>();
    // Vertical scrolling only: layoutContainer() fits the content to the viewport's width.
    viewport->setScrollBarsShown (true, false, false, false);
    scrollbarLook = std::make_unique<LookAndFeel_TesScrollbar>();
    scrollbarLook->setColour (juce::ScrollBar::thumbColourId, juce::Colour (style::colours::text::primary));
    viewport->getVerticalScrollBar().setLookAndFeel (scrollbarLook.get());
    container = std::make_unique<juce::Component>();
    // False leaves ownership with the container pointer; otherwise the viewport would delete the
    // container as well.
    viewport->setViewedComponent (container.get(), false);
    addAndMakeVisible (*viewport);

    model->onVisibleItemsChanged.addToHandleList (permanentHandles, [this] { rebuildItems(); }, &ownerToken);
    // The first fill is done by hand. It must come after the controls above exist, because it ends
    // in resized(), which uses the switches, title, refresh button, viewport and container without
    // null checks.
    rebuildItems();
    // The tile has to go while its item still exists, since it was built with a reference to that
    // item.
    model->onItemDeleting.addToHandleList (
        permanentHandles, [this] (model::ExpansionManagerModel::ExpansionItemDeleting& d) { removeItemTile (d.item, d.type); }, &ownerToken);
}

ExpansionBrowserContent::~ExpansionBrowserContent()
{
    // The scroll bar must let go of its look before the look is destroyed. Next the callbacks are
    // dropped, so that none can reach a half-destroyed object, and the tiles go before the
    // container that is their parent.
    viewport->getVerticalScrollBar().setLookAndFeel (nullptr);
    scrollbarLook.reset();
    permanentHandles.clear();
    stateHandles.clear();
    loginHandles.clear();
    updateAllHandles.clear();
    children.clear();
    viewport->setViewedComponent (nullptr, false);
    container.reset();
    viewport.reset();
    updateAllButton.reset();
}

void ExpansionBrowserContent::rebuildItems()
{
    // The old tiles refer to items of the previous list, so they go first.
    children.clear();

    const auto names = model->getFilterNames();
    title->setText (names.joinIntoString (" | "), juce::dontSendNotification);

    // These handles belong to one filter set. Without clearing them, each rebuild would add
    // another state callback and another refresh action, and one click would refresh several
    // times.
    stateHandles.clear();
    loginHandles.clear();
    loginButton.reset();
    message.reset();
    busyIndicator.reset();

    const auto availableShown = model->hasFilterOfType<model::Filter_Available>();
    const auto updateShown = model->hasFilterOfType<model::Filter_UpdateAvailable>();
    const auto installedShown = model->hasFilterOfType<model::Filter_Installed>();

    // New expansions and updates both depend on the same online list, so either filter subscribes
    // to its state. The installed check below is independent, and with both kinds of filter active
    // the refresh button runs both actions.
    if (availableShown || updateShown)
    {
        model->availableExpansionsState.addCallback (stateHandles, [this] (juce::var& v) { onAvailableStateChanged (v); }, &ownerToken);
        refreshButton->addOnClick (stateHandles, [this] (bool) { model->refreshAvailableExpansions(); });
    }
    if (installedShown)
    {
        model->installedListPopulating.addCallback (stateHandles, [this] (juce::var& v) { onInstalledListStateChanged (v); }, &ownerToken);
        refreshButton->addOnClick (stateHandles,
                                   [this] (bool)
                                   {
                                       // A rescan starts only when the installed list is ready, so
                                       // clicks during a running scan are ignored.
                                       if (model::ExpansionManagerModel::readListState (model->installedListPopulating.getValue()) == 2)
                                           if (auto* browser = model->getBrowserModel())
                                               browser->rebuildContentDatabase();
                                   });
    }

    // The button is kept while the update filter stays active. An install started from its click
    // can change the visible list and so lead back here, and recreating the button then would
    // destroy it in the middle of its own callback.
    if (updateShown && updateAllButton == nullptr)
    {
        updateAllButton = std::make_unique<Button2> ("Update All");
        updateAllButton->setFont (style::fonts::main (buttonCaptionHeight));
        updateAllButton->setLabelMargins (juce::BorderSize<int> (2, 0, 0, 0));
        updateAllButton->setIcon (makeInstallIcon());
        const auto transparent = juce::Colours::transparentBlack;
        const juce::Colour hover (style::colours::accent::store);
        updateAllButton->setColours ({ juce::Colour (style::colours::text::primary), transparent, hover, transparent,
                                       hover.interpolatedWith (juce::Colours::white, 0.75f), transparent });
        updateAllButton->setTooltip ("Update all installed Expansions to the latest version.");
        updateAllButton->setTitle ("Update All");
        updateAllButton->addOnClick (updateAllHandles,
                                     [this] (bool clicked)
                                     {
                                         if (! clicked)
                                             return;
                                         // A copy: each install may change the visible list under us.
                                         const auto visible = model->getVisibleItems();
                                         for (auto* item : visible)
                                             if (item != nullptr)
                                                 model->downloadAndInstall (*item);
                                     });
        addAndMakeVisible (*updateAllButton);
    }
    else if (! updateShown)
    {
        updateAllHandles.clear();
        updateAllButton.reset();
    }

    const auto listMode = model->getListMode();
    const auto storeView = listMode != model::ExpansionManagerModel::ListMode::installed;
    const auto updateMode = listMode == model::ExpansionManagerModel::ListMode::updates;

    if (model->hasFilters())
    {
        const auto& visible = model->getVisibleItems();
        int premiumAt = -1, freeAt = -1;
        // Headings appear only when the available filter is the sole one. This pass finds the
        // position of the first premium and the first free item: for premium, premium, free it
        // gives 0 and 2. Each kind gets one heading, so the list has to arrive grouped for the
        // headings to fit.
        if (availableShown && names.size() == 1)
        {
            const model::Filter_Premium premium;
            int position = 0;
            for (auto* item : visible)
            {
                if (item == nullptr)
                    continue;
                if (premium.accepts (*item))
                    premiumAt = premiumAt < 0 ? position : premiumAt;
                else
                    freeAt = freeAt < 0 ? position : freeAt;
                ++position;
            }
            // With one kind only, a heading would separate nothing, so both are dropped.
            if (premiumAt < 0 || freeAt < 0)
                premiumAt = freeAt = -1;
        }

        // Null entries are skipped without counting, exactly as in the pass above, so that the
        // positions match. The value -1 matches no position, which means no heading.
        int position = 0;
        for (auto* item : visible)
        {
            if (item == nullptr)
                continue;
            for (const auto& [at, text] : { std::pair { premiumAt, "Premium" }, std::pair { freeAt, "Free" } })
            {
                if (at == position)
                {
                    children.push_back (std::make_unique<ContentSubLabel> (text));
                    container->addChildComponent (*children.back());
                }
            }
            addItemTile (*item, storeView, updateMode);
            ++position;
        }
    }

    // Places and shows the new tiles, which were added hidden.
    resized();
}

void ExpansionBrowserContent::addItemTile (Item& item, bool storeView, bool updateMode)
{
    // Both the available and the updates list show an item's store side; only the installed list
    // shows its installed side.
    const auto type = storeView ? Item::Store : Item::Installed;
    // An item without data for that side gets no tile.
    if (! item.getTree (type).isValid())
        return;

    auto tile = std::make_unique<ExpansionItem> (*model, item, type);
    // New tiles start in the current mode, so a rebuild keeps the user's choice of grid or list.
    tile->setLayoutMode (layoutMode == 1 ? 1 : 0);
    tile->setShowUpdates (updateMode);
    container->addChildComponent (*tile);
    children.push_back (std::move (tile));
}

void ExpansionBrowserContent::removeItemTile (Item& item, Item::Type type)
{
    // The list mixes headings and tiles, so the cast filters out the headings. The type is
    // compared too, because the store and installed sides of an item are separate tiles.
    const auto found = std::find_if (children.begin(), children.end(), [&] (const auto& child)
    {
        const auto* tile = dynamic_cast<const ExpansionItem*> (child.get());
        return tile != nullptr && tile->shows (&item, type);
    });
    // Destroying the tile also removes it from the container. The others keep their places until
    // the next layout.
    if (found != children.end())
        children.erase (found);
}

void ExpansionBrowserContent::showMessage (const juce::String& text, juce::Colour colour)
{
    // Replaces an earlier message. The new label has no bounds yet, so callers run resized()
    // afterwards.
    message = std::make_unique<juce::Label>();
    message->setFont (style::fonts::main (messageHeight));
    message->setColour (juce::Label::textColourId, colour);
    message->setJustificationType (juce::Justification::centredTop);
    message->setText (text, juce::dontSendNotification);
    addAndMakeVisible (*message);
}

void ExpansionBrowserContent::onAvailableStateChanged (const juce::var& value)
{
    // State 0 asks for a login, 1 shows that the online check is running, and 2 shows the list.
    // Each branch removes what the other states put up, because the handler can be called in any
    // order of states.
    const auto state = model::ExpansionManagerModel::readListState (value);
    if (state == 0)
    {
        // Without a service there is nobody to log in with: the button stays, off, and says why.
        const auto serviceSetUp = online::isServiceConfigured();
        showMessage (serviceSetUp ? juce::String ("Please login to access free and premium Expansion content")
                                  : online::getServiceNotSetUpText(),
                     juce::Colour (style::colours::text::primary));
        busyIndicator.reset();
        loginHandles.clear();
        loginButton = std::make_unique<Button> ("Login", false, serviceSetUp ? juce::String ("Login to your Tessarin account")
                                                                             : online::getServiceNotSetUpText());
        loginButton->setFont (style::fonts::main (buttonCaptionHeight));
        loginButton->setTitle ("Login");
        loginButton->setEnabled (serviceSetUp);
        loginButton->addOnClick (loginHandles, [this] (bool) { model->showUserAccountPanel.setValue (true, &ownerToken); });
        addAndMakeVisible (*loginButton);
    }
    else if (state == 1)
    {
        showMessage ("Checking for new Expansions...", juce::Colour (style::colours::text::dim));
        busyIndicator = std::make_unique<SatelliteSpinner>();
        addAndMakeVisible (*busyIndicator);
        loginHandles.clear();
        loginButton.reset();
    }
    else
    {
        message.reset();
        busyIndicator.reset();
        loginHandles.clear();
        loginButton.reset();
        // A finished check can still find nothing, and then a message explains the empty list. The
        // refresh button stays visible, so the user can check again.
        if (model->getVisibleItems().empty())
            showMessage (model->hasFilterOfType<model::Filter_Available>() ? "No new Expansions available."
                                                                           : "All installed Expansions are up to date.",
                         juce::Colour (style::colours::text::dim));
    }

    viewport->setVisible (state == 2);
    refreshButton->setVisible (state == 2);
    resized();
}

void ExpansionBrowserContent::onInstalledListStateChanged (const juce::var& value)
{
    // The scan of installed content has no login step: state 1 shows spinner and message, and
    // other states remove both.
    const auto state = model::ExpansionManagerModel::readListState (value);
    if (state == 1)
    {
        auto spinner = std::make_unique<Spinner>();
        spinner->setSize (spinnerSize, spinnerSize);
        busyIndicator = std::move (spinner);
        addAndMakeVisible (*busyIndicator);
        showMessage ("Scanning Installed Expansions...", juce::Colour (style::colours::text::dim));
    }
    else
    {
        busyIndicator.reset();
        message.reset();
    }

    viewport->setVisible (state == 2);
    refreshButton->setVisible (state == 2);
    resized();
}

void ExpansionBrowserContent::setLayoutMode (int newMode)
{
    // Choosing the mode already in use changes nothing and saves a layout.
    if (newMode == layoutMode)
        return;

    layoutMode = newMode;
    auto& other = newMode == 0 ? *listButton : *gridButton;
    other.setToggleState (false, false, false);
    // Existing tiles are switched in place rather than rebuilt; headings have no mode of their
    // own.
    for (auto& child : children)
        if (auto* tile = dynamic_cast<ExpansionItem*> (child.get()))
            tile->setLayoutMode (layoutMode);
    resized();
}

void ExpansionBrowserContent::paint (juce::Graphics& g)
{
    g.fillAll (juce::Colour (style::colours::panel::body));
}

void ExpansionBrowserContent::resized()
{
    const auto w = getWidth(), h = getHeight();
    // At 800 by 600, cw is 776, ch is 588, t is 724 and sy is 246. The spinner then lies at x =
    // 340, y = 246, with the message directly above it from 206 to 246. The lower limits of 0 keep
    // sizes from going negative in a very small window.
    const auto cw = std::max (0, w - 2 * edge);
    const auto ch = std::max (0, h - edge);
    const auto t = std::max (0, cw - 52);
    const auto sy = (ch - 120) / 2 + edge;

    gridButton->setBounds (12, 15, 20, 20);
    listButton->setBounds (36, 15, 20, 20);
    title->setBounds (64, 12, t, 26);
    if (busyIndicator != nullptr)
        busyIndicator->setBounds ((cw - 120) / 2 + edge, sy, 120, 120);
    if (message != nullptr)
        message->setBounds (edge, sy - 40, cw, 40);
    if (loginButton != nullptr)
        loginButton->setBounds ((cw - 200) / 2 + edge, sy + 20, 200, 60);
    refreshButton->setBounds (t + 43, 17, 16, 16);
    if (updateAllButton != nullptr)
        updateAllButton->setBounds (t - 94, 11, 120, 28);
    // The list starts below the 48 pixel control strip. With h = 600 its height is 588 - 36 = 552,
    // so it ends exactly at the bottom edge.
    viewport->setBounds (std::min (edge, w - 2), 48, std::max (0, w - 14), std::max (0, ch - 36));

    // Must follow the viewport's new bounds, as the tile width is taken from them.
    layoutContainer();
}

void ExpansionBrowserContent::layoutContainer()
{
    // The scroll bar's width is always set aside, so the number of columns does not jump when the
    // bar appears or goes.
    const auto width = std::max (0, viewport->getWidth() - viewport->getScrollBarThickness());
    int height = 0;

    if (layoutMode == 1)
    {
        int y = 0;
        for (auto& child : children)
        {
            child->setBounds (0, y, width, rowHeight);
            child->setVisible (true);
            y += rowPitch;
        }
        // Rows of 34 at a pitch of 44 leave gaps of 10, and the same 10 follows the last row:
        // three rows end at 122 and give a height of 132.
        height = children.empty() ? 10 : children.back()->getBottom() + 10;
    }
    else
    {
        int x = 0, y = 0, bottom = 0;
        for (auto& child : children)
        {
            if (dynamic_cast<ContentSubLabel*> (child.get()) != nullptr)
            {
                // A heading needs a row of its own. If the current row is partly filled, it is
                // closed first; at x = 0 the previous card has already moved y down.
                if (x > 0)
                {
                    x = 0;
                    y += cardHeight + cardGap;
                }
                child->setBounds (0, y, width, headerHeight);
                y = child->getBottom() + headerGap;
            }
            else
            {
                child->setBounds (x, y, cardWidth, cardHeight);
                // Wraps when a further card would not fit. At a width of 700 cards go to x = 0,
                // 240 and 480; after the third, 480 + 460 is above 700, so the next starts a new
                // row 200 lower.
                if (x + cardWidth + cardWidth + cardGap > width)
                {
                    x = 0;
                    y = child->getBottom() + cardGap;
                }
                else
                {
                    x += cardWidth + cardGap;
                }
            }
            child->setVisible (true);
            bottom = std::max (bottom, child->getBottom());
        }
        // The lowest edge is used instead of y, because y may already point to a new, empty row.
        height = bottom + cardGap;
    }

    container->setSize (width, height);
}
} // namespace view
