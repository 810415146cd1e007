/*
 * Shrinks rectangles by pixel or proportional sides, and returns the area untouched while disabled
 * is set.
 */
#include "PaddingBase.h"

namespace view
{
namespace
{
// Trims one side after the other, stopping at zero each time: a width of 10 with left 8 and right
// 5 goes to 2, then 0. The position still moves by the full left and top.
template <typename T>
juce::Rectangle<T> trim (juce::Rectangle<T> area, T left, T right, T top, T bottom)
{
    const auto zero = T();
    return { area.getX() + left, area.getY() + top,
             juce::jmax (zero, juce::jmax (zero, area.getWidth() - left) - right),
             juce::jmax (zero, juce::jmax (zero, area.getHeight() - top) - bottom) };
}
} // namespace

juce::Rectangle<int> PaddingAbsolute::apply (juce::Rectangle<int> area) const
{
    return disabled ? area : trim (area, left, right, top, bottom);
}

juce::Rectangle<float> PaddingAbsolute::apply (juce::Rectangle<float> area) const
{
    return disabled ? area : trim (area, (float) left, (float) right, (float) top, (float) bottom);
}

juce::Rectangle<float> PaddingProportional::apply (juce::Rectangle<float> area) const
{
    if (disabled)
        return area;

    return { area.getX() + area.getWidth() * left, area.getY() + area.getHeight() * top,
             area.getWidth() * (1.0f - (left + right)), area.getHeight() * (1.0f - (top + bottom)) };
}

juce::Rectangle<int> PaddingProportional::apply (juce::Rectangle<int> area) const
{
    if (disabled)
        return area;

    // Computes in floats and rounds once at the end, each of the four numbers on its own.
    const auto result = apply (area.toFloat());
    return { juce::roundToInt (result.getX()), juce::roundToInt (result.getY()),
             juce::roundToInt (result.getWidth()), juce::roundToInt (result.getHeight()) };
}
} // namespace view
