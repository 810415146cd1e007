/*
 * Arranges the map display, list, zoom control, options bar and filter panel, and switches between
 * them as the map's values change. A mode change shows the display or the list, which is made on
 * first use and then kept. A change of the filters' visibility runs a tween whose every step calls
 * resized, and resized works out the whole layout from the tween's amount and the width the user
 * chose. The children must therefore all exist before a callback or listener can lead there.
 */
#include "MapPanelView.h"

#include "view/StyleSheet.h"
#include "model/DrumKit.h"
#include "model/map/Map.h"
#include "model/map/MapFilterModel.h"
#include "model/map/MapListModel.h"
#include "model/Settings.h"
#include "view/map/MapListCellPainter.h"
#include "view/map/DataView.h"
#include "view/map/MapFilterView.h"
#include "view/map/MapListView.h"
#include "view/map/MapOptionsBarView.h"
#include "view/map/ZoomView.h"
#include "view/toolkit/HelpSubSection.h"

namespace view
{
namespace
{
constexpr int panelListMode = model::Map::listMode;
constexpr int minimumFilterWidth = 200;
constexpr int minimumMapWidth = 160;
constexpr int edgeWidth = 4;
// Half of zoomHeight, which centres the slider on the display; change the two together.
constexpr int zoomHalfHeight = 130;
constexpr int zoomHeight = 260;
constexpr int zoomGap = 5;
constexpr int zoomRightInset = 36;
constexpr int zoomWidth = 26;
const juce::Colour filterLineColour { 0xff000000 };
} // namespace

MapPanelView::MapPanelView (model::Map& mapToUse, model::DrumKit& kit, model::Settings& settingsToUse)
    : map (mapToUse), drumKit (kit), settings (settingsToUse)
{
    setOpaque (true);
    setWantsKeyboardFocus (true);
    setTitle ("Map");

    dataView = std::make_unique<DataView> (map, drumKit, settings);
    addAndMakeVisible (*dataView);

    zoomView = std::make_unique<ZoomView> (map.dataViewZoom);
    addAndMakeVisible (*zoomView);

    optionsBar = std::make_unique<MapOptionsBarView> (map, drumKit, drumKit.getUndoManager());
    addAndMakeVisible (*optionsBar);

    filterView = std::make_unique<MapFilterView> (map, map.getFilterModel());
    // Sized before the listener is attached: a resize reported now would lead to resized, which
    // uses filterEdge while it is still null.
    filterView->setBounds (0, 0, firstFilterWidth, 0);
    addChildComponent (*filterView);
    filterView->addComponentListener (this);

    // Dragging the edge resizes the filter view directly, within the constrainer's limits; this
    // panel learns the new width as its component listener.
    filterEdge = std::make_unique<juce::ResizableEdgeComponent> (filterView.get(), &filterConstrainer,
                                                                 juce::ResizableEdgeComponent::leftEdge);
    filterEdge->setRepaintsOnMouseActivity (true);
    addChildComponent (*filterEdge);

    map.mapMode.addCallback (handles, [this] (juce::var& value) { mapModeChanged (static_cast<int> (value)); }, &ownerToken);

    const auto shown = static_cast<bool> (map.mapFiltersShowHide.getValue());
    filterTween.setValue (shown ? 1.0f : 0.0f);
    map.mapFiltersShowHide.addCallback (
        handles, [this] (juce::var& value) { filtersShownChanged (static_cast<bool> (value)); }, &ownerToken);
}

// The listener and the tween stop first, because both lead to resized, which uses the children.
// The edge goes before the view it resizes, and the list view before the map drops the list model
// that the view refers to.
MapPanelView::~MapPanelView()
{
    filterView->removeComponentListener (this);
    filterTween.stop();
    filterEdge.reset();
    filterView.reset();
    listView.reset();
    dataView.reset();
    zoomView.reset();
    optionsBar.reset();
    handles.clear();
    map.setListModel (nullptr);
}

void MapPanelView::mapModeChanged (int mode)
{
    dataView->setVisible (mode < panelListMode);
    zoomView->setVisible (dataView->isVisible());

    if (mode != panelListMode)
    {
        if (listView != nullptr)
            listView->setVisible (false);
        return;
    }

    if (listView != nullptr)
    {
        // Showing it is enough, since resized keeps placing the list while it is hidden.
        listView->setVisible (true);
    }
    else if (auto* filterModel = map.getFilterModel())
    {
        // The map holds the list model, so one that is already there is used as it is; the kit and
        // painter are set only on a model made here. It must exist before the view, which takes a
        // reference to it.
        if (map.getListModel() == nullptr)
        {
            map.setListModel (std::make_unique<model::MapListModel> (map, *filterModel));
            map.getListModel()->setDrumKit (&drumKit);
            map.getListModel()->setCellPainter (std::make_unique<MapListCellPainter>());
        }
        listView = std::make_unique<MapListView> (*map.getListModel(), *filterModel, map, settings);
        addAndMakeVisible (*listView);
        // The new list has no bounds until the layout runs again.
        resized();
    }

    // Focus can only be taken by a component that is on screen, and the list stays null when the
    // map has no filter model.
    if (listView != nullptr && listView->isShowing())
        listView->grabKeyboardFocus();
}

// The filter view is visible for the whole slide, in or out, but its edge only once fully open, so
// it cannot be dragged while moving. Reversing midway is harmless to this: the end step acts only
// on exactly 0 or 1.
void MapPanelView::filtersShownChanged (bool shown)
{
    if (shown)
        filterView->setVisible (true);
    else
        filterEdge->setVisible (false);

    filterTween.animateToAtSpeed (
        shown ? 1.0f : 0.0f, filterSlideSpeed, [this] (float&) { resized(); },
        [this] (float& reached)
        {
            if (reached == 0.0f)
                filterView->setVisible (false);
            else if (reached == 1.0f)
                filterEdge->setVisible (true);
        });
    resized();
}

bool MapPanelView::keyPressed (const juce::KeyPress& key)
{
    if (dataView == nullptr || ! dataView->isVisible())
        return false;
    // Focus moves to the display for the keys that follow, and this key is passed on by hand so
    // that it is not lost. In list mode the key is left unhandled.
    dataView->grabKeyboardFocus();
    return dataView->keyPressed (key);
}

void MapPanelView::componentMovedOrResized (juce::Component& component, bool, bool wasResized)
{
    // The user's width for the filters is kept while a narrow panel shows them narrower.
    if (&component == filterView.get() && wasResized && ! placingFilters)
    {
        filterWidth = filterView->getWidth();
        resized();
    }
}

void MapPanelView::resized()
{
    const auto w = getWidth();
    const auto h = getHeight();
    // Limits for dragging the edge: in a panel 1000 wide the filters can be 200 to 840 wide.
    filterConstrainer.setMinimumWidth (juce::jmin (w, minimumFilterWidth));
    filterConstrainer.setMaximumWidth (juce::jmax (w - minimumMapWidth, 0));

    auto t = filterTween.getValue();
    if (filterTween.isRunning())
        t = easeInOutQuad (t);

    // The filter panel keeps its width and stays pinned to the right edge; moving it does
    // not count as a resize, so this does not call itself back.
    // A panel narrowed after the filters were sized takes the room from them, never from the
    // map below its minimum; the filters keep their own minimum first.
    const auto widestFilters = juce::jmax (w - minimumMapWidth, juce::jmin (w, minimumFilterWidth));
    // With a chosen width of 240, a panel 1000 wide gives 240, one 380 wide gives 220, and one 300
    // wide gives 200, leaving the map 100.
    const auto fw = juce::jlimit (0, juce::jmax (widestFilters, 0), filterWidth);
    auto filterArea = juce::Rectangle<int> (w - fw, optionsBarHeight, fw, juce::jmax (h - optionsBarHeight, 0));
    // Shut, the panel lies wholly past the right edge; at half way a panel 240 wide is shifted by
    // 120.
    filterArea.translate (static_cast<int> ((1.0f - t) * static_cast<float> (fw)), 0);
    {
        const juce::ScopedValueSetter<bool> placing (placingFilters, true);
        filterView->setBounds (filterArea);
    }

    // The bar grows with the filters but never below its own width: in a panel 1000 wide it starts
    // at 878 when they are shut and at 760 when they are 240 wide and open.
    const auto ow = juce::jmax (w - filterView->getX(), optionsBarWidth);
    optionsBar->setBounds (w - ow, 0, ow, optionsBarHeight);

    const auto mapRight = filterView->isVisible() ? filterView->getX() : w;
    // Set before the bounds: a first fit on this resize must already keep clear of the zoom slider.
    dataView->setFitRightInset (zoomView->isVisible() ? zoomRightInset : 0);
    dataView->setBounds (0, 0, mapRight, h);

    if (zoomView->isVisible())
    {
        const auto display = dataView->getBounds();
        // Centred on the display unless that would touch the options bar: at a height of 600 the
        // centre gives 170, but the bar's bottom and gap give 173. At a height of 300 the slider
        // is cut to 173 to 295.
        auto top = juce::jmax (display.getY() + display.getHeight() / 2 - zoomHalfHeight, optionsBar->getBottom() + zoomGap);
        const auto bottom = juce::jmin (top + zoomHeight, display.getBottom() - zoomGap);
        // In a very low panel the bottom can lie above the top; this makes the height zero instead
        // of negative.
        top = juce::jmin (top, bottom);
        zoomView->setBounds (display.getRight() - zoomRightInset, top, zoomWidth, bottom - top);
    }

    if (listView != nullptr)
    {
        auto listRight = w;
        if (filterView->getX() < listRight)
            listRight = filterView->getX();
        // Unlike the map, the list does not run beneath the options bar, which would cover its
        // rows.
        listRight = juce::jmin (listRight, optionsBar->getX());
        listView->setBounds (0, 0, listRight, h);
    }

    filterEdge->setBounds (filterView->getX(), 0, edgeWidth, h);
}

void MapPanelView::paint (juce::Graphics& g)
{
    g.fillAll (juce::Colour (style::colours::background::field));
    if (filterView->isVisible())
    {
        g.setColour (filterLineColour);
        g.fillRect (filterView->getX(), 0, 1, optionsBar->getBottom());
    }
}

std::unique_ptr<HelpSection> MapPanelView::getHelpSection()
{
    auto section = std::make_unique<HelpSection> ("map", "Map", dataView.get());

    auto mapView = std::make_unique<HelpSubSection> ("Map View");
    mapView->addItem (std::make_unique<HelpItem> ("Map Display", dataView.get()));
    mapView->addItem (std::make_unique<HelpItem> ("Zoom", zoomView.get()));
    section->addItem (std::move (mapView));

    // The options subsection is given the bar itself, which supplies its own items through
    // getHelpItems.
    auto options = std::make_unique<HelpSubSection> ("Map Options");
    options->setComponent (optionsBar.get());
    section->addItem (std::move (options));
    return section;
}
} // namespace view
