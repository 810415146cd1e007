/*
 * Tests the view that shows how far an analysis has come: its percentage text, layout, motion,
 * buttons and the trail its blob leaves. The fixed rules are checked through static functions of
 * progress, while the rest runs on a small stage that holds the view. Frames are made by hand: a
 * test sets the progress, calls step and takes a snapshot to have the view painted. The trail test
 * then rebuilds the expected picture from the trail image and compares it pixel by pixel.
 */
#include "support/TestHelpers.h"
#include "view/map/AnalysisProgressView.h"
#include "view/toolkit/ToolkitTestHelpers.h"

#include <gtest/gtest.h>

namespace
{
// Gives stage and view the same size. The view is declared after the stage, so it is destroyed
// first, while its parent still exists.
struct ProgressViewStage
{
    ProgressViewStage (int width, int height)
    {
        stage.setSize (width, height);
        stage.addAndMakeVisible (view);
        view.setBounds (0, 0, width, height);
    }

    toolkit_test::Stage stage;
    view::AnalysisProgressView view;
};
} // namespace

TEST (AnalysisProgressView, PercentageIsRounded)
{
    struct Case
    {
        float progress;
        const char* text;
    };
    // The pair 0.994 and 0.995 marks the rounding limit, so 100% can appear shortly before the
    // work is complete.
    const Case cases[] = { { 0.0f, "0%" }, { 0.3f, "30%" }, { 0.994f, "99%" }, { 0.995f, "100%" }, { 1.0f, "100%" } };
    for (const auto& c : cases)
        EXPECT_EQ (view::AnalysisProgressView::formatPercentage (c.progress), c.text) << c.progress;
}

TEST (AnalysisProgressView, LayoutAtTheUsualSizeAndBelowTheFloor)
{
    ProgressViewStage big (1000, 700);
    auto& v = big.view;
    EXPECT_EQ (v.getRunInBackgroundButton().getBounds(), juce::Rectangle<int> (20, 10, 60, 60));
    EXPECT_EQ (v.getRunInBackgroundCaption().getBounds(), juce::Rectangle<int> (0, 70, 100, 40));
    EXPECT_EQ (v.getStopButton().getBounds(), juce::Rectangle<int> (20, 600, 60, 60));
    EXPECT_EQ (v.getStopCaption().getBounds(), juce::Rectangle<int> (0, 660, 100, 20));
    EXPECT_EQ (v.getTitleLabel().getBounds(), juce::Rectangle<int> (325, 24, 350, 60));
    EXPECT_EQ (v.getMessageLabel().getBounds(), juce::Rectangle<int> (0, 636, 1000, 40));
    // The blob's side is the height less 188, here 700 - 188 = 512, and it is centred across the
    // width at 500.
    EXPECT_EQ (v.getBlobArea(), juce::Rectangle<int> (244, 104, 512, 512));
    // The trail image is about a fifth larger than the blob: 512 * 1.2 = 614.4, cut to 614.
    EXPECT_EQ (v.getTrailImage().getWidth(), 614);
    EXPECT_EQ (v.getTextArea(), juce::Rectangle<int> (244, 258, 512, 26));

    // Height less 188 gives 0 and -88 here; both are raised to a side of 1, and the view must
    // still paint something.
    for (const auto height : { 188, 100 })
    {
        ProgressViewStage small (400, height);
        EXPECT_EQ (small.view.getBlobArea().getWidth(), 1) << height;
        EXPECT_EQ (small.view.getTrailImage().getWidth(), 1) << height;
        EXPECT_FALSE (toolkit_test::isBlank (toolkit_test::snapshot (small.view)));
    }
    // 189 is the first height to reach a side of 1 without the floor, and 190 gives 2, so growth
    // begins right there.
    ProgressViewStage justAbove (400, 189);
    EXPECT_EQ (justAbove.view.getBlobArea().getWidth(), 1);
    ProgressViewStage twoAbove (400, 190);
    EXPECT_EQ (twoAbove.view.getBlobArea().getWidth(), 2);
}

