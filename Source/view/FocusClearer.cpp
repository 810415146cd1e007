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
    focusRoot.addMouseListener (this, true);
    juce::Desktop::getInstance().addFocusChangeListener (this);
    globalFocusChanged (juce::Component::getCurrentlyFocusedComponent());
}

FocusClearer::~FocusClearer()
{
    juce::Desktop::getInstance().removeFocusChangeListener (this);
    listenEverywhere (false);
    focusRoot.removeMouseListener (this);
}

void FocusClearer::globalFocusChanged (juce::Component* focused)
{
    // With the focus on the root, on the window that holds it or nowhere, a press outside the
    // root has nothing to end.
    listenEverywhere (focused != nullptr && focused != &focusRoot && ! focused->isParentOf (&focusRoot));
}

void FocusClearer::listenEverywhere (bool everywhere)
{
    if (everywhere == listeningEverywhere)
        return;

    listeningEverywhere = everywhere;
    if (everywhere)
        juce::Desktop::getInstance().addGlobalMouseListener (this);
    else
        juce::Desktop::getInstance().removeGlobalMouseListener (this);
}

void FocusClearer::mouseDown (const juce::MouseEvent& event)
{
    // Heard from the root and from the desktop both, a press moves the focus once: the second
    // finds it there already.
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
