#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace view
{
/** The chevron of collapsible sections: its open amount (0 collapsed, 1 expanded) either
    morphs the arrow from pointing down to pointing up, or rotates it. */
class MinimiseMaximiseIndicator final : public juce::Component
{
public:
    static constexpr int morphing = 0;
    static constexpr int rotating = 1;

    /** mode: morphing or rotating; any other value paints nothing. */
    explicit MinimiseMaximiseIndicator (int mode);

    void setOpenAmount (float amount);
    float getOpenAmount() const noexcept { return openAmount; }

    void setRotationRange (float start, float end);
    void setColour (juce::Colour newColour);
    void setDisabledColour (juce::Colour newColour);

    /** Turns the arrow to point left or right; there is no way back. */
    void setHorizontal();
    bool isVertical() const noexcept { return vertical; }

    /** The arrow in unit coordinates, centred on the origin; 0 points down, 1 up. */
    static juce::Path createArrowPath (float amount, bool vertical);

    /** The path paint fills, before it is scaled to the component. */
    juce::Path getUnitPath() const;

    void paint (juce::Graphics& g) override;

private:
    int mode;
    bool vertical = true;
    float startAngle = 0.0f;
    float endAngle = juce::MathConstants<float>::pi;
    bool rotates = true;
    float openAmount = 0.0f;
    juce::Colour colour { 0xffffffff };
    juce::Colour disabledColour { colour.withAlpha (0.3f) };
    juce::Path closedPath, openPath;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (MinimiseMaximiseIndicator)
};
} // namespace view
