/*
 * Simulates mouse gestures on a knob that edits several values at once, then reads back the
 * values, the dial offset, the caption and the undo description. The fixture holds three values at
 * 0.2, 0.5 and 0.9 that share one registry and one undo manager. A test binds them with
 * setDataValues, moves the dial through drag() and ends the gesture with release(). The order
 * matters: the offset is measured from the values as they stood at binding, and the caption
 * returns to the label after the release.
 */
#include "ToolkitTestHelpers.h"
#include "data/DataID.h"
#include "data/DataValue.h"
#include "data/UndoManager.h"
#include "view/toolkit/QuarnMultiKnob.h"

#include <gtest/gtest.h>

using toolkit_test::centreOf;
using toolkit_test::mouseEvent;

namespace
{
struct MultiKnobFixture : public ::testing::Test
{
    MultiKnobFixture()
    {
        stage.addAndMakeVisible (knob);
        knob.setBounds (0, 0, 60, 52);
        knob.setLabelText ("Tune");
        for (auto* v : { &a, &b, &c })
        {
            v->registerID (registry);
            v->setUndoManager (&undo);
        }
        a.setValue (0.2, nullptr);
        b.setValue (0.5, nullptr);
        c.setValue (0.9, nullptr);
    }

    // Presses at the dial's centre and moves vertically in one event, without letting go, so the
    // caption can be read mid-gesture. Negative dy is upwards and raises the values.
    void drag (float dy)
    {
        auto& dial = knob.getRangeKnob();
        const auto start = centreOf (dial);
        dial.mouseDown (mouseEvent (dial, start));
        dial.mouseDrag (mouseEvent (dial, start + juce::Point<float> (0.0f, dy), false, start));
    }

    void release()
    {
        auto& dial = knob.getRangeKnob();
        dial.mouseUp (mouseEvent (dial, centreOf (dial)));
    }

    // Members are destroyed in reverse order, so a, b and c go before the knob that may still be
    // bound to them.
    toolkit_test::Stage stage;
    view::QuarnMultiKnob knob;
    data::DataIDRegistry registry;
    data::UndoManager undo;
    data::DataValue a { "tune", 0.0 }, b { "tune", 0.0 }, c { "tune", 0.0 };
};
} // namespace

TEST_F (MultiKnobFixture, DraggingMovesAllValuesByOneOffsetEachClamped)
{
    knob.setDataValues ({ &a, &b, &c }, &undo);
    const auto& look = knob.getRangeKnob().getRangedLookAndFeel();
    EXPECT_FLOAT_EQ (look.getRangeStart(), 0.2f);
    EXPECT_FLOAT_EQ (look.getRangeEnd(), 0.9f);

    // 40 pixels up add 0.2: a becomes 0.4, b 0.7, and c would reach 1.1 but stops at 1.0.
    drag (-40.0f);
    EXPECT_NEAR ((double) a.getValue(), 0.4, 1.0e-6);
    EXPECT_NEAR ((double) b.getValue(), 0.7, 1.0e-6);
    EXPECT_NEAR ((double) c.getValue(), 1.0, 1.0e-6);
    EXPECT_EQ (knob.getShownText(), "+20%");

    // The offset stops at 0.8 because the lowest value, 0.2, has then reached 1.0.
    drag (-400.0f);
    EXPECT_NEAR (knob.getRangeKnob().getOffset(), 0.8f, 1.0e-6f);
    EXPECT_NEAR ((double) a.getValue(), 1.0, 1.0e-6);
    release();
    EXPECT_EQ (knob.getShownText(), "Tune");
    EXPECT_EQ (*undo.getUndoDescription(), "Set multiple: Tune");

    knob.setDataValues ({ &a, &b, &c }, &undo);
    a.setValue (0.2, nullptr);
    b.setValue (0.5, nullptr);
    c.setValue (0.9, nullptr);
    // Binding again after restoring the values makes them the new base. Downwards, the highest
    // value sets the limit, hence -0.9.
    knob.setDataValues ({ &a, &b, &c }, nullptr);
    drag (400.0f);
    EXPECT_NEAR (knob.getRangeKnob().getOffset(), -0.9f, 1.0e-6f);
    EXPECT_NEAR ((double) c.getValue(), 0.0, 1.0e-6);
    EXPECT_EQ (knob.getShownText(), "-90%");
    release();
}

TEST_F (MultiKnobFixture, NullListsAreIgnoredAndTheCaptionDoesNotReset)
{
    knob.setDataValues ({ &a, &b }, &undo);
    // One null pointer rejects the whole list, so a and b stay bound and the range still ends at
    // 0.5, not at c's 0.9.
    knob.setDataValues ({ &c, nullptr }, &undo);
    EXPECT_FLOAT_EQ (knob.getRangeKnob().getRangedLookAndFeel().getRangeEnd(), 0.5f);

    knob.mouseDoubleClick (mouseEvent (knob, { 30.0f, 48.0f }));
    EXPECT_DOUBLE_EQ ((double) a.getValue(), 0.2);
}

TEST_F (MultiKnobFixture, ADoubleClickOnTheDialResetsEveryValueInOneTransaction)
{
    data::DataValue d ("tune", 0.25);
    d.registerID (registry);
    d.setUndoManager (&undo);
    knob.setDataValues ({ &d, &a }, &undo);
    const auto before = toolkit_test::snapshot (knob);

    // The event names the dial as its component, unlike the caption case above. The two defaults
    // differ, 0.25 and 0.0, which shows that the values are reset individually.
    knob.mouseDoubleClick (mouseEvent (knob.getRangeKnob(), centreOf (knob.getRangeKnob())));
    EXPECT_DOUBLE_EQ ((double) d.getValue(), 0.25);
    EXPECT_DOUBLE_EQ ((double) a.getValue(), 0.0);
    EXPECT_EQ (*undo.getUndoDescription(), "Reset to defaults: Tune");
    EXPECT_FLOAT_EQ (knob.getRangeKnob().getOffset(), 0.0f);
    EXPECT_FLOAT_EQ (knob.getRangeKnob().getRangedLookAndFeel().getRangeStart(), 0.25f);
    EXPECT_FLOAT_EQ (knob.getRangeKnob().getRangedLookAndFeel().getRangeEnd(), 0.25f);
    EXPECT_TRUE (toolkit_test::differ (before, toolkit_test::snapshot (knob)));
}

TEST_F (MultiKnobFixture, ValuesDestroyedFirstAreDropped)
{
    {
        data::DataValue gone ("tune", 0.0);
        knob.setDataValues ({ &a, &gone }, nullptr);
    }
    // 20 pixels up add 0.1 to the one value left, 0.2 to 0.3.
    drag (-20.0f);
    release();
    EXPECT_NEAR ((double) a.getValue(), 0.3, 1.0e-6);
}
