/*
 * Runs a two-state switch whose logical state changes at once while a tween moves the thumb after
 * it. Clicks and drags go through setState(), which can write to a bound value; changes arriving
 * from that value set the state directly and are not written back. Both paths end in
 * layoutThumb(), which turns the tween value into geometry that paint() draws. resized() computes
 * the track first, as the thumb's path depends on it.
 */
#include "ToggleSwitch.h"

#include "data/DataValue.h"

namespace view
{
namespace
{
constexpr int dragThreshold = 6;
constexpr float disabledAlpha = 0.3f;

// Scales each channel's distance from 255 and keeps alpha. With factor 0.9090909, channel 85
// becomes 100; a factor of 1 changes nothing.
juce::Colour lightened (juce::Colour c, float factor)
{
    const auto channel = [factor] (juce::uint8 v) { return (juce::uint8) (255.0f - (float) (255 - v) * factor); };
    return juce::Colour (channel (c.getRed()), channel (c.getGreen()), channel (c.getBlue()), c.getAlpha());
}
} // namespace

ToggleSwitch::ToggleSwitch (int orientationToUse, const juce::String& tooltip)
    : TooltipSource (tooltip), orientation (orientationToUse)
{
    tween.setValue (0.0f);
    hoverDetector.addOnHoverChanged (hoverHandles, [this] (bool) { repaint(); });
    setTitle (tooltip);
}

ToggleSwitch::~ToggleSwitch()
{
    // Both sets of callbacks capture this, so they are dropped before the members they use.
    valueHandles.clear();
    hoverHandles.clear();
}

void ToggleSwitch::setColours (juce::Colour off, juce::Colour on, juce::Colour thumbToUse, const juce::DropShadow& shadow)
{
    offColour = off;
    onColour = on;
    thumbColour = thumbToUse;
    thumbShadow = shadow;
}

void ToggleSwitch::setColours (juce::Colour trackColour, juce::Colour thumbToUse, const juce::DropShadow& shadow)
{
    setColours (trackColour, trackColour, thumbToUse, shadow);
}

void ToggleSwitch::setLabels (const juce::String& on, const juce::String& off)
{
    if (orientation == vertical)
        return;
    onText = on;
    offText = off;
    repaint();
}

void ToggleSwitch::setLabelFont (const juce::Font& font)
{
    if (orientation == vertical)
        return;
    labelFont = font;
    repaint();
}

void ToggleSwitch::setThumbRange (float newTrackRadius, float newThumbRadius)
{
    if (juce::approximatelyEqual (newTrackRadius, trackRadius) && juce::approximatelyEqual (newThumbRadius, thumbRadius))
        return;

    trackRadius = newTrackRadius;
    thumbRadius = newThumbRadius;
    // The track is derived from the radii, so it is rebuilt along with the thumb.
    resized();
    repaint();
}

void ToggleSwitch::slideTo (int target)
{
    tween.animateToAtSpeed (target != 0 ? 1.0f : 0.0f, slideSpeed,
                            [this] (float&)
                            {
                                layoutThumb();
                                repaint();
                            });
}

void ToggleSwitch::setState (int newState, bool immediate, bool notify)
{
    // An unchanged state also skips the notification, so repeated drag events write once.
    if (newState == state)
        return;

    state = newState;
    if (immediate)
        tween.setValue (state != 0 ? 1.0f : 0.0f);
    else
        slideTo (state);

    // A value destroyed first cuts its subscription loose; the switch then counts as unbound.
    const auto bound = boundValue != nullptr && ! valueHandles.empty() && valueHandles.front()->isSubscribed();
    // The tag is the one given to addCallback(), which marks this write as the switch's own. As
    // state is already updated, a callback run for it would return at its equality test if the
    // converters round-trip.
    if (notify && bound && toValue)
        boundValue->setValue (toValue (state), &ownerTag);
}

void ToggleSwitch::attachToDataValue (data::DataValue* value, std::function<int (juce::var&)> from,
                                      std::function<juce::var (int)> to)
{
    // Unsubscribes before the converters change, so the old value cannot call in with the new
    // ones.
    valueHandles.clear();

    // A missing value or converter unbinds the switch; its current state stays.
    if (value == nullptr || ! from || ! to)
    {
        boundValue = nullptr;
        toValue = nullptr;
        fromValue = nullptr;
        return;
    }

    boundValue = value;
    fromValue = std::move (from);
    toValue = std::move (to);

    // Takes a named variable because fromValue wants a non-const reference. The first sync jumps
    // to the value's state; later changes slide.
    auto current = value->getValue();
    if (const auto s = fromValue (current); s != state)
    {
        state = s;
        tween.setValue (s != 0 ? 1.0f : 0.0f);
        layoutThumb();
        repaint();
    }

    value->addCallback (
        valueHandles,
        [this] (juce::var& x)
        {
            const auto s = fromValue (x);
            if (s == state)
                return;
            state = s;
            slideTo (s);
        },
        &ownerTag);
}

void ToggleSwitch::attachToBoolValue (data::DataValue* value)
{
    // A value that does not hold a bool at this moment unbinds the switch instead of being
    // converted.
    if (value == nullptr || ! value->getValue().isBool())
    {
        attachToDataValue (nullptr, nullptr, nullptr);
        return;
    }

    attachToDataValue (
        value, [] (juce::var& v) { return (bool) v ? 1 : 0; }, [] (int s) { return juce::var (s > 0); });
}

void ToggleSwitch::mouseDown (const juce::MouseEvent&)
{
    dragged = false;
}

void ToggleSwitch::mouseDrag (const juce::MouseEvent& event)
{
    // Vertical distance counts in both orientations. A dy of 5 is ignored, 6 sets state 1 and -6
    // sets state 0; down means 1 because the vertical thumb rests at the bottom in that state.
    const auto dy = juce::roundToInt ((float) event.getDistanceFromDragStartY());
    if (std::abs (dy) < dragThreshold)
        return;

    // Set even if the state stays the same, so that releasing the mouse does not toggle as well.
    dragged = true;
    const auto target = dy > 0 ? 1 : 0;
    if (state != target)
        setState (target, false, true);
}

void ToggleSwitch::mouseUp (const juce::MouseEvent& event)
{
    const auto released = event.getEventRelativeTo (this).getPosition();
    // Toggles on release, and just when the mouse is still inside. 1 - state relies on state being
    // 0 or 1.
    if (isEnabled() && juce::Rectangle<int> (getWidth(), getHeight()).contains (released) && ! dragged)
        setState (1 - state, false, true);
}

void ToggleSwitch::enablementChanged()
{
    setAlpha (isEnabled() ? 1.0f : disabledAlpha);
    repaint();
}

void ToggleSwitch::resized()
{
    const auto w = (float) getWidth();
    const auto h = (float) getHeight();

    if (orientation == horizontal)
    {
        track = { 0.0f, 0.0f, w, 2.0f * trackRadius };
    }
    else
    {
        // With the default radii 20 and 10 in a 40 x 100 switch, the length is 85 and the track
        // starts at (10, 7.5).
        const auto trackLength = h - (thumbRadius + 5.0f - trackRadius);
        track = { (w - 2.0f * trackRadius) * 0.5f, (h - trackLength) * 0.5f, 2.0f * trackRadius, trackLength };
    }

    layoutThumb();
}

void ToggleSwitch::layoutThumb()
{
    // Easing shapes the thumb's travel; the colour blend in paint() uses the raw tween value.
    const auto e = easeInOutQuad (tween.getValue());
    const auto d = 2.0f * thumbRadius;

    if (orientation == horizontal)
    {
        const auto from = track.getX() + trackRadius;
        const auto to = track.getRight() - trackRadius;
        // On a track 60 wide with radius 10, the centre runs from 10 to 50.
        const auto centreX = from + (to - from) * e;
        thumb = { centreX - thumbRadius, track.getY() + track.getHeight() * 0.5f - thumbRadius, d, d };
    }
    else
    {
        const auto from = track.getY() + trackRadius;
        // Relies on the track being centred vertically. In the 40 x 100 example from is 17.5, so
        // the centre runs from 17.5 to 82.5.
        const auto centreY = from + ((float) getHeight() - 2.0f * from) * e;
        thumb = { (float) getWidth() * 0.5f - thumbRadius, centreY - thumbRadius, d, d };
    }

    // The path exists for the drop shadow, which is drawn from a path.
    thumbPath.clear();
    thumbPath.addEllipse (thumb);
}

void ToggleSwitch::paint (juce::Graphics& g)
{
    const auto position = tween.getValue();
    const auto hovered = hoverDetector.isHovered();

    auto trackColour = offColour.interpolatedWith (onColour, position);
    if (hovered)
        trackColour = lightened (trackColour, 0.9090909f);
    g.setColour (trackColour);
    g.fillRoundedRectangle (track, juce::jmin (track.getWidth(), track.getHeight()) * 0.5f);

    if (orientation == horizontal && (onText.isNotEmpty() || offText.isNotEmpty()))
    {
        const auto h = track.getHeight();
        const auto textLeft = track.getX() + h / 3.0f;
        const auto textWidth = juce::jmax (track.getWidth() - 2.0f * h / 3.0f, 0.0f);
        const auto textTop = track.getY() + 2.0f;
        const auto textHeight = juce::jmax (h - 4.0f, 0.0f);
        // The thumb's centre splits the text area: the on text gets the left side, the off text
        // the right. For a 60 x 20 track with the centre at 30, each side is about 23.3 wide. At
        // rest one caption shows; while moving both do, squeezed or widened by the thumb.
        const auto centre = thumb.getX() + thumb.getWidth() * 0.5f;
        const auto moving = tween.isRunning();

        g.setFont (labelFont);
        g.setColour (juce::Colours::black);
        if (position == 1.0f || moving)
            g.drawText (onText, juce::Rectangle<float> (juce::jmin (centre, textLeft), textTop,
                                                        juce::jmax (centre - textLeft, 0.0f), textHeight),
                        juce::Justification::centredLeft, false);
        if (position == 0.0f || moving)
            g.drawText (offText, juce::Rectangle<float> (centre, textTop,
                                                         juce::jmax (textLeft + textWidth - centre, 0.0f), textHeight),
                        juce::Justification::centredRight, false);
    }

    thumbShadow.drawForPath (g, thumbPath);
    // A disabled switch keeps its plain thumb colour under the mouse, though the track still
    // lightens.
    g.setColour (isEnabled() && hovered ? lightened (thumbColour, 0.8333333f) : thumbColour);
    g.fillEllipse (thumb);
}
} // namespace view
