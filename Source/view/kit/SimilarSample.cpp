/*
 * Draws one clickable square whose size, saturation and hue depend on a scale set from outside.
 * Mouse events start three tweens, for hover, selection and a short flash, and each step of a
 * tween repaints the tile; paint() then reads their current values, so no drawing state is kept
 * elsewhere. A click marks the tile selected and reports it through onClicked, but the tile does
 * not know its siblings: its owner has to call deselect() on the others.
 */
#include "SimilarSample.h"
#include "view/StyleSheet.h"

namespace view
{
namespace
{
constexpr float squareFraction = 0.8f;
constexpr float flashGrowth = 1.25f;
constexpr float flashSeconds = 0.2f;
constexpr float hoverSpeed = 6.6666665f;
constexpr float selectionSpeed = 5.0f;
constexpr float hueShiftAtZeroScale = 0.2f;
constexpr float outlineThickness = 2.0f;
constexpr float ringWidth = 2.5f;
constexpr float ringFraction = 0.8f;
constexpr juce::uint8 outlineAlpha = 0xcc;
} // namespace

SimilarSample::SimilarSample (int index, juce::Colour colour) : mapSampleIndex (index), tileColour (colour)
{
    hover.setValue (0.0f);
    selection.setValue (0.0f);
    flash.setValue (0.0f);
    setTitle (index >= 0 ? "Similar sample " + juce::String (index) : juce::String ("Current sample"));
}

SimilarSample::~SimilarSample() = default;

void SimilarSample::setScale (float newScale)
{
    scale = newScale;
    // A 50 by 40 tile at scale 0.95 gets a side of 40 * 0.8 * 0.95 = 30.4, placed at x = 25 - 15.2
    // = 9.8 and y = 20 - 15.2 = 4.8.
    const auto side = static_cast<float> (std::min (getWidth(), getHeight())) * squareFraction * scale;
    squareX = static_cast<float> (getWidth() / 2) - side / 2.0f;
    squareY = static_cast<float> (getHeight() / 2) - side / 2.0f;
    squareW = squareH = side;
    repaint();
}

void SimilarSample::deselect()
{
    selected = false;
    // A tile that shows no trace of selection needs no fade, so deselecting every other tile on a
    // click starts no needless animations.
    if (selection.getValue() > 0.0f)
        selection.animateToAtSpeed (0.0f, selectionSpeed, [this] (float&) { repaint(); });
}

juce::var SimilarSample::getDragDescription() const
{
    // DynamicObject is reference counted; the var returned below takes ownership, so it is not
    // deleted here.
    auto* description = new juce::DynamicObject();
    description->setProperty ("content_type", "SimilarSample");
    description->setProperty ("map_sample_index", mapSampleIndex);
    description->setProperty ("colour", juce::String::toHexString (static_cast<juce::int64> (tileColour.getARGB())));
    return juce::var (description);
}

juce::Colour SimilarSample::getScaledColour() const
{
    // The float alpha passes through fromHSV(), so the exact 8-bit alpha is put back afterwards.
    return juce::Colour::fromHSV (tileColour.getHue(), std::min (1.0f, tileColour.getSaturation() * scale),
                                  tileColour.getBrightness(), tileColour.getFloatAlpha())
        .withAlpha (tileColour.getAlpha());
}

juce::Colour SimilarSample::getDrawnColour() const
{
    const auto base = getScaledColour();
    // The shift grows as the scale shrinks: 0.95 gives 0.2 * 0.05 = 0.01. fmod() wraps a hue that
    // passes 1 back to the start of the colour circle.
    const auto hue = std::fmod (base.getHue() + hueShiftAtZeroScale * (1.0f - scale), 1.0f);
    return base.withHue (hue).withAlpha (base.getAlpha());
}

void SimilarSample::mouseEnter (const juce::MouseEvent&)
{
    hover.animateToAtSpeed (1.0f, hoverSpeed, [this] (float&) { repaint(); });
}

void SimilarSample::mouseExit (const juce::MouseEvent&)
{
    hover.animateToAtSpeed (0.0f, hoverSpeed, [this] (float&) { repaint(); });
}

void SimilarSample::mouseDrag (const juce::MouseEvent& event)
{
    if (mapSampleIndex < 0 || ! event.mouseWasDraggedSinceMouseDown())
        return;

    // mouseDrag() keeps arriving during a drag, so a running drag must not be started again.
    auto* container = juce::DragAndDropContainer::findParentDragContainerFor (this);
    if (container == nullptr || container->isDragAndDropActive())
        return;

    // With an empty image JUCE drags a snapshot of this component; the last argument keeps the
    // drag inside the application's own windows.
    container->startDragging (getDragDescription(), this, juce::ScaledImage(), false);
}

void SimilarSample::mouseUp (const juce::MouseEvent& event)
{
    // A release outside the tile, as at the end of a drag onto a pad, does not count as a click.
    if (! getLocalBounds().contains (event.getEventRelativeTo (this).getPosition()))
        return;

    if (! selected)
    {
        selected = true;
        selection.animateToAtSpeed (1.0f, selectionSpeed, [this] (float&) { repaint(); });
    }

    // The flash and the callback also run for a tile that is already selected, which lets the
    // owner answer a repeated click.
    flash.start (1.0f, 0.0f, flashSeconds, [this] (float&) { repaint(); });
    onClicked.call (*this, nullptr);
}

void SimilarSample::resized()
{
    setScale (scale);
}

void SimilarSample::paint (juce::Graphics& g)
{
    auto square = getSquare();
    const auto flashAmount = flash.getValue();

    if (flashAmount > 0.0f)
    {
        // The flash runs from 1 to 0, so a 40 pixel square jumps to 50 and shrinks back about its
        // centre.
        const auto grown = squareW + (flashGrowth * squareW - squareW) * flashAmount;
        square = square.withSizeKeepingCentre (grown, grown);
    }

    const auto drawn = getDrawnColour();
    const auto selectedAmount = selection.getValue();

    g.setColour (juce::Colour (style::colours::shade::line));
    g.fillRect (square.translated (2.0f, 2.0f));

    g.setColour (selectedAmount > 0.0f ? drawn.interpolatedWith (juce::Colours::white, selectedAmount) : drawn);
    g.fillRect (square);

    // A selected square turns white, so its marks take the tile's colour to stay visible against
    // it.
    const auto markColour = selected ? drawn : juce::Colours::white;

    if (mapSampleIndex < 0)
    {
        g.setColour (markColour.withAlpha (outlineAlpha));
        g.drawRect (square, outlineThickness);
    }

    const auto hoverAmount = hover.getValue();
    const auto ringAlpha = hoverAmount <= 0.0f ? 0 : hoverAmount >= 1.0f ? 255 : juce::roundToInt (hoverAmount * 255.0f);

    if (ringAlpha > 0)
    {
        const auto ringBox = square.withSizeKeepingCentre (square.getWidth() * ringFraction, square.getHeight() * ringFraction);
        const auto d = ringBox.getWidth();
        juce::Path ring;
        // The inner size is a proportion of the outer one: for d = 25 it is 1 - 5 / 25 = 0.8,
        // which leaves a ring 2.5 pixels wide. The lower bound on d avoids a division by zero on
        // an empty square.
        ring.addPieSegment (ringBox, 0.0f, juce::MathConstants<float>::twoPi,
                            std::min (1.0f - 2.0f * ringWidth / std::max (d, 1.0f), 1.0f));
        g.setColour (markColour.withAlpha (static_cast<juce::uint8> (ringAlpha)));
        g.fillPath (ring);
    }
}
} // namespace view
