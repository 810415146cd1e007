#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace view
{
/** Empty room between sections of a stacked list. */
class SpacerComponent : public juce::Component
{
public:
    static constexpr int defaultHeight = 20;

    SpacerComponent() { setSize (1, defaultHeight); }
};
} // namespace view
