#pragma once

#include "model/map/Map.h"
#include "model/map/MapFilterModel.h"

#include <juce_gui_basics/juce_gui_basics.h>

namespace view
{
/** The map's filter sections, sliding in from the right. Empty until it is built. */
class MapFilterView : public juce::Component
{
public:
    MapFilterView (model::Map&, model::MapFilterModel*) {}
    ~MapFilterView() override = default;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (MapFilterView)
};
} // namespace view
