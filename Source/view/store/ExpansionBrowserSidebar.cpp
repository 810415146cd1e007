/*
 * Shows the store's filter tabs and turns a click on one into filters and a sort order for the
 * shared model. selectTab is the central step: it updates the tabs' selection, moves the coloured
 * bar and then has the model apply the tab's filters. The counts come from the same filter
 * factories and are refreshed when the model reports changed items. The install button opens a
 * file dialog and passes the chosen file to the model, whose result goes out as a notification.
 * The tab list must be filled before counting, selecting or layout, as these steps walk through
 * it.
 */
#include "ExpansionBrowserSidebar.h"

#include "model/content/ExpansionInstaller.h"
#include "model/online/ExpansionFilters.h"
#include "view/StyleSheet.h"

namespace view
{
namespace
{
constexpr juce::uint32 hotPink = 0xffff69b4;
constexpr float captionHeight = 21.6f;
constexpr float countHeight = 16.0f;
constexpr float installCaptionHeight = 19.2f;
constexpr int tabHeight = 30;
constexpr int gapHeight = 8;
constexpr int barWidth = 6;
constexpr float barTime = 0.3f;

// Builds a new list on each call, with the filters in the order of the template arguments, so
// counting and selecting never share filter objects.
template <typename... FilterTypes>
ExpansionBrowserSidebar::Filters makeFilterList()
{
    ExpansionBrowserSidebar::Filters filters;
    (filters.push_back (std::make_unique<FilterTypes>()), ...);
    return filters;
}

// 612 by 792 units: a drum seen from the side, drawn in the outline placeholder.
std::unique_ptr<juce::Drawable> makeDecoration()
{
    juce::Path p;
    p.addEllipse (56.0f, 236.0f, 500.0f, 160.0f);
    juce::Path shell;
    shell.startNewSubPath (56.0f, 316.0f);
    shell.lineTo (56.0f, 556.0f);
    shell.addCentredArc (306.0f, 556.0f, 250.0f, 80.0f, 0.0f, -juce::MathConstants<float>::halfPi,
                         juce::MathConstants<float>::halfPi, false);
    shell.lineTo (556.0f, 316.0f);
    juce::Path stroked;
    // The drawable fills its path, so the open outline is first turned into a filled shape 18
    // units wide.
    juce::PathStrokeType (18.0f).createStrokedPath (stroked, shell);
    p.addPath (stroked);
    for (int i = 0; i < 5; ++i)
    {
        // Five bars centred on x = 106, 206, 306, 406 and 506, each 12 units wide.
        const auto x = 106.0f + (float) i * 100.0f;
        p.addRectangle (x - 6.0f, 390.0f, 12.0f, 230.0f);
    }
    // Two specks in opposite corners stretch the path's bounds to the full 612 by 792 units.
    // Without them, fitting the drawing to a rectangle would scale and centre just the visible
    // shape.
    p.addRectangle (0.0f, 0.0f, 0.01f, 0.01f);
    p.addRectangle (611.99f, 791.99f, 0.01f, 0.01f);
    auto drawable = std::make_unique<juce::DrawablePath>();
    drawable->setPath (p);
    drawable->setFill (juce::Colour (style::colours::panel::body).interpolatedWith (juce::Colour (style::colours::background::dark), 0.8f));
    return drawable;
}
} // namespace

//==============================================================================
ExpansionBrowserSidebar::FilterTab::FilterTab (const juce::String& captionText, data::DataValue* statusValue, bool spinnerWhileLoading)
    : showsSpinner (spinnerWhileLoading)
{
    selectionTween.setValue (0.0f);
    hoverTween.setValue (0.0f);

    caption.setText (captionText, juce::dontSendNotification);
    caption.setFont (style::fonts::main (captionHeight));
    caption.setJustificationType (juce::Justification::centredLeft);
    caption.setBorderSize (juce::BorderSize<int> (0));
    // Both labels ignore the mouse, so that hover and clicks arrive at the tab itself; mouseUp
    // relies on this.
    caption.setInterceptsMouseClicks (false, false);
    addAndMakeVisible (caption);

    countLabel.setFont (style::fonts::panel (countHeight));
    countLabel.setJustificationType (juce::Justification::centred);
    countLabel.setBorderSize (juce::BorderSize<int> (0));
    countLabel.setColour (juce::Label::textColourId, juce::Colour (style::colours::text::primary));
    countLabel.setInterceptsMouseClicks (false, false);
    addAndMakeVisible (countLabel);

    // The leading spaces of captions such as "   Free" are for looks and are cut from the
    // accessible title.
    setTitle (captionText.trim());
    refreshColours();

    // Without a status value the tab never shows a spinner and its count stays visible.
    if (statusValue != nullptr)
        statusValue->addCallback (handles, [this] (juce::var& v) { onStatusChanged (v); }, this);
}

// Ends the status callback before the labels and spinner it uses are destroyed.
ExpansionBrowserSidebar::FilterTab::~FilterTab() { handles.clear(); }

// The badge goes behind the number, or it would cover it. Setting the current count again then
// brings the badge's visibility and the text colour in line, whether or not a count was set
// before.
void ExpansionBrowserSidebar::FilterTab::addBadge()
{
    badge = std::make_unique<juce::DrawableRectangle>();
    badge->setFill (juce::Colour (style::colours::accent::attention));
    badge->setCornerSize ({ 8.0f, 8.0f });
    badge->setInterceptsMouseClicks (false, false);
    addChildComponent (*badge);
    badge->toBehind (&countLabel);
    setCount (count);
}

void ExpansionBrowserSidebar::FilterTab::setSelected (bool shouldBeSelected, bool immediately)
{
    // Returning here keeps a repeated call from restarting the fade, so selectTab can call this on
    // all tabs.
    if (shouldBeSelected == selected)
        return;

    selected = shouldBeSelected;
    const auto target = selected ? 1.0f : 0.0f;
    if (immediately)
    {
        // No animation step runs on this path, so the colours and the background are refreshed by
        // hand.
        selectionTween.setValue (target);
        refreshColours();
        repaint();
        return;
    }
    selectionTween.animateToAtSpeed (target, 1.0f / animationTime, [this] (float&) { refreshColours(); repaint(); });
}

// Pads to four characters: 7 becomes "   7", 12 becomes "  12", and longer numbers stay whole.
// Zero and negative counts give an empty text.
juce::String ExpansionBrowserSidebar::formatCount (int n)
{
    return n > 0 ? juce::String (n).paddedLeft (' ', 4) : juce::String();
}

void ExpansionBrowserSidebar::FilterTab::setCount (int newCount)
{
    count = newCount;
    countLabel.setText (formatCount (count), juce::dontSendNotification);
    if (badge != nullptr)
    {
        badge->setVisible (count >= 1);
        // Dark text on the badge, light text without it.
        countLabel.setColour (juce::Label::textColourId, juce::Colour (count >= 1 ? style::colours::background::dark : style::colours::text::primary));
    }
}

void ExpansionBrowserSidebar::FilterTab::setIndented()
{
    // The indent is used in resized, so the layout is run again to move the caption.
    indentLevel = 1;
    resized();
}

void ExpansionBrowserSidebar::FilterTab::onStatusChanged (const juce::var& value)
{
    // In state 1 the count is hidden, and a tab created with a spinner shows it in the same place.
    // In other states the spinner is deleted and the count returns.
    const auto state = model::ExpansionManagerModel::readListState (value);
    if (showsSpinner && state == 1)
    {
        if (spinner == nullptr)
        {
            spinner = std::make_unique<Spinner>();
            spinner->setInterceptsMouseClicks (false, false);
            addAndMakeVisible (*spinner);
        }
        // A new spinner has no bounds yet, and the tab's own size has not changed, so the layout
        // must be started here.
        resized();
    }
    else
    {
        spinner.reset();
    }
    countLabel.setVisible (state != 1);
}

void ExpansionBrowserSidebar::FilterTab::refreshColours()
{
    // The stronger of the two fades wins, so a selected tab stays white when the pointer leaves
    // it.
    const auto amount = std::max (selectionTween.getValue(), hoverTween.getValue());
    caption.setColour (juce::Label::textColourId, juce::Colour (style::colours::text::dim).interpolatedWith (juce::Colours::white, amount));
}

void ExpansionBrowserSidebar::FilterTab::mouseEnter (const juce::MouseEvent&)
{
    hoverTween.animateToAtSpeed (1.0f, 1.0f / animationTime, [this] (float&) { refreshColours(); });
}

void ExpansionBrowserSidebar::FilterTab::mouseExit (const juce::MouseEvent&)
{
    hoverTween.animateToAtSpeed (0.0f, 1.0f / animationTime, [this] (float&) { refreshColours(); });
}

void ExpansionBrowserSidebar::FilterTab::mouseUp (const juce::MouseEvent& event)
{
    // A press that is dragged off the tab and released outside does nothing, and neither does a
    // click on the tab already selected, so its filters are not applied again.
    if (event.eventComponent == this && getLocalBounds().contains (event.getPosition()) && ! selected && onClick != nullptr)
        onClick (*this);
}

void ExpansionBrowserSidebar::FilterTab::paint (juce::Graphics& g)
{
    const auto s = selectionTween.getValue();
    // The highlight reaches about a tenth opacity when fully selected; at s = 0.5 the alpha is 13
    // of 255.
    if (s > 0.0f)
        g.fillAll (juce::Colour (style::colours::text::primary).withAlpha ((juce::uint8) juce::roundToInt (25.5f * s)));
}

void ExpansionBrowserSidebar::FilterTab::resized()
{
    const auto w = getWidth(), h = getHeight();
    // At a width of 230, b is 170 and c is 180, so the count box spans 180 to 220 and leaves 10
    // pixels on the right. The caption ends at e = 180 and is 170 wide, or 140 when indented by
    // one level. In very narrow tabs e falls below x0, and the caption's width is held at 0.
    const auto b = w >= 21 ? w - 60 : -40;
    const auto c = b + 10;
    const auto e = std::max (0, b) + std::min (c, 10);
    const auto x0 = 10 + 30 * indentLevel;
    caption.setBounds (x0, 0, std::max (0, e - x0), h);
    const juce::Rectangle<int> countBox (c, (h - 16) / 2, 40, 16);
    countLabel.setBounds (countBox);
    // Badge, spinner and count share one box, so they cover each other exactly.
    if (badge != nullptr)
        badge->setRectangle (juce::Parallelogram<float> (countBox.toFloat()));
    if (spinner != nullptr)
        spinner->setBounds (countBox);
}

//==============================================================================
bool ExpansionBrowserSidebar::sortByName (const juce::ValueTree& a, const juce::ValueTree& b)
{
    const auto na = a.getProperty ("name").toString(), nb = b.getProperty ("name").toString();
    // Equal names fall back on the ids, which the store keeps unique, for a fixed order.
    if (na == nb)
        return a != b && a.getProperty ("id").toString() < b.getProperty ("id").toString();
    // Natural order ignores case and compares digits as numbers, so "Pack 2" comes before "Pack
    // 10".
    return na.compareNatural (nb, false) < 0;
}

// An item counts as premium when it has a "premium" child, whatever that child contains. Within
// each group names are in natural order, and an item never sorts before itself, as a sort
// comparison requires.
bool ExpansionBrowserSidebar::sortPremiumFirst (const juce::ValueTree& a, const juce::ValueTree& b)
{
    const auto pa = a.getChildWithName ("premium").isValid(), pb = b.getChildWithName ("premium").isValid();
    if (pa != pb)
        return pa;
    if (a == b)
        return false;
    return a.getProperty ("name").toString().compareNatural (b.getProperty ("name").toString(), false) < 0;
}

// The tabs hold pointers to the model's status values, so the model must outlive the sidebar. Free
// and Premium watch the same value as Available but show no spinner of their own.
ExpansionBrowserSidebar::ExpansionBrowserSidebar (model::ExpansionManagerModel& modelToUse)
    : model (&modelToUse),
      installedTab ("Installed", &modelToUse.installedListPopulating, true),
      availableTab ("Available", &modelToUse.availableExpansionsState, true),
      freeTab ("   Free", &modelToUse.availableExpansionsState, false),
      premiumTab ("   Premium", &modelToUse.availableExpansionsState, false),
      updateTab ("Update", &modelToUse.availableExpansionsState, true),
      installButton ("Install from local file...")
{
    // Holds because paint fills the whole area; it spares the parent from drawing behind the
    // sidebar.
    setOpaque (true);
    barColourTween.setValue (juce::Colours::white);

    availableTab.makeFilters = [] { return makeFilterList<model::Filter_Available>(); };
    availableTab.sortFunction = sortPremiumFirst;
    availableTab.accentColour = juce::Colour (hotPink);
    // A hue turn of 0.1 either way sets Premium and Free apart from Available while keeping them
    // close to it.
    premiumTab.makeFilters = [] { return makeFilterList<model::Filter_Available, model::Filter_Premium>(); };
    premiumTab.sortFunction = sortByName;
    premiumTab.accentColour = juce::Colour (hotPink).withRotatedHue (0.1f);
    freeTab.makeFilters = [] { return makeFilterList<model::Filter_Available, model::Filter_Free>(); };
    freeTab.sortFunction = sortByName;
    freeTab.accentColour = juce::Colour (hotPink).withRotatedHue (-0.1f);
    updateTab.makeFilters = [] { return makeFilterList<model::Filter_UpdateAvailable>(); };
    updateTab.sortFunction = sortByName;
    updateTab.accentColour = juce::Colour (style::colours::accent::store).withRotatedHue (0.5f);
    installedTab.makeFilters = [] { return makeFilterList<model::Filter_Installed>(); };
    installedTab.sortFunction = sortByName;
    installedTab.accentColour = juce::Colour (style::colours::accent::store);
    premiumTab.setIndented();
    freeTab.setIndented();
    updateTab.addBadge();

    // This is the order from top to bottom, and a null entry stands for a gap. Loops over the list
    // must test for null.
    tabList = { &availableTab, &premiumTab, &freeTab, nullptr, &updateTab, nullptr, &installedTab };
    for (auto* tab : tabList)
    {
        if (tab == nullptr)
            continue;
        addAndMakeVisible (*tab);
        tab->onClick = [this] (FilterTab& clicked) { selectTab (clicked, false); };
    }

    // The subscription reports later changes, so the first counts are taken here.
    updateCounts();
    model->onItemsChanged.addToHandleList (handles, [this] { updateCounts(); }, &ownerToken);

    bar.setRectangle (juce::Parallelogram<float> (juce::Rectangle<float> (0.0f, 0.0f, (float) barWidth, (float) tabHeight)));
    bar.setFill (barColourTween.getValue());
    bar.setAlwaysOnTop (true);
    bar.setInterceptsMouseClicks (false, false);
    addAndMakeVisible (bar);

    availableTab.setSelected (true, true);
    // Also gives the model its first filters. The tabs have no bounds yet, so the bar starts at y
    // = 0 and resized moves it to its tab.
    selectTab (availableTab, true);

    const juce::Colour hover (style::colours::accent::store);
    installButton.setFont (style::fonts::main (installCaptionHeight));
    installButton.setLabelMargins (juce::BorderSize<int> (6, 0, 0, 0));
    installButton.setColours ({ juce::Colour (style::colours::text::dim), juce::Colours::transparentBlack, hover, juce::Colours::transparentBlack,
                                hover.interpolatedWith (juce::Colours::white, 0.75f), juce::Colours::transparentBlack });
    installButton.setTitle ("Install from local file...");
    installButton.addOnClick (handles, [this] (bool clicked) { if (clicked) installFromLocalFile(); });
    addAndMakeVisible (installButton);

    decoration = makeDecoration();
    decoration->setInterceptsMouseClicks (false, false);
    addAndMakeVisible (*decoration);
    // It is added last and would otherwise cover the tabs and the button.
    decoration->toBack();
}

ExpansionBrowserSidebar::~ExpansionBrowserSidebar()
{
    handles.clear();
    chooser.reset();
}

// The tab must belong to this sidebar, because its address is kept in selectedTab and compared
// with the list. Other tabs are deselected in the same pass, so one tab at most is selected.
void ExpansionBrowserSidebar::selectTab (FilterTab& tab, bool immediately)
{
    for (auto* t : tabList)
        if (t != nullptr)
            t->setSelected (t == &tab, immediately);
    selectedTab = &tab;

    if (immediately)
    {
        barStartY = barTargetY = tab.getY();
        placeBar (tab.getY());
        barColourTween.setValue (tab.accentColour);
        bar.setFill (tab.accentColour);
    }
    else
    {
        // Starting from the bar's present position, not the old tab's, lets a click during a
        // running slide carry on without a jump.
        barStartY = bar.getY();
        barTargetY = tab.getY();
        barTween.start (0.0f, 1.0f, barTime,
                        [this] (float& t)
                        {
                            // Smoothstep: slow at both ends, with p = 0.5 at t = 0.5. From
                            // Available at y = 8 to Installed at y = 144, t = 0.25 gives p = 0.156
                            // and y = 8 + 21 = 29. At t = 1 the bar lands exactly on its target.
                            const auto p = (3.0f - 2.0f * t) * t * t;
                            placeBar (barStartY + (int) ((float) (barTargetY - barStartY) * p));
                        });
        const auto from = barColourTween.getValue(), to = tab.accentColour;
        // The fade's length follows the distance between the colours in RGB, so all fades run at
        // the same rate. Black to white, a distance of 1.73, would take 0.52, and equal colours
        // take no time.
        const auto distance = std::sqrt (juce::square (from.getFloatRed() - to.getFloatRed())
                                         + juce::square (from.getFloatGreen() - to.getFloatGreen())
                                         + juce::square (from.getFloatBlue() - to.getFloatBlue()));
        barColourTween.start (from, to, distance * barTime, [this] (juce::Colour& c) { bar.setFill (c); });
    }

    if (tab.makeFilters != nullptr)
    {
        auto filters = tab.makeFilters();
        // Filters and sort function are both set before applyFilters, so the list is rebuilt with
        // the two in agreement.
        model->setFilters (filters);
        model->setSortFunction (tab.sortFunction);
        model->applyFilters();
    }
    else
    {
        model->clearFilters (true);
    }
}

void ExpansionBrowserSidebar::placeBar (int y)
{
    bar.setTopLeftPosition (bar.getX(), y);
}

void ExpansionBrowserSidebar::updateCounts()
{
    // Each tab is counted with its own filters, so its number does not depend on which tab is
    // selected.
    for (auto* tab : tabList)
        if (tab != nullptr && tab->makeFilters != nullptr)
            tab->setCount (model->countMatchingItems (tab->makeFilters()));
}

void ExpansionBrowserSidebar::installFromLocalFile()
{
    // The chooser exists from launch until its result has been handled, so a second click
    // meanwhile opens no second dialog.
    if (chooser != nullptr)
        return;

    juce::StringArray patterns;
    for (const auto* extension : model::expansionInstallerExtensions)
        patterns.add (juce::String ("*.") + extension);

    // Kept in a member because launchAsync returns at once and the chooser must live until its
    // callback. The patterns are joined with semicolons, as in "*.exw;*.abc".
    chooser = std::make_unique<juce::FileChooser> ("Install Expansion from local file", juce::File::getSpecialLocation (juce::File::userDesktopDirectory),
                                                   patterns.isEmpty() ? juce::String ("*") : patterns.joinIntoString (";"));
    chooser->launchAsync (juce::FileBrowserComponent::openMode | juce::FileBrowserComponent::canSelectFiles,
                          [alive = lifetimeGuard.getWeakPtr(), this] (const juce::FileChooser& dialog)
                          {
                              if (alive.expired())
                                  return;
                              // The result is copied out now, as the chooser is gone by the time
                              // the file is installed.
                              const auto file = dialog.getResult();
                              // The dialog may not be deleted inside its own callback.
                              juce::MessageManager::callAsync ([alive, this, file]
                                                               {
                                                                   // Tested again because the sidebar may be deleted
                                                                   // between the dialog's callback and this queued
                                                                   // call.
                                                                   if (alive.expired())
                                                                       return;
                                                                   // Released before the install starts, so the button
                                                                   // can open a new dialog while the package is still
                                                                   // being unpacked.
                                                                   chooser.reset();
                                                                   installChosenFile (file);
                                                               });
                          });
}

void ExpansionBrowserSidebar::installChosenFile (const juce::File& file)
{
    // Cancelling the dialog is not a failure.
    if (file.getFullPathName().isEmpty())
        return;

    model->installFromFileInBackground (file, {},
                                        [alive = lifetimeGuard.getWeakPtr(), this] (const juce::String& error)
                                        {
                                            // The install can outlast the sidebar, in which case
                                            // the result is dropped without a message.
                                            if (alive.expired())
                                                return;
                                            if (error.isEmpty())
                                                model->onNotification.call (model::ExpansionManagerModel::Success,
                                                                            "Expansion installed successfully.", &ownerToken);
                                            else
                                                model->onNotification.call (model::ExpansionManagerModel::Error,
                                                                            "Failed to install expansion: " + error, &ownerToken);
                                        });
}

// Lies halfway between the body and dark colours. The decoration sits at 0.8 between the same two,
// so it shows as a faint shape on this background.
juce::Colour ExpansionBrowserSidebar::backgroundColour() const
{
    return juce::Colour (style::colours::panel::body).interpolatedWith (juce::Colour (style::colours::background::dark), 0.5f);
}

void ExpansionBrowserSidebar::paint (juce::Graphics& g)
{
    g.fillAll (backgroundColour());
}

void ExpansionBrowserSidebar::paintOverChildren (juce::Graphics& g)
{
    const auto w = getWidth(), h = getHeight();
    const auto background = backgroundColour();
    g.setColour (background.interpolatedWith (juce::Colour (style::colours::text::primary), 0.1f));
    // The tabs are laid out narrower by dividerWidth, so this strip at the right edge does not cut
    // into them.
    g.fillRect (w - dividerWidth, 0, dividerWidth, h);
    g.setColour (background.interpolatedWith (juce::Colour (style::colours::text::primary), 0.05f));
    // A two pixel line that ends four pixels above the install button; with the button at y = 194
    // it covers 188 to 190.
    g.fillRect (4, installButton.getY() - 4 - 2, std::max (0, w - dividerWidth - 8), 2);
}

// The tabs land at y = 8, 38, 68, 106 and 144, with 8 extra pixels at each null entry. The list
// ends at 174, which puts the install button at 194.
void ExpansionBrowserSidebar::resized()
{
    const auto w = getWidth(), h = getHeight();
    int y = 8;
    for (auto* tab : tabList)
    {
        if (tab == nullptr)
        {
            y += gapHeight;
            continue;
        }
        tab->setBounds (0, y, std::max (0, w - dividerWidth), tabHeight);
        y += tabHeight;
    }

    if (selectedTab != nullptr)
    {
        // A running slide would go on towards the old position, so it is stopped and the bar is
        // set on the tab's new place at once.
        barTween.stop();
        barTargetY = selectedTab->getY();
        placeBar (barTargetY);
    }

    const auto captionFont = style::fonts::main (installCaptionHeight);
    installButton.setBounds (15, y + 20, installButton.getContentWidth(), (int) std::ceil (captionFont.getHeight()) + 6);

    // The decoration fills a square in the lower half, with 10 pixels free below: at h = 550 it
    // starts at 275 with a side of 265 and ends at 540. Its negative x pushes it partly out on the
    // left. For very small heights the side is held at 0.
    const auto top = std::min (h / 2, h - 10);
    const auto side = std::max (0, h - h / 2 - 10);
    decoration->setTransformToFit (juce::Rectangle<float> ((float) -(std::max (0, w - dividerWidth) / 2), (float) top, (float) side, (float) side),
                                   juce::RectanglePlacement::centred);
}
} // namespace view
