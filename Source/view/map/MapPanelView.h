#pragma once

#include "data/CallbackList.h"
#include "view/toolkit/HelpSection.h"
#include "view/toolkit/Tween.h"

#include <juce_gui_basics/juce_gui_basics.h>

namespace model
{
class DrumKit;
class Map;
class Settings;
} // namespace model

namespace view
{
class DataView;
class MapFilterView;
class MapListView;
class MapOptionsBarView;
class ZoomView;

/** The part of the main window that shows the open map: the map display (or, in list mode,
    the list) with the zoom control and the options bar over its right side, and the filter
    panel sliding in from the right edge with a draggable left edge. It follows the map's
    "map_mode" and "map_filters_show_hide". Belongs to one map, which outlives it. */
class MapPanelView : public juce::Component, private juce::ComponentListener, public HelpSectionSource
{
public:
    static constexpr int optionsBarHeight = 168;
    static constexpr int optionsBarWidth = 122;
    static constexpr int firstFilterWidth = 240;
    static constexpr float filterSlideSpeed = 3.3333333f;

    MapPanelView (model::Map& map, model::DrumKit& drumKit, model::Settings& settings);
    ~MapPanelView() override;

    DataView& getDataView() noexcept { return *dataView; }
    ZoomView& getZoomView() noexcept { return *zoomView; }
    MapOptionsBarView& getOptionsBar() noexcept { return *optionsBar; }
    MapFilterView& getFilterView() noexcept { return *filterView; }
    MapListView* getListView() const noexcept { return listView.get(); }
    juce::ResizableEdgeComponent& getFilterEdge() noexcept { return *filterEdge; }
    const juce::ComponentBoundsConstrainer& getFilterConstrainer() const noexcept { return filterConstrainer; }
    float getFilterAmount() const noexcept { return filterTween.getValue(); }

    void paint (juce::Graphics& g) override;
    bool keyPressed (const juce::KeyPress& key) override;
    void resized() override;
    std::unique_ptr<HelpSection> getHelpSection() override;

private:
    void componentMovedOrResized (juce::Component& component, bool wasMoved, bool wasResized) override;
    void mapModeChanged (int mode);
    void filtersShownChanged (bool shown);

    model::Map& map;
    model::DrumKit& drumKit;
    model::Settings& settings;
    std::unique_ptr<DataView> dataView;
    std::unique_ptr<ZoomView> zoomView;
    std::unique_ptr<MapListView> listView;
    std::unique_ptr<MapOptionsBarView> optionsBar;
    std::unique_ptr<MapFilterView> filterView;
    std::unique_ptr<juce::ResizableEdgeComponent> filterEdge;
    juce::ComponentBoundsConstrainer filterConstrainer;
    int filterWidth = firstFilterWidth;
    bool placingFilters = false;
    Tween<float> filterTween { *this };
    data::CallbackHandles handles;
    const char ownerToken = 0;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (MapPanelView)
};
} // namespace view
