/*
 * Exercises a knob that shows and edits one data value, and the look-and-feel that paints its
 * dial. The inner slider works in proportions from 0 to 1 while the data value keeps its own
 * units, so tests change one side and check the other. User input arrives as mouse events, keys or
 * typed text, and the tests follow it to the stored value, the displayed text, the undo
 * description and the gesture callbacks. Data values are local to the tests, so they are destroyed
 * before the fixture's knob, registry and undo manager.
 */
#include "ToolkitTestHelpers.h"
#include "data/DataID.h"
#include "data/DataValue.h"
#include "support/TestHelpers.h"
#include "data/UndoManager.h"
#include "view/toolkit/QuarnKnob.h"
#include "view/toolkit/QuarnKnobLookAndFeel.h"

#include <gtest/gtest.h>

using toolkit_test::centreOf;
using toolkit_test::mouseEvent;

namespace
{
struct KnobFixture : public ::testing::Test
{
    KnobFixture()
    {
        stage.addAndMakeVisible (knob);
        knob.setBounds (0, 0, 60, 52);
        knob.setLabelText ("Tune");
    }

    // Returns an empty string when there is no description, so a missing transaction fails the
    // comparison instead of dereferencing null.
    juce::String lastUndoName() const
    {
        const auto* name = undo.getUndoDescription();
        return name != nullptr ? *name : juce::String();
    }

    // Gives the value both a registry ID and an undo manager. Handing the undo manager to the knob
    // alone is not enough: the test that skips this helper records no transaction.
    void undoable (data::DataValue& value)
    {
        value.registerID (registry);
        value.setUndoManager (&undo);
    }

    toolkit_test::Stage stage;
    view::QuarnKnob knob { 32, "Tune" };
    data::DataIDRegistry registry;
    data::UndoManager undo;
};

// For typed text the character must be passed as well as the key code; arrow keys need just the
// code.
juce::KeyPress key (int code, juce::ModifierKeys mods = {}, juce::juce_wchar character = 0)
{
    return juce::KeyPress (code, mods, character);
}
} // namespace

// The limits span 48 units in steps of 1, so the slider's interval is 1/48, and a value of 10 sits
// at (10 + 24) / 48 = 34/48.
TEST_F (KnobFixture, LimitsSetTheStepAndADoubleClickWritesTheDefaultInOneNamedTransaction)
{
    data::DataValue tune ("pitch_tune", 3.0, 0, std::make_unique<data::Limits> (-24.0f, 24.0f, 1.0f));
    undoable (tune);
    tune.setValue (10.0, nullptr);
    knob.attachToDataValue (&tune, &undo);

    auto& slider = knob.getSlider();
    EXPECT_NEAR (slider.getInterval(), 1.0 / 48.0, 1.0e-7);
    EXPECT_NEAR (slider.getValue(), 34.0 / 48.0, 1.0e-6);

    // The reset goes to the value's own default of 3, not to the middle of the range. The
    // description uses the ID with its underscore shown as a space.
    slider.mouseDoubleClick (mouseEvent (slider, centreOf (slider)));
    EXPECT_DOUBLE_EQ ((double) tune.getValue(), 3.0);
    EXPECT_EQ (lastUndoName(), "Changed pitch tune control");
    // Undo has to move the dial back too, not just the stored value.
    undo.undo();
    EXPECT_DOUBLE_EQ ((double) tune.getValue(), 10.0);
    EXPECT_NEAR (slider.getValue(), 34.0 / 48.0, 1.0e-6);
}

TEST_F (KnobFixture, DragGesturesWrapTheTransactionForHostParameters)
{
    data::DataValue gain ("gain", 0.5, 0);
    undoable (gain);
    gain.setHostParameter (true);
    std::vector<juce::String> events;
    // Each callback also records whether a transaction is open at that moment. Both read "closed",
    // so the gesture starts before the transaction opens and ends after it has closed.
    auto gestureHandle = gain.addGestureCallback (
        [&] (bool active) { events.push_back (juce::String (active ? "gesture on " : "gesture off ") + (undo.isTransactionOpen() ? "open" : "closed")); },
        &events);
    knob.attachToDataValue (&gain, &undo);

    auto& slider = knob.getSlider();
    slider.mouseDown (mouseEvent (slider, centreOf (slider)));
    slider.mouseDrag (mouseEvent (slider, centreOf (slider) - juce::Point<float> (0.0f, 50.0f), false, centreOf (slider)));
    slider.mouseUp (mouseEvent (slider, centreOf (slider) - juce::Point<float> (0.0f, 50.0f), false, centreOf (slider)));

    EXPECT_EQ (events, (std::vector<juce::String> { "gesture on closed", "gesture off closed" }));
    EXPECT_GT ((double) gain.getValue(), 0.5);
    EXPECT_EQ (lastUndoName(), "Changed gain control");
}

