#include "DataView.h"

#include "model/analysis/LibraryData.h"
#include "model/DrumCategory.h"
#include "model/DrumKit.h"
#include "model/Sample.h"
#include "model/Settings.h"
#include "model/map/LibraryElement.h"
#include "model/map/Map.h"
#include "model/map/MapFilterModel.h"
#include "view/StyleSheet.h"
#include "view/map/CategoryLabel.h"
#include "view/map/GalaxyTilePainter.h"

#include <cmath>
#include <limits>

namespace view
{
namespace
{
constexpr const char* tooltipText = "Alt + Drag: scroll without selecting. Right-click sample: Hot Swap to drum.";
constexpr float lowestZoom = 0.002f;
constexpr float highestZoom = 0.3f;
constexpr float fitShare = 0.9f;
/** The stored zoom's limits reach far below the fit of most maps, where the map is a speck:
    zooming out stops at this share of the fit. */
constexpr float lowestShareOfFit = 0.5f;
constexpr float wheelZoomSeconds = 0.2f;
constexpr float keyZoomSeconds = 0.3f;
constexpr float panSeconds = 1.0f;
constexpr int inertiaIntervalMs = 16;
constexpr float inertiaStartSpeed = 5.0f;
constexpr float inertiaStopSpeed = 1.0f;
constexpr double inertiaFrameSeconds = 1.0 / 60.0;
constexpr float inertiaDecayBase = 0.8f;
constexpr float inertiaDecayRange = 0.19999999f;
constexpr float labelSpread = 1.1f;
constexpr float labelMapScaleExtent = 37000.0f;
constexpr int downloadButtonInset = 12;
constexpr int downloadButtonBottom = 56;
constexpr int downloadButtonSize = 50;

float lengthOf (juce::Point<float> p) noexcept { return std::hypot (p.x, p.y); }
} // namespace

DataView::DataView (model::Map& map, model::DrumKit& kit, model::Settings& settingsToUse)
    : TooltipSource (tooltipText), mapModel (map), drumKit (kit), settings (settingsToUse),
      galaxyPainter (std::make_unique<GalaxyTilePainter>())
{
    data::assertMessageThread();
    setTitle ("Map Display");
    setOpaque (true);
    setWantsKeyboardFocus (true);

    createCategoryLabels();

    for (auto& pulse : triggerPulses)
        pulse = std::make_unique<Pulse> (*this);
    for (auto& pulse : trailPulses)
        pulse = std::make_unique<Pulse> (*this);

    downloadButton = std::make_unique<CloudMapDownloadButton> (map);
    addChildComponent (*downloadButton);

    subscribe();
    bindShortcuts();
}

DataView::~DataView()
{
    tileRedraw.cancel();
    selectedPadHandles.clear();
    padRecords.clear();
    settingsHandles.clear();
    mapHandles.clear();
    stopTimer();
    zoomTween.stop();
    panTween.stop();
    selectionTween.stop();
    categoryLabels.clear();
}

void DataView::subscribe()
{
    drumKit.watchChildrenOfType<model::Sample> (
        mapHandles, [this] (model::Sample* pad) { padAdded (pad); }, [this] (model::Sample* pad) { padRemoved (pad); },
        &ownerToken);

    mapModel.mapMode.addCallback (
        mapHandles,
        [this] (juce::var& value)
        {
            mapMode = model::Map::modeOf (value);
            markForLayout (true);
        },
        &ownerToken);

    // Another writer of the zoom (the zoom slider, a restored state) moves the view off its fit;
    // the stored zoom handed over as this subscribes does not.
    mapModel.dataViewZoom.addCallback (mapHandles, [this] (juce::var& value)
    {
        if (subscribed)
            leaveFit();
        zoomTween.stop();
        zoom = static_cast<float> (value);
        zoomTween.setValue (zoom);
        markZoomed();
    }, &ownerToken);

    // Only this display writes the translation, under its own token; a stored value arrives
    // while the translation is still zero, so adding it restores it.
    mapModel.isCloudMap.addCallback (mapHandles, [this] (juce::var& value) { downloadButton->setVisible ((bool) value); }, &ownerToken);
    mapModel.dataViewX.addCallback (mapHandles, [this] (juce::var& value)
    {
        panTween.stop();
        translation.x += static_cast<float> (value);
        markForLayout (false);
    }, &ownerToken);
    mapModel.dataViewY.addCallback (mapHandles, [this] (juce::var& value)
    {
        panTween.stop();
        translation.y += static_cast<float> (value);
        markForLayout (false);
    }, &ownerToken);

    mapModel.onLocateSample.addToHandleList (mapHandles, [this] (int index)
    {
        if (isExistingPoint (index))
            panToPoint (-pointPosition (index));
    }, &ownerToken);

    mapModel.showWeightsOnMap.addCallback (mapHandles, [this] (juce::var&) { optionChanged(); }, &ownerToken);
    mapModel.triggerOnHover.addCallback (mapHandles, [this] (juce::var& value) { triggerOnHover = static_cast<bool> (value); },
                                         &ownerToken);
    mapModel.showCategoryColours.addCallback (mapHandles, [this] (juce::var& value)
    {
        showCategoryColours = static_cast<bool> (value);
        optionChanged();
    }, &ownerToken);

    drumKit.selectedDrums.addCallback (mapHandles, [this] (juce::var& value) { selectedDrumsChanged (value); }, &ownerToken);

    mapModel.onSamplesChanged.addToHandleList (mapHandles, [this] (std::vector<juce::uint64>&)
    {
        galaxySamples.reset();
        rebuildGrid (true, false);
        optionChanged();
    }, &ownerToken);

    if (auto* filterModel = mapModel.getFilterModel())
        filterModel->onFilterChanged.addToHandleList (mapHandles, [this] { onFilterChanged(); }, &ownerToken);

    subscribed = true;
}

void DataView::optionChanged()
{
    frame.markDirty();
    if (mapMode == model::Map::galaxyMode)
        markForLayout (true);
    else if (mapMode == model::Map::earthMode)
        repaint();
}

void DataView::onFilterChanged()
{
    markForLayout (true);

    const auto* filterModel = mapModel.getFilterModel();
    if (filterModel == nullptr)
        return;

    const auto& counts = filterModel->getCategoryCounts();
    for (auto& label : categoryLabels)
        if (const auto found = counts.find (label->getCategory()); found != counts.end())
            label->setDimmed (found->second.visible == 0);
}

void DataView::markForLayout (bool fullRebuild)
{
    needsLayout = true;
    frame.markDirty();
    needsFullRebuild = needsFullRebuild || fullRebuild;
    if (fullRebuild)
    {
        // Whatever changed may change the colours or places of the dots a redraw draws.
        galaxySamples.reset();
        tileRedraw.cancel();
    }
    repaint();
}

void DataView::markZoomed()
{
    // A change of zoom alone keeps the samples as the tiles show them; the layout sees from
    // the zoom the cells were laid out at that every cell is to be filled afresh.
    needsLayout = true;
    frame.markDirty();
    repaint();
}

void DataView::layoutForFrame()
{
    if (! needsLayout)
        return;

    const auto& laidOut = frame.getLaidOut();
    if (mapMode == model::Map::galaxyMode && ! needsFullRebuild && laidOut.zoom > 0.0f && zoom > 0.0f && zoom != laidOut.zoom
        && framing().hasGridOf (laidOut))
    {
        requestTileRedraw();
        frame.markDirty();
        finishLayout();
        return;
    }
    updateLayoutIfNeeded();
}

void DataView::updateLayoutIfNeeded()
{
    if (! needsLayout && ! isShowingScaledTiles())
        return;

    const auto changed = needsFullRebuild;
    rebuildGrid (needsFullRebuild || zoom != frame.getLaidOut().zoom, false);
    needsFullRebuild = false;
    // The samples a zoom's tiles are drawn from are taken with the layout that a change of them
    // brings, which draws every tile anyway, rather than on the zoom's first frame.
    if (changed && mapMode == model::Map::galaxyMode)
        (void) getGalaxySamples();
    finishLayout();
}

void DataView::finishLayout()
{
    layoutCategoryLabels();

    const auto w = static_cast<float> (getWidth());
    const auto h = static_cast<float> (getHeight());
    const auto r = fitZoom > 0.0f ? zoom / fitZoom : 1.0f;
    // The watermark drifts at 0.6 of the samples' speed, for a sense of depth, in whole
    // pixels: a pan then only moves its picture.
    frame.getBackground().place ({ w * r, 1.5f * h * r }, { juce::roundToInt (0.6f * zoom * translation.x + w / 2.0f),
                                                            juce::roundToInt (0.6f * zoom * translation.y + h / 2.0f) });
    needsLayout = false;
}

std::shared_ptr<const std::vector<DataView::GalaxySample>> DataView::getGalaxySamples()
{
    if (galaxySamples != nullptr)
        return galaxySamples;

    refreshPlaces();
    const auto* filterModel = mapModel.getFilterModel();
    const auto filterActive = filterModel != nullptr && static_cast<bool> (filterModel->filterActive.getValue());
    const auto showWeights = static_cast<bool> (mapModel.showWeightsOnMap.getValue());
    auto samples = std::make_shared<std::vector<GalaxySample>> (places.size());
    for (size_t i = 0; i < places.size(); ++i)
    {
        const auto& place = places[i];
        auto& sample = (*samples)[i];
        sample.x = place.x;
        sample.y = place.y;
        sample.visible = place.visible;
        if (! place.visible)
            continue;
        // The colour as a layout on the message thread chooses it.
        const auto point = static_cast<int> (i);
        const auto out = filterActive && isFilteredOut (point);
        const auto colour = showCategoryColours || showWeights || out ? galaxyDotColour (point, out, showWeights) : juce::Colour (place.colour);
        sample.colour = colour.getPixelARGB();
    }
    galaxySamples = std::move (samples);
    return galaxySamples;
}

void DataView::requestTileRedraw()
{
    // A pan keeps the tiles a redraw at this zoom draws: they travel with their cells.
    const auto now = framing();
    if (tileRedraw.isRunning() && redrawFraming.zoom == now.zoom && redrawFraming.hasGridOf (now)
        && redrawFraming.subPixel() == now.subPixel())
        return;

    redrawFraming = now;
    auto samples = getGalaxySamples();
    const auto placement = GalaxyTilePainter::place (zoom, translation, gridOffset(), getColumns(), getRows(), getGalaxyDotSize());
    const auto origin = cellOf ({});
    tileRedraw.start<TileRedraw> ([samples, placement, now, origin] (data::BackgroundJob::Control& control)
    {
        TileRedraw redraw { now, {}, origin };
        GalaxyTilePainter painter;
        painter.drawAll (redraw.grid, placement, *samples, control.getCancelFlag());
        return redraw;
    }, [this] (TileRedraw redraw) { installTiles (std::move (redraw)); });
}

void DataView::installTiles (TileRedraw redraw)
{
    const auto now = framing();
    if (needsFullRebuild || mapMode != model::Map::galaxyMode || redraw.framing.zoom != now.zoom
        || ! redraw.framing.hasGridOf (now) || redraw.framing.subPixel() != now.subPixel())
    {
        if (isShowingScaledTiles())
            markForLayout (false);
        return;
    }

    frame.install (std::move (redraw.grid), redraw.framing, redraw.origin);
    // The next layout moves the tiles by the whole cells panned since the redraw was asked for.
    markForLayout (false);
}

//==============================================================================
bool DataView::isExistingPoint (int point) const noexcept
{
    return point >= 0 && static_cast<size_t> (point) < mapModel.getPoints().size();
}

juce::Point<float> DataView::pointPosition (int point) const
{
    const auto& p = mapModel.getPoints()[static_cast<size_t> (point)];
    return { p.x, p.y };
}

juce::Point<float> DataView::mapToScreen (juce::Point<float> p) const noexcept
{
    return framing().mapToScreen (p);
}

juce::Point<float> DataView::screenToMap (juce::Point<float> s) const noexcept
{
    return framing().screenToMap (s);
}

DataView::Framing DataView::framing() const noexcept
{
    return { zoom, translation, getWidth(), getHeight(), getColumns(), getRows() };
}

juce::Point<float> DataView::gridOffset() const noexcept
{
    return MapFraming::gridOffsetOf (zoom, translation);
}

juce::Point<float> DataView::mapToGrid (juce::Point<float> p) const noexcept
{
    return framing().mapToGrid (p);
}

juce::Point<float> DataView::gridToScreen (juce::Point<float> g) const noexcept
{
    return framing().gridToScreen (g);
}

juce::Point<int> DataView::cellOf (juce::Point<float> p) const noexcept
{
    return framing().cellOf (p);
}

juce::Point<float> DataView::cellOrigin (juce::Point<float> p) const noexcept
{
    return gridToScreen (cellOf (p).toFloat());
}

//==============================================================================
void DataView::computeExtents()
{
    extentX = 0.0f;
    extentY = 0.0f;
    for (const auto& p : mapModel.getPoints())
    {
        extentX = juce::jmax (extentX, p.x, -p.x);
        extentY = juce::jmax (extentY, p.y, -p.y);
    }
    pointCount = static_cast<int> (mapModel.getPoints().size());
    indexPoints();
}

void DataView::computeFitZoom()
{
    if (getWidth() <= 0 || getHeight() <= 0)
    {
        fitZoom = 0.0f;
        return;
    }

    // An axis without extent puts no bound on the zoom; a map without any extent (no points,
    // or all at the origin) is shown at the default zoom.
    auto fit = std::numeric_limits<float>::max();
    if (extentY > 0.0f)
        fit = juce::jmin (fit, static_cast<float> (getHeight()) / 2.0f * fitShare / extentY);
    // The map is centred, so a strip covered on the right costs the same on the left.
    if (extentX > 0.0f)
        fit = juce::jmin (fit, juce::jmax (1.0f, static_cast<float> (getWidth()) / 2.0f - static_cast<float> (fitRightInset))
                                   * fitShare / extentX);
    fitZoom = fit < std::numeric_limits<float>::max() ? fit : defaultZoom;
}

float DataView::getLowestZoom() const
{
    return fitZoom > 0.0f && std::isfinite (fitZoom) ? fitZoom * lowestShareOfFit : 0.0f;
}

float DataView::snapZoom (float z) const
{
    // A view already further out (the slider's, a restored one) is not pulled in by zooming out.
    z = juce::jmax (z, juce::jmin (getLowestZoom(), zoom));
    if (const auto* limits = mapModel.dataViewZoom.getLimits())
        return limits->snap (z);
    return juce::jlimit (lowestZoom, highestZoom, z);
}

void DataView::setFitRightInset (int pixels)
{
    fitRightInset = juce::jmax (0, pixels);
    computeFitZoom();
}

void DataView::leaveFit()
{
    if (! static_cast<bool> (mapModel.hasPerformedInitialZoom.getValue()))
        mapModel.hasPerformedInitialZoom.setValue (true, &ownerToken);
}

void DataView::resetView()
{
    // Asked for the fit again, the view follows the display's size again.
    if (static_cast<bool> (mapModel.hasPerformedInitialZoom.getValue()))
        mapModel.hasPerformedInitialZoom.setValue (false, &ownerToken);

    // The fit is written as it is (not rounded to the zoom's step) but never outside its limits.
    const auto fit = fitZoom > 0.0f && std::isfinite (fitZoom) ? fitZoom : defaultZoom;
    zoomTween.stop();
    zoom = juce::jlimit (lowestZoom, highestZoom, fit);
    zoomTween.setValue (zoom);
    mapModel.dataViewZoom.setValue (zoom, &ownerToken);

    panTween.stop();
    translation = {};
    writeTranslation();
    markZoomed();
}

void DataView::zoomChanged()
{
    mapModel.dataViewZoom.setValue (zoom, &ownerToken);
    markZoomed();
}

void DataView::writeTranslation()
{
    mapModel.dataViewX.setValue (translation.x, &ownerToken);
    mapModel.dataViewY.setValue (translation.y, &ownerToken);
}

void DataView::setZoomAbout (float newZoom, juce::Point<float> anchorMap, juce::Point<float> anchorScreen)
{
    juce::ignoreUnused (anchorScreen);
    leaveFit();
    const auto before = mapToScreen (anchorMap);
    zoom = newZoom;
    const auto after = mapToScreen (anchorMap);
    translation -= (after - before) / zoom;
    zoomChanged();
}

void DataView::zoomTo (float newZoom)
{
    const auto target = snapZoom (newZoom);
    zoomTween.stop();
    const auto centre = getLocalBounds().toFloat().getCentre();
    const auto anchor = screenToMap (centre);
    zoomTween.start (zoom, target, keyZoomSeconds, [this, anchor, centre] (float& v) { setZoomAbout (v, anchor, centre); });
}

void DataView::mouseWheelMove (const juce::MouseEvent& event, const juce::MouseWheelDetails& wheel)
{
    const auto base = getZoomTarget();
    zoomTween.stop();
    const auto anchor = screenToMap (event.position);
    const auto target = snapZoom (base * (1.0f + wheel.deltaY));
    const auto mouse = event.position;
    zoomTween.start (zoom, target, wheelZoomSeconds, [this, anchor, mouse] (float& v) { setZoomAbout (v, anchor, mouse); });
}

void DataView::mouseMagnify (const juce::MouseEvent&, float scaleFactor)
{
    zoomTween.stop();
    const auto centre = getLocalBounds().toFloat().getCentre();
    setZoomAbout (snapZoom (zoom * scaleFactor), screenToMap (centre), centre);
    zoomTween.setValue (zoom);
}

void DataView::pan (juce::Point<float> delta)
{
    leaveFit();
    translation += delta / zoom;
    writeTranslation();
    markForLayout (false);
}

void DataView::panToPoint (juce::Point<float> target)
{
    leaveFit();
    panStart = translation;
    panEnd = target;
    panTween.start (0.0f, 1.0f, panSeconds, [this] (float& v)
    {
        const auto a = 2.0f * v;
        const auto e = a < 1.0f ? a * a / 2.0f : -((a - 1.0f) * (a - 3.0f) - 1.0f) / 2.0f;
        translation = panStart + (panEnd - panStart) * e;
        markForLayout (false);
    });
}

void DataView::timerCallback()
{
    if (lengthOf (velocity) <= inertiaStopSpeed)
    {
        velocity = {};
        stopTimer();
        return;
    }

    translation += velocity / zoom;
    writeTranslation();

    const auto now = std::chrono::steady_clock::now();
    const auto frames = std::chrono::duration<double> (now - lastInertiaTick).count() / inertiaFrameSeconds;
    const auto n = static_cast<int> (std::ceil (frames));
    if (n > 0)
    {
        const auto d = inertiaDecayBase + inertiaDecayRange * (1.0f - static_cast<float> (frames - std::floor (frames)));
        for (int i = 0; i < n; ++i)
            velocity *= d;
    }
    lastInertiaTick = now;
    markForLayout (false);
}

void DataView::mouseUp (const juce::MouseEvent&)
{
    mouseDragged = false;
    dragStarted = false;
    if (lengthOf (velocity) > inertiaStartSpeed)
    {
        lastInertiaTick = std::chrono::steady_clock::now();
        startTimer (inertiaIntervalMs);
    }
}

//==============================================================================
void DataView::resized()
{
    if (getWidth() <= 0 || getHeight() <= 0)
        return;

    downloadButton->setBounds (downloadButtonInset, getHeight() - downloadButtonBottom, downloadButtonSize, downloadButtonSize);
    frame.resize (getWidth(), getHeight());
    computeFitZoom();

    // Until the user moves the view it keeps fitting the display, whatever size the display
    // had at its first fit; the map's saved state carries that across a restart.
    if (! static_cast<bool> (mapModel.hasPerformedInitialZoom.getValue()))
    {
        resetView();
    }
    else
    {
        markForLayout (true);
    }
}

//==============================================================================
void DataView::createCategoryLabels()
{
    if (mapModel.getPoints().empty())
        return;

    computeExtents();
    markForLayout (true);
    categoryLabels.clear();
    frame.getLabels().clear();

    const auto* element = mapModel.getLibraryElement();
    const auto* data = element != nullptr ? element->getLibraryData() : nullptr;
    if (data == nullptr)
        return;

    const auto mapScale = extentX / labelMapScaleExtent;
    for (const auto& [key, row] : data->categoryLabels)
    {
        auto text = model::getCategoryDisplayName (key, false);
        // The map has room for the full names; the short ones are for pads.
        if (text == "hh closed")
            text = "hihat closed";
        else if (text == "hh open")
            text = "hihat open";

        auto label = std::make_unique<CategoryLabel> (model::drumCategoryFromName (key), juce::String (text),
                                                      juce::Point<float> (row.position_x, row.position_y) * model::Map::mapSize,
                                                      row.sample_count, mapScale);
        addAndMakeVisible (*label);
        categoryLabels.push_back (std::move (label));
    }
}

void DataView::layoutCategoryLabels()
{
    const auto w = static_cast<float> (getWidth());
    const auto h = static_cast<float> (getHeight());
    // Labels sized for the map but placed where their categories lie: on a small map they lie on
    // one another and run out past the edge, under the zoom slider. A label whose place is in view
    // is kept whole in view, clear of the slider, and out of the way of the labels before it.
    const auto room = getLocalBounds().withTrimmedRight (fitRightInset);
    std::vector<juce::Rectangle<int>> placed;
    for (auto& label : categoryLabels)
    {
        label->setZoomFactor (zoom / defaultZoom);
        const auto p = label->getPosition();
        const juce::Point<int> centre (static_cast<int> (w / 2.0f + labelSpread * zoom * (p.x + translation.x)),
                                       static_cast<int> (h / 2.0f + labelSpread * zoom * (p.y + translation.y)));
        label->setCentrePosition (centre);
        if (! room.contains (centre))
            continue;

        const auto bounds = clearOfLabels (label->getBounds().constrainedWithin (room), room, placed);
        label->setBounds (bounds);
        placed.push_back (bounds);
    }
}

juce::Rectangle<int> DataView::clearOfLabels (juce::Rectangle<int> bounds, juce::Rectangle<int> room,
                                              const std::vector<juce::Rectangle<int>>& placed)
{
    const auto overlapped = [&placed] (juce::Rectangle<int> r) -> const juce::Rectangle<int>*
    {
        for (const auto& other : placed)
            if (other.intersects (r))
                return &other;
        return nullptr;
    };

    // Downwards past each label in the way, then, where that leaves the room, upwards instead.
    for (const auto down : { true, false })
    {
        auto candidate = bounds;
        for (size_t step = 0; step <= placed.size(); ++step)
        {
            const auto* other = overlapped (candidate);
            if (other == nullptr)
                return candidate;
            candidate.setY (down ? other->getBottom() : other->getY() - candidate.getHeight());
            if (! room.contains (candidate))
                break;
        }
    }
    return bounds;
}

std::vector<std::unique_ptr<HelpItem_Base>> DataView::getHelpItems()
{
    std::vector<std::unique_ptr<HelpItem_Base>> items;
    items.push_back (std::make_unique<HelpItem> ("Download all Samples", downloadButton.get()));
    return items;
}
} // namespace view
