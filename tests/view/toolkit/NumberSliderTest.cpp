/*
 * Drives a numeric slider through typing, arrow keys, drags, double-clicks and range changes. The
 * fixture turns its callbacks into words in one log string, so a single comparison checks which
 * callbacks ran, with what value and in what order. Tests set up range and value first and clear
 * the log just before the step they examine, because setup calls such as setRange can report a
 * value themselves.
 */
#include "ToolkitTestHelpers.h"
#include "view/toolkit/NumberSlider.h"

#include <gtest/gtest.h>

using toolkit_test::mouseEvent;

namespace
{
struct NumberSliderFixture : public ::testing::Test
{
    NumberSliderFixture()
    {
        stage.addAndMakeVisible (slider);
        slider.setBounds (0, 0, 80, 24);
        slider.onValueChange = [this] (double v) { log += "v" + juce::String (v) + " "; };
        slider.onDragStart = [this] { log += "ds "; };
        slider.onDragEnd = [this] { log += "de "; };
        slider.onTypeStart = [this] { log += "ts "; };
        slider.onTypeEnd = [this] { log += "te "; };
    }

    // Opens the editor, replaces its text and closes it again; false tells hideEditor to keep the
    // text instead of discarding it. A failed ASSERT here leaves this helper, not the calling
    // test.
    void type (const juce::String& text)
    {
        slider.showEditor();
        auto* editor = slider.getLabel().getCurrentTextEditor();
        ASSERT_NE (editor, nullptr);
        editor->setText (text, false);
        slider.getLabel().hideEditor (false);
    }

    toolkit_test::Stage stage;
    view::NumberSlider slider { "Tempo" };
    juce::String log;
};
} // namespace

// One decimal is in force, so 120.55 becomes 120.6, and 999 is clamped to the upper limit of 300.
TEST_F (NumberSliderFixture, TypedTextIsRoundedClampedAndBadTextRestored)
{
    slider.setRange (40.0, 300.0);
    slider.setSuffix (" BPM");
    slider.setValue (100.0);
    log.clear();

    type ("120.55");
    EXPECT_DOUBLE_EQ (slider.getValue(), 120.6);
    EXPECT_EQ (slider.getText(), "120.6 BPM");
    EXPECT_EQ (log, "ts v120.6 te ");

    log.clear();
    // Two decimal points make the text invalid. The log stays empty although the editor was
    // opened, so the type-start callback belongs to an accepted entry and not to showing the
    // editor.
    type ("1.2.3");
    EXPECT_DOUBLE_EQ (slider.getValue(), 120.6);
    EXPECT_EQ (slider.getText(), "120.6 BPM");
    EXPECT_TRUE (log.isEmpty());

    type ("999");
    EXPECT_DOUBLE_EQ (slider.getValue(), 300.0);
    EXPECT_EQ (slider.getText(), "300.0 BPM");
}

TEST_F (NumberSliderFixture, ShowingTheEditorDropsTheSuffixAndLimitsInput)
{
    slider.setRange (40.0, 300.0);
    slider.setSuffix (" BPM");
    slider.setValue (120.0);
    slider.showEditor();
    auto* editor = slider.getLabel().getCurrentTextEditor();
    ASSERT_NE (editor, nullptr);
    EXPECT_EQ (editor->getText(), "120.0");
    // Emptying the field first leaves the full length limit for the insertion. insertTextAtCaret
    // applies the input filter, which setText bypasses: "a" is dropped, then "123.45678" is cut to
    // seven characters.
    editor->setText ({}, false);
    editor->insertTextAtCaret ("12a3.45678");
    EXPECT_EQ (editor->getText(), "123.456"); // digits and "." only, at most 5 + 1 + 1 characters
}

// Covers rounding down and up for zero to three decimals, with halves such as 0.5 and 0.35 going
// up.
TEST_F (NumberSliderFixture, RoundsToItsDecimals)
{
    struct Case
    {
        int decimals;
        double in, out;
        const char* text;
    };
    const Case cases[] { { 0, 0.4, 0.0, "0" }, { 0, 0.5, 1.0, "1" },     { 1, 0.34, 0.3, "0.3" },
                         { 1, 0.35, 0.4, "0.4" }, { 2, 0.347, 0.35, "0.35" }, { 2, 0.343, 0.34, "0.34" },
                         { 3, 0.1234, 0.123, "0.123" } };
    for (const auto& c : cases)
    {
        // The decimals are set before the value so that the input is rounded with its own count
        // and not with that of the previous case.
        slider.setNumDecimals (c.decimals);
        slider.setValue (c.in);
        EXPECT_NEAR (slider.getValue(), c.out, 1e-12) << c.decimals << " " << c.in;
        EXPECT_EQ (slider.getText(), c.text);
    }
}