// The value has no registry ID, no undo manager and no host flag. Dragging must still change it,
// while the undo manager passed to the knob stays empty and no gesture is sent.
TEST_F (KnobFixture, WithoutUndoItDragsWithoutTransactionsOrGestures)
{
    data::DataValue level ("level", 0.5, 1);
    int gestures = 0;
    auto gestureHandle = level.addGestureCallback ([&] (bool) { ++gestures; }, &gestures);
    knob.attachToDataValue (&level, &undo);

    auto& slider = knob.getSlider();
    slider.mouseDown (mouseEvent (slider, centreOf (slider)));
    slider.mouseDrag (mouseEvent (slider, centreOf (slider) - juce::Point<float> (0.0f, 25.0f), false, centreOf (slider)));
    slider.mouseUp (mouseEvent (slider, centreOf (slider) - juce::Point<float> (0.0f, 25.0f), false, centreOf (slider)));
    EXPECT_GT ((double) level.getValue(), 0.5);
    EXPECT_EQ (gestures, 0);
    EXPECT_EQ (undo.getNumTransactions(), 0);
}

TEST_F (KnobFixture, ArrowKeysStepAtLeastOne127thAndShowTheValue)
{
    data::DataValue range ("range", 0.0, 0, std::make_unique<data::Limits> (0.0f, 2.0f, 0.001f));
    undoable (range);
    knob.attachToDataValue (&range, &undo);

    // The value's own step, 0.001 of a span of 2, would be too fine for a key. The key moves by
    // 1/127 of the span instead: 2 / 127 = 0.01575, which snaps to 0.016 and is displayed with two
    // decimals.
    EXPECT_TRUE (knob.keyPressed (key (juce::KeyPress::rightKey)));
    EXPECT_NEAR ((double) range.getValue(), 0.016, 1.0e-6);
    EXPECT_TRUE (knob.isShowingValue());
    EXPECT_EQ (knob.getDisplayedText(), "0.02");
    EXPECT_EQ (lastUndoName(), "Changed range control");

    // Arrows with shift and letters are refused, leaving them for other handlers.
    EXPECT_FALSE (knob.keyPressed (key (juce::KeyPress::rightKey, juce::ModifierKeys::shiftModifier)));
    EXPECT_FALSE (knob.keyPressed (key ('a', {}, 'a')));

    knob.endValueDisplay();
    EXPECT_EQ (knob.getDisplayedText(), "Tune");

    // Without a bound value the arrow key is still accepted and still switches the text to the
    // value display.
    view::QuarnKnob unbound (32, {});
    EXPECT_TRUE (unbound.keyPressed (key (juce::KeyPress::upKey)));
    EXPECT_TRUE (unbound.isShowingValue());
}

TEST_F (KnobFixture, TypedValuesOpenAnEditorThatCommitsOrCancels)
{
    data::DataValue range ("range", 0.0, 0, std::make_unique<data::Limits> (0.0f, 2.0f, 0.25f));
    undoable (range);
    knob.attachToDataValue (&range, &undo);

    EXPECT_TRUE (knob.keyPressed (key ('5', {}, '5')));
    auto* editor = knob.getTextEditor();
    ASSERT_NE (editor, nullptr);
    EXPECT_EQ (editor->getText(), "5");
    // The editor covers the bottom 18 pixels across the full width of the 52 pixel high knob.
    EXPECT_EQ (editor->getBounds(), juce::Rectangle<int> (0, 52 - 18, 60, 18));

    editor->keyPressed (juce::KeyPress (juce::KeyPress::escapeKey));
    // The editor goes away asynchronously, so messages must be pumped before checking. Escape
    // leaves the value at 0 despite the typed 5.
    EXPECT_TRUE (quarn_test::pumpUntil ([this] { return knob.getTextEditor() == nullptr; }, 2000));
    EXPECT_DOUBLE_EQ ((double) range.getValue(), 0.0);

    knob.keyPressed (key ('0', {}, '0'));
    // Return commits: 0.6 snaps to the nearest multiple of 0.25, which is 0.5.
    knob.getTextEditor()->setText ("0.6");
    knob.getTextEditor()->keyPressed (juce::KeyPress (juce::KeyPress::returnKey));
    EXPECT_TRUE (quarn_test::pumpUntil ([this] { return knob.getTextEditor() == nullptr; }, 2000));
    EXPECT_DOUBLE_EQ ((double) range.getValue(), 0.5);
    EXPECT_TRUE (knob.isShowingValue());

    // The replacement parser returns a success flag and the number. "1x" fails the character test,
    // so the editor stays open and the value remains 0.5.
    knob.setTextToValueFunction ([] (juce::String& text) { return std::make_tuple (text.containsOnly ("0123456789."), text.getFloatValue()); });
    knob.keyPressed (key ('1', {}, '1'));
    knob.getTextEditor()->setText ("1x");
    knob.getTextEditor()->keyPressed (juce::KeyPress (juce::KeyPress::returnKey));
    // Closing would happen through a message, so some are pumped first; otherwise the editor would
    // still exist even if a close were pending.
    quarn_test::pumpMessages (20);
    EXPECT_NE (knob.getTextEditor(), nullptr);
    EXPECT_DOUBLE_EQ ((double) range.getValue(), 0.5);
}

