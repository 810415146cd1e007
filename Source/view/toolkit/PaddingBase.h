#pragma once

#include <juce_graphics/juce_graphics.h>

namespace view
{
/** Shrinks a rectangle by four sides; the unit depends on the subclass. */
class PaddingBase
{
public:
    PaddingBase() = default;
    virtual ~PaddingBase() = default;

    virtual juce::Rectangle<int> apply (juce::Rectangle<int> area) const = 0;
    virtual juce::Rectangle<float> apply (juce::Rectangle<float> area) const = 0;

    bool disabled = false;
};

/** Sides in whole pixels; each trim stops at zero width or height. */
class PaddingAbsolute final : public PaddingBase
{
public:
    PaddingAbsolute (int leftToUse, int rightToUse, int topToUse, int bottomToUse)
        : left (leftToUse), right (rightToUse), top (topToUse), bottom (bottomToUse)
    {
    }

    juce::Rectangle<int> apply (juce::Rectangle<int> area) const override;
    juce::Rectangle<float> apply (juce::Rectangle<float> area) const override;

    int left, right, top, bottom;
};

/** Sides as fractions of the width (left, right) and height (top, bottom); not clamped. */
class PaddingProportional final : public PaddingBase
{
public:
    PaddingProportional (float leftToUse, float rightToUse, float topToUse, float bottomToUse)
        : left (leftToUse), right (rightToUse), top (topToUse), bottom (bottomToUse)
    {
    }

    juce::Rectangle<int> apply (juce::Rectangle<int> area) const override;
    juce::Rectangle<float> apply (juce::Rectangle<float> area) const override;

    float left, right, top, bottom;
};
} // namespace view
