#pragma once

#include "model/map/Map.h"
#include "model/map/MapFilterModel.h"
#include "model/map/MapListModel.h"
#include "model/Settings.h"

#include <juce_gui_basics/juce_gui_basics.h>

namespace view
{
/** The map's samples as a sortable table. Empty until it is built. */
class MapListView : public juce::Component
{
public:
    MapListView (model::MapListModel&, model::MapFilterModel&, model::Map&, model::Settings&) {}
    ~MapListView() override = default;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (MapListView)
};
} // namespace view
