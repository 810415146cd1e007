/*
 * Draws a vector image into its bounds, over an optional drop shadow. Recolouring edits the
 * drawable itself, while opacity is applied only when painting. The picture is cached, so each
 * setter that alters its look calls repaint to have it drawn anew.
 */
#include "Icon.h"

#include "view/Style.h"

namespace view
{
Icon::Icon (std::unique_ptr<juce::Drawable> drawableToUse, bool shadow)
    : hasShadow (shadow), drawable (std::move (drawableToUse))
{
    setBufferedToImage (true);
}

void Icon::setColour (int which, juce::Colour colour)
{
    if (drawable == nullptr || (which != 0 && which != 1))
        return;

    // The drawable is searched for the colour set last, so the stored value must follow each
    // change: after red becomes white, the next call has to look for white.
    auto& stored = which == 0 ? fillColour : outlineColour;
    drawable->replaceColour (stored, colour);
    stored = colour;
    repaint();
}

void Icon::setOpacity (float newOpacity)
{
    opacity = newOpacity;
    repaint();
}

void Icon::removeShadow()
{
    hasShadow = false;
    repaint();
}

void Icon::setShadowShape (int shape)
{
    shadowShape = shape;
    // The shadow path is built only in resized, so a new shape needs this direct call.
    resized();
    repaint();
}

void Icon::resized()
{
    if (! hasShadow)
        return;

    // A 24 by 24 icon gets a shadow shape of 22 by 21, placed at 1, 1 to leave room for the
    // shadow's edge.
    const auto area = juce::Rectangle<float> (1.0f, 1.0f, (float) juce::jmax (getWidth() - 2, 0),
                                              (float) (juce::jmax (getHeight() - 2, 0) - 1));
    shadowPath.clear();
    if (shadowShape == 0)
        shadowPath.addEllipse (area);
    else
        shadowPath.addRectangle (area);
}

void Icon::paint (juce::Graphics& g)
{
    if (drawable == nullptr || dynamic_cast<juce::DrawableComposite*> (drawable.get()) == nullptr)
        return;

    auto target = getLocalBounds().toFloat();
    if (hasShadow)
    {
        target = { 1.0f, 1.0f, (float) juce::jmax (getWidth() - 2, 0), (float) juce::jmax (getHeight() - 3, 0) };
        const auto* style = Style::getInstance();
        if (style->drawShadows)
            style->getDropShadow (opacity).drawForPath (g, shadowPath);
    }

    drawable->drawWithin (g, target, juce::RectanglePlacement::centred, opacity);
}
} // namespace view
