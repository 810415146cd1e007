#pragma once

#include "data/UndoManager.h"
#include "model/DrumKit.h"
#include "model/map/Map.h"

#include <juce_gui_basics/juce_gui_basics.h>

namespace view
{
/** The map's options bar: modes, colours and filters. Empty until it is built. */
class MapOptionsBarView : public juce::Component
{
public:
    MapOptionsBarView (model::Map&, model::DrumKit&, data::UndoManager*) {}
    ~MapOptionsBarView() override = default;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (MapOptionsBarView)
};
} // namespace view