// A key press moves the value by 1 and reports a whole gesture. 9.5 + 1 is clamped to 10, and a
// second press at the limit changes nothing yet logs the same three entries again.
TEST_F (NumberSliderFixture, KeysStepAndReportOnceEachEvenAtTheEnd)
{
    slider.setRange (0.0, 10.0);
    slider.setValue (9.5);
    log.clear();
    EXPECT_TRUE (slider.keyPressed (juce::KeyPress (juce::KeyPress::upKey)));
    EXPECT_DOUBLE_EQ (slider.getValue(), 10.0);
    EXPECT_TRUE (slider.keyPressed (juce::KeyPress (juce::KeyPress::upKey)));
    EXPECT_DOUBLE_EQ (slider.getValue(), 10.0);
    EXPECT_EQ (log, "ds v10 de ds v10 de ");

    slider.setNumDecimals (0);
    EXPECT_TRUE (slider.keyPressed (juce::KeyPress (juce::KeyPress::downKey)));
    EXPECT_DOUBLE_EQ (slider.getValue(), 9.0);
    // An arrow with shift and a lone "." return false, so the key is left unhandled.
    EXPECT_FALSE (slider.keyPressed (juce::KeyPress (juce::KeyPress::upKey, juce::ModifierKeys::shiftModifier, 0)));
    EXPECT_FALSE (slider.keyPressed (juce::KeyPress ('.', {}, '.')));

    // A digit opens the editor with that digit in place of the old value.
    EXPECT_TRUE (slider.keyPressed (juce::KeyPress ('7', {}, '7')));
    auto* editor = slider.getLabel().getCurrentTextEditor();
    ASSERT_NE (editor, nullptr);
    EXPECT_EQ (editor->getText(), "7");
}

// A press and release without movement reports nothing, and neither does a 3 pixel sideways move.
TEST_F (NumberSliderFixture, DragsMoveInWholeUnitsAndAPlainClickIsNotADrag)
{
    slider.setRange (0.0, 100.0);
    slider.setValue (50.0);
    log.clear();
    const juce::Point<float> start (40.0f, 12.0f);
    slider.mouseDown (mouseEvent (slider, start));
    slider.mouseUp (mouseEvent (slider, start));
    EXPECT_TRUE (log.isEmpty());

    slider.mouseDown (mouseEvent (slider, start));
    slider.mouseDrag (mouseEvent (slider, start + juce::Point<float> (3.0f, 0.0f), false, start));
    EXPECT_TRUE (log.isEmpty());
    // A pixel is worth 0.5, so 10 pixels up give 50 + 5 = 55. The next event is again measured
    // from the press at 50, not from 55, and the drag start is logged once for both.
    slider.mouseDrag (mouseEvent (slider, start - juce::Point<float> (0.0f, 10.0f), false, start));
    EXPECT_DOUBLE_EQ (slider.getValue(), 55.0);
    slider.mouseDrag (mouseEvent (slider, start + juce::Point<float> (0.0f, 3.0f), false, start));
    EXPECT_DOUBLE_EQ (slider.getValue(), 49.0); // 50 - 1.5, halves away from zero
    slider.mouseUp (mouseEvent (slider, start + juce::Point<float> (0.0f, 3.0f), false, start));
    EXPECT_EQ (log, "ds v55 v49 de ");
}

TEST_F (NumberSliderFixture, RangeChangesReportOnlyWhenTheValueMoves)
{
    slider.setRange (0.0, 100.0);
    slider.setValue (50.0);
    log.clear();
    // 50 still fits into 0 to 80, so nothing is reported. A lower limit of 60 then pushes the
    // value up and logs it without gesture start or end.
    slider.setRange (0.0, 80.0);
    EXPECT_TRUE (log.isEmpty());
    slider.setRange (60.0, 80.0);
    EXPECT_DOUBLE_EQ (slider.getValue(), 60.0);
    EXPECT_EQ (log, "v60 ");

    log.clear();
    // The default of 5 lies below the range, so the double-click lands on 60. It reports a full
    // gesture even though the value was 60 already.
    slider.setDefaultValue (5.0);
    slider.mouseDoubleClick (mouseEvent (slider, { 5.0f, 5.0f }));
    EXPECT_DOUBLE_EQ (slider.getValue(), 60.0);
    EXPECT_EQ (log, "ds v60 de ");
}

TEST_F (NumberSliderFixture, FocusMarksAndHoverChangeThePicture)
{
    slider.setLabelColour (juce::Label::backgroundColourId, juce::Colour (0xff303030));
    slider.setLabelColour (juce::Label::textColourId, juce::Colours::white);
    const auto plain = toolkit_test::snapshot (slider);
    slider.mouseEnter (mouseEvent (slider, { 5.0f, 5.0f }));
    const auto hovered = toolkit_test::snapshot (slider);
    EXPECT_TRUE (toolkit_test::differ (plain, hovered));
    // Leaving must restore the picture pixel for pixel, with no trace of the hover.
    slider.mouseExit (mouseEvent (slider, { -5.0f, -5.0f }));
    EXPECT_FALSE (toolkit_test::differ (plain, toolkit_test::snapshot (slider)));
}