TEST (AnalysisProgressView, MotionGrowsWithProgressAndSettlesAtTheEnd)
{
    using V = view::AnalysisProgressView;
    // The expected values fit 0.2 times the progress squared: at 0.94 that is 0.177. At 1.0 the
    // motion stops instead of reaching 0.2.
    EXPECT_FLOAT_EQ (V::getAmplitude (0.0f, false), 0.0f);
    EXPECT_NEAR (V::getAmplitude (0.94f, false), 0.177f, 0.001f);
    EXPECT_FLOAT_EQ (V::getAmplitude (1.0f, false), 0.0f);
    // 0.2 * 0.81 + 0.05 would be 0.212, so the limit applies; at 0.5 the sum is 0.05 + 0.05 = 0.1.
    EXPECT_FLOAT_EQ (V::getAmplitude (0.9f, true), 0.2f) << "a click adds 0.05, at most 0.2";
    EXPECT_FLOAT_EQ (V::getAmplitude (0.5f, true), 0.1f);
    // The blob has three quarters of its size at both ends and its full size at 0.94.
    EXPECT_FLOAT_EQ (V::getBlobScale (0.0f, 0.7f), 0.75f);
    EXPECT_FLOAT_EQ (V::getBlobScale (0.94f, 0.7f), 1.0f);
    EXPECT_FLOAT_EQ (V::getBlobScale (1.0f, 0.7f), 0.75f);
}

TEST (AnalysisProgressView, ProgressGlidesExceptAtStartAndEnd)
{
    ProgressViewStage s (1000, 700);
    s.view.setProgress (0.5f, false);
    s.stage.step (0.1f);
    // One step of 0.1 brings the shown value halfway from 0 to 0.5.
    EXPECT_NEAR (s.view.getShownProgress(), 0.25f, 0.01f);
    s.stage.finishAnimations();
    EXPECT_FLOAT_EQ (s.view.getShownProgress(), 0.5f);
    s.view.setProgress (1.0f, true);
    // The end value is shown at once, before any further step.
    EXPECT_FLOAT_EQ (s.view.getShownProgress(), 1.0f);
    // The amplitude is read after a step, and at full progress it is zero.
    s.view.step();
    EXPECT_FLOAT_EQ (s.view.getCurrentAmplitude(), 0.0f);
}

TEST (AnalysisProgressView, ButtonsAndTheirCaptionsCallTheirLists)
{
    ProgressViewStage s (1000, 700);
    int background = 0, stops = 0;
    data::CallbackHandles handles;
    s.view.addOnRunInBackground (handles, [&background] { ++background; }, &handles);
    s.view.addOnStop (handles, [&stops] { ++stops; }, &handles);

    auto press = [] (juce::Component& c)
    {
        c.mouseDown (toolkit_test::mouseEvent (c, toolkit_test::centreOf (c)));
        c.mouseUp (toolkit_test::mouseEvent (c, toolkit_test::centreOf (c)));
    };
    press (s.view.getRunInBackgroundButton());
    press (s.view.getStopButton());
    press (s.view.getStopCaption());
    EXPECT_EQ (background, 1);
    // Two stops come from one press on the button and one on its caption, which acts like the
    // button.
    EXPECT_EQ (stops, 2);
    EXPECT_EQ (s.view.getRunInBackgroundCaption().getText(), "Run in\nBackground");
}

TEST (AnalysisProgressView, HidingClearsTheTrails)
{
    ProgressViewStage s (600, 500);
    s.view.setProgress (0.6f, true);
    // Steps and paints in turn, so the trail image goes through several frames before the view is
    // hidden.
    for (int i = 0; i < 5; ++i)
    {
        s.view.step();
        (void) toolkit_test::snapshot (s.view);
    }
    s.view.setVisible (false);
    EXPECT_TRUE (toolkit_test::isBlank (s.view.getTrailImage()));
}

