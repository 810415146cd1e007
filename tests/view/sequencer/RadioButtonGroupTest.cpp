/*
 * Checks a row of buttons that shows and sets one value: its layout, its binding to a model value
 * and the drawing of its captions. A click writes the value of the button's option, and the
 * highlight follows the value, also when undo changes it. Buttons are addressed by their place in
 * the option list, not by value. A real mouse would not reach a component that refuses clicks, so
 * the click helper checks for that itself.
 */
#include "SequencerTestHelpers.h"
#include "data/DataValue.h"
#include "view/sequencer/RadioButtonGroup.h"
#include "support/TestHelpers.h"

#include <gtest/gtest.h>

namespace
{
using Group = view::RadioButtonGroup<int>;

// An option ends with its value and its width in pixels; a width of 0 asks for a share of the
// space left over.
std::vector<Group::Option> mirrorOptions()
{
    return { { "OFF", "Mirror Edit off", 0, 35 }, { "1", "Mirror every beat", 1, 30 }, { "2", "Mirror every 2 beats", 2, 30 },
             { "4", "Mirror every 4 beats", 4, 30 } };
}

std::vector<Group::Option> resolutionOptions()
{
    return { { "16t", "16th triplets", 12, 30 }, { "16", "16th notes", 16, 30 }, { "32t", "32nd triplets", 24, 30 },
             { "32", "32nd notes", 32, 30 },     { "64", "64th notes", 64, 30 }, { "64t", "64th triplets", 48, 30 } };
}

std::vector<bool> onStates (Group& group)
{
    std::vector<bool> states;
    for (int i = 0; i < group.getNumButtons(); ++i)
        states.push_back (group.getButton (i).getToggleState());
    return states;
}

bool takesClicks (juce::Component& c)
{
    bool self = false, children = false;
    // JUCE returns both flags through references. The one for child components is not needed here.
    c.getInterceptsMouseClicks (self, children);
    return self;
}

void clickGroupButton (juce::Component& button)
{
    const auto centre = button.getLocalBounds().getCentre().toFloat();
    if (! takesClicks (button))
        return; // as the desktop does: a component that takes no clicks never hears them
    button.mouseDown (sequencer_test::mouseAt (button, centre));
    button.mouseUp (sequencer_test::mouseAt (button, centre));
}
} // namespace

TEST (RadioButtonGroup, LaysOutFixedWidthsWithOnePixelGaps)
{
    Group group (mirrorOptions());
    group.setSize (128, 25);
    // A button starts where the last one ended plus a 1 px gap: 35 + 1 = 36, 36 + 30 + 1 = 67, 67
    // + 30 + 1 = 98.
    const std::vector<int> expected { 0, 36, 67, 98 };
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ (group.getButton (i).getX(), expected[(size_t) i]) << i;
    EXPECT_EQ (group.getButton (0).getWidth(), 35);

    Group shared ({ { "a", "", 1, 0 }, { "b", "", 2, 40 }, { "c", "", 3, 0 } });
    shared.setSize (101, 20);
    // Two gaps and the fixed 40 px leave 101 - 2 - 40 = 59 px for two buttons. The third then
    // starts at 30 + 1 + 40 + 1 = 72.
    EXPECT_EQ (shared.getButton (0).getWidth(), 30) << "29.5 rounds to the even 30";
    EXPECT_EQ (shared.getButton (2).getX(), 72);
}

TEST (RadioButtonGroup, AnUndoableValueIsWrittenInOneNamedStepAndTheChosenButtonTakesNoClicks)
{
    sequence_fixtures::LiveSequencer live { 1 };
    Group group (resolutionOptions());
    group.setSize (185, 25);
    group.bind (&live.clip->stepResolution, &live.undo, "Step Resolution");
    // The clip starts at a resolution of 16, the second option.
    EXPECT_EQ (onStates (group), (std::vector<bool> { false, true, false, false, false, false }));

    clickGroupButton (group.getButton (0));
    EXPECT_EQ ((int) live.clip->stepResolution.getValue(), 12);
    EXPECT_EQ (*live.undo.getUndoDescription(), "Step Resolution");
    EXPECT_EQ (onStates (group), (std::vector<bool> { true, false, false, false, false, false }));

    const int before = live.undo.getNumTransactions();
    clickGroupButton (group.getButton (0));
    EXPECT_EQ (live.undo.getNumTransactions(), before) << "the button already on ignores clicks";

    live.undo.undo();
    EXPECT_EQ (onStates (group), (std::vector<bool> { false, true, false, false, false, false }))
        << "a change elsewhere moves the highlight";
}

TEST (RadioButtonGroup, BindingRules)
{
    sequence_fixtures::LiveSequencer live { 1 };

    Group mirror (mirrorOptions());
    mirror.bind (&live.clip->mirrorEdit, &live.undo, "Set Mirror Edit");
    clickGroupButton (mirror.getButton (2));
    EXPECT_EQ ((int) live.clip->mirrorEdit.getValue(), 2);
    EXPECT_FALSE (live.undo.canUndo()) << "a value without undo records nothing, whatever the name";

    // An undoable value needs both an undo manager and a name for the step. With either one left
    // out the group stays unbound: no button is on and clicks are refused.
    for (const auto& [undo, name] : { std::pair<data::UndoManager*, juce::String> { nullptr, "Step Resolution" },
                                      std::pair<data::UndoManager*, juce::String> { &live.undo, {} } })
    {
        Group unbound (resolutionOptions());
        unbound.bind (&live.clip->stepResolution, undo, name);
        EXPECT_EQ (onStates (unbound), std::vector<bool> (6, false));
        EXPECT_FALSE (takesClicks (unbound.getButton (0)));
    }

    data::DataValue unlisted { "unlisted", 7, 1 };
    Group noMatch (resolutionOptions());
    noMatch.bind (&unlisted, nullptr, {});
    // The value 7 matches no option, so nothing lights up, but the group is bound and a click can
    // still choose a listed value.
    EXPECT_EQ (onStates (noMatch), std::vector<bool> (6, false));
    EXPECT_TRUE (takesClicks (noMatch.getButton (1)));
}

// The right end's caption area is narrowed for its rounded end: at 30 pixels "64t" showed as "6...".
TEST (RadioButtonGroup, ANarrowRightEndKeepsItsWholeCaption)
{
    Group group (resolutionOptions());
    group.setSize (6 * 30 + 5, 25);
    const auto picture = sequencer_test::snapshot (group);
    quarn_test::writePicture (picture.rescaled (picture.getWidth() * 4, picture.getHeight() * 4), "sequencer-step-size-selector");

    // Counts bright pixels inside a button. Its bounds are relative to the group, as the picture
    // is, so they index the unscaled picture directly; the enlarged copy is just for viewing.
    const auto ink = [&picture] (const juce::Component& button)
    {
        int count = 0;
        const auto area = button.getBounds();
        for (int y = area.getY(); y < area.getBottom(); ++y)
            for (int x = area.getX(); x < area.getRight(); ++x)
                count += picture.getPixelAt (x, y).getPerceivedBrightness() > 0.6f ? 1 : 0;
        return count;
    };
    const auto middle = ink (group.getButton (2)); // "32t", a square middle button
    const auto end = ink (group.getButton (5));    // "64t", the right end
    EXPECT_GT (middle, 0);
    // Both captions have three characters, so their ink should be similar. The end must exceed 80
    // percent of the middle: with 100 bright pixels there, it needs at least 81.
    EXPECT_GT (end, middle * 8 / 10) << "the right end's caption lost letters";
}
