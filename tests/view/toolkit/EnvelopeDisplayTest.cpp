/*
 * Plays mouse gestures on the four handles of an envelope and checks the sample region they write,
 * in seconds. Handles 0 to 3 are the start, the end of the fade-in, the start of the fade-out and
 * the end. A gesture runs as press, drags and release on one handle, and the display turns x into
 * time, limits it against the neighbouring points and writes to the sample. The handles in turn
 * follow the sample's values, whoever changes them. Gestures are recorded in the fixture's undo
 * manager, while the region set up by the fixture leaves no undo step.
 */
#include "ToolkitTestHelpers.h"
#include "data/DataID.h"
#include "data/UndoManager.h"
#include "model/Sample.h"
#include "view/toolkit/EnvelopeDisplay.h"

#include <gtest/gtest.h>

#include <cmath>

using toolkit_test::mouseEvent;

namespace
{
/** 4 seconds over 400 pixels: 100 pixels a second, the region at 50, 100, 250 and 350. */
struct EnvelopeFixture : public ::testing::Test
{
    EnvelopeFixture()
    {
        sample.registerIDs (registry);
        sample.setUndoManager (&undo);
        setRegion (0.5, 1.0, 2.5, 3.5);
        stage.addAndMakeVisible (display);
        display.setBounds (0, 0, 400, 100);
        display.setLength (4.0f);
        display.setWaveformArea ({ 0, 20, 400, 60 });
        display.setSample (&sample);
        display.setOnTextChanged ([this] (const juce::String& text) { texts.add (text); });
    }

    void setRegion (double start, double fadeIn, double fadeOut, double end)
    {
        sample.sampleStart.setValue (start, nullptr);
        sample.fadeInEnd.setValue (fadeIn, nullptr);
        sample.fadeOutStart.setValue (fadeOut, nullptr);
        sample.sampleEnd.setValue (end, nullptr);
    }

    view::EnvelopeDisplayHandle& handle (int i) { return display.getHandle (i); }

    int centreX (int i) { return handle (i).getBounds().getCentreX(); }

    // The position is relative to the handle, not to the display.
    void press (int i) { handle (i).mouseDown (mouseEvent (handle (i), { 8.0f, 8.0f })); }

    /** Drags handle i so that its centre would be at display x. */
    void dragTo (int i, int x) { handle (i).mouseDrag (mouseEvent (handle (i), { (float) (x - handle (i).getX()), 8.0f })); }

    void release (int i) { handle (i).mouseUp (mouseEvent (handle (i), { 8.0f, 8.0f })); }

    void pressDragRelease (int i, std::initializer_list<int> xs)
    {
        press (i);
        // dragTo reads the handle's current x on each pass, so the target stays correct although
        // the handle moves during the drag.
        for (auto x : xs)
            dragTo (i, x);
        release (i);
    }

    std::vector<double> region() const
    {
        return { (double) sample.sampleStart.getValue(), (double) sample.fadeInEnd.getValue(),
                 (double) sample.fadeOutStart.getValue(), (double) sample.sampleEnd.getValue() };
    }

    toolkit_test::Stage stage;
    data::DataIDRegistry registry;
    data::UndoManager undo;
    model::Sample sample;
    view::EnvelopeDisplay display { undo };
    juce::StringArray texts;
};

// Compares with a tolerance, since the times are computed back from pixel positions.
void expectRegion (const std::vector<double>& actual, const std::vector<double>& expected)
{
    ASSERT_EQ (actual.size(), expected.size());
    for (size_t i = 0; i < actual.size(); ++i)
        EXPECT_NEAR (actual[i], expected[i], 1.0e-5) << "point " << i;
}
} // namespace

TEST_F (EnvelopeFixture, HandlesFollowTheSampleRegion)
{
    // The x values are seconds times 100. The start and the end sit on the bottom edge of the
    // waveform area, 20 + 60 = 80, and the fades on its top edge at 20.
    const std::vector<juce::Point<int>> centres { { 50, 80 }, { 100, 20 }, { 250, 20 }, { 350, 80 } };
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ (handle (i).getBounds().getCentre(), centres[(size_t) i]) << i;

    sample.fadeOutStart.setValue (9.0, nullptr); // beyond the length: at the right edge
    EXPECT_EQ (centreX (2), 400);
    EXPECT_EQ (handle (0).getName(), "Sample start");
    EXPECT_EQ (display.indexOfHandle (&handle (3)), 3);
    EXPECT_EQ (display.indexOfHandle (nullptr), -1);
}

