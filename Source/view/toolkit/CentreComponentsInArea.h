#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <vector>

namespace view
{
/** Moves the components by one common offset so that the union of the bounds of those with a
    visible size is centred in the area; the group keeps its arrangement, and components of
    zero size travel with it so that a later resize finds them in place. */
void centreComponentsInArea (juce::Rectangle<int> area, const std::vector<juce::Component*>& components);
} // namespace view
