#include "CentreComponentsInArea.h"

namespace view
{
void centreComponentsInArea (juce::Rectangle<int> area, const std::vector<juce::Component*>& components)
{
    juce::Rectangle<int> visibleUnion;
    bool haveUnion = false;

    for (auto* component : components)
    {
        if (component == nullptr || component->getWidth() <= 0 || component->getHeight() <= 0)
            continue;

        visibleUnion = haveUnion ? visibleUnion.getUnion (component->getBounds()) : component->getBounds();
        haveUnion = true;
    }

    // With nothing visible the union stays empty at the origin; the group is then moved so
    // that this point lands on the centre, as the layout of a still-empty row expects.
    const int dx = area.getX() + area.getWidth() / 2 - visibleUnion.getWidth() / 2 - visibleUnion.getX();
    const int dy = area.getY() + area.getHeight() / 2 - visibleUnion.getHeight() / 2 - visibleUnion.getY();

    for (auto* component : components)
        if (component != nullptr)
            component->setTopLeftPosition (component->getPosition().translated (dx, dy));
}
} // namespace view
