#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace view
{
/** Reports the mouse entering and leaving a component or any of its children, so that moving
    onto a child keeps the hover. */
class MouseHoverDetector : private juce::MouseListener
{
public:
    MouseHoverDetector (juce::Component& componentToWatch, std::function<void (bool)> onHoverChanged);
    ~MouseHoverDetector() override;

    bool isHovered() const noexcept { return hovered; }

    void mouseEnter (const juce::MouseEvent& event) override;
    void mouseExit (const juce::MouseEvent& event) override;

private:
    juce::Component& component;
    std::function<void (bool)> callback;
    bool hovered = false;
};
} // namespace view
