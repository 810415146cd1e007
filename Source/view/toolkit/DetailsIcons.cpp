/*
 * Builds small vector icons from code instead of image data. pathFor picks the geometry for a
 * DetailsIcon value, drawing in a square of 24 by 24 units, and the helpers above it supply shared
 * shapes. Lines are converted to filled outlines on the way, so makeDetailsIcon can paint each
 * icon with a single fill and wrap it in a frame of fixed size.
 */
#include "DetailsIcons.h"

#include "view/StyleSheet.h"

namespace view
{
namespace
{
constexpr float viewSize = 24.0f;

// Returns the outline of the drawn line as a shape to fill, with curved joints and rounded ends.
// This is how strokes of different widths can live in one path.
juce::Path stroked (const juce::Path& path, float thickness)
{
    juce::Path result;
    juce::PathStrokeType (thickness, juce::PathStrokeType::curved, juce::PathStrokeType::rounded).createStrokedPath (result, path);
    return result;
}

juce::Path letter (const juce::String& text)
{
    juce::GlyphArrangement glyphs;
    glyphs.addLineOfText (style::fonts::bold (20.0f), text, 0.0f, 0.0f);
    juce::Path path;
    glyphs.createPath (path);
    const auto bounds = path.getBounds();
    // Moves the glyph's centre to the origin first, so scaling does not shift it, then to the
    // middle of the square. A glyph 10 high is scaled by 1.6 to reach 16; the lower limit of 1
    // avoids dividing by zero for an empty outline.
    path.applyTransform (juce::AffineTransform::translation (-bounds.getCentreX(), -bounds.getCentreY())
                             .scaled (16.0f / juce::jmax (1.0f, bounds.getHeight()))
                             .translated (12.0f, 12.0f));
    return path;
}

juce::Path cloud()
{
    juce::Path shape;
    shape.startNewSubPath (6.5f, 18.0f);
    shape.cubicTo (2.5f, 18.0f, 2.0f, 12.5f, 6.0f, 11.5f);
    shape.cubicTo (6.0f, 6.0f, 13.5f, 4.5f, 15.5f, 9.0f);
    shape.cubicTo (19.5f, 7.5f, 22.5f, 11.0f, 21.0f, 14.0f);
    shape.cubicTo (22.5f, 16.0f, 20.5f, 18.0f, 18.5f, 18.0f);
    // Closing the shape draws the flat base from x 18.5 back to 6.5.
    shape.closeSubPath();
    return shape;
}

// The shaft stops short of the end so that the head covers it, and the tip goes 1 beyond bottom.
// For a bottom of 16.5 the shaft ends at 14.5 and the head runs from 12.5 to 17.5.
juce::Path downArrow (float x, float top, float bottom, float thickness)
{
    juce::Path line;
    line.startNewSubPath (x, top);
    line.lineTo (x, bottom - 2.0f);
    auto result = stroked (line, thickness);
    result.addTriangle (x - 4.0f, bottom - 4.0f, x + 4.0f, bottom - 4.0f, x, bottom + 1.0f);
    return result;
}

juce::Path star (bool filled)
{
    juce::Path shape;
    // The star reaches 10.5 above its centre but only about 8.5 below, so from a centre at 12.5 it
    // spans roughly 2 to 21.
    shape.addStar ({ 12.0f, 12.5f }, 5, 4.5f, 10.5f, 0.0f);
    return filled ? shape : stroked (shape, 1.8f);
}

juce::Path pathFor (DetailsIcon which)
{
    switch (which)
    {
        case DetailsIcon::mute: return letter ("M");
        case DetailsIcon::solo: return letter ("S");
        case DetailsIcon::relocate:
        {
            juce::Path lens;
            lens.addEllipse (4.0f, 4.0f, 11.0f, 11.0f);
            auto result = stroked (lens, 2.4f);
            juce::Path handle;
            handle.startNewSubPath (13.5f, 13.5f);
            handle.lineTo (20.0f, 20.0f);
            result.addPath (stroked (handle, 3.2f));
            return result;
        }
        case DetailsIcon::advanced:
        {
            juce::Path result;
            // Each pair holds a slider's height and the x position of its knob.
            for (auto [y, knob] : { std::pair { 6.0f, 15.0f }, { 12.0f, 8.0f }, { 18.0f, 13.0f } })
            {
                juce::Path line;
                line.startNewSubPath (3.0f, y);
                line.lineTo (21.0f, y);
                result.addPath (stroked (line, 1.6f));
                result.addEllipse (knob - 2.5f, y - 2.5f, 5.0f, 5.0f);
            }
            return result;
        }
        case DetailsIcon::downloadCircle:
        {
            juce::Path ring;
            ring.addEllipse (2.0f, 2.0f, 20.0f, 20.0f);
            auto result = stroked (ring, 1.6f);
            result.addPath (downArrow (12.0f, 6.5f, 16.5f, 2.0f));
            return result;
        }
        case DetailsIcon::mapPin:
        {
            juce::Path pin;
            pin.startNewSubPath (12.0f, 22.0f);
            pin.cubicTo (6.0f, 15.0f, 4.5f, 12.0f, 4.5f, 9.5f);
            // JUCE measures angles clockwise from the top, so this goes from the left side over
            // the top to the right, continuing the same outline between the two curves.
            pin.addCentredArc (12.0f, 9.5f, 7.5f, 7.5f, 0.0f, -0.5f * juce::MathConstants<float>::pi, 0.5f * juce::MathConstants<float>::pi);
            pin.cubicTo (19.5f, 12.0f, 18.0f, 15.0f, 12.0f, 22.0f);
            pin.closeSubPath();
            pin.addEllipse (9.0f, 6.5f, 6.0f, 6.0f);
            // Even-odd filling turns the inner circle into a hole; otherwise it could merge with
            // the pin.
            pin.setUsingNonZeroWinding (false);
            return pin;
        }
        case DetailsIcon::folder:
        {
            juce::Path shape;
            shape.startNewSubPath (2.5f, 5.0f);
            shape.lineTo (9.0f, 5.0f);
            shape.lineTo (11.0f, 7.5f);
            shape.lineTo (21.5f, 7.5f);
            shape.lineTo (21.5f, 19.0f);
            shape.lineTo (2.5f, 19.0f);
            shape.closeSubPath();
            return shape;
        }
        case DetailsIcon::wrench:
        {
            juce::Path shaft;
            shaft.startNewSubPath (6.0f, 18.0f);
            shaft.lineTo (14.0f, 10.0f);
            auto result = stroked (shaft, 3.6f);
            juce::Path head;
            // Sweeps 1.7 pi, or 306 degrees, leaving a gap of 54 degrees at the lower right as the
            // jaw.
            head.addCentredArc (16.0f, 8.0f, 4.5f, 4.5f, 0.0f, 0.9f * juce::MathConstants<float>::pi, 2.6f * juce::MathConstants<float>::pi, true);
            result.addPath (stroked (head, 2.6f));
            return result;
        }
        case DetailsIcon::starOutline: return star (false);
        case DetailsIcon::starFilled: return star (true);
        case DetailsIcon::drag:
        {
            juce::Path cross;
            cross.startNewSubPath (12.0f, 4.0f);
            cross.lineTo (12.0f, 20.0f);
            // A new sub-path keeps the two arms separate, with no line joining them.
            cross.startNewSubPath (4.0f, 12.0f);
            cross.lineTo (20.0f, 12.0f);
            auto result = stroked (cross, 2.0f);
            result.addTriangle (12.0f, 1.0f, 8.5f, 5.5f, 15.5f, 5.5f);
            result.addTriangle (12.0f, 23.0f, 8.5f, 18.5f, 15.5f, 18.5f);
            result.addTriangle (1.0f, 12.0f, 5.5f, 8.5f, 5.5f, 15.5f);
            result.addTriangle (23.0f, 12.0f, 18.5f, 8.5f, 18.5f, 15.5f);
            return result;
        }
        case DetailsIcon::exportArrow:
        {
            juce::Path tray;
            tray.startNewSubPath (4.0f, 13.0f);
            tray.lineTo (4.0f, 20.0f);
            tray.lineTo (20.0f, 20.0f);
            tray.lineTo (20.0f, 13.0f);
            auto result = stroked (tray, 2.0f);
            juce::Path shaft;
            shaft.startNewSubPath (12.0f, 16.0f);
            shaft.lineTo (12.0f, 6.0f);
            result.addPath (stroked (shaft, 2.2f));
            // Smaller y values are higher up, so the tip at 2 makes the arrow point upwards out of
            // the tray.
            result.addTriangle (7.0f, 7.5f, 17.0f, 7.5f, 12.0f, 2.0f);
            return result;
        }
        case DetailsIcon::cloudDownload:
        {
            auto result = stroked (cloud(), 1.6f);
            result.addPath (downArrow (13.0f, 10.0f, 20.0f, 2.0f));
            return result;
        }
        case DetailsIcon::cloudOutline: return stroked (cloud(), 1.6f);
        case DetailsIcon::cancelCross:
        {
            juce::Path cross;
            cross.startNewSubPath (4.0f, 4.0f);
            cross.lineTo (20.0f, 20.0f);
            cross.startNewSubPath (20.0f, 4.0f);
            cross.lineTo (4.0f, 20.0f);
            return stroked (cross, 3.5f);
        }
        case DetailsIcon::checkCircle:
        {
            juce::Path disc;
            disc.addEllipse (1.0f, 1.0f, 22.0f, 22.0f);
            juce::Path tick;
            tick.startNewSubPath (6.5f, 12.5f);
            tick.lineTo (10.5f, 16.5f);
            tick.lineTo (17.5f, 7.5f);
            disc.addPath (stroked (tick, 2.6f));
            // Even-odd filling cuts the tick out of the disc, so the background shows through it.
            disc.setUsingNonZeroWinding (false);
            return disc;
        }
    }
    // A value matching no case gives an empty path, and so an icon that draws nothing.
    return {};
}
} // namespace

std::unique_ptr<juce::Drawable> makeDetailsIcon (DetailsIcon which)
{
    auto drawable = std::make_unique<juce::DrawablePath>();
    drawable->setPath (pathFor (which));
    drawable->setFill (juce::Colour (style::colours::icon::fillKey));
    drawable->setStrokeFill (juce::Colour (style::colours::icon::outlineKey));
    // The stroke is switched off because the paths already contain their line widths.
    drawable->setStrokeThickness (0.0f);

    // A fixed frame keeps every icon the same size and centred whatever its own bounds.
    auto frame = std::make_unique<juce::DrawableComposite>();
    const juce::Rectangle<float> box (0.0f, 0.0f, viewSize, viewSize);
    // Content area and bounding box are equal, so path coordinates are not scaled inside the
    // frame.
    frame->setContentArea (box);
    frame->setBoundingBox (box);
    // The composite deletes its children, so ownership is released to it here.
    frame->addAndMakeVisible (drawable.release());
    return frame;
}
} // namespace view