TEST_F (EnvelopeFixture, DraggingTheStartCarriesTheFadeInUpToTheFadeOut)
{
    // The start moves by 1.0 s to 1.5 and carries the fade-in along from 1.0 to 2.0, which keeps
    // its length of 0.5 s.
    pressDragRelease (0, { 150 });
    expectRegion (region(), { 1.5, 2.0, 2.5, 3.5 });

    // 300 pixels would be 3.0 s, but the fade-in may not pass the fade-out at 2.5. With the length
    // kept at 0.5 s, the start stops at 2.0.
    pressDragRelease (0, { 300 });
    expectRegion (region(), { 2.0, 2.5, 2.5, 3.5 });
}

TEST_F (EnvelopeFixture, DraggingTheEndCarriesTheFadeOutDownToTheFadeIn)
{
    // The mirrored case: the fade-out is 1.0 s long and stops at the fade-in at 1.0, so the end
    // cannot go below 2.0.
    pressDragRelease (3, { 0 });
    expectRegion (region(), { 0.5, 1.0, 1.0, 2.0 });
}

TEST_F (EnvelopeFixture, FadesStopAtTheirNeighboursAndDragsClampToTheArea)
{
    pressDragRelease (1, { 300 });
    EXPECT_NEAR (region()[1], 2.5, 1.0e-5);
    pressDragRelease (1, { 10 });
    EXPECT_NEAR (region()[1], 0.5, 1.0e-5);
    // The fade-in was left at 0.5 by the previous drag, so that is where the fade-out stops as
    // well.
    pressDragRelease (2, { 10 });
    EXPECT_NEAR (region()[2], 0.5, 1.0e-5);

    // The drags above collapsed both fades, so the region is restored before the ends are tested.
    setRegion (0.5, 1.0, 2.5, 3.5);
    pressDragRelease (0, { -100 });
    EXPECT_NEAR (region()[0], 0.0, 1.0e-5);
    pressDragRelease (3, { 1000 });
    EXPECT_NEAR (region()[3], 4.0, 1.0e-5);
}

TEST_F (EnvelopeFixture, OnePressDragReleaseIsOneNamedUndoStep)
{
    // Three drag events inside one press and release must merge into a single undo step, named
    // after the handle.
    pressDragRelease (3, { 340, 320, 300 });
    ASSERT_EQ (undo.getNumTransactions(), 1);
    EXPECT_EQ (*undo.getUndoDescription(), "Change: Sample end");
    EXPECT_FALSE (undo.isTransactionOpen());

    undo.undo();
    // One undo brings back the whole region, and the handle returns to 350 with it.
    expectRegion (region(), { 0.5, 1.0, 2.5, 3.5 });
    EXPECT_EQ (centreX (3), 350);
}

TEST_F (EnvelopeFixture, PressingAHandleMakesItTheOnlyActiveOne)
{
    press (1);
    release (1);
    EXPECT_TRUE (handle (1).isActive());
    EXPECT_EQ (display.getActiveIndex(), 1);

    press (2);
    release (2);
    stage.finishAnimations();
    EXPECT_FALSE (handle (1).isActive());
    EXPECT_FLOAT_EQ (handle (1).getActiveAmount(), 0.0f);
    EXPECT_FLOAT_EQ (handle (2).getActiveAmount(), 1.0f);
    EXPECT_FLOAT_EQ (handle (2).getPressAmount(), 0.0f);

    model::Sample other;
    display.setSample (&other);
    EXPECT_EQ (display.getActiveIndex(), -1);
    // No animation step has run since the sample changed, so the active look is dropped at once
    // instead of fading out.
    EXPECT_FLOAT_EQ (handle (2).getActiveAmount(), 0.0f);
    EXPECT_EQ (texts[texts.size() - 1], "");
    // Detaches the local sample, which is destroyed before the fixture's display.
    display.setSample (nullptr);
}

