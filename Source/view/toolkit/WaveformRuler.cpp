/*
 * Draws a time scale into an image and copies that image in paint. A change of start, length or
 * size leads to updateScale, which clears the image and calls drawTicks, so a plain repaint costs
 * no tick drawing. Without a size or a positive length nothing is drawn; the later call that
 * supplies the missing one draws the scale.
 */
#include "view/toolkit/WaveformRuler.h"

#include "view/Style.h"

#include <cmath>
#include <limits>

namespace view
{
namespace
{
constexpr float labelSpacing = 50.0f;
constexpr int majorTickHeight = 8;
constexpr int minorTickHeight = 5;
constexpr int labelWidth = 100;
constexpr int labelHeight = 16;
// In pixels between minor ticks: they are invisible at 12.5 and reach half opacity at 15.
constexpr float minorFadeStart = 12.5f;
constexpr float minorFadeRange = 2.500001f;
constexpr float maximumMinorAlpha = 0.5f;
} // namespace

WaveformRuler::WaveformRuler (juce::Font fontToUse, juce::Colour colourToUse) : font (fontToUse), colour (colourToUse)
{
}

void WaveformRuler::setVisibleStart (float seconds)
{
    visibleStart = seconds;
    updateScale();
    repaint();
}

void WaveformRuler::setVisibleLength (float seconds)
{
    visibleLength = seconds;
    updateScale();
    repaint();
}

WaveformRuler::TickSpacing WaveformRuler::computeTickSpacing (float x)
{
    TickSpacing spacing;
    spacing.value = x;

    if (x >= 1.0f)
    {
        // For example, 12 gives a power of 10 and a quotient of 1.2, rounded up to 2, so the step
        // is 20.
        const auto p = static_cast<int> (std::log10 (x));
        const auto power = std::pow (10.0f, static_cast<float> (p));
        spacing.decimals = p + 1;
        spacing.step = std::ceil (x / power) * power;
        return spacing;
    }

    // Finds the decade below x and rounds up to 2, 5 or 10 of it: 0.034 gives p = 1, a scale of
    // 100, b = 4 and a step of 0.05. The limit on p ends the loop for zero, whose step comes out
    // as 0 and is refused by drawTicks.
    int p = 0;
    while (! (x > std::pow (10.0f, static_cast<float> (-(p + 1)))) && p < std::numeric_limits<float>::max_exponent10 * 2)
        ++p;

    const auto scale = std::pow (10.0f, static_cast<float> (p + 1));
    const auto b = std::ceil (scale * x);
    const auto n = b <= 2.0f ? 2.0f : (b <= 5.0f ? 5.0f : 10.0f);
    spacing.decimals = p;
    spacing.step = n / scale;
    spacing.isFraction = true;
    return spacing;
}

void WaveformRuler::enablementChanged()
{
    repaint();
}

void WaveformRuler::paint (juce::Graphics& g)
{
    if (! isEnabled() || ! (visibleLength > 0.0f) || ! image.isValid())
        return;
    g.drawImageAt (image, 0, 0);
}

void WaveformRuler::resized()
{
    if (getWidth() <= 0 || getHeight() <= 0)
    {
        image = {};
        return;
    }
    image = juce::Image (juce::Image::ARGB, getWidth(), getHeight(), true);
    updateScale();
    repaint();
}

void WaveformRuler::updateScale()
{
    if (! image.isValid() || ! (visibleLength > 0.0f))
        return;

    image.clear (image.getBounds());
    juce::Graphics g (image);
    drawTicks (g);
}

void WaveformRuler::drawTicks (juce::Graphics& g) const
{
    const auto w = static_cast<float> (image.getWidth());
    const auto h = image.getHeight();
    const auto s = visibleStart;
    const auto length = visibleLength;

    // The argument is seconds per 50 pixels: 10 s over 500 pixels gives 1, so a label each second.
    const auto spacing = computeTickSpacing (length / (w / labelSpacing));
    const auto step = spacing.step;
    const auto minor = step * 0.25f;
    // The upper limit keeps i well inside the range of int.
    if (! (minor > 0.0f) || ! std::isfinite (s / minor) || std::abs (s / minor) >= 1.0e9f)
        return;

    const auto q = (static_cast<float> (juce::roundToInt (w / length * step)) * 0.25f - minorFadeStart) / minorFadeRange;
    const auto minorColour = colour.withAlpha (alphaFromFraction (maximumMinorAlpha * juce::jlimit (0.0f, 1.0f, q)));
    const auto majorColour = colour.withAlpha (static_cast<juce::uint8> (255));

    // From 1.3 s with a step of 1, i is 6, t is 1.5 and label is 1, which becomes 2 when i reaches
    // 8. A start of exactly 0 begins at the first minor tick after it.
    auto i = static_cast<int> (s / minor) + 1;
    auto t = static_cast<float> (i) * minor;
    auto label = static_cast<float> (i / 4) * step;
    g.setFont (font);

    // Each pass must move on: at times far beyond the step, t + minor == t in single precision.
    for (auto previous = t - minor; s + length > t && t > previous;)
    {
        const auto x = static_cast<int> ((t - s) / length * w);
        const auto major = i % 4 == 0;
        const auto top = h - (major ? majorTickHeight : minorTickHeight);

        g.setColour (major ? majorColour : minorColour);
        if (h > top)
            g.fillRect (x, top, 1, h - top);

        if (major && x > 0)
        {
            g.setColour (majorColour);
            g.drawText (juce::String (label, spacing.decimals + 1), x - labelWidth / 2, top - labelHeight, labelWidth,
                        labelHeight, juce::Justification (juce::Justification::centred), true);
        }

        ++i;
        if (i % 4 == 0)
            label += step;
        previous = t;
        t += minor;
    }
}
} // namespace view
