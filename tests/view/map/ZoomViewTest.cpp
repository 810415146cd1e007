/*
 * Checks the zoom strip, which shows the map's zoom value as a place on a track. The largest zoom,
 * 0.3, is at the top with position 0, and the smallest, 0.002, at the bottom with position 1.
 * Buttons and presses on the track change the value by animation, so the tests step or finish the
 * stage before reading it.
 */
#include "view/toolkit/ToolkitTestHelpers.h"

#include "model/map/Map.h"
#include "support/TestHelpers.h"
#include "view/map/ZoomView.h"
#include "view/toolkit/IconButton.h"

#include <gtest/gtest.h>

namespace
{
struct ZoomStage
{
    ZoomStage()
    {
        stage.addAndMakeVisible (zoom);
        zoom.setBounds (0, 0, 26, 260);
    }

    float value() const { return static_cast<float> (map.dataViewZoom.getValue()); }

    toolkit_test::Stage stage;
    model::Map map;
    // Bound to the value inside map, which must therefore be declared first.
    view::ZoomView zoom { map.dataViewZoom };
};
} // namespace

TEST (ZoomView, PositionAndZoomRoundTripOnALogarithmicScale)
{
    ZoomStage s;
    EXPECT_FLOAT_EQ (s.zoom.positionForZoom (0.3f), 0.0f);
    EXPECT_FLOAT_EQ (s.zoom.positionForZoom (0.002f), 1.0f);
    // The tolerance scales with the zoom, since the range spans a factor of 150: one fixed for 0.3
    // would be far too loose at 0.002.
    for (const auto z : { 0.002f, 0.0031f, 0.01f, 0.047f, 0.3f })
        EXPECT_NEAR (s.zoom.zoomForPosition (s.zoom.positionForZoom (z)), z, z * 1e-4f) << z;

    // The track is centred in the 26 x 260 strip: 7 pixels are free on each side and 41 above and
    // below, as 41 + 178 + 41 = 260.
    EXPECT_EQ (s.zoom.getTrack(), juce::Rectangle<int> (7, 41, 12, 178));
    s.map.dataViewZoom.setValue (0.002f, nullptr);
    EXPECT_EQ (s.zoom.getHandle().getCentreY(), s.zoom.getTrack().getBottom());
    s.map.dataViewZoom.setValue (0.3f, nullptr);
    EXPECT_EQ (s.zoom.getHandle().getCentreY(), s.zoom.getTrack().getY());
}

TEST (ZoomView, FivePressesFromTheBottomReachTheLargestZoomAndStayThere)
{
    ZoomStage s;
    s.map.dataViewZoom.setValue (0.002f, nullptr);
    for (int i = 0; i < 5; ++i)
    {
        s.zoom.getZoomInButton().pressFromCaption();
        // Each press is allowed to settle, so the next one starts from a finished value.
        s.stage.finishAnimations();
    }
    EXPECT_NEAR (s.value(), 0.3f, 1e-5f);
    s.zoom.getZoomInButton().pressFromCaption();
    s.stage.finishAnimations();
    EXPECT_NEAR (s.value(), 0.3f, 1e-5f);

    s.zoom.getZoomOutButton().pressFromCaption();
    s.stage.finishAnimations();
    // One press is a fifth of the track: five go from 1 to 0, and one back from the top gives 0.2.
    EXPECT_NEAR (s.zoom.positionForZoom (s.value()), 0.2f, 0.01f);
}

TEST (ZoomView, APressOnTheTrackGlidesThereAndAChangeFromElsewhereStopsTheGlide)
{
    ZoomStage s;
    s.map.dataViewZoom.setValue (0.3f, nullptr);
    const auto track = s.zoom.getTrack();
    // The middle of the track, 41 + 178 / 2 = 130, which is position 0.5.
    const juce::Point<float> below (13.0f, static_cast<float> (track.getY() + track.getHeight() / 2));
    s.zoom.mouseDown (toolkit_test::mouseEvent (s.zoom, below));
    EXPECT_EQ (s.zoom.getHandle().getCentreY(), track.getY() + track.getHeight() / 2) << "the handle jumps";
    // The handle is already at its goal while the value is still on the way, so it lies between
    // 0.3 and the zoom for position 0.5.
    s.stage.step (0.3f);
    const auto gliding = s.value();
    EXPECT_LT (gliding, 0.3f);
    EXPECT_GT (gliding, s.zoom.zoomForPosition (0.5f));

    // Dragging above the track keeps the handle at the top.
    s.zoom.mouseDrag (toolkit_test::mouseEvent (s.zoom, { 13.0f, -40.0f }, false, below));
    EXPECT_EQ (s.zoom.getHandle().getCentreY(), track.getY());
    s.zoom.mouseUp (toolkit_test::mouseEvent (s.zoom, { 13.0f, -40.0f }, false, below));

    s.map.dataViewZoom.setValue (0.05f, nullptr);
    // If the glide were still running, finishing it would carry the value away from 0.05.
    s.stage.finishAnimations();
    EXPECT_FLOAT_EQ (s.value(), 0.05f) << "the glide stopped";
    EXPECT_EQ (s.zoom.getMarker().getCentreY(), track.getY() + static_cast<int> (track.getHeight() * s.zoom.positionForZoom (0.05f)));

    for (const auto& [value, name] : { std::pair { 0.3f, "zoom-top" }, std::pair { 0.002f, "zoom-bottom" } })
    {
        s.map.dataViewZoom.setValue (value, nullptr);
        quarn_test::writePicture (s.zoom.createComponentSnapshot (s.zoom.getLocalBounds(), false, 2.0f), name);
    }
}
