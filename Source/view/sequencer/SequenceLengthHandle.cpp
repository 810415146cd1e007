/*
 * Turns mouse gestures on the bar into callbacks and leaves it to their supplier to decide what a
 * position means. A left drag calls onDragStarted once, then onDragPosition for each move, and
 * mouseUp closes it with onDragEnded.
 */
#include "SequenceLengthHandle.h"
#include "view/StyleSheet.h"

namespace view
{
namespace
{
}

SequenceLengthHandle::SequenceLengthHandle() : TooltipSource ("Polyrhythm length")
{
    setTitle ("Polyrhythm length");
}

SequenceLengthHandle::~SequenceLengthHandle() = default;

void SequenceLengthHandle::mouseEnter (const juce::MouseEvent&)
{
    setMouseCursor (juce::MouseCursor::LeftRightResizeCursor);
}

void SequenceLengthHandle::mouseExit (const juce::MouseEvent&)
{
    setMouseCursor (juce::MouseCursor::NormalCursor);
}

void SequenceLengthHandle::mouseDown (const juce::MouseEvent&)
{
    dragging = false;
}

void SequenceLengthHandle::mouseDrag (const juce::MouseEvent& event)
{
    if (! event.mods.isLeftButtonDown())
        return;

    // The start waits for the first left drag event, so a plain click opens nothing and mouseUp
    // has nothing to end.
    if (! dragging)
    {
        if (onDragStarted)
            onDragStarted();
        dragging = true;
    }

    if (onDragPosition && getParentComponent() != nullptr)
    {
        // Measured in the parent, because the bar itself moves with each answer and a position
        // relative to it would shift along.
        const int x = onDragPosition (event.getEventRelativeTo (getParentComponent()).getPosition().x);
        setBounds (x, getY(), getWidth(), getHeight());
    }
}

void SequenceLengthHandle::mouseUp (const juce::MouseEvent& event)
{
    if (dragging)
    {
        if (onDragEnded)
            onDragEnded();
        dragging = false;
    }

    if (event.mods.isRightButtonDown() && onRightClick)
        onRightClick();
}

void SequenceLengthHandle::paint (juce::Graphics& g)
{
    g.setColour (juce::Colour (style::colours::text::primary));
    g.fillRoundedRectangle (getLocalBounds().toFloat(), 2.0f);
}
} // namespace view
