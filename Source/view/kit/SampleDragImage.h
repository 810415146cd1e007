#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace view
{
/** The picture pads and the map show under the mouse while a sample is dragged. */
juce::Image createSampleDragImage();
} // namespace view
