#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace view::juce_look_and_feels
{
/** Labels that show a path: a text too long for the label gives up its start ("…/Drums/Kit"),
    never its end, where the folder and the name are. The label's text stays whole. */
class LookAndFeel_PathLabel : public juce::LookAndFeel_V4
{
public:
    LookAndFeel_PathLabel() = default;

    void drawLabel (juce::Graphics& g, juce::Label& label) override;

    /** The text as shown in that width: whole when it fits, else "…" and the longest end that fits. */
    static juce::String fitFromTheEnd (const juce::String& text, const juce::Font& font, float width);
};
} // namespace view::juce_look_and_feels
