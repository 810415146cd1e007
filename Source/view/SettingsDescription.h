#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace view
{
/** A line of explanation between the rows of the settings page. */
class SettingsDescription : public juce::Component
{
public:
    static constexpr int defaultHeight = 40;

    explicit SettingsDescription (const juce::String& text);

    void paint (juce::Graphics& g) override;
    void resized() override;

private:
    juce::Label label;
};
} // namespace view
