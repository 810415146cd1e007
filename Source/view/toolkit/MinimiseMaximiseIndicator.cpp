/*
 * Draws a small arrow that shows an open amount from 0 to 1. The setters store state and ask for a
 * repaint; paint takes the arrow from getUnitPath, in units of the component's width, then scales,
 * centres and fills it. The two end shapes are kept ready, so a change of direction must rebuild
 * both.
 */
#include "view/toolkit/MinimiseMaximiseIndicator.h"

namespace view
{
namespace
{
constexpr float tipOffset = 0.2f;
constexpr float halfWidth = 0.25f;
// Three quarters of a turn, clockwise on screen: down becomes right and up becomes left.
constexpr float horizontalTurn = 4.712389f;
} // namespace

MinimiseMaximiseIndicator::MinimiseMaximiseIndicator (int modeToUse)
    : mode (modeToUse), closedPath (createArrowPath (0.0f, true)), openPath (createArrowPath (1.0f, true))
{
}

juce::Path MinimiseMaximiseIndicator::createArrowPath (float amount, bool isVertical)
{
    // The side corners slide between the fixed top and bottom points: amount 0 puts them at -0.2,
    // a triangle pointing down, 0.5 at 0, a diamond, and 1 at 0.2, pointing up.
    const auto y = (2.0f * amount - 1.0f) * tipOffset;
    juce::Path path;
    path.startNewSubPath (0.0f, -tipOffset);
    path.lineTo (halfWidth, y);
    path.lineTo (0.0f, tipOffset);
    path.lineTo (-halfWidth, y);
    path.closeSubPath();
    if (! isVertical)
        path.applyTransform (juce::AffineTransform::rotation (horizontalTurn));
    return path;
}

void MinimiseMaximiseIndicator::setOpenAmount (float amount)
{
    // A NaN fails the comparison and becomes 0 as well.
    const auto clamped = amount > 0.0f ? juce::jmin (amount, 1.0f) : 0.0f;
    if (clamped == openAmount)
        return;
    openAmount = clamped;
    repaint();
}

void MinimiseMaximiseIndicator::setRotationRange (float start, float end)
{
    startAngle = start;
    endAngle = end;
    rotates = true;
    repaint();
}

void MinimiseMaximiseIndicator::setColour (juce::Colour newColour)
{
    colour = newColour;
    repaint();
}

void MinimiseMaximiseIndicator::setDisabledColour (juce::Colour newColour)
{
    disabledColour = newColour;
    if (! isEnabled())
        repaint();
}

void MinimiseMaximiseIndicator::setHorizontal()
{
    if (! vertical)
        return;
    vertical = false;
    closedPath = createArrowPath (0.0f, false);
    openPath = createArrowPath (1.0f, false);
    repaint();
}

juce::Path MinimiseMaximiseIndicator::getUnitPath() const
{
    if (mode == rotating)
    {
        // Only the closed shape turns: halfway through the default range, 0 to pi, a down arrow
        // points left.
        auto path = closedPath;
        if (rotates)
            path.applyTransform (juce::AffineTransform::rotation (startAngle + (endAngle - startAngle) * openAmount));
        return path;
    }

    if (mode == morphing)
    {
        if (openAmount <= 0.0f)
            return closedPath;
        if (openAmount >= 1.0f)
            return openPath;
        return createArrowPath (openAmount, vertical);
    }

    return {};
}

void MinimiseMaximiseIndicator::paint (juce::Graphics& g)
{
    auto path = getUnitPath();
    if (path.isEmpty() || g.getClipBounds().isEmpty())
        return;

    const auto width = static_cast<float> (getWidth());
    // The width scales both axes: 40 wide gives an arrow 20 by 16, whatever the height.
    path.applyTransform (juce::AffineTransform::scale (width)
                             .translated (static_cast<float> (getWidth() / 2), static_cast<float> (getHeight() / 2)));
    g.setColour (isEnabled() ? colour : disabledColour);
    g.fillPath (path);
}
} // namespace view
