#include "CategoryLabel.h"

#include "view/StyleSheet.h"

namespace view
{
namespace
{
constexpr float smallestBase = 25.0f;
constexpr float sizeGrowth = 25.0f;
constexpr int fullSizeSampleCount = 300;
constexpr float sizeStep = 5.0f;
constexpr float shownAlpha = 0.9f;
constexpr float dimmedAlpha = 0.2f;
} // namespace

CategoryLabel::CategoryLabel (int category, const juce::String& text, juce::Point<float> position, int count, float scale)
    : categoryId (category), labelText (text), mapPosition (position), sampleCount (count), mapScale (scale)
{
    hoverFade.setValue (1.0f);
    setInterceptsMouseClicks (false, false);

    const auto font = style::fonts::bold (fontHeight);
    textWidth = font.getStringWidthFloat (labelText);

    juce::GlyphArrangement glyphs;
    glyphs.addFittedText (font, labelText, -textWidth / 2.0f, -fontHeight / 2.0f, textWidth, fontHeight,
                          juce::Justification::centred, 1, 1.0f);
    glyphs.createPath (textPath);
    textPath.applyTransform (juce::AffineTransform::scale (1.0f / fontHeight));
}

void CategoryLabel::setZoomFactor (float factor)
{
    if (factor == lastZoomFactor)
        return;
    lastZoomFactor = factor;

    auto base = smallestBase + sizeGrowth * static_cast<float> (juce::jmin (sampleCount, fullSizeSampleCount))
                                   / static_cast<float> (fullSizeSampleCount);
    // The next multiple of the step strictly above, so that sizes come in whole steps.
    base = base + sizeStep - std::fmod (base, sizeStep);
    textSize = base * factor * mapScale;

    const auto width = static_cast<int> (textSize / fontHeight * textWidth);
    const auto height = static_cast<int> (textSize);
    drawPath = textPath;
    drawPath.applyTransform (juce::AffineTransform::scale (textSize).translated (static_cast<float> (width) / 2.0f,
                                                                                  static_cast<float> (height) / 2.0f));
    setSize (width, height);
    repaint();
}

void CategoryLabel::setHovered (bool shouldBeHovered)
{
    if (shouldBeHovered == hovered)
        return;
    hovered = shouldBeHovered;

    const auto target = hovered ? 0.0f : 1.0f;
    if (hoverFade.isRunning() && hoverFade.getTargetValue() == target)
        return;
    hoverFade.animateToAtSpeed (target, fadeSpeed, [this] (float&) { repaint(); });
}

void CategoryLabel::setDimmed (bool shouldBeDimmed)
{
    if (shouldBeDimmed == dimmed)
        return;
    dimmed = shouldBeDimmed;
    repaint();
}

juce::Colour CategoryLabel::getColour() const
{
    auto alpha = hoverFade.getValue() * shownAlpha;
    if (dimmed)
        alpha *= dimmedAlpha;
    if (alpha <= 0.0f)
        return juce::Colours::transparentBlack;

    const auto alphaByte = alpha >= 1.0f ? 255 : juce::roundToInt (alpha * 255.0f);
    return juce::Colour (style::colours::map::label).withAlpha (static_cast<juce::uint8> (alphaByte));
}
} // namespace view
