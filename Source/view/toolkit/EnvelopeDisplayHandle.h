/*
 * Holds the look and the drag state of one handle, while the times and the order among handles
 * stay with the EnvelopeDisplay it refers to. Mouse events go through that display, and the tweens
 * carry the resulting changes into paint.
 */
#pragma once

#include "view/toolkit/HoverDetector.h"
#include "view/toolkit/Tween.h"
#include "data/CallbackList.h"
#include "data/UndoManager.h"

#include <juce_gui_basics/juce_gui_basics.h>

namespace view
{
class EnvelopeDisplay;

/** One draggable circle of the envelope display: grows on hover, shows a ring while it is
    the active handle and brightens while pressed. */
class EnvelopeDisplayHandle final : public juce::Component
{
public:
    // The component keeps the large size, so growing on hover needs a repaint but no new bounds.
    static constexpr int smallDiameter = 13;
    static constexpr int largeDiameter = 16;

    EnvelopeDisplayHandle (EnvelopeDisplay& display, int index, const juce::String& name);
    ~EnvelopeDisplayHandle() override;

    void setColour (juce::Colour newColour);
    juce::Colour getColour() const noexcept { return colour; }

    /** Nothing when unchanged; otherwise jumps or animates the active ring. */
    void setActive (bool shouldBeActive, bool skipAnimation);
    // Flips at once in setActive, while getActiveAmount follows the animation.
    bool isActive() const noexcept { return active; }

    const juce::String& getName() const noexcept { return name; }
    int getIndex() const noexcept { return index; }

    float getHoverAmount() const noexcept { return hoverTween.getValue(); }
    float getActiveAmount() const noexcept { return activeTween.getValue(); }
    float getPressAmount() const noexcept { return pressTween.getValue(); }
    HoverDetector& getHoverDetector() noexcept { return hoverDetector; }

    void mouseDown (const juce::MouseEvent& event) override;
    void mouseDrag (const juce::MouseEvent& event) override;
    void mouseUp (const juce::MouseEvent& event) override;
    void paint (juce::Graphics& g) override;
    void resized() override {}

private:
    void repaintEachStep (float&) { repaint(); }

    // Used by the mouse and hover callbacks, so it must outlive the handle.
    EnvelopeDisplay& display;
    int index;
    juce::String name;
    HoverDetector hoverDetector { *this };
    juce::Colour colour { 0xffff00ff };
    juce::Colour highlightColour;
    bool active = false;
    // Open from press to release, so one drag is one undo step.
    data::ScopedTransaction dragStep;
    // In the handle's own coordinates, set on press.
    juce::Point<int> grabPosition;
    Tween<float> hoverTween { *this };
    Tween<float> activeTween { *this };
    float animationTime = 0.1f;
    Tween<float> pressTween { *this };
    // Declared last and so destroyed first, before the tweens its hover callback uses.
    data::CallbackHandles handles;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (EnvelopeDisplayHandle)
};
} // namespace view
