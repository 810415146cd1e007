/*
 * Turns a zoom value into a place on a vertical track and back, on a logarithmic scale. Buttons,
 * track clicks and drags end in moveTo, which puts the handle at its target at once and starts a
 * glide; each tween update then goes through applyTweenPosition, which moves the marker and writes
 * the zoom. Changes that arrive from the value go through showZoom instead, which places handle
 * and marker together.
 */
#include "ZoomView.h"

#include "data/DataValue.h"
#include "data/Limits.h"
#include "view/StyleSheet.h"
#include "view/map/MapIcons.h"
#include "view/toolkit/IconButton.h"

#include <cmath>

namespace view
{
namespace
{
constexpr float trackCorner = 3.0f;
constexpr float handleCorner = 5.0f;
constexpr juce::uint8 markerAlpha = 0x80;
const juce::Colour zoomOutHoverOutline { 0xff171717 };

/** Each channel brought toward white: 255 - (255 - c) * factor, truncated. */
juce::Colour lightened (juce::Colour c, float factor)
{
    // A channel of 100 with factor 0.8333333 gives 255 - 155 * 0.8333333 = 125.8, stored as 125.
    const auto channel = [factor] (juce::uint8 v) { return static_cast<juce::uint8> (255.0f - (255.0f - static_cast<float> (v)) * factor); };
    return juce::Colour (channel (c.getRed()), channel (c.getGreen()), channel (c.getBlue()), c.getAlpha());
}
} // namespace

ZoomView::ZoomView (data::DataValue& value)
    : TooltipSource ("Zoom in and out of sample map"), zoomValue (value)
{
    setTitle ("Zoom");
    const auto trackColour = juce::Colour (style::colours::outline::normal);

    zoomInButton = std::make_unique<IconButton> (makeMapIcon (MapIcon::zoomIn), "Zoom it to map");
    zoomOutButton = std::make_unique<IconButton> (makeMapIcon (MapIcon::zoomOut), "Zoom out of map");
    zoomInButton->setTitle ("Zoom In");
    zoomOutButton->setTitle ("Zoom Out");
    for (auto* button : { zoomInButton.get(), zoomOutButton.get() })
    {
        button->setFillColours (trackColour, juce::Colour (style::colours::icon::normal), lightened (trackColour, 0.8333333f), juce::Colour (style::colours::icon::hover));
        addAndMakeVisible (*button);
    }
    zoomInButton->setOutlineColours (juce::Colours::black, juce::Colours::black, juce::Colours::black, juce::Colours::black);
    zoomOutButton->setOutlineColours (juce::Colours::black, juce::Colours::black, zoomOutHoverOutline, zoomOutHoverOutline);

    // The step starts from the zoom reached so far, not from the handle, so a press during a glide
    // counts from where the map is now. moveTo clamps the result: from position 0.1 the step to
    // -0.1 ends at the top.
    zoomInButton->addOnClick (handles, [this] (bool)
    {
        moveTo (track.getY() + static_cast<int> (static_cast<float> (track.getHeight()) * (positionForZoom (currentZoom()) - buttonStep)));
    });
    zoomOutButton->addOnClick (handles, [this] (bool)
    {
        moveTo (track.getY() + static_cast<int> (static_cast<float> (track.getHeight()) * (positionForZoom (currentZoom()) + buttonStep)));
    });

    // Registered under the same token that applyTweenPosition passes to setValue, which marks
    // those writes as the view's own.
    zoomValue.addCallback (handles, [this] (juce::var& v) { showZoom (static_cast<float> (v)); }, &ownerToken);
}

ZoomView::~ZoomView()
{
    // Both hold lambdas that capture this, so they are ended while the members they use still
    // exist.
    handles.clear();
    positionTween.stop();
}

float ZoomView::currentZoom() const
{
    return static_cast<float> (zoomValue.getValue());
}

float ZoomView::positionForZoom (float zoom) const
{
    const auto* limits = zoomValue.getLimits();
    if (limits == nullptr || zoom <= 0.0f)
        return -1.0f;
    const auto& range = limits->getRange();
    // With a range of 1 to 100, zoom 10 gives 1 - 2.303 / 4.605 = 0.5. Both ends of the range must
    // be positive and different.
    return 1.0f - (std::log (zoom) - std::log (range.start)) / (std::log (range.end) - std::log (range.start));
}

float ZoomView::zoomForPosition (float position) const
{
    const auto* limits = zoomValue.getLimits();
    if (limits == nullptr)
        return -1.0f;
    const auto& range = limits->getRange();
    // Inverse of positionForZoom: equal distances multiply the zoom equally. With a range of 1 to
    // 100, position 0.25 gives about 31.6.
    return std::exp (std::log (range.start) + (1.0f - position) * (std::log (range.end) - std::log (range.start)));
}

void ZoomView::showZoom (float zoom)
{
    const auto position = positionForZoom (zoom);
    positionTween.setValue (position);
    placeHandle (position);
    placeMarker (position);
    repaint();
}

void ZoomView::placeHandle (float position)
{
    const auto centreY = track.getY() + static_cast<int> (static_cast<float> (track.getHeight()) * position);
    handle = { getWidth() / 2 - handleWidth / 2, centreY - handleHeight / 2, handleWidth, handleHeight };
}

void ZoomView::placeMarker (float position)
{
    const auto centreY = track.getY() + static_cast<int> (static_cast<float> (track.getHeight()) * position);
    marker = { getWidth() / 2 - trackWidth / 2, centreY - trackWidth / 2, trackWidth, trackWidth };
}

void ZoomView::moveTo (int y)
{
    // Without a laid-out track the division below would be by zero.
    if (track.getHeight() <= 0)
        return;

    y = juce::jlimit (track.getY(), track.getBottom(), y);
    handle = { getWidth() / 2 - handleWidth / 2, y - handleHeight / 2, handleWidth, handleHeight };
    // On a track from y 55 with height 290, y 200 gives 145 / 290 = 0.5.
    const auto target = static_cast<float> (y - track.getY()) / static_cast<float> (track.getHeight());
    positionTween.animateToAtSpeed (target, glideSpeed, [this] (float& t) { applyTweenPosition (t); });
    repaint();
}

void ZoomView::applyTweenPosition (float position)
{
    placeMarker (position);
    zoomValue.setValue (zoomForPosition (position), &ownerToken);
    repaint();
}

void ZoomView::mouseDown (const juce::MouseEvent& event)
{
    const auto at = event.getPosition();
    // The handle is wider than the track and is tested first: grabbing it starts a drag without
    // moving the zoom.
    if (handle.contains (at))
    {
        dragging = true;
    }
    else if (track.contains (at))
    {
        moveTo (at.y);
        dragging = true;
    }
}

void ZoomView::mouseDrag (const juce::MouseEvent& event)
{
    if (dragging)
        moveTo (event.getPosition().y);
}

void ZoomView::mouseUp (const juce::MouseEvent&)
{
    dragging = false;
}

void ZoomView::resized()
{
    const auto w = getWidth();
    const auto h = getHeight();
    zoomInButton->setBounds (0, 0, w, w);
    zoomOutButton->setBounds (0, h - w, w, w);
    // At 40 by 400 the track starts at y 55 and is 290 high, ending 15 above the lower button. A
    // short view gets height 0, not a negative one.
    track = { (w - trackWidth) / 2, w + buttonGap, trackWidth, juce::jmax (0, h - 2 * (w + buttonGap)) };
    placeHandle (positionForZoom (currentZoom()));
    placeMarker (positionTween.getValue());
    repaint();
}

void ZoomView::paint (juce::Graphics& g)
{
    g.setColour (juce::Colour (style::colours::outline::normal));
    g.fillRoundedRectangle (track.toFloat(), trackCorner);
    // Drawn before the handle, which hides it when both are at the same position.
    g.setColour (juce::Colour (style::colours::text::primary).withAlpha (markerAlpha));
    g.fillEllipse (marker.toFloat());
    g.setColour (juce::Colour (style::colours::text::primary));
    g.fillRoundedRectangle (handle.toFloat(), handleCorner);
}
} // namespace view
