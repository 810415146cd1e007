/*
 * Checks that an ExclusiveButtonGroup makes toggle buttons act as a radio set, and that dates are
 * written with English ordinal suffixes. The group cases put buttons on a Stage, send them a press
 * and a release through their own mouse handlers, and read the toggle states back. The fixture
 * does this with icon buttons, while a separate case repeats it with plain ones.
 */
#include "ToolkitTestHelpers.h"
#include "view/toolkit/DateWithOrdinal.h"
#include "view/toolkit/EmbeddedIcons.h"
#include "view/toolkit/ExclusiveButtonGroup.h"

#include <gtest/gtest.h>

using toolkit_test::centreOf;
using toolkit_test::mouseEvent;

namespace
{
struct IconGroupFixture : public ::testing::Test
{
    IconGroupFixture()
    {
        for (auto& b : buttons)
        {
            b = std::make_unique<view::IconButton> (view::makeIcon (view::EmbeddedIcon::gear), "Option");
            stage.addAndMakeVisible (*b);
            b->setBounds (0, 0, 28, 28);
        }
        // The null among the pointers checks that setButtons accepts one; states() still reports
        // the three real buttons in array order.
        group.setButtons ({ buttons[0].get(), nullptr, buttons[1].get(), buttons[2].get() });
    }

    void click (view::IconButton& b)
    {
        b.mouseDown (mouseEvent (b, centreOf (b)));
        b.mouseUp (mouseEvent (b, centreOf (b)));
        // The animations are run to their end, so that getToggleAmount() can be compared with
        // exactly 0 or 1.
        stage.finishAnimations();
    }

    std::vector<bool> states() const { return { buttons[0]->getToggleState(), buttons[1]->getToggleState(), buttons[2]->getToggleState() }; }

    toolkit_test::Stage stage;
    std::array<std::unique_ptr<view::IconButton>, 3> buttons;
    // Declared last and so destroyed first: the group goes before the buttons whose raw pointers
    // it was given.
    view::ExclusiveButtonGroup<view::IconButton> group;
};
} // namespace

TEST_F (IconGroupFixture, AClickTurnsTheOthersOffAndNeverLeavesNoneOn)
{
    click (*buttons[0]);
    EXPECT_EQ (states(), (std::vector<bool> { true, false, false }));

    click (*buttons[2]);
    EXPECT_EQ (states(), (std::vector<bool> { false, false, true }));
    EXPECT_FLOAT_EQ (buttons[0]->getToggleAmount(), 0.0f);

    // A second click on the button that is on must not turn it off, as a lone toggle button would.
    click (*buttons[2]);
    EXPECT_EQ (states(), (std::vector<bool> { false, false, true }));
    EXPECT_FLOAT_EQ (buttons[2]->getToggleAmount(), 1.0f);
}

TEST_F (IconGroupFixture, SelectSetsStatesSilentlyAndIgnoresStrangers)
{
    std::vector<bool> clicks;
    data::CallbackHandles handles;
    buttons[1]->addOnClick (handles, [&] (bool v) { clicks.push_back (v); });

    group.select (buttons[1].get());
    EXPECT_EQ (states(), (std::vector<bool> { false, true, false }));
    EXPECT_TRUE (clicks.empty());

    // This button was never passed to setButtons, so selecting it must leave the current choice
    // alone.
    view::IconButton stranger (view::makeIcon (view::EmbeddedIcon::gear), "Other");
    group.select (&stranger);
    EXPECT_EQ (states(), (std::vector<bool> { false, true, false }));
}

TEST (ExclusiveButtonGroup, PlainButtonsBehaveAsRadioButtons)
{
    toolkit_test::Stage stage;
    view::Button a ("A", true, ""), b ("B", true, "");
    for (auto* button : { &a, &b })
    {
        stage.addAndMakeVisible (*button);
        button->setBounds (0, 0, 60, 28);
    }

    view::ExclusiveButtonGroup<view::Button> group;
    group.setButtons ({ &a, &b });

    auto click = [] (view::Button& button)
    {
        button.mouseDown (mouseEvent (button, centreOf (button)));
        button.mouseUp (mouseEvent (button, centreOf (button)));
    };

    click (a);
    EXPECT_TRUE (a.getToggleState());
    click (b);
    EXPECT_FALSE (a.getToggleState());
    EXPECT_TRUE (b.getToggleState());
    click (b);
    EXPECT_TRUE (b.getToggleState());

    group.select (&a);
    EXPECT_TRUE (a.getToggleState());
    EXPECT_FALSE (b.getToggleState());

    // With an empty list a is on its own again: it was on, so a click turns it off, which the
    // group would have prevented.
    group.setButtons ({});
    click (a);
    EXPECT_FALSE (a.getToggleState());
}

TEST (DateWithOrdinal, DaysTakeTheirEnglishSuffix)
{
    // 11 to 13 take "th" although they end in 1, 2 and 3, and 21 to 23 go back to "st", "nd" and
    // "rd".
    const std::vector<std::pair<int, const char*>> cases {
        { 1, "1st" }, { 2, "2nd" }, { 3, "3rd" }, { 4, "4th" }, { 11, "11th" }, { 12, "12th" }, { 13, "13th" },
        { 21, "21st" }, { 22, "22nd" }, { 23, "23rd" }, { 30, "30th" }, { 31, "31st" },
    };

    for (const auto& [day, expected] : cases)
    {
        // juce::Time counts months from 0, so 0 is January and the 11 further down is December.
        const juce::Time time (2024, 0, day, 12, 0);
        EXPECT_EQ (view::formatDateWithOrdinal (time), juce::String (expected) + " Jan 2024");
    }

    EXPECT_EQ (view::formatDateWithOrdinal (juce::Time (2024, 1, 3, 12, 0)), "3rd Feb 2024");
    EXPECT_EQ (view::formatDateWithOrdinal (juce::Time (1999, 11, 31, 23, 0)), "31st Dec 1999");
}
