#pragma once

#include "SampleDetailsView.h"
#include "view/map/MapControlsView.h"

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
    MapControlsView& getMapControls() noexcept { return *mapControls; }

private:
    void onSampleAdded (model::Sample* sample);
    void onSampleRemoved (model::Sample* sample);

    model::Sample* mapSample = nullptr;
    model::Map* currentMap = nullptr;
    std::unique_ptr<MapControlsView> mapControls;
    data::CallbackHandles sampleWatch, colourHandles, mapWatch;
    const char ownerToken = 0;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (QuarnMapSampleDetailsView)
};
} // namespace view
