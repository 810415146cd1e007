/*
 * Paints a horizontal bar whose filled width follows a tween: setProgress moves the tween, at once
 * or sliding, and paint reads its current value. The gradient spans the whole component, so it is
 * rebuilt on a resize and on a colour change.
 */
#include "ProgressBar.h"

namespace view
{
namespace
{
constexpr float barCornerSize = 5.0f;
}

ProgressBar::ProgressBar()
{
    setOpaque (true);
    tween.setValue (0.0f);
    rebuildGradient();
}

void ProgressBar::setProgress (float progress, bool animate)
{
    target = progress;
    if (animate)
    {
        tween.animateTo (target, slideTime, [this] (float&) { repaint(); });
        return;
    }

    tween.setValue (target);
    repaint();
}

void ProgressBar::setColours (juce::Colour background, juce::Colour border)
{
    backgroundColour = background;
    borderColour = border;
    gradientStartColour = juce::Colour (0xffffc0cb);
    gradientEndColour = juce::Colour (0xff0000ff);
    rebuildGradient();
    repaint();
}

void ProgressBar::rebuildGradient()
{
    gradient = juce::ColourGradient (gradientStartColour, 0.0f, 0.0f, gradientEndColour, (float) getWidth(),
                                     (float) getHeight(), false);
}

void ProgressBar::resized()
{
    rebuildGradient();
    repaint();
}

void ProgressBar::paint (juce::Graphics& g)
{
    g.fillAll (backgroundColour);

    // Truncated to whole pixels: 0.333 of 150 gives 49. A negative progress yields a zero-width
    // shape, and one above 1 runs past the right edge, where the component's clipping cuts it.
    const auto f = (int) ((float) getWidth() * tween.getValue());
    g.setGradientFill (gradient);
    g.fillRoundedRectangle (juce::Rectangle<float> ((float) juce::jmin (f, 0), 0.0f, (float) juce::jmax (f, 0),
                                                    (float) getHeight()),
                            barCornerSize);

    g.setColour (borderColour);
    // The half-pixel inset puts the 1-pixel line on pixel centres, so it stays sharp and inside
    // the bounds.
    g.drawRoundedRectangle (0.5f, 0.5f, (float) juce::jmax (getWidth() - 1, 0), (float) juce::jmax (getHeight() - 1, 0),
                            barCornerSize, 1.0f);
}
} // namespace view