TEST_F (EnvelopeFixture, LabelsShowFadeLengthsInMillisecondsAndTimesInSeconds)
{
    setRegion (0.125, 0.375, 2.5, 3.5);
    handle (1).getHoverDetector().mouseEnter (mouseEvent (handle (1), { 8.0f, 8.0f }));
    stage.finishAnimations();
    EXPECT_FLOAT_EQ (handle (1).getHoverAmount(), 1.0f);
    // The label shows the length of the fade, not its position: 0.375 - 0.125 = 0.25 s, or 250 ms.
    EXPECT_EQ (texts[texts.size() - 1], "Fade in: 250ms");

    setRegion (1.5, 2.0, 2.5, 3.5);
    display.handleHoverChanged (handle (0), true);
    EXPECT_EQ (texts[texts.size() - 1], "Sample start: 1.500s");

    // Starts as true, so the check below proves that setting the callback calls it at once with
    // the current state.
    bool hover = true;
    display.handleHoverChanged (handle (0), false);
    display.setOnHoverChanged ([&hover] (bool h) { hover = h; });
    EXPECT_FALSE (hover);
    EXPECT_EQ (texts[texts.size() - 1], "Sample start: 1.500s"); // the last hovered handle's text stays
}

TEST_F (EnvelopeFixture, AnEmptyAreaIgnoresPressesAndDragsAndNeverWritesNaN)
{
    // The second area has a height but no width, where converting x to a time would divide by
    // zero.
    for (const auto area : { juce::Rectangle<int>(), juce::Rectangle<int> (0, 20, 0, 60) })
    {
        display.setWaveformArea (area);
        press (3);
        dragTo (3, 200);
        release (3);

        for (const auto value : region())
            EXPECT_TRUE (std::isfinite (value));
        expectRegion (region(), { 0.5, 1.0, 2.5, 3.5 });
        // The ignored press must not leave an empty or open undo transaction behind either.
        EXPECT_EQ (undo.getNumTransactions(), 0);
        EXPECT_FALSE (undo.isTransactionOpen());
        EXPECT_FALSE (handle (3).isActive());
    }
}

TEST_F (EnvelopeFixture, ANegativeSampleEndFreezesTheHandles)
{
    // The negative end has to come first. It makes the display invalid, so the new start of 2.0 is
    // not followed and the handle stays at 50 instead of going to 200.
    sample.sampleEnd.setValue (-1.0, nullptr);
    sample.sampleStart.setValue (2.0, nullptr);
    EXPECT_FALSE (display.isValid());
    EXPECT_EQ (centreX (0), 50);
}

TEST_F (EnvelopeFixture, ColourComesLightenedFromTheSample)
{
    sample.sampleColour.setValue ("ff000000", nullptr);
    // Even pure black is lifted, to 0x48 or 72 in each channel, and the handles take the same
    // colour.
    EXPECT_EQ (display.getColour(), juce::Colour (0xff484848));
    EXPECT_EQ (handle (2).getColour(), juce::Colour (0xff484848));
}

TEST_F (EnvelopeFixture, AClickPlaysTheSampleAndWithoutASampleNothingHappens)
{
    int auditions = 0, played = 0;
    data::CallbackHandles handles;
    sample.onAuditionRequested.addToHandleList (handles, [&auditions] { ++auditions; }, &handles);
    sample.onPlayed.addToHandleList (handles, [&played] { ++played; }, &handles);

    // Pressed on the display itself rather than on a handle; one press gives one audition request
    // and one played notice.
    display.mouseDown (mouseEvent (display, { 200.0f, 50.0f }));
    EXPECT_EQ (auditions, 1);
    EXPECT_EQ (played, 1);
    EXPECT_FALSE (toolkit_test::isBlank (toolkit_test::snapshot (display)));

    display.setSample (nullptr);
    display.mouseDown (mouseEvent (display, { 200.0f, 50.0f }));
    EXPECT_EQ (auditions, 1);
    EXPECT_EQ (display.getColour(), juce::Colour (0xffff0000));
    juce::Image lines (juce::Image::ARGB, 400, 100, true);
    {
        juce::Graphics g (lines);
        // Calls paint directly, which draws the display without its child handles, so a blank
        // image shows that no envelope lines are drawn without a sample.
        display.paint (g);
    }
    EXPECT_TRUE (toolkit_test::isBlank (lines));
}
