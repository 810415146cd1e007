#pragma once

#include "audio/ReferenceCountedBuffer.h"

#include <juce_core/juce_core.h>

#include <vector>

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

/** The features reassignDrumColours needs of a pad's loaded audio. Any thread, so that the
    message thread can give every pad its features before it asks for the colours. */
std::vector<double> analysePadFeatures (juce::ReferenceCountedObjectPtr<audio::ReferenceCountedBuffer> buffer);
} // namespace model
