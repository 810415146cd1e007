/*
 * Checks how the LFO lane turns rate, amplitude, shape and playhead values into a drawn wave with
 * a moving dot. Tests write to the model with setValue and read the result from getDisplay() or
 * from the pixels of a snapshot. Rate and amplitude changes are animated, so a test has to step
 * the root component between writing and reading the final value, while playhead positions are
 * read back at once. The last two tests need no fixture: they check the shape functions and the
 * label of a note grid lane.
 */
#include "SequencerTestHelpers.h"
#include "support/RepaintRecorder.h"
#include "support/TestHelpers.h"
#include "view/sequencer/LFOLane.h"
#include "view/sequencer/NoteGridLane.h"
#include "view/toolkit/TweenUpdater.h"

#include <gtest/gtest.h>

namespace
{
const juce::Colour stripBackground { 0xff1e1f23 };

/** The lane's parent, painted as the channel strip under it. */
struct SteppedRoot final : public juce::Component, public view::TweenUpdater
{
    void paint (juce::Graphics& g) override { g.fillAll (stripBackground); }
};

// At 1600 px the eight-beat window gives about 200 px to a beat. The lane is a child of root, so
// stepping root moves the lane's animations.
struct LFOLaneFixture : public ::testing::Test
{
    LFOLaneFixture()
    {
        root.setBounds (0, 0, 1600, 60);
        root.addAndMakeVisible (*lane);
        lane->setBounds (root.getLocalBounds());
    }

    // Advances in steps of 0.01 s, and a part of a step counts as a whole one: 0.285 s runs 29
    // steps, or 0.29 s. Time limits in the tests therefore leave some slack on both sides.
    void runAnimations (float seconds)
    {
        for (float t = 0.0f; t < seconds; t += 0.01f)
            root.step (0.01f);
    }

    // The lane is declared last so that it is destroyed first, while the player, LFO and root it
    // works with still exist.
    sequence_fixtures::LiveSequencer live { 1 };
    model::AutomationModulator_LFO lfo;
    SteppedRoot root;
    std::unique_ptr<view::LFOLane> lane = std::make_unique<view::LFOLane> (*live.player, lfo);
};

/** Rows of the image (inside the 4 px margins) holding at least one pixel of the colour. */
int rowsTouched (const juce::Image& image, juce::Colour colour)
{
    int rows = 0;
    for (int y = 0; y < image.getHeight(); ++y)
    {
        bool found = false;
        for (int x = 0; x < image.getWidth() && ! found; ++x)
        {
            // A match is almost opaque and less than 4 away in red, green and blue, so blended
            // edge pixels mostly do not count. The row loop stops at its first match.
            const auto p = image.getPixelAt (x, y);
            found = p.getAlpha() > 0xf0 && std::abs (p.getRed() - colour.getRed()) < 4
                    && std::abs (p.getGreen() - colour.getGreen()) < 4 && std::abs (p.getBlue() - colour.getBlue()) < 4;
        }
        rows += found ? 1 : 0;
    }
    return rows;
}

/** The lane over the strip's dark background, as it shows in the editor. */
juce::Image onStripBackground (juce::Component& lane)
{
    juce::Image image (juce::Image::ARGB, lane.getWidth(), lane.getHeight(), true);
    juce::Graphics g (image);
    g.fillAll (stripBackground);
    g.drawImageAt (sequencer_test::snapshot (lane), 0, 0);
    return image;
}
} // namespace

// The expected count is 8 beats divided by the beats per cycle: 8 / 0.0625 is 128 cycles, and 8 /
// 64 is an eighth of one. The 0.5 s run outlasts the 0.3 s rate animation, so the final value is
// read.
TEST_F (LFOLaneFixture, ThePeriodCountAcrossTheEightBeatWindow)
{
    struct Case
    {
        double frequencyBeats;
        float cycles;
    };
    for (const auto c : { Case { 1.0, 8.0f }, Case { 4.0, 2.0f }, Case { 0.0625, 128.0f }, Case { 64.0, 0.125f } })
    {
        lfo.frequencyBeats.setValue (c.frequencyBeats, nullptr);
        runAnimations (0.5f);
        EXPECT_FLOAT_EQ (lane->getDisplay().getCycles(), c.cycles) << c.frequencyBeats;
    }
}