// The view blends only the trail pixels its last frames' blobs reached: wherever the trail
// image still holds colour outside the disc, the screen shows it as drawing it whole would.
TEST (AnalysisProgressView, TheTrailShowsWhereverItHoldsColour)
{
    struct Case
    {
        const char* name;
        float firstProgress;
        float thenProgress;
        bool kick;
    };
    // The rows cover a blob that keeps its size, one shaken by clicks, one that shrinks away from
    // its own trail and one near the end of the work.
    const Case cases[] = {
        { "steady", 0.6f, 0.6f, false },
        { "kicked", 0.3f, 0.3f, true },
        { "shrinking after the largest blob", 0.94f, 0.3f, false },
        { "settling", 0.5f, 0.99f, false },
    };
    for (const auto& c : cases)
    {
        ProgressViewStage s (1000, 700);
        s.view.setColours (juce::Colour (0xffe84393), juce::Colour (0xff0984e3), juce::Colour (0xfffdcb6e));
        s.view.setProgress (c.firstProgress, true);
        // Thirty frames build up the trail at the first progress.
        for (int i = 0; i < 30; ++i)
        {
            s.view.step();
            (void) toolkit_test::snapshot (s.view);
        }
        s.view.setProgress (c.thenProgress, true);
        // Six frames are few, so colour left by the earlier blob can still lie outside the new one
        // when the picture is taken.
        for (int i = 0; i < 6; ++i)
        {
            if (c.kick)
                s.view.mouseDown (toolkit_test::mouseEvent (s.view, toolkit_test::centreOf (s.view)));
            s.view.step();
            (void) toolkit_test::snapshot (s.view);
        }
        const auto shown = toolkit_test::snapshot (s.view);

        const auto& trail = s.view.getTrailImage();
        const auto blob = s.view.getBlobArea();
        // The trail image shares the blob's centre (500, 360), so with 614 pixels a side it starts
        // at (193, 53).
        const auto origin = blob.getCentre() - juce::Point<int> (trail.getWidth() / 2, trail.getHeight() / 2);
        juce::Image expected (juce::Image::ARGB, shown.getWidth(), shown.getHeight(), true);
        {
            juce::Graphics g (expected);
            // The background colour is read near the right edge, beyond the trail, which ends at x
            // = 807. No title or message is set in this test, as their labels reach into the
            // compared square.
            g.fillAll (shown.getPixelAt (990, 350));
            g.drawImageAt (trail, origin.x, origin.y);
        }

        // Beyond the disc and its shadow only the background and the trail are drawn.
        const auto centre = blob.toFloat().getCentre();
        // For a blob of 512 this is about 199 pixels from the centre, well inside the 307 that the
        // trail reaches to each side.
        const auto clear = 0.35f * (float) blob.getWidth() + 20.0f;
        int compared = 0, differing = 0;
        const juce::Image::BitmapData a (shown, juce::Image::BitmapData::readOnly);
        const juce::Image::BitmapData b (expected, juce::Image::BitmapData::readOnly);
        for (int y = origin.y; y < origin.y + trail.getHeight(); ++y)
            for (int x = origin.x; x < origin.x + trail.getWidth(); ++x)
                if (centre.getDistanceFrom ({ (float) x + 0.5f, (float) y + 0.5f }) > clear)
                {
                    ++compared;
                    if (a.getPixelColour (x, y) != b.getPixelColour (x, y))
                        ++differing;
                }
        // Makes sure that pixels were compared at all; otherwise zero differences would prove
        // nothing.
        EXPECT_GT (compared, 0) << c.name;
        EXPECT_EQ (differing, 0) << c.name;
    }
}

TEST (AnalysisProgressView, Pictures)
{
    for (const auto progress : { 0.3f, 0.97f })
    {
        ProgressViewStage s (1000, 700);
        s.view.setTitle ("Acoustic Kits");
        s.view.setMessage ("Analysing kick_042.wav");
        s.view.setColours (juce::Colour (0xffe84393), juce::Colour (0xff0984e3), juce::Colour (0xfffdcb6e));
        s.view.setProgress (progress, true);
        // Several frames are painted first, so the picture can show a trail and not just a first
        // frame.
        for (int i = 0; i < 6; ++i)
        {
            s.view.step();
            (void) toolkit_test::snapshot (s.view);
        }
        // Rounding gives whole numbers for the names, library-progress-30 and library-progress-97,
        // even where the float product falls slightly short.
        quarn_test::writePicture (toolkit_test::snapshot (s.view),
                                  "library-progress-" + juce::String (juce::roundToInt (progress * 100)));
    }
}
