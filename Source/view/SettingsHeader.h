#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace view
{
/** A section title of the settings page, underlined in the accent colour. */
class SettingsHeader : public juce::Component
{
public:
    static constexpr int defaultHeight = 40;

    explicit SettingsHeader (const juce::String& text);

    void paint (juce::Graphics& g) override;
    void resized() override;

private:
    juce::Label label;
};
} // namespace view
