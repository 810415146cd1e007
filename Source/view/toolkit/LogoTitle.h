/*
 * Holds the parts of the logo row and the options that shape it; the labels are made once, in the
 * constructor, and live as long as the component, so references to them stay valid that long.
 */
#pragma once

#include "Icon.h"

namespace view
{
/** The embedded logo, a title and an optional subtitle in one row. */
class LogoTitle : public juce::Component
{
public:
    struct Options
    {
        Options() = default;

        int logoSize = 50;
        float titleFontHeight = 50.0f;
        float subtitleFontHeight = 20.0f;
        int gap = 5;
        juce::Font titleFont;
        juce::Font subtitleFont;
        // Added to the subtitle's top after it is centred vertically; positive values move it
        // down.
        int subtitleOffsetY = 0;
        bool centred = true;
    };

    LogoTitle (const juce::String& title, const juce::String& subtitle);
    LogoTitle (const juce::String& title, const juce::String& subtitle, const Options& options);
    ~LogoTitle() override;

    void setColour (juce::Colour colour);

    int getLogoOverhang() const noexcept { return logoOverhang; }
    juce::Label& getTitleLabel() noexcept { return *titleLabel; }
    // Null when the subtitle was empty at construction.
    juce::Label* getSubtitleLabel() const noexcept { return subtitleLabel.get(); }
    Icon& getLogo() noexcept { return logo; }

    void paint (juce::Graphics&) override {}
    void resized() override;

private:
    static std::unique_ptr<juce::Label> makeLabel (const juce::String& text, const juce::Font& font);

    std::unique_ptr<juce::Label> titleLabel;
    std::unique_ptr<juce::Label> subtitleLabel;
    Options options;
    Icon logo;
    // Set by the centred layout only; otherwise it stays 0.
    int logoOverhang = 0;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (LogoTitle)
};
} // namespace view
