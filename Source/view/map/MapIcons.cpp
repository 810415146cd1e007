/*
 * Draws the map controls' icons as filled paths on a 24 by 24 grid. makeMapIcon collects the
 * shapes of the chosen icon in one path, mostly round-ended bars from bar() and ellipses, and
 * filled() turns that path into a drawable with a single key colour. Because the result is filled
 * and never stroked, a line has to be turned into the outline of its stroke before it joins the
 * path.
 */
#include "MapIcons.h"
#include "view/StyleSheet.h"

namespace view
{
namespace
{
constexpr float size = 24.0f;

std::unique_ptr<juce::Drawable> filled (juce::Path path)
{
    // Every icon spans the same box, so that icons of one row line up: two bare corner points.
    path.startNewSubPath (0.0f, 0.0f);
    path.startNewSubPath (size, size);
    // The composite deletes its children, so release() hands the shape over to it. The content
    // area is measured from the children and therefore has to be reset after the shape is added.
    auto shape = std::make_unique<juce::DrawablePath>();
    shape->setPath (path);
    shape->setFill (juce::Colour (style::colours::icon::fillKey));
    // Icon recolours and draws composites only, as the parsed drawings are.
    auto drawable = std::make_unique<juce::DrawableComposite>();
    drawable->addAndMakeVisible (shape.release());
    drawable->resetBoundingBoxToContentArea();
    return drawable;
}

juce::Path bar (float x, float y, float w, float h)
{
    juce::Path p;
    // Half the shorter side as the corner radius gives fully round ends: a 16 by 3 bar gets a
    // radius of 1.5, and a 3.5 by 3.5 one becomes a circle.
    p.addRoundedRectangle (x, y, w, h, juce::jmin (w, h) / 2.0f);
    return p;
}
} // namespace

std::unique_ptr<juce::Drawable> makeMapIcon (MapIcon which)
{
    juce::Path p;
    switch (which)
    {
        case MapIcon::zoomIn:
            // Both bars are centred on (12, 12): 4 + 16 / 2 across and 10.5 + 3 / 2 down. They
            // wind the same way, so the crossing stays filled.
            p.addPath (bar (4.0f, 10.5f, 16.0f, 3.0f));
            p.addPath (bar (10.5f, 4.0f, 3.0f, 16.0f));
            break;
        case MapIcon::zoomOut:
            p.addPath (bar (4.0f, 10.5f, 16.0f, 3.0f));
            break;
        case MapIcon::earth:
        {
            // Nine dots of 6 at a step of 7 start at 2, 9 and 16 and end at 22, which leaves 2
            // free at both sides of the grid.
            for (int i = 0; i < 3; ++i)
                for (int j = 0; j < 3; ++j)
                    p.addEllipse (2.0f + 7.0f * (float) i, 2.0f + 7.0f * (float) j, 6.0f, 6.0f);
            break;
        }
        case MapIcon::galaxy:
        {
            // Each entry is the left edge, the top edge and the diameter, not a centre: { 12, 12,
            // 4 } covers 12 to 16 both ways.
            const float dots[][3] = { { 3, 4, 3 }, { 9, 2, 2 }, { 15, 6, 3.5f }, { 6, 11, 2.5f }, { 12, 12, 4 },
                                      { 19, 13, 2 }, { 4, 18, 3 }, { 11, 19, 2 }, { 17, 18, 3 } };
            for (const auto& d : dots)
                p.addEllipse (d[0], d[1], d[2], d[2]);
            break;
        }
        case MapIcon::list:
            for (int i = 0; i < 4; ++i)
            {
                // The bar starts 0.5 below its bullet because it is 1 thinner, so both share a
                // centre line: in the first row 3 + 1.75 and 3.5 + 1.25 both give 4.75.
                p.addPath (bar (2.0f, 3.0f + 5.5f * (float) i, 3.5f, 3.5f));
                p.addPath (bar (7.5f, 3.5f + 5.5f * (float) i, 14.5f, 2.5f));
            }
            break;
        case MapIcon::triggerOnHover:
        {
            p.startNewSubPath (6.0f, 3.0f);
            p.lineTo (6.0f, 19.0f);
            p.lineTo (10.0f, 15.0f);
            p.lineTo (13.0f, 21.0f);
            p.lineTo (15.5f, 20.0f);
            p.lineTo (12.5f, 14.0f);
            p.lineTo (18.0f, 14.0f);
            p.closeSubPath();
            juce::Path wave;
            // The arc is centred on the pointer's tip at (6, 3). Its angles are radians clockwise
            // from the top, so it runs from just right of the top to a little below the right
            // side.
            wave.addCentredArc (6.0f, 3.0f, 4.0f, 4.0f, 0.0f, 0.3f, 1.9f, true);
            juce::PathStrokeType (1.6f).createStrokedPath (wave, wave);
            p.addPath (wave);
            break;
        }
        case MapIcon::clear:
        {
            juce::Path cross;
            cross.startNewSubPath (5.0f, 5.0f);
            cross.lineTo (19.0f, 19.0f);
            cross.startNewSubPath (19.0f, 5.0f);
            cross.lineTo (5.0f, 19.0f);
            // The outline is written to p itself and replaces its content, which is still empty
            // here. Shapes added to this icon must come after this call.
            juce::PathStrokeType (3.5f, juce::PathStrokeType::curved, juce::PathStrokeType::rounded).createStrokedPath (p, cross);
            break;
        }
        case MapIcon::removeSample:
        {
            // A point with a minus beside it: the sample leaves the map.
            p.addEllipse (2.0f, 6.0f, 12.0f, 12.0f);
            p.addPath (bar (15.0f, 10.5f, 8.0f, 3.0f));
            break;
        }
        case MapIcon::download:
        {
            p.addPath (bar (10.5f, 2.0f, 3.0f, 13.0f));
            p.startNewSubPath (5.0f, 10.0f);
            p.lineTo (12.0f, 17.5f);
            p.lineTo (19.0f, 10.0f);
            p.closeSubPath();
            p.addPath (bar (3.0f, 19.5f, 18.0f, 2.5f));
            break;
        }
    }
    return filled (p);
}
} // namespace view
