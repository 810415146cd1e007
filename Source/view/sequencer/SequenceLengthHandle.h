#pragma once

#include "view/toolkit/TooltipSource.h"

#include <juce_gui_basics/juce_gui_basics.h>

namespace view
{
/** The bar at the end of a channel's own length; dragging it sets a polyrhythm length. */
class SequenceLengthHandle final : public juce::Component, public TooltipSource
{
public:
    static constexpr int handleWidth = 10;

    SequenceLengthHandle();
    ~SequenceLengthHandle() override;

    std::function<void()> onDragStarted;
    /** Takes the mouse x in the parent, returns the x to place the handle at. */
    std::function<int (int)> onDragPosition;
    std::function<void()> onDragEnded;
    std::function<void()> onRightClick;

    void mouseEnter (const juce::MouseEvent& event) override;
    void mouseExit (const juce::MouseEvent& event) override;
    void mouseDown (const juce::MouseEvent& event) override;
    void mouseDrag (const juce::MouseEvent& event) override;
    void mouseUp (const juce::MouseEvent& event) override;
    void paint (juce::Graphics& g) override;

private:
    bool dragging = false;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (SequenceLengthHandle)
};
} // namespace view
