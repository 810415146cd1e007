/*
 * Builds the filter panel's icons as vector drawings on a 16 by 16 grid, and the toggle button
 * that shows them. An icon is a box path in the recolourable key fill, with an optional white mark
 * on top, and compose joins both into one drawable of fixed extent. makeTickToggle pairs a chosen
 * "on" drawing with the empty box.
 */
#include "MapFilterIcons.h"

#include "view/StyleSheet.h"
#include "view/toolkit/IconButton.h"

namespace view
{
namespace
{
const juce::Colour markColour { 0xffffffff };
constexpr float size = 16.0f;
constexpr float corner = 3.0f;

void addShape (juce::DrawableComposite& target, const juce::Path& path, juce::Colour colour)
{
    auto shape = std::make_unique<juce::DrawablePath>();
    shape->setPath (path);
    shape->setFill (colour);
    // The composite deletes its children, so ownership passes to it here.
    target.addAndMakeVisible (shape.release());
}

std::unique_ptr<juce::Drawable> compose (const juce::Path& box, const juce::Path& mark)
{
    // Two bare corner points keep every drawing in the same box, so that they swap in place.
    juce::Path frame (box);
    frame.startNewSubPath (0.0f, 0.0f);
    frame.startNewSubPath (size, size);
    auto drawable = std::make_unique<juce::DrawableComposite>();
    addShape (*drawable, frame, juce::Colour (style::colours::icon::fillKey));
    if (! mark.isEmpty())
        addShape (*drawable, mark, markColour);
    // Has to follow the adding of the shapes, since it measures them; the corner points stretch
    // the result to the full 16 by 16.
    drawable->resetBoundingBoxToContentArea();
    return drawable;
}

juce::Path filledBox()
{
    juce::Path p;
    p.addRoundedRectangle (1.0f, 1.0f, size - 2.0f, size - 2.0f, corner);
    return p;
}
} // namespace

std::unique_ptr<juce::Drawable> makeMapFilterIcon (MapFilterIcon which)
{
    switch (which)
    {
        case MapFilterIcon::tickBoxOn:
        {
            juce::Path tick;
            tick.startNewSubPath (4.0f, 8.5f);
            tick.lineTo (7.0f, 11.5f);
            tick.lineTo (12.0f, 4.5f);
            juce::Path mark;
            juce::PathStrokeType (2.0f, juce::PathStrokeType::curved, juce::PathStrokeType::rounded).createStrokedPath (mark, tick);
            return compose (filledBox(), mark);
        }
        case MapFilterIcon::boxOff:
        {
            juce::Path outline;
            juce::Path box;
            // Half of the 1.5 stroke falls outside its path, so the inset of 1.75 puts the outer
            // edge at 1.75 - 0.75 = 1, level with the filled box.
            box.addRoundedRectangle (1.75f, 1.75f, size - 3.5f, size - 3.5f, corner);
            juce::PathStrokeType (1.5f).createStrokedPath (outline, box);
            return compose (outline, {});
        }
        case MapFilterIcon::dotBoxOn:
        {
            juce::Path dot;
            // Spans 5 to 11 both ways and so is centred on 8, the middle of the grid.
            dot.addEllipse (5.0f, 5.0f, 6.0f, 6.0f);
            return compose (filledBox(), dot);
        }
        case MapFilterIcon::magnifier:
        {
            juce::Path lens, handle, glass;
            lens.addEllipse (1.5f, 1.5f, 9.5f, 9.5f);
            juce::PathStrokeType (2.0f).createStrokedPath (glass, lens);
            // Starts about 4.6 from the lens centre, within the ring's 3.75 to 5.75, so that
            // handle and ring join without a gap.
            handle.startNewSubPath (9.5f, 9.5f);
            handle.lineTo (14.5f, 14.5f);
            juce::Path stroke;
            juce::PathStrokeType (2.5f, juce::PathStrokeType::curved, juce::PathStrokeType::rounded).createStrokedPath (stroke, handle);
            glass.addPath (stroke);
            return compose (glass, {});
        }
    }
    // Reached only with a value outside the enum.
    return nullptr;
}

std::unique_ptr<IconButton> makeTickToggle (const juce::String& tooltip, MapFilterIcon onIcon)
{
    const auto box = juce::Colour (style::colours::outline::normal);
    auto button = std::make_unique<IconButton> (makeMapFilterIcon (onIcon), makeMapFilterIcon (MapFilterIcon::boxOff), tooltip);
    button->setTitle (tooltip);
    button->setToggleable (true);
    button->removeShadows();
    button->setFillColours (box, box, box.brighter (0.3f), box.brighter (0.3f));
    return button;
}
} // namespace view
