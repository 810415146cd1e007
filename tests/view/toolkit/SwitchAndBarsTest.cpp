/*
 * Covers three small controls: a switch bound to a boolean value, a progress bar, and a bar that
 * shows sample colours. The switch tests follow a change in both directions, from mouse to value
 * and from value to thumb, and count writes to detect any echo back to the value. Animated
 * positions are read after the stage has advanced by a fixed time. The colour bar is checked by
 * its entries and by the pixels at its segment borders.
 */
#include "ToolkitTestHelpers.h"
#include "data/DataValue.h"
#include "model/Sample.h"
#include "view/toolkit/ProgressBar.h"
#include "view/toolkit/SampleColourBar.h"
#include "view/toolkit/ToggleSwitch.h"

#include <gtest/gtest.h>

using toolkit_test::centreOf;
using toolkit_test::mouseEvent;

namespace
{
struct SwitchFixture : public ::testing::Test
{
    SwitchFixture()
    {
        stage.addAndMakeVisible (toggle);
        toggle.setBounds (0, 0, 60, 30);
        toggle.setThumbRange (15.0f, 12.0f);
        toggle.setColours (juce::Colour (0xff46484b), juce::Colour (0xff8b0000), juce::Colour (0xffd0d2d6),
                           juce::DropShadow());
        modelHandles.clear();
        value.addCallback (modelHandles, [this] (juce::var&) { ++writes; }, &modelHandles);
        // Cleared after registration, so a call made while registering would not count.
        writes = 0;
    }

    // In reverse order of declaration, the callback handles go first, then the value, then the
    // switch, which therefore has to cope with a bound value disappearing.
    toolkit_test::Stage stage;
    view::ToggleSwitch toggle { view::ToggleSwitch::horizontal, "Playback" };
    data::DataValue value { "note_playback", false, 1 };
    data::CallbackHandles modelHandles;
    int writes = 0;
};
} // namespace

TEST_F (SwitchFixture, AClickTogglesAndADragSetsFromItsDirection)
{
    toggle.attachToBoolValue (&value);
    const auto off = toolkit_test::snapshot (toggle);

    toggle.mouseDown (mouseEvent (toggle, centreOf (toggle)));
    toggle.mouseUp (mouseEvent (toggle, centreOf (toggle)));
    EXPECT_EQ (toggle.getState(), 1);
    EXPECT_TRUE ((bool) value.getValue());
    EXPECT_EQ (writes, 1);
    stage.finishAnimations();
    EXPECT_TRUE (toolkit_test::differ (off, toolkit_test::snapshot (toggle)));

    const auto start = centreOf (toggle);
    toggle.mouseDown (mouseEvent (toggle, start));
    // Dragging down means on and dragging up means off, whatever the current state. The switch is
    // already on, so the downward drag writes nothing.
    toggle.mouseDrag (mouseEvent (toggle, start + juce::Point<float> (0.0f, 8.0f), false, start));
    EXPECT_EQ (toggle.getState(), 1);
    EXPECT_EQ (writes, 1);
    toggle.mouseDrag (mouseEvent (toggle, start - juce::Point<float> (0.0f, 8.0f), false, start));
    EXPECT_EQ (toggle.getState(), 0);
    // The release after a drag must not toggle as a click would. That leaves two writes in total,
    // one from the click and one from the upward drag.
    toggle.mouseUp (mouseEvent (toggle, start - juce::Point<float> (0.0f, 8.0f), false, start));
    EXPECT_EQ (toggle.getState(), 0);
    EXPECT_EQ (writes, 2);
}

TEST_F (SwitchFixture, BindingSetsAtOnceAndOtherWritersSlideTheThumbWithoutWriteBack)
{
    value.setValue (true, nullptr);
    writes = 0;
    toggle.attachToBoolValue (&value);
    EXPECT_EQ (toggle.getState(), 1);
    // Binding puts the thumb at its end position at once, without a slide, and does not write the
    // value back.
    EXPECT_FALSE (toggle.getPosition() < 1.0f);
    EXPECT_EQ (writes, 0);

    value.setValue (false, nullptr);
    // The external change has itself been counted, so the counter is cleared; it then shows
    // whether the switch writes during the slide.
    writes = 0;
    EXPECT_EQ (toggle.getState(), 0);
    // The state flips at once, but the thumb needs 0.2 seconds: halfway after 0.1, and at exactly
    // 0 once the second step has passed the end.
    stage.step (0.1f);
    EXPECT_NEAR (toggle.getPosition(), 0.5f, 1.0e-4f);
    stage.step (0.11f);
    EXPECT_EQ (toggle.getPosition(), 0.0f);
    EXPECT_EQ (writes, 0);

    // A value holding a number instead of a boolean keeps its 1.0 after a click.
    data::DataValue number ("amount", 1.0);
    toggle.attachToBoolValue (&number);
    toggle.mouseUp (mouseEvent (toggle, centreOf (toggle)));
    EXPECT_DOUBLE_EQ ((double) number.getValue(), 1.0);
}

