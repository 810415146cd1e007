#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace view
{
/** A time ruler along the bottom edge of a waveform: minor ticks every quarter step and
    labelled ticks every step, with the step chosen so labels stay at least 50 pixels apart.
    Renders into a cached image whenever the visible stretch or the size changes. */
class WaveformRuler final : public juce::Component
{
public:
    struct TickSpacing
    {
        float value = 0.0f;
        float step = 0.0f;
        int decimals = 0;
        bool isFraction = false;
    };

    WaveformRuler (juce::Font font, juce::Colour colour);

    void setVisibleStart (float seconds);
    void setVisibleLength (float seconds);
    float getVisibleStart() const noexcept { return visibleStart; }
    float getVisibleLength() const noexcept { return visibleLength; }

    /** x: seconds per 50 pixels. */
    static TickSpacing computeTickSpacing (float x);

    const juce::Image& getImage() const noexcept { return image; }

    void enablementChanged() override;
    void paint (juce::Graphics& g) override;
    void resized() override;

private:
    void updateScale();
    void drawTicks (juce::Graphics& g) const;

    float visibleStart = 0.0f;
    float visibleLength = -1.0f;
    juce::Image image;
    juce::Font font;
    juce::Colour colour;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (WaveformRuler)
};
} // namespace view
