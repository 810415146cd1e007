/*
 * Paints a dial in layers, from the track at the back through value wedge, marker and shadow to
 * the disc on top. setKnobArea works out the geometry and bakes the shadow into an image, so a
 * repaint copies it and does not blur anew. The wedges reach the centre, and the disc covers their
 * middle, which leaves a ring. The range variant swaps the wedge and drops the marker through
 * virtual methods, while drawRotarySlider keeps the order.
 */
#include "QuarnKnobLookAndFeel.h"
#include "view/StyleSheet.h"

namespace view
{
namespace
{
// Half of the marker's width, 3 degrees in radians.
constexpr float markerHalfWidth = juce::MathConstants<float>::pi / 60.0f;
constexpr float rangeWidening = juce::MathConstants<float>::pi / 30.0f;

// Darkens by multiplying the channels and leaves alpha alone: 200 at 0.625 becomes 125. The factor
// must stay within 0 to 1, or the result would not fit a byte.
juce::Colour scaled (juce::Colour c, float factor)
{
    const auto channel = [factor] (juce::uint8 v) { return (juce::uint8) ((float) v * factor); };
    return juce::Colour (channel (c.getRed()), channel (c.getGreen()), channel (c.getBlue()), c.getAlpha());
}

// Shrinks the distance to white: at 0.952381 a channel of 100 becomes 107, while 255 stays as it
// is.
juce::Colour lightened (juce::Colour c, float factor)
{
    const auto channel = [factor] (juce::uint8 v) { return (juce::uint8) (255.0f - (float) (255 - v) * factor); };
    return juce::Colour (channel (c.getRed()), channel (c.getGreen()), channel (c.getBlue()), c.getAlpha());
}
} // namespace

QuarnKnobLookAndFeel::QuarnKnobLookAndFeel() = default;
QuarnKnobLookAndFeel::~QuarnKnobLookAndFeel() = default;

void QuarnKnobLookAndFeel::setKnobArea (juce::Rectangle<int> area)
{
    knobArea = area;
    // Halving before truncating keeps the diameter even: widths of 38 and 37 give dials of 30 and
    // 28, both at offset 4. That offset serves as x and y alike, so the area should start at the
    // origin, as QuarnKnob passes it.
    const auto d = 2 * (int) (((float) area.getWidth() - 2.0f * dialInset) * 0.5f);
    const auto offset = area.getX() + (area.getWidth() / 2 - d / 2);
    dial = { offset, offset, d, d };
    rebuildShadow();
}

void QuarnKnobLookAndFeel::rebuildShadow()
{
    if (knobArea.getWidth() == 0 || knobArea.getHeight() == 0)
    {
        shadowImage = {};
        return;
    }

    juce::Image disc (juce::Image::ARGB, knobArea.getWidth(), knobArea.getHeight(), true);
    shadowImage = juce::Image (juce::Image::ARGB, knobArea.getWidth(), knobArea.getHeight(), true);

    {
        juce::Graphics g (disc);
        // The disc is 1 pixel smaller on each side than the dial, so the dial painted later hides
        // it. The clamp covers areas too narrow for a dial, whose width comes out at zero or
        // below.
        const auto d = (float) juce::jmax (dial.getWidth() - 2, 0);
        g.setColour (juce::Colours::black);
        g.fillEllipse ((float) dial.getX() + 1.0f, (float) dial.getY() + 1.0f, d, d);
    }

    juce::DropShadowEffect effect;
    effect.setShadowProperties (juce::DropShadow (juce::Colour (style::colours::shade::backdrop), 6, { 0, 6 }));
    juce::Graphics g (shadowImage);
    // The effect draws the shadow and then the source disc over it, so both end up in the image.
    effect.applyEffect (disc, g, 1.0f, 1.0f);
}

void QuarnKnobLookAndFeel::fillPie (juce::Graphics& g, juce::Rectangle<float> bounds, float from, float to)
{
    juce::Path pie;
    pie.addPieSegment (bounds, from, to, 0.0f);
    g.fillPath (pie);
}

void QuarnKnobLookAndFeel::drawRotarySlider (juce::Graphics& g, int, int, int width, int height, float sliderPos,
                                             float rotaryStartAngle, float rotaryEndAngle, juce::Slider& slider)
{
    auto outline = slider.findColour (juce::Slider::rotarySliderOutlineColourId);
    auto fill = slider.findColour (juce::Slider::rotarySliderFillColourId);
    const auto enabled = slider.isEnabled();

    if (! enabled)
    {
        outline = scaled (outline, 0.625f);
        // A transparent colour makes both the wedge and the marker vanish on a disabled knob.
        fill = juce::Colour();
    }
    else if (slider.isMouseOverOrDragging())
    {
        outline = lightened (outline, 0.952381f);
    }

    // Square on purpose: the slider is taller than wide, and the extra height belongs to the
    // shadow.
    const auto bounds = juce::Rectangle<int> (0, 0, width, width);
    g.setColour (juce::Colour (style::colours::shade::shadow));
    fillPie (g, bounds.toFloat(), rotaryStartAngle, rotaryEndAngle);

    drawValueArc (g, fill, bounds.toFloat(), sliderPos, rotaryStartAngle, rotaryEndAngle);
    drawValueMarker (g, fill, bounds, rotaryStartAngle, rotaryEndAngle);

    if (shadowImage.isValid())
    {
        const auto placed = juce::RectanglePlacement (juce::RectanglePlacement::centred
                                                      | juce::RectanglePlacement::doNotResize)
                                .appliedTo (shadowImage.getBounds(), juce::Rectangle<int> (width, height));
        g.drawImageAt (shadowImage, placed.getX(), placed.getY());
    }

    if (enabled && customDraw)
    {
        customDraw (g, dial, outline, sliderPos);
    }
    else
    {
        g.setColour (outline);
        g.fillEllipse (dial.toFloat());
    }

    if (! enabled)
    {
        // The cast selects the 0..255 overload of withAlpha; a plain int would be ambiguous
        // between it and the float one.
        g.setColour (scaled (outline, 0.71428573f).withAlpha ((juce::uint8) 0x80));
        const auto d = (float) juce::jmax (dial.getWidth() - 6, 0);
        g.drawEllipse ((float) dial.getX() + 3.0f, (float) dial.getY() + 3.0f, d, d, 1.0f);
    }
}

void QuarnKnobLookAndFeel::drawValueArc (juce::Graphics& g, const juce::Colour& colour,
                                         const juce::Rectangle<float>& bounds, float sliderPos,
                                         float rotaryStartAngle, float rotaryEndAngle)
{
    const auto span = rotaryEndAngle - rotaryStartAngle;
    g.setColour (colour);
    // The angles may run backwards: with origin 0.5 and position 0.25 on the default sweep, the
    // wedge goes from 360 to 288 degrees. At the origin itself it is empty, and the marker alone
    // shows.
    fillPie (g, bounds, rotaryStartAngle + span * arcOrigin, rotaryStartAngle + span * sliderPos);
}

void QuarnKnobLookAndFeel::drawValueMarker (juce::Graphics& g, juce::Colour colour, const juce::Rectangle<int>& bounds,
                                            float rotaryStartAngle, float rotaryEndAngle)
{
    const auto span = rotaryEndAngle - rotaryStartAngle;
    // Centred on the origin, but held at the start of the track: with origin 0 it covers 216 to
    // 222 degrees instead of beginning at 213.
    const auto a = juce::jmax (rotaryStartAngle, rotaryStartAngle + span * arcOrigin - markerHalfWidth);
    g.setColour (colour);
    fillPie (g, bounds.toFloat(), a, a + 2.0f * markerHalfWidth);
}

void QuarnRangedKnobLookAndFeel::drawValueArc (juce::Graphics& g, const juce::Colour& colour,
                                               const juce::Rectangle<float>& bounds, float,
                                               float rotaryStartAngle, float rotaryEndAngle)
{
    const auto span = rotaryEndAngle - rotaryStartAngle;
    // Both ends are clamped before the widening, so the wedge can reach 6 degrees beyond the
    // track, and a range of one point still shows as 12 degrees.
    const auto a = juce::jlimit (rotaryStartAngle, rotaryEndAngle, rotaryStartAngle + span * getRangeStart());
    const auto b = juce::jlimit (rotaryStartAngle, rotaryEndAngle, rotaryStartAngle + span * getRangeEnd());
    g.setColour (colour);
    fillPie (g, bounds, a - rangeWidening, b + rangeWidening);
}
} // namespace view
