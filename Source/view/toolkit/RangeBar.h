#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

namespace view
{
/** A horizontal bar selecting a sub-range of 0..1: drag an end to resize, drag inside to
    move, and drag up or down while moving to widen or narrow. */
class RangeBar final : public juce::Component
{
public:
    enum DragMode
    {
        noDrag = 0,
        leftEdge = 1,
        rightEdge = 2,
        moveRange = 3
    };

    RangeBar();

    void setRange (juce::Range<float> newRange);
    juce::Range<float> getRange() const noexcept { return range; }
    juce::Rectangle<int> getRangeRectangle() const noexcept { return rangeRect; }
    int getDragMode() const noexcept { return dragMode; }

    /** Which part of the range a pointer x falls on. */
    int hitTestX (int x) const;

    void mouseMove (const juce::MouseEvent& event) override;
    void mouseDown (const juce::MouseEvent& event) override;
    void mouseDrag (const juce::MouseEvent& event) override;
    void mouseUp (const juce::MouseEvent& event) override;
    void enablementChanged() override;
    void paint (juce::Graphics& g) override;
    void resized() override;

    std::function<void (juce::Range<float>&)> onRangeChanged;
    bool shown = true;

private:
    void rectangleFromRange();
    void rangeFromRectangle();
    void report();
    int minimumWidth() const;

    int dragMode = noDrag;
    int handleWidth = 8;
    juce::Point<int> mouseDownScreenPosition;
    juce::Point<int> grabOffset;
    juce::Range<float> rangeAtMouseDown;
    juce::Range<float> range { 0.0f, 1.0f };
    juce::Rectangle<int> rangeRect;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (RangeBar)
};
} // namespace view
