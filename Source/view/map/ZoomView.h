#pragma once

#include "data/CallbackList.h"
#include "view/toolkit/TooltipSource.h"
#include "view/toolkit/Tween.h"

#include <juce_gui_basics/juce_gui_basics.h>

namespace data
{
class DataValue;
}

namespace view
{
class IconButton;

/** The map's vertical zoom control on "data_view_zoom": a zoom-in button at the top, a
    zoom-out button at the bottom and a logarithmic slider between them. The handle jumps to
    where the user points and the map glides there, with a marker showing the zoom on the way. */
class ZoomView : public juce::Component, public TooltipSource
{
public:
    static constexpr int handleWidth = 30;
    static constexpr int handleHeight = 12;
    static constexpr int trackWidth = 12;
    static constexpr int buttonGap = 15;
    /** Positions per second: a full travel of the track takes 1.5 s. */
    static constexpr float glideSpeed = 0.6667f;
    /** How far one press of a button moves along the track. */
    static constexpr float buttonStep = 0.2f;

    explicit ZoomView (data::DataValue& zoomValue);
    ~ZoomView() override;

    /** 0 at the largest zoom (top of the track), 1 at the smallest; -1 without limits. */
    float positionForZoom (float zoom) const;
    float zoomForPosition (float position) const;

    void moveTo (int y);
    void applyTweenPosition (float position);

    juce::Rectangle<int> getTrack() const noexcept { return track; }
    juce::Rectangle<int> getHandle() const noexcept { return handle; }
    juce::Rectangle<int> getMarker() const noexcept { return marker; }
    IconButton& getZoomInButton() noexcept { return *zoomInButton; }
    IconButton& getZoomOutButton() noexcept { return *zoomOutButton; }

    void mouseDown (const juce::MouseEvent&) override;
    void mouseDrag (const juce::MouseEvent&) override;
    void mouseUp (const juce::MouseEvent&) override;
    void paint (juce::Graphics&) override;
    void resized() override;

private:
    void showZoom (float zoom);
    void placeHandle (float position);
    void placeMarker (float position);
    float currentZoom() const;

    data::DataValue& zoomValue;
    std::unique_ptr<IconButton> zoomInButton, zoomOutButton;
    Tween<float> positionTween { *this };
    juce::Rectangle<int> track, handle, marker;
    bool dragging = false;
    data::CallbackHandles handles;
    const char ownerToken = 0;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ZoomView)
};
} // namespace view
