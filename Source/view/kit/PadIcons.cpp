/*
 * Builds the small vector icons of the kit panel and the pads as filled paths. One function per
 * picture returns a juce::Path in a 24 by 24 square, pathFor picks the function for an enum value,
 * and makePadIcon fills that path with one colour and sets it in a frame of fixed size. Because
 * the finished path is filled and not stroked, lines are first turned into their own outlines,
 * which lets lines of different thickness share one path. There is no shared state: each call
 * builds a new drawable that the caller owns.
 */
#include "PadIcons.h"
#include "view/StyleSheet.h"

namespace view
{
namespace
{
// The side of the square in which the coordinates below are written. They are literals, so
// changing this number alone resizes the frame but not the drawings in it.
constexpr float viewSize = 24.0f;

juce::Path padlock (bool compact)
{
    const auto stroke = compact ? 3.0f : 2.2f;
    juce::Path shackle;
    shackle.startNewSubPath (7.5f, 11.0f);
    shackle.lineTo (7.5f, 7.5f);
    // Angles run clockwise from twelve o'clock, so this goes from nine to three over the top, from
    // x 7.5 to x 16.5. It continues the sub-path of the left leg, which makes the shackle one
    // unbroken line.
    shackle.addCentredArc (12.0f, 7.5f, 4.5f, 4.5f, 0.0f, -juce::MathConstants<float>::halfPi,
                           juce::MathConstants<float>::halfPi);
    shackle.lineTo (16.5f, 11.0f);

    juce::Path result;
    juce::PathStrokeType (stroke, juce::PathStrokeType::curved, juce::PathStrokeType::rounded).createStrokedPath (result, shackle);
    result.addRoundedRectangle (5.0f, 10.5f, 14.0f, 10.5f, 2.0f);
    return result;
}

juce::Path circularArrow (bool compact)
{
    const auto stroke = compact ? 3.0f : 2.2f;
    juce::Path arc;
    // Runs clockwise from just past the top and stops 0.6 radians short of a full turn, near (8,
    // 6.7). The gap of about 0.95 radians leaves room for the arrow head.
    arc.addCentredArc (12.0f, 12.5f, 7.0f, 7.0f, 0.0f, 0.35f, juce::MathConstants<float>::twoPi - 0.6f, true);

    juce::Path result;
    juce::PathStrokeType (stroke, juce::PathStrokeType::curved, juce::PathStrokeType::rounded).createStrokedPath (result, arc);

    // The arrow head sits at the arc's open end, pointing along the turn.
    juce::Path head;
    head.addTriangle (9.0f, 1.5f, 15.5f, 5.5f, 9.0f, 9.5f);
    result.addPath (head);
    return result;
}
// Returns the outline of a line drawn at this thickness, as a shape that can be filled. Pieces of
// different thickness are stroked one by one and then added together.
juce::Path stroked (const juce::Path& path, float thickness)
{
    juce::Path result;
    juce::PathStrokeType (thickness, juce::PathStrokeType::curved, juce::PathStrokeType::rounded).createStrokedPath (result, path);
    return result;
}

juce::Path cross()
{
    juce::Path lines;
    lines.startNewSubPath (7.0f, 7.0f);
    lines.lineTo (17.0f, 17.0f);
    lines.startNewSubPath (17.0f, 7.0f);
    lines.lineTo (7.0f, 17.0f);
    auto result = stroked (lines, 2.4f);
    juce::Path ring;
    ring.addEllipse (2.5f, 2.5f, 19.0f, 19.0f);
    result.addPath (stroked (ring, 1.6f));
    return result;
}

juce::Path embedded()
{
    // A document with an arrow going into it: the audio travels inside the project.
    juce::Path page;
    page.addRoundedRectangle (6.0f, 3.0f, 12.0f, 18.0f, 2.0f);
    auto result = stroked (page, 1.8f);
    juce::Path arrow;
    arrow.startNewSubPath (12.0f, 6.5f);
    arrow.lineTo (12.0f, 14.5f);
    result.addPath (stroked (arrow, 2.0f));
    juce::Path head;
    head.addTriangle (8.5f, 13.0f, 15.5f, 13.0f, 12.0f, 17.5f);
    result.addPath (head);
    return result;
}

juce::Path midiSelect()
{
    // A MIDI socket: a ring with five pins.
    juce::Path ring;
    ring.addEllipse (3.0f, 3.0f, 18.0f, 18.0f);
    auto result = stroked (ring, 2.0f);
    // Each pair is a pin's centre, hence the shift by 1.3, half the diameter. Only the first
    // element names std::pair; the list takes its type from that one.
    for (auto [x, y] : { std::pair { 7.0f, 12.0f }, { 17.0f, 12.0f }, { 8.5f, 8.0f }, { 15.5f, 8.0f }, { 12.0f, 6.5f } })
        result.addEllipse (x - 1.3f, y - 1.3f, 2.6f, 2.6f);
    result.addRectangle (10.5f, 16.0f, 3.0f, 2.0f);
    return result;
}

juce::Path downloadArrow()
{
    juce::Path shaft;
    shaft.startNewSubPath (12.0f, 3.0f);
    shaft.lineTo (12.0f, 14.0f);
    auto result = stroked (shaft, 2.4f);
    juce::Path head;
    head.addTriangle (6.5f, 11.5f, 17.5f, 11.5f, 12.0f, 17.5f);
    result.addPath (head);
    juce::Path tray;
    tray.startNewSubPath (4.0f, 16.0f);
    tray.lineTo (4.0f, 20.5f);
    tray.lineTo (20.0f, 20.5f);
    tray.lineTo (20.0f, 16.0f);
    result.addPath (stroked (tray, 2.0f));
    return result;
}

juce::Path pinnedDisc()
{
    juce::Path ring;
    ring.addEllipse (3.0f, 3.0f, 18.0f, 18.0f);
    auto result = stroked (ring, 2.0f);
    juce::Path pin;
    pin.startNewSubPath (12.0f, 6.5f);
    pin.lineTo (12.0f, 13.0f);
    result.addPath (stroked (pin, 2.4f));
    result.addEllipse (9.5f, 13.0f, 5.0f, 5.0f);
    return result;
}

juce::Path keys()
{
    juce::Path outline;
    outline.addRoundedRectangle (3.0f, 4.0f, 18.0f, 16.0f, 1.5f);
    auto result = stroked (outline, 1.6f);
    for (auto x : { 9.0f, 15.0f })
    {
        juce::Path line;
        line.startNewSubPath (x, 12.0f);
        line.lineTo (x, 20.0f);
        result.addPath (stroked (line, 1.4f));
    }
    for (auto x : { 7.0f, 13.0f, 17.0f })
        result.addRectangle (x - 1.0f, 4.0f, 3.0f, 8.0f);
    return result;
}

juce::Path mirroredBars()
{
    juce::Path result;
    result.addRectangle (3.0f, 3.0f, 18.0f, 2.0f);
    result.addRectangle (3.0f, 19.0f, 18.0f, 2.0f);
    // Left edge and height of each bar. Subtracting half the height centres it on y 12: a height
    // of 10 spans 7 to 17.
    for (auto [x, h] : { std::pair { 5.0f, 6.0f }, { 8.5f, 10.0f }, { 13.5f, 10.0f }, { 17.0f, 6.0f } })
        result.addRectangle (x, 12.0f - h / 2.0f, 2.0f, h);
    return result;
}

juce::Path backwards()
{
    juce::Path result;
    result.addTriangle (3.0f, 12.0f, 12.0f, 5.0f, 12.0f, 19.0f);
    result.addTriangle (11.0f, 12.0f, 20.0f, 5.0f, 20.0f, 19.0f);
    return result;
}

juce::Path flippedWave()
{
    juce::Path wave;
    wave.startNewSubPath (2.0f, 12.0f);
    wave.cubicTo (6.0f, 2.0f, 8.0f, 2.0f, 12.0f, 12.0f);
    wave.cubicTo (16.0f, 22.0f, 18.0f, 22.0f, 22.0f, 12.0f);
    auto result = stroked (wave, 2.0f);
    juce::Path axis;
    axis.startNewSubPath (2.0f, 12.0f);
    axis.lineTo (22.0f, 12.0f);
    result.addPath (stroked (axis, 1.0f));
    return result;
}

juce::Path waveformTab()
{
    juce::Path result;
    const float heights[] { 4.0f, 10.0f, 16.0f, 8.0f, 13.0f, 6.0f, 3.0f };
    // The count must match the array. The last bar starts at 2.5 + 6 * 2.9 = 19.9 and ends at
    // 21.7, still inside the square; the radius of 0.9 is half the width, so the ends are round.
    for (int i = 0; i < 7; ++i)
        result.addRoundedRectangle (2.5f + (float) i * 2.9f, 12.0f - heights[i] / 2.0f, 1.8f, heights[i], 0.9f);
    return result;
}

juce::Path slidersTab()
{
    juce::Path result;
    for (auto [x, knob] : { std::pair { 6.0f, 8.0f }, { 12.0f, 15.0f }, { 18.0f, 10.0f } })
    {
        juce::Path line;
        line.startNewSubPath (x, 3.0f);
        line.lineTo (x, 21.0f);
        result.addPath (stroked (line, 1.4f));
        result.addEllipse (x - 2.5f, knob - 2.5f, 5.0f, 5.0f);
    }
    return result;
}

// Only the padlock and the circular arrow have a heavier version; compact has no effect on the
// others. A value outside the enum gives an empty path. With no default case, a compiler can warn
// when a new icon is added without a drawing.
juce::Path pathFor (PadIcon which, bool compact)
{
    switch (which)
    {
        case PadIcon::lock: return padlock (compact);
        case PadIcon::randomize: return circularArrow (compact);
        case PadIcon::clearAll: return cross();
        case PadIcon::embed: return embedded();
        case PadIcon::selectOnTrigger: return midiSelect();
        case PadIcon::download: return downloadArrow();
        case PadIcon::fixedVelocity: return pinnedDisc();
        case PadIcon::pianoKeys: return keys();
        case PadIcon::mirror: return mirroredBars();
        case PadIcon::reverse: return backwards();
        case PadIcon::phaseFlip: return flippedWave();
        case PadIcon::playbackTab: return waveformTab();
        case PadIcon::modulationTab: return slidersTab();
    }
    return {};
}
} // namespace

std::unique_ptr<juce::Drawable> makePadIcon (PadIcon which, bool compact)
{
    auto drawable = std::make_unique<juce::DrawablePath>();
    drawable->setPath (pathFor (which, compact));
    drawable->setFill (juce::Colour (style::colours::icon::fillKey));

    // A fixed frame keeps both icons the same size and centred whatever their own bounds.
    auto frame = std::make_unique<juce::DrawableComposite>();
    const juce::Rectangle<float> box (0.0f, 0.0f, viewSize, viewSize);
    frame->setContentArea (box);
    frame->setBoundingBox (box);
    // The composite deletes its children, so ownership passes to it here.
    frame->addAndMakeVisible (drawable.release());
    return frame;
}
} // namespace view