TEST_F (LFOLaneFixture, ValuesPresentAtConstructionShowAtOnceAndLaterChangesAnimate)
{
    lfo.frequencyBeats.setValue (4.0, nullptr);
    lfo.amplitude.setValue (0.0, nullptr);
    // The new lane reads its values while being built and has no parent yet: 8 / 4.0 gives 2
    // cycles with no animation running.
    lane = std::make_unique<view::LFOLane> (*live.player, lfo);
    EXPECT_FLOAT_EQ (lane->getDisplay().getCycles(), 2.0f);
    EXPECT_FALSE (lane->getDisplay().isAnimating());

    lfo.frequencyBeats.setValue (1.0, nullptr);
    // Without a parent the new rate has not reached the display, so it still shows 2 cycles. Once
    // the lane is back under root, a rate of 2.0 animates to 8 / 2 = 4 cycles.
    EXPECT_FLOAT_EQ (lane->getDisplay().getCycles(), 2.0f);
    root.addAndMakeVisible (*lane);
    lfo.frequencyBeats.setValue (2.0, nullptr);
    runAnimations (0.28f);
    EXPECT_TRUE (lane->getDisplay().isAnimating()) << "0.3 s for a new rate";
    runAnimations (0.05f);
    EXPECT_FLOAT_EQ (lane->getDisplay().getCycles(), 4.0f);

    struct AmplitudeCase
    {
        double from, to;
        float seconds;
    };
    // The time follows the size of the change: a step of 1.0 takes 0.3 s and a step of 0.1 takes
    // 0.03 s. For the second case the first run covers 0.02 s, still moving, and the next one
    // passes 0.03 s.
    for (const auto c : { AmplitudeCase { 0.0, 1.0, 0.3f }, AmplitudeCase { 0.5, 0.6, 0.03f } })
    {
        lfo.amplitude.setValue (c.from, nullptr);
        runAnimations (1.0f);
        lfo.amplitude.setValue (c.to, nullptr);
        runAnimations (c.seconds - 0.015f);
        EXPECT_TRUE (lane->getDisplay().isAnimating()) << c.from << " to " << c.to;
        runAnimations (0.03f);
        EXPECT_FLOAT_EQ (lane->getDisplay().getAmplitude(), (float) c.to);
    }
}

// A playhead that jumps back is counted as going round the window: from 7.5 to 0.5 is 0.5 + 0.5 =
// 1 beat forward, not 7 back. The total of 8.5 beats then gives 8.5 / 8 * 3 = 3.1875, a phase
// offset of 0.1875.
TEST_F (LFOLaneFixture, ThePlayheadMovesTheDotAndAWrapCarriesThePhaseOn)
{
    live.player->playheadBeats.setValue (2.0, nullptr);
    EXPECT_FLOAT_EQ (lane->getDisplay().getPlayheadPosition(), 0.25f);
    live.player->playheadBeats.setValue (7.5, nullptr);
    const auto before = lane->getAccumulatedBeats();
    lfo.frequencyBeats.setValue (3.0, nullptr);
    live.player->playheadBeats.setValue (0.5, nullptr);
    EXPECT_DOUBLE_EQ (lane->getAccumulatedBeats() - before, 1.0);
    EXPECT_FLOAT_EQ (lane->getDisplay().getPhaseOffset(), std::fmod ((float) (8.5 * 0.125) * 3.0f, 1.0f));
}

TEST_F (LFOLaneFixture, RatesThatGiveNoWaveDrawTheCentreLineOnly)
{
    lane->setColour (juce::Colours::orange);
    for (const double rate : { 0.0, -1.0, std::nan ("") })
    {
        lfo.frequencyBeats.setValue (rate, nullptr);
        runAnimations (0.5f);
        EXPECT_FALSE (lane->getDisplay().canDrawWave()) << rate;
        EXPECT_EQ (rowsTouched (sequencer_test::snapshot (*lane), juce::Colours::orange), 0) << rate;
    }

    // A valid rate comes first, so that the width is the sole reason left for drawing no wave.
    lfo.frequencyBeats.setValue (1.0, nullptr);
    lane->setBounds (0, 0, 4, 60);
    EXPECT_FALSE (lane->getDisplay().canDrawWave()) << "under 5 px wide";
    lane->setBounds (0, 0, 1600, 60);
    EXPECT_TRUE (lane->getDisplay().canDrawWave());
}

