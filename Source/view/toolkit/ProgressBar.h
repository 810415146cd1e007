#pragma once

#include "Tween.h"

namespace view
{
/** An opaque bar filled from the left with a diagonal gradient up to the progress shown,
    under a thin rounded border; changes can slide in 0.2 s. The progress is not clamped. */
class ProgressBar : public juce::Component
{
public:
    ProgressBar();

    void setProgress (float progress, bool animate);
    float getTarget() const noexcept { return target; }
    float getShownProgress() const noexcept { return tween.getValue(); }

    void setColours (juce::Colour background, juce::Colour border);

    void paint (juce::Graphics& g) override;
    void resized() override;

    static constexpr float slideTime = 0.2f;

private:
    void rebuildGradient();

    juce::Colour backgroundColour { 0xff000000 };
    juce::Colour borderColour { 0xffffffff };
    juce::Colour gradientStartColour { 0xff808080 };
    juce::Colour gradientEndColour { 0xff808080 };
    juce::ColourGradient gradient;
    float target = 0.0f;
    Tween<float> tween { *this };

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ProgressBar)
};
} // namespace view
