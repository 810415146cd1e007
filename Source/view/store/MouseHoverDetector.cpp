/*
 * Folds the enter and exit events of a component and its nested children into one flag, calling
 * back only when it flips. The watched component must outlive the detector, whose destructor still
 * uses it.
 */
#include "MouseHoverDetector.h"

namespace view
{
MouseHoverDetector::MouseHoverDetector (juce::Component& componentToWatch, std::function<void (bool)> onHoverChanged)
    : component (componentToWatch), callback (std::move (onHoverChanged))
{
    component.addMouseListener (this, true);
    // The mouse may already be inside, so the callback can run during construction.
    hovered = component.isMouseOver (true);
    if (hovered && callback)
        callback (true);
}

MouseHoverDetector::~MouseHoverDetector() { component.removeMouseListener (this); }

void MouseHoverDetector::mouseEnter (const juce::MouseEvent&)
{
    if (hovered)
        return;
    hovered = true;
    if (callback)
        callback (true);
}

void MouseHoverDetector::mouseExit (const juce::MouseEvent& event)
{
    // Leaving a child also arrives here, so the position within the watched component decides, not
    // the event itself.
    const auto position = event.getEventRelativeTo (&component).position;
    const bool inside = position.x >= 0.0f && position.y >= 0.0f && position.x < (float) component.getWidth()
                        && position.y < (float) component.getHeight();
    if (inside == hovered)
        return;
    hovered = inside;
    if (callback)
        callback (hovered);
}
} // namespace view
