/*
 * Keeps one selection in two forms, a range in 0..1 and a pixel rectangle, and converts between
 * them. Dragging an edge changes the rectangle first and derives the range from it; moving or
 * zooming computes the range first and derives the rectangle. Both paths end in report(), whereas
 * setRange() and resized() only refresh the rectangle. mouseDown() picks the drag mode that
 * mouseDrag() follows until mouseUp() clears it.
 */
#include "view/toolkit/RangeBar.h"
#include "view/StyleSheet.h"

#include <cmath>

namespace view
{
namespace
{
constexpr float hoverBrightening = 0.05f;
constexpr float movingBrightening = 0.4f;
constexpr float disabledDarkening = 0.4f;
constexpr float rangeBarCornerSize = 2.0f;
// The smallest selection a drag can leave, as a share of the bar's width.
constexpr float minimumShare = 0.02f;
constexpr float zoomPerPixel = 0.01f;
} // namespace

RangeBar::RangeBar()
{
    setOpaque (true);
    // paint() brightens the range under the mouse, so entering and leaving must trigger a repaint.
    setRepaintsOnMouseActivity (true);
}

// Does not call onRangeChanged, so an owner can set the range from its callback without recursion.
void RangeBar::setRange (juce::Range<float> newRange)
{
    range = newRange;
    rectangleFromRange();
    repaint();
}

int RangeBar::minimumWidth() const
{
    // Rounded up so that the pixel width never falls below the share: a bar 210 wide gives 4.2,
    // hence 5.
    return (int) std::ceil ((float) getWidth() * minimumShare);
}

void RangeBar::rectangleFromRange()
{
    const auto w = (float) getWidth();
    // Start rounds down and end rounds up, so the rectangle covers the whole range. At width 101,
    // 0.25..0.5 becomes x = 25 and right = 51, a width of 26.
    const auto x = (int) std::floor (w * range.getStart());
    rangeRect = { x, 0, (int) std::ceil (w * range.getEnd()) - x, getHeight() };
}

void RangeBar::rangeFromRectangle()
{
    // Without a width there is nothing to divide by; the range keeps its value and nothing is
    // reported.
    if (getWidth() <= 0)
        return;
    const auto w = (float) getWidth();
    const auto end = (float) rangeRect.getRight() / w;
    range = { juce::jmin ((float) rangeRect.getX() / w, end), end };
    report();
}

void RangeBar::report()
{
    // The callback takes a non-const reference, so a listener that writes to its argument changes
    // the stored range itself.
    if (onRangeChanged != nullptr)
        onRangeChanged (range);
}

// With handleWidth 8, an edge catches pointers up to 3 pixels to either side. For a rectangle from
// 50 to 100, 47..53 is the left edge, 97..103 the right edge and 54..96 the inside. The left edge
// is tested first and wins when the two zones overlap.
int RangeBar::hitTestX (int x) const
{
    const auto half = handleWidth / 2;
    if (std::abs (x - rangeRect.getX()) < half)
        return leftEdge;
    if (std::abs (x - rangeRect.getRight()) < half)
        return rightEdge;
    if (x < rangeRect.getX())
        return noDrag;
    const auto middle = getHeight() / 2;
    if (x < rangeRect.getRight() && middle >= rangeRect.getY() && middle < rangeRect.getBottom())
        return moveRange;
    return noDrag;
}

void RangeBar::mouseMove (const juce::MouseEvent& event)
{
    if (! isEnabled())
        return;
    const auto hit = hitTestX (event.x);
    setMouseCursor (hit == leftEdge || hit == rightEdge ? juce::MouseCursor::LeftRightResizeCursor
                    : hit == moveRange                  ? juce::MouseCursor::UpDownLeftRightResizeCursor
                                                        : juce::MouseCursor::NormalCursor);
}

void RangeBar::mouseDown (const juce::MouseEvent& event)
{
    if (! isEnabled())
        return;

    dragMode = hitTestX (event.x);
    // A press outside the range centres it under the pointer, keeps it inside the bar and goes on
    // as a move. On a bar 200 wide, a 50 pixel range pressed at 190 would start at 165 and is
    // limited to 150.
    if (dragMode == noDrag)
    {
        const auto w = getWidth(), h = getHeight();
        auto r = rangeRect.withWidth (juce::jmin (rangeRect.getWidth(), w)).withHeight (juce::jmin (rangeRect.getHeight(), h));
        r.setPosition (event.x - r.getWidth() / 2, h / 2 - r.getHeight() / 2);
        r.setPosition (juce::jlimit (0, juce::jmax (w - r.getWidth(), 0), r.getX()),
                       juce::jlimit (0, juce::jmax (h - r.getHeight(), 0), r.getY()));
        rangeRect = r;
        rangeFromRectangle();
        dragMode = moveRange;
    }
    if (dragMode == moveRange)
    {
        mouseDownScreenPosition = event.getScreenPosition();
        // Remembers where the range was grabbed, so that it does not jump to centre on the pointer
        // at the first drag event.
        grabOffset = rangeRect.getCentre() - event.getPosition();
        rangeAtMouseDown = range;
        setMouseCursor (juce::MouseCursor::NoCursor);
    }
    repaint();
}

void RangeBar::mouseDrag (const juce::MouseEvent& event)
{
    if (! isEnabled() || getWidth() <= 0)
        return;

    const auto x = event.x;
    if (dragMode == leftEdge)
    {
        const auto right = rangeRect.getRight();
        // The left edge stops a minimum width short of the right one; the inner jmax keeps the
        // upper limit from dropping below 0 when the right edge is itself close to 0.
        const auto left = juce::jlimit (0, juce::jmax (0, right - minimumWidth()), x);
        rangeRect.setX (left);
        // setX moves the whole rectangle, so the width is recomputed to hold the right edge still.
        rangeRect.setWidth (juce::jmax (right - left, 0));
        rangeFromRectangle();
    }
    else if (dragMode == rightEdge)
    {
        const auto left = rangeRect.getX();
        // Near the bar's end left plus the minimum can exceed the width, so the lower limit is
        // capped to keep jlimit's bounds in order.
        const auto right = juce::jlimit (juce::jmin (left + minimumWidth(), getWidth()), getWidth(), x);
        rangeRect.setWidth (right - left);
        rangeFromRectangle();
    }
    else if (dragMode == moveRange)
    {
        const auto w = (float) getWidth();
        const auto centre = (float) (grabOffset.x + x) / w;
        // Vertical travel since the press, positive downwards; grabOffset.y makes it start at 0.
        const auto dy = (float) (grabOffset.y + event.y - rangeRect.getCentreY());
        const auto z = juce::jmax (1.0f + dy * zoomPerPixel, 0.001f);
        // The length is always scaled from the one at mouse down, so zooming does not build up
        // from event to event. Starting at 0.4, 100 pixels down gives z = 2 and a length of 0.1;
        // 50 pixels up gives z = 0.5 and 1.6, which the next step turns into the full range.
        const auto half = juce::jmax (minimumShare, rangeAtMouseDown.getLength() / (z * z)) * 0.5f;
        juce::Range<float> moved (centre - half, centre + half);
        // A range that overshoots an end is shifted back at the same length rather than cut:
        // 0.9..1.1 becomes 0.8..1.
        if (moved.getLength() >= 1.0f)
            moved = { 0.0f, 1.0f };
        else if (moved.getStart() < 0.0f)
            moved = moved.movedToStartAt (0.0f);
        else if (moved.getEnd() > 1.0f)
            moved = moved.movedToEndAt (1.0f);
        range = moved;
        rectangleFromRange();
        report();
    }
    repaint();
}

void RangeBar::mouseUp (const juce::MouseEvent&)
{
    // The cursor was hidden during the move, so it is put back on the range before it reappears.
    if (dragMode == moveRange)
        juce::Desktop::setMousePosition (localPointToGlobal (rangeRect.getCentre()));
    if (dragMode != noDrag)
        setMouseCursor (juce::MouseCursor::NormalCursor);
    dragMode = noDrag;
    repaint();
}

void RangeBar::enablementChanged()
{
    if (! isEnabled())
        dragMode = noDrag;
    repaint();
}

void RangeBar::paint (juce::Graphics& g)
{
    if (! shown)
        return;

    if (! isEnabled())
    {
        // A disabled bar shows only its darkened background, without the range.
        g.fillAll (juce::Colour (style::colours::neutral::dark).darker (disabledDarkening));
        return;
    }

    g.fillAll (juce::Colour (style::colours::neutral::dark));
    auto colour = juce::Colour (style::colours::neutral::mid);
    if (dragMode == moveRange)
        colour = colour.brighter (movingBrightening);
    else if (isMouseOver (true))
        colour = colour.brighter (hoverBrightening);
    g.setColour (colour);
    g.fillRoundedRectangle (rangeRect.toFloat(), rangeBarCornerSize);
}

void RangeBar::resized()
{
    // The range is the lasting value here, so a new size keeps the same proportions.
    rectangleFromRange();
}
} // namespace view
