#pragma once

#include "view/toolkit/Highlightable.h"

#include <juce_gui_basics/juce_gui_basics.h>

namespace view
{
/** An orange frame laid over a group of controls, lit while what they show differs from
    what is stored. It never takes a click, so the controls below stay usable. */
class HighlightComponent : public juce::Component, public Highlightable
{
public:
    HighlightComponent();

    void highlightChanged() override { repaint(); }
    void paint (juce::Graphics& g) override;

    static constexpr juce::uint32 markerColour = 0xccffa500;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (HighlightComponent)
};
} // namespace view