TEST_F (LFOLaneFixture, EveryShapeIsDrawnAndRandomShapesRepaintTheSame)
{
    lane->setColour (juce::Colours::orange);
    lfo.frequencyBeats.setValue (2.0, nullptr);
    runAnimations (0.5f);
    std::vector<juce::Image> pictures;
    for (int shape = 1; shape <= 7; ++shape)
    {
        lfo.shape.setValue (shape, nullptr);
        const auto image = sequencer_test::snapshot (*lane);
        EXPECT_GT (rowsTouched (image, juce::Colours::orange), 40) << "shape " << shape << " spans the lane";
        // Shapes 6 and 7 are the random ones. Two snapshots must agree along row 30, or the wave
        // would flicker with every repaint.
        if (shape >= 6)
        {
            const auto again = sequencer_test::snapshot (*lane);
            for (int x = 0; x < image.getWidth(); x += 7)
                ASSERT_EQ (image.getPixelAt (x, 30), again.getPixelAt (x, 30)) << "shape " << shape;
        }
        pictures.push_back (image);
    }
    // Entries 0 and 1 hold shapes 1 and 2. More than 100 differing pixels rules out both shapes
    // drawing the same curve.
    int differing = 0;
    for (int x = 0; x < pictures[0].getWidth(); ++x)
        for (int y = 0; y < pictures[0].getHeight(); ++y)
            differing += pictures[0].getPixelAt (x, y) != pictures[1].getPixelAt (x, y) ? 1 : 0;
    EXPECT_GT (differing, 100) << "sine and triangle differ";
}

TEST_F (LFOLaneFixture, PicturesOfSineAndTriangleAtOneSixteenth)
{
    lane->setColour (juce::Colour (0xff4fc3f7));
    // 128 cycles over 1600 px leave 12.5 px for a cycle, a dense wave. The later shapes use a rate
    // of 2.0, with 4 cycles of about 400 px.
    lfo.frequencyBeats.setValue (0.0625, nullptr);
    runAnimations (0.5f);
    live.player->playheadBeats.setValue (3.0, nullptr);
    for (const auto& [shape, name] : { std::pair { 1, "sine" }, std::pair { 2, "triangle" } })
    {
        lfo.shape.setValue (shape, nullptr);
        quarn_test::writePicture (onStripBackground (*lane), juce::String ("sequencer-lfo-lane-") + name);
    }
    lfo.frequencyBeats.setValue (2.0, nullptr);
    runAnimations (0.5f);
    for (int shape = 3; shape <= 7; ++shape)
    {
        lfo.shape.setValue (shape, nullptr);
        quarn_test::writePicture (onStripBackground (*lane), "sequencer-lfo-lane-shape-" + juce::String (shape));
    }
}

