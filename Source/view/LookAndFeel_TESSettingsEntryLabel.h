#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace view::juce_look_and_feels
{
/** Editable settings labels: a rounded field that lightens faintly under the mouse and
    fades to half strength when disabled. */
class LookAndFeel_TESSettingsEntryLabel : public juce::LookAndFeel_V4
{
public:
    LookAndFeel_TESSettingsEntryLabel() = default;

    void drawLabel (juce::Graphics& g, juce::Label& label) override;
};
} // namespace view::juce_look_and_feels