TEST_F (KnobFixture, HoverShowsTheFormattedValueAndModelChangesMoveTheDial)
{
    data::DataValue pan ("pan", 0.0, 1, std::make_unique<data::Limits> (-1.0f, 1.0f, 0.01f));
    knob.attachToDataValue (&pan, nullptr);
    knob.setBipolar (true);
    knob.setArcColour (juce::Colour (0xff9b03f4));
    knob.setValueToTextFunction ([] (float v) { return juce::String (v * 100.0f, 0) + "%"; });
    const auto centred = toolkit_test::snapshot (knob);

    pan.setValue (0.5, nullptr);
    // On the span from -1 to 1, a value of 0.5 sits at (0.5 + 1) / 2 = 0.75.
    EXPECT_NEAR (knob.getSlider().getValue(), 0.75, 1.0e-6);
    EXPECT_TRUE (toolkit_test::differ (centred, toolkit_test::snapshot (knob)));

    knob.getHoverDetector().mouseEnter (mouseEvent (knob.getSlider(), centreOf (knob.getSlider())));
    EXPECT_EQ (knob.getDisplayedText(), "50%");
    // Disabling wins over hovering: the caption returns although the mouse has not left.
    knob.setEnabled (false);
    EXPECT_EQ (knob.getDisplayedText(), "Tune");
}

// The value dies in the inner scope while still attached. A key press and a direct slider change
// follow, and the knob must still paint afterwards.
TEST_F (KnobFixture, AValueDestroyedFirstLeavesTheKnobUnbound)
{
    {
        data::DataValue gone ("gone", 0.5, 1);
        knob.attachToDataValue (&gone, &undo);
    }
    knob.keyPressed (key (juce::KeyPress::upKey));
    knob.getSlider().setValue (0.9, juce::sendNotificationSync);
    EXPECT_FALSE (toolkit_test::isBlank (toolkit_test::snapshot (knob)));
}

TEST (KnobLookAndFeel, DialShadowAndDisabledLook)
{
    view::QuarnKnobLookAndFeel look;
    // The dial is a square inset by 4 pixels: 32 - 8 = 24, and for the narrower area 26 - 8 = 18.
    // The shadow image takes the size of the whole area, so a width of zero yields an invalid
    // image.
    look.setKnobArea ({ 0, 0, 32, 38 });
    EXPECT_EQ (look.getDial(), juce::Rectangle<int> (4, 4, 24, 24));
    EXPECT_EQ (look.getShadowImage().getBounds(), juce::Rectangle<int> (0, 0, 32, 38));
    look.setKnobArea ({ 0, 0, 26, 31 });
    EXPECT_EQ (look.getDial(), juce::Rectangle<int> (4, 4, 18, 18));
    look.setKnobArea ({ 0, 0, 0, 38 });
    EXPECT_FALSE (look.getShadowImage().isValid());

    juce::Slider slider;
    slider.setColour (juce::Slider::rotarySliderOutlineColourId, juce::Colour (0xff46484b));
    slider.setColour (juce::Slider::rotarySliderFillColourId, juce::Colour (0xffff0000));
    // Restores a usable area, since the previous call left the width at zero.
    look.setKnobArea ({ 0, 0, 32, 38 });
    // Paints into a fresh transparent image on every call and reads the slider by reference, so a
    // later setEnabled shows up in the next picture. Position 1.0 draws the full arc.
    const auto draw = [&]
    {
        juce::Image image (juce::Image::ARGB, 32, 38, true);
        juce::Graphics g (image);
        look.drawRotarySlider (g, 0, 0, 32, 38, 1.0f, view::QuarnKnobLookAndFeel::startAngle,
                               view::QuarnKnobLookAndFeel::endAngle, slider);
        return image;
    };

    const auto enabled = draw();
    // (16, 1) lies on the arc above the dial, (16, 16) at the dial's centre.
    EXPECT_EQ (enabled.getPixelAt (16, 1), juce::Colour (0xffff0000));
    EXPECT_EQ (enabled.getPixelAt (16, 16), juce::Colour (0xff46484b));

    slider.setEnabled (false);
    const auto disabled = draw();
    EXPECT_NE (disabled.getPixelAt (16, 1).getRed(), 0xff);
    EXPECT_EQ (disabled.getPixelAt (16, 16), juce::Colour (0xff2b2d2e));

    view::QuarnRangedKnobLookAndFeel ranged;
    ranged.setRange (0.4f, 0.6f);
    EXPECT_FLOAT_EQ (ranged.getRangeStart(), 0.4f);
}
