/*
 * Turns mouse input on one envelope handle into edits, and draws the handle. A press opens an undo
 * step and notes where the circle was grabbed, a drag passes the wanted centre to the display,
 * which moves the handle and writes the times, and the release closes the step. Hover, active and
 * press tweens run between 0 and 1, and paint mixes their current values into size, ring and fill.
 */
#include "view/toolkit/EnvelopeDisplayHandle.h"

#include "data/UndoManager.h"
#include "view/Style.h"
#include "view/StyleSheet.h"
#include "view/toolkit/EnvelopeDisplay.h"

namespace view
{
namespace
{
constexpr float tweenSpeed = 5.0f;
} // namespace

EnvelopeDisplayHandle::EnvelopeDisplayHandle (EnvelopeDisplay& owner, int indexToUse, const juce::String& nameToUse)
    : display (owner), index (indexToUse), name (nameToUse), highlightColour (juce::Colour (style::colours::text::highlight))
{
    setTitle (name);
    setSize (largeDiameter, largeDiameter);
    hoverTween.setValue (0.0f);
    activeTween.setValue (0.0f);
    pressTween.setValue (0.0f);
    hoverDetector.addOnHoverChanged (handles, [this] (bool hovered) {
        hoverTween.animateToAtSpeed (hovered ? 1.0f : 0.0f, tweenSpeed, [this] (float& v) { repaintEachStep (v); });
        display.handleHoverChanged (*this, hovered);
    });
}

EnvelopeDisplayHandle::~EnvelopeDisplayHandle()
{
    // The hover callback goes first; ending the step here covers a handle destroyed in mid-drag.
    handles.clear();
    dragStep.end();
}

void EnvelopeDisplayHandle::setColour (juce::Colour newColour)
{
    colour = newColour;
    repaint();
}

void EnvelopeDisplayHandle::setActive (bool shouldBeActive, bool skipAnimation)
{
    if (active == shouldBeActive)
        return;

    active = shouldBeActive;
    const auto target = active ? 1.0f : 0.0f;
    if (skipAnimation)
    {
        activeTween.setValue (target);
        repaint();
        return;
    }
    activeTween.animateToAtSpeed (target, tweenSpeed, [this] (float& v) { repaintEachStep (v); });
}

void EnvelopeDisplayHandle::mouseDown (const juce::MouseEvent& event)
{
    // An empty waveform area or no length maps every position to an invalid time.
    if (! display.canEdit())
        return;

    display.handlePressed (*this);
    dragStep.begin (&display.getUndoManager(), "Change: " + name, true);
    grabPosition = event.getPosition();
    setActive (true, false);
    toFront (false);
    // Speed 1 / 0.1 = 10, twice that of the hover and ring tweens.
    pressTween.animateToAtSpeed (1.0f, 1.0f / animationTime, [this] (float& v) { repaintEachStep (v); });
}

void EnvelopeDisplayHandle::mouseDrag (const juce::MouseEvent& event)
{
    if (display.getActiveIndex() == -1 || ! display.canEdit())
        return;

    // Keeps the circle from jumping to the pointer: grabbed at 5 in a handle 16 wide, with the
    // pointer at 105 in the display, the centre is 8 + 105 - 5 = 108.
    const auto x = getWidth() / 2 + event.getEventRelativeTo (&display).getPosition().x - grabPosition.x;
    display.dragActiveHandleTo (x);
    display.updateHandleLabels();
    display.repaint();
}

void EnvelopeDisplayHandle::mouseUp (const juce::MouseEvent&)
{
    dragStep.end();
    pressTween.animateToAtSpeed (0.0f, 1.0f / animationTime, [this] (float& v) { repaintEachStep (v); });
}

void EnvelopeDisplayHandle::paint (juce::Graphics& g)
{
    const auto press = pressTween.getValue();
    const auto fill = press > 0.0f ? colour.interpolatedWith (highlightColour, press) : colour;
    // The diameter runs from 13 to 16; half hovered it is 14.5.
    const auto d = static_cast<float> (smallDiameter) + static_cast<float> (largeDiameter - smallDiameter) * hoverTween.getValue();
    const auto circle = juce::Rectangle<float> (d, d).withCentre (getLocalBounds().toFloat().getCentre());

    g.setColour (fill);
    g.fillEllipse (circle);

    const auto amount = activeTween.getValue();
    const auto m = static_cast<float> (largeDiameter - smallDiameter) * amount;
    if (m <= 0.0f)
        return;
    g.setColour (highlightColour.withAlpha (alphaFromFraction (amount)));
    // A stroke is centred on its path, so insetting by half its width keeps the ring inside the
    // circle. The limit of d / 2 stops the inset from turning the ellipse inside out.
    g.drawEllipse (circle.reduced (juce::jmin (m / 2.0f, d / 2.0f)), m);
}
} // namespace view
