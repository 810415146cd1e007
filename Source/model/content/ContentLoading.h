#pragma once

#include "model/ResourcePath.h"

#include <juce_core/juce_core.h>

#include <memory>

namespace model
{
class Application;
class DrumKit;

/** Loading stored kits and loops into the running application. Every change passes the
    caller's sender on, so it lands in the caller's open transaction and skips the caller's own
    callbacks. Message thread only. */

juce::Result loadDrumKitFromResource (const ResourcePath& location, std::unique_ptr<DrumKit>& kit);
juce::Result loadDrumKitResource (const ResourcePath& location, Application& application, const void* sender);
juce::Result loadDrumKitResource (const juce::String& location, Application& application, const void* sender);
juce::Result loadDrumKitIntoApplication (const DrumKit& kit, Application& application, const void* sender);

/** Copies the loaded pads into the target's pads; each target pad keeps its output bus, pads
    beyond the loaded ones return to defaults and the map select pad is never touched. */
void loadDrumKitIntoModel (const DrumKit& kit, DrumKit& target, const void* sender);

juce::Result loadLoopResource (const ResourcePath& location, Application& application, const void* sender);
/** A loop file, or else a first-generation "Loop_" folder. */
juce::Result loadLoopFromPath (const juce::File& fileOrFolder, Application& application, const void* sender);
juce::Result loadLoopFile (const juce::File& file, Application& application, const void* sender);
} // namespace model
