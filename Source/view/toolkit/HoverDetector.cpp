/*
 * Listens to the mouse events of the watched components and works out the hover state afresh from
 * the pointer's position on each enter or exit, whichever of the two it was. Moving from one child
 * to another inside the group therefore still gives true. The result is stored first and then
 * passed to the callback list.
 */
#include "HoverDetector.h"

#include "data/BackgroundJob.h"

namespace view
{
namespace
{
// Component::contains also asks the window peer, which a component rendered off screen
// lacks; the pointer counts as inside when every level of the hierarchy holds it.
bool holdsPoint (juce::Component& component, juce::Point<float> point)
{
    if (! component.getLocalBounds().toFloat().contains (point) || ! component.hitTest ((int) point.x, (int) point.y))
        return false;

    // Repeats the test in the parent's coordinates, so a part of a child that sticks out of its
    // parent does not count as hovered.
    if (auto* parent = component.getParentComponent())
        return holdsPoint (*parent, parent->getLocalPoint (&component, point));

    return true;
}
} // namespace

HoverDetector::HoverDetector (juce::Component& component)
{
    data::assertMessageThread();
    addComponent (&component);
}

HoverDetector::~HoverDetector()
{
    // A reference is null once its component has been destroyed; the others must drop this
    // listener before it goes.
    for (auto& [address, reference] : watched)
        if (auto* component = reference.get())
            component->removeMouseListener (this);
}

void HoverDetector::addComponent (juce::Component* component)
{
    if (component == nullptr)
        return;

    // True asks for the events of nested children too.
    component->addMouseListener (this, true);
    watched[component] = component;
}

void HoverDetector::addOnHoverChanged (data::CallbackHandles& handles, std::function<void (bool)> callback)
{
    onHoverChanged.addToHandleList (handles, std::move (callback), &handles);
}

bool HoverDetector::isMouseOverAny (const juce::MouseEvent& event) const
{
    for (const auto& [address, reference] : watched)
    {
        auto* component = reference.get();
        if (component == nullptr)
            continue;

        const auto position = event.getEventRelativeTo (component).getPosition();
        if (holdsPoint (*component, position.toFloat()))
            return true;
    }

    return false;
}

void HoverDetector::updateHoverState (const juce::MouseEvent& event)
{
    hovered = isMouseOverAny (event);
    onHoverChanged.call (hovered, &ownerTag);
}
} // namespace view
