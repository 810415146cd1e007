#pragma once

#include "data/CallbackList.h"
#include "view/toolkit/IconButton.h"
#include "view/toolkit/TooltipSource.h"

#include <juce_gui_basics/juce_gui_basics.h>

namespace view
{
/** The caption beside an icon button: hovering either lights both, pressing it presses the button. */
class LabelButton final : public juce::Label, public TooltipSource
{
public:
    LabelButton (IconButton& button, juce::Colour normal, juce::Colour hover);
    ~LabelButton() override;

    void mouseEnter (const juce::MouseEvent& event) override;
    void mouseExit (const juce::MouseEvent& event) override;
    void mouseDown (const juce::MouseEvent& event) override;

private:
    IconButton& iconButton;
    juce::Colour normalColour, hoverColour;
    data::CallbackHandles handles;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (LabelButton)
};
} // namespace view
