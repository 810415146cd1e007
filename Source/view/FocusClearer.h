#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace view
{
/** Moves the keyboard focus off a text field when the user presses something that cannot
    take it, so that an edit in progress ends. It hears the presses on the root and everything
    in it; presses anywhere else (another window) only while something other than the root has
    the focus: a listener of the desktop's makes it poll the mouse ten times a second, which an
    editor left alone need not pay for. */
class FocusClearer : public juce::MouseListener, private juce::FocusChangeListener
{
public:
    FocusClearer (juce::Component* ignored, juce::Component& focusRoot);
    ~FocusClearer() override;

    void mouseDown (const juce::MouseEvent& event) override;

    /** True while presses outside the root are heard too. */
    bool isListeningEverywhere() const noexcept { return listeningEverywhere; }

    /** The component that should take the focus after a press on pressed; null when the
        press is ignored or the pressed component takes the focus itself. */
    juce::Component* findFocusTarget (juce::Component* pressed) const;

private:
    void globalFocusChanged (juce::Component* focused) override;
    void listenEverywhere (bool everywhere);

    juce::Component* ignored;
    juce::Component& focusRoot;
    bool listeningEverywhere = false;

    JUCE_DECLARE_NON_COPYABLE (FocusClearer)
};
} // namespace view
