#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace view
{
/** Moves the keyboard focus off a text field when the user presses something that cannot
    take it, so that an edit in progress ends. Registers itself with the desktop. */
class FocusClearer : public juce::MouseListener
{
public:
    FocusClearer (juce::Component* ignored, juce::Component& focusRoot);
    ~FocusClearer() override;

    void mouseDown (const juce::MouseEvent& event) override;

    /** The component that should take the focus after a press on pressed; null when the
        press is ignored or the pressed component takes the focus itself. */
    juce::Component* findFocusTarget (juce::Component* pressed) const;

private:
    juce::Component* ignored;
    juce::Component& focusRoot;

    JUCE_DECLARE_NON_COPYABLE (FocusClearer)
};
} // namespace view