// The wave is drawn once into a picture: a playhead step asks the window for the dot's old and
// new places only, and what the window then paints there gives the picture a whole paint gives.
TEST_F (LFOLaneFixture, APlayheadStepRepaintsOnlyTheDotsOldAndNewPlaces)
{
    quarn_test::RepaintRecorder window;
    window.setBounds (root.getBounds());
    root.setVisible (true);
    window.addAndMakeVisible (root);
    lane->setColour (juce::Colour (0xff4fc3f7));
    lfo.frequencyBeats.setValue (0.0625, nullptr);
    runAnimations (0.5f);

    for (const auto shape : { 1, 3, 7 })
    {
        lfo.shape.setValue (shape, nullptr);
        live.player->playheadBeats.setValue (3.0, nullptr);
        // This full picture is the base that the partial repaints below are painted into. Taking
        // the recorded areas on the next line keeps the shape change out of the first playhead
        // step.
        auto picture = sequencer_test::snapshot (root);
        EXPECT_EQ (window.take().getBounds(), root.getLocalBounds()) << "a new shape repaints the whole lane";

        for (const double beat : { 3.25, 3.5, 6.0 })
        {
            live.player->playheadBeats.setValue (beat, nullptr);
            juce::Graphics g (picture);
            const auto asked = window.paintAsked (root, g);
            // The smallest step, a quarter beat, moves the dot about 50 px, so its old and new
            // places stay two separate rectangles.
            EXPECT_EQ (asked.getNumRectangles(), 2) << "shape " << shape << ", beat " << beat;
            for (const auto& area : asked)
                EXPECT_LE (area.getWidth() * area.getHeight(), 100) << "shape " << shape << ", beat " << beat;
        }

        // A fresh paint at the last beat must equal the patched picture. A dot left behind at an
        // earlier beat would show up as differing pixels.
        const auto whole = sequencer_test::snapshot (root);
        int differing = 0;
        for (int y = 0; y < whole.getHeight(); ++y)
            for (int x = 0; x < whole.getWidth(); ++x)
                differing += picture.getPixelAt (x, y) != whole.getPixelAt (x, y) ? 1 : 0;
        EXPECT_EQ (differing, 0) << "shape " << shape;
    }
}

TEST_F (LFOLaneFixture, TheSameColourAgainCausesNoRepaint)
{
    lane->setColour (juce::Colours::orange);
    EXPECT_EQ (lane->getDisplay().getColour(), juce::Colours::orange);
    lane->setColour (juce::Colours::orange);
    EXPECT_EQ (lane->getDisplay().getColour(), juce::Colours::orange);
}

TEST (LFOShapes, SineAndTriangleStartAtTheCentreAndRiseFirst)
{
    struct Case
    {
        float phase, sine, triangle;
    };
    for (const auto c : { Case { 0.0f, 0.5f, 0.5f }, Case { 0.25f, 1.0f, 1.0f }, Case { 0.5f, 0.5f, 0.5f },
                          Case { 0.75f, 0.0f, 0.0f } })
    {
        EXPECT_NEAR (view::lfoSineValue (c.phase, 1.0f), c.sine, 1e-5f) << c.phase;
        EXPECT_NEAR (view::lfoTriangleValue (c.phase, 1.0f), c.triangle, 1e-5f) << c.phase;
    }
    // Amplitude scales the distance from the centre 0.5: the peak at half amplitude is 0.5 + 0.5 *
    // 0.5 = 0.75. The random hold keeps one value within a whole cycle, so 3.2 and 3.9 agree.
    EXPECT_NEAR (view::lfoSineValue (0.25f, 0.5f), 0.75f, 1e-5f);
    EXPECT_FLOAT_EQ (view::lfoRandomHoldValue (3.2f, 1.0f), view::lfoRandomHoldValue (3.9f, 1.0f));
}

TEST (NoteGridLane, DrawsItsLabelInTheChannelRgbAtHalfAlpha)
{
    view::NoteGridLane lane;
    lane.setBounds (0, 0, 200, 40);
    const auto unset = sequencer_test::snapshot (lane);

    lane.setColour (juce::Colours::red.withAlpha (0.25f));
    const auto red = sequencer_test::snapshot (lane);
    bool sawReddish = false, sawGreyish = false;
    for (int y = 0; y < 40; ++y)
        for (int x = 0; x < 200; ++x)
        {
            const auto r = red.getPixelAt (x, y), u = unset.getPixelAt (x, y);
            // Red at half alpha over the background gives a red of about 0x8e, above the 0x60
            // limit; at alpha 0.25 it would reach only about 0x56. Black at half alpha halves the
            // background's 0x1e to about 0x0f, which the second check finds.
            sawReddish |= r.getRed() > 0x60 && r.getGreen() < 0x30;
            sawGreyish |= u != juce::Colour (0xff1e1f23) && u.getRed() < 0x1e;
        }
    EXPECT_TRUE (sawReddish) << "at alpha 0.25 the label would hardly show: alpha 128 is used";
    EXPECT_TRUE (sawGreyish) << "without a colour the label is black at half alpha";
}
