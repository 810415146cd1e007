/*
 * Builds vector icons in code: each make function composes a path and passes it to filled(), which
 * wraps it in a drawable of one placeholder colour. The round ones depend on even-odd filling,
 * where a point is painted if an odd number of outlines surround it, so nested outlines alternate
 * between solid and empty. Each call returns a new drawable that the caller owns.
 */
#include "SettingsIcons.h"

#include "view/toolkit/Icon.h"

namespace view::settings_icons
{
namespace
{
const juce::Colour fill (Icon::fillPlaceholder);

// Icons are composites framed at their design size, as loaded pictures are.
std::unique_ptr<juce::Drawable> filled (const juce::Path& path, float size)
{
    auto shape = std::make_unique<juce::DrawablePath>();
    shape->setPath (path);
    shape->setFill (fill);

    auto composite = std::make_unique<juce::DrawableComposite>();
    // The composite deletes its children, so the shape is released to it.
    composite->addAndMakeVisible (shape.release());
    const juce::Rectangle<float> frame (0.0f, 0.0f, size, size);
    // With content area and bounding box equal, path coordinates map one to one onto the frame.
    composite->setContentArea (frame);
    composite->setBoundingBox (frame);
    return composite;
}

juce::Path ring (juce::Rectangle<float> box, float thickness)
{
    juce::Path path;
    path.addEllipse (box);
    path.addEllipse (box.reduced (thickness));
    // Even-odd filling makes the inner ellipse a hole; a single outline added later inside that
    // hole is the third around its points and is solid again.
    path.setUsingNonZeroWinding (false);
    return path;
}
} // namespace

std::unique_ptr<juce::Drawable> makeToggleRing()
{
    return filled (ring ({ 0.0f, 0.0f, 400.0f, 400.0f }, 40.0f), 400.0f);
}

std::unique_ptr<juce::Drawable> makeCheckDisc()
{
    juce::Path path;
    path.addEllipse (0.0f, 0.0f, 20.0f, 20.0f);
    juce::Path tick;
    tick.startNewSubPath (5.5f, 10.5f);
    tick.lineTo (8.5f, 13.5f);
    tick.lineTo (14.5f, 6.5f);
    juce::PathStrokeType (2.0f).createStrokedPath (tick, tick);
    path.addPath (tick);
    // The tick lies inside the disc, so it counts two outlines and is cut out of it.
    path.setUsingNonZeroWinding (false);
    return filled (path, 20.0f);
}

std::unique_ptr<juce::Drawable> makeHelp()
{
    auto path = ring ({ 0.0f, 0.0f, 100.0f, 100.0f }, 8.0f);
    juce::Path mark;
    mark.startNewSubPath (37.0f, 38.0f);
    mark.cubicTo (37.0f, 22.0f, 63.0f, 22.0f, 63.0f, 38.0f);
    mark.cubicTo (63.0f, 50.0f, 50.0f, 50.0f, 50.0f, 62.0f);
    juce::PathStrokeType (9.0f, juce::PathStrokeType::curved, juce::PathStrokeType::rounded).createStrokedPath (mark, mark);
    path.addPath (mark);
    path.addEllipse (45.0f, 70.0f, 10.0f, 10.0f);
    return filled (path, 100.0f);
}

std::unique_ptr<juce::Drawable> makeMidi()
{
    auto path = ring ({ 0.0f, 0.0f, 20.0f, 20.0f }, 2.0f);
    // Pins are given by centre; subtracting the radius of 1.2 gives the corner addEllipse expects,
    // so (5, 10) starts at (3.8, 8.8).
    for (const auto& pin : { juce::Point<float> (5.0f, 10.0f), { 7.0f, 6.0f }, { 10.0f, 4.5f }, { 13.0f, 6.0f },
                             { 15.0f, 10.0f } })
        path.addEllipse (pin.x - 1.2f, pin.y - 1.2f, 2.4f, 2.4f);
    return filled (path, 20.0f);
}

std::unique_ptr<juce::Drawable> makeClear()
{
    auto path = ring ({ 0.0f, 0.0f, 20.0f, 20.0f }, 2.0f);
    juce::Path cross;
    cross.startNewSubPath (6.5f, 6.5f);
    cross.lineTo (13.5f, 13.5f);
    cross.startNewSubPath (13.5f, 6.5f);
    cross.lineTo (6.5f, 13.5f);
    juce::PathStrokeType (2.0f).createStrokedPath (cross, cross);
    path.addPath (cross);
    return filled (path, 20.0f);
}

std::unique_ptr<juce::Drawable> makeClose()
{
    juce::Path cross;
    cross.startNewSubPath (3.0f, 3.0f);
    cross.lineTo (17.0f, 17.0f);
    cross.startNewSubPath (17.0f, 3.0f);
    cross.lineTo (3.0f, 17.0f);
    juce::PathStrokeType (2.5f).createStrokedPath (cross, cross);
    return filled (cross, 20.0f);
}
} // namespace view::settings_icons
