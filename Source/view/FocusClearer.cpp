#include "FocusClearer.h"

namespace view
{
namespace
{
bool takesFocus (const juce::Component& c)
{
    return c.getWantsKeyboardFocus() && c.isEnabled();
}
} // namespace

FocusClearer::FocusClearer (juce::Component* ignoredComponent, juce::Component& root)
    : ignored (ignoredComponent), focusRoot (root)
{
    juce::Desktop::getInstance().addGlobalMouseListener (this);
}

FocusClearer::~FocusClearer()
{
    juce::Desktop::getInstance().removeGlobalMouseListener (this);
}

void FocusClearer::mouseDown (const juce::MouseEvent& event)
{
    if (auto* target = findFocusTarget (event.originalComponent))
        target->grabKeyboardFocus();
}

juce::Component* FocusClearer::findFocusTarget (juce::Component* pressed) const
{
    if (pressed == nullptr || pressed == ignored || takesFocus (*pressed))
        return nullptr;

    if (pressed != &focusRoot)
        for (auto* c = pressed->getParentComponent(); c != nullptr && c != &focusRoot; c = c->getParentComponent())
            if (takesFocus (*c))
                return c;

    return &focusRoot;
}
} // namespace view
