#pragma once

#include <juce_core/juce_core.h>

namespace model
{
class DrumKit;
class Map;

/** Re-derives the file of every pad that came from the open map from the map's analysed
    data, as one undo step; empty on success, else the reason. */
juce::String rebuildDrumKitFromMap (DrumKit& kit, Map& map);

/** Gives every loaded pad the colour of the map sample that sounds most like it, as one
    undo step; analyses pads without features on the calling thread. Empty on success. */
juce::String reassignDrumColours (DrumKit& kit, Map& map);
} // namespace model
