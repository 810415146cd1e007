#pragma once

#include "SampleDetailsView.h"

namespace view
{
/** The details of the sample picked on the map (the kit's "Map Select" pad), with the map's
    control bar in its content area. It follows the kit's map sample and the open map, not
    the pad selection. Message thread only. */
class QuarnMapSampleDetailsView : public SampleDetailsView
{
public:
    QuarnMapSampleDetailsView (model::DrumKit& kit, model::Application& application, data::UndoManager& undoManager);
    ~QuarnMapSampleDetailsView() override;

    void layoutSingleRow() override;
    void layoutTwoRows() override;
    std::unique_ptr<HelpSection> getHelpSection() override;

    model::Sample* getMapSample() const noexcept { return mapSample; }
    model::Map* getCurrentMap() const noexcept { return currentMap; }
    juce::Component& getMapControls() noexcept { return *mapControls; }

private:
    void onSampleAdded (model::Sample* sample);
    void onSampleRemoved (model::Sample* sample);

    model::Sample* mapSample = nullptr;
    model::Map* currentMap = nullptr;
    // SEAM: the map control bar (MapControlsView, branch "mapfilter") takes this slot once
    // merged; until then the slot is an empty component laid out in the content area.
    std::unique_ptr<juce::Component> mapControls;
    data::CallbackHandles sampleWatch, colourHandles, mapWatch;
    const char ownerToken = 0;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (QuarnMapSampleDetailsView)
};
} // namespace view