TEST_F (SwitchFixture, ThumbRangeGeometryAndDisabledClicks)
{
    EXPECT_EQ (toggle.getTrack(), juce::Rectangle<float> (0.0f, 0.0f, 60.0f, 30.0f));
    // The thumb's centre stays 15 pixels from either end, so it sits at 15 when off and at 60 - 15
    // = 45 when on. A radius of 12 makes it 24 wide.
    EXPECT_FLOAT_EQ (toggle.getThumb().getCentreX(), 15.0f);
    EXPECT_FLOAT_EQ (toggle.getThumb().getWidth(), 24.0f);
    toggle.setState (1, true, false);
    toggle.resized();
    EXPECT_FLOAT_EQ (toggle.getThumb().getCentreX(), 45.0f);

    toggle.setEnabled (false);
    // The tolerance is needed because a component stores its alpha in 8 bits.
    EXPECT_NEAR (toggle.getAlpha(), 0.3f, 0.01f);
    toggle.mouseUp (mouseEvent (toggle, centreOf (toggle)));
    EXPECT_EQ (toggle.getState(), 1);
}

TEST_F (SwitchFixture, AValueDestroyedFirstIsNotWritten)
{
    {
        data::DataValue gone ("gone", false, 1);
        toggle.attachToBoolValue (&gone);
    }
    // The bound value no longer exists, yet the click still flips the switch's own state.
    toggle.mouseUp (mouseEvent (toggle, centreOf (toggle)));
    EXPECT_EQ (toggle.getState(), 1);
}

TEST (ProgressBar, FillsFromTheLeftAndSlides)
{
    toolkit_test::Stage stage;
    view::ProgressBar bar;
    stage.addAndMakeVisible (bar);
    bar.setBounds (0, 0, 100, 10);
    bar.setColours (juce::Colour (0xff292a2c), juce::Colour (0xff46484b));

    auto image = toolkit_test::snapshot (bar);
    EXPECT_EQ (image.getPixelAt (50, 5), juce::Colour (0xff292a2c));

    bar.setProgress (1.0f, false);
    image = toolkit_test::snapshot (bar);
    EXPECT_NE (image.getPixelAt (50, 5), juce::Colour (0xff292a2c));
    EXPECT_NE (image.getPixelAt (95, 5), juce::Colour (0xff292a2c));

    bar.setProgress (0.0f, false);
    // A slide takes 0.2 seconds, so the bar shows 0.25 after half of it. A new target starts from
    // there without a jump, and half of the remaining 0.75 gives 0.25 + 0.375 = 0.625.
    bar.setProgress (0.5f, true);
    stage.step (0.1f);
    bar.setProgress (1.0f, true);
    EXPECT_NEAR (bar.getShownProgress(), 0.25f, 1.0e-4f);
    stage.step (0.1f);
    EXPECT_NEAR (bar.getShownProgress(), 0.625f, 1.0e-4f);
    stage.finishAnimations();
    EXPECT_FLOAT_EQ (bar.getShownProgress(), 1.0f);

    // Progress below zero draws no fill, even at the left edge.
    bar.setProgress (-0.5f, false);
    image = toolkit_test::snapshot (bar);
    EXPECT_EQ (image.getPixelAt (5, 5), juce::Colour (0xff292a2c));
}

TEST (SampleColourBar, SegmentsTakeEachSampleColourOnceLoaded)
{
    view::SampleColourBar bar;
    bar.setSize (100, 4);
    // Without samples the bar is plain white.
    EXPECT_EQ (toolkit_test::snapshot (bar).getPixelAt (50, 2), juce::Colours::white);

    model::Sample a, b, c;
    a.sampleColour.setValue ("ff9b03f4", nullptr);
    b.sampleColour.setValue ("ff00ff00", nullptr);
    c.sampleColour.setValue ("ff0000ff", nullptr);
    a.loadProgress.setValue (1.0, nullptr);
    bar.setSamples ({ &a, &b, &c });
    EXPECT_EQ (bar.getEntryColour (0), juce::Colour (0xff9b03f4));
    EXPECT_TRUE (bar.getEntryColour (1).isTransparent());

    // A half-loaded sample keeps a transparent entry; its colour appears when progress reaches
    // 1.0, here after the samples were handed over.
    b.loadProgress.setValue (0.5, nullptr);
    EXPECT_TRUE (bar.getEntryColour (1).isTransparent());
    b.loadProgress.setValue (1.0, nullptr);
    c.loadProgress.setValue (1.0, nullptr);

    const auto image = toolkit_test::snapshot (bar);
    // Three segments share 100 pixels, with borders at 33.3 and 66.7. They round to 33 and 67, so
    // no pixel is left uncovered or blended.
    EXPECT_EQ (image.getPixelAt (32, 2), juce::Colour (0xff9b03f4));
    EXPECT_EQ (image.getPixelAt (33, 2), juce::Colour (0xff00ff00));
    EXPECT_EQ (image.getPixelAt (66, 2), juce::Colour (0xff00ff00));
    EXPECT_EQ (image.getPixelAt (67, 2), juce::Colour (0xff0000ff));
    EXPECT_EQ (image.getPixelAt (99, 2), juce::Colour (0xff0000ff));

    model::Sample d;
    // The new list replaces the old one. Later changes to a, which is no longer shown, must not
    // alter the single entry for d.
    bar.setSamples ({ &d });
    a.sampleColour.setValue ("ffff0000", nullptr);
    a.loadProgress.setValue (1.0, nullptr);
    EXPECT_EQ (bar.getNumEntries(), 1);
    EXPECT_TRUE (bar.getEntryColour (0).isTransparent());
}
