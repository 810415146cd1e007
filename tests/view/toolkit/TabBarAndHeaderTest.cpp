/*
 * Tests three toolkit widgets by calling their mouse handlers directly with made-up events, so no
 * window or real pointer is involved. The tab tests share a fixture whose stage stands in as
 * parent and animation clock: selection animates only when a test calls step(), and index reports
 * gather in a vector. The header and account tests build their own widgets and check layout,
 * tooltips, colours and the shared value behind the menu. Rendered snapshots back up the state
 * checks where a change must be visible.
 */
#include "ToolkitTestHelpers.h"
#include "data/DataValue.h"
#include "online/UserAccount.h"
#include "view/toolkit/EmbeddedIcons.h"
#include "view/toolkit/PanelHeader.h"
#include "view/toolkit/TabBar.h"
#include "view/toolkit/UserAccountToolbarItem.h"

#include <gtest/gtest.h>

using toolkit_test::centreOf;
using toolkit_test::mouseEvent;

namespace
{
struct TabBarFixture : public ::testing::Test
{
    TabBarFixture()
    {
        // The bar joins the stage first, and the change callback is registered after the tabs
        // exist, so nothing that happens while tabs are added can land in reports.
        stage.addAndMakeVisible (bar);
        for (int i = 0; i < 4; ++i)
            bar.addTab (std::make_unique<view::TabButton> (i, "Tab " + juce::String (i), juce::Font (14.0f),
                                                           view::makeIcon (view::EmbeddedIcon::gear)));
        bar.setBounds (0, 0, 150, 200);
        bar.addOnTabChanged (handles, [this] (int i) { reports.push_back (i); });
    }

    // Members are destroyed in reverse order: the callback handles go before the bar, and the bar
    // goes before its parent stage.
    toolkit_test::Stage stage;
    view::TabBar bar;
    data::CallbackHandles handles;
    std::vector<int> reports;
};
} // namespace

TEST_F (TabBarFixture, ClicksSelectOtherTabsAndReportOnce)
{
    auto& first = *bar.getTab (0);
    auto& third = *bar.getTab (2);
    EXPECT_TRUE (first.isSelected());
    EXPECT_EQ (first.getSelectedAmount(), 1.0f);
    const auto before = toolkit_test::snapshot (third);

    // Pressing the tab that is already selected reports nothing, unlike setSelectedIndex() with
    // the current index, which reports again.
    first.mouseDown (mouseEvent (first, centreOf (first)));
    EXPECT_TRUE (reports.empty());

    third.mouseDown (mouseEvent (third, centreOf (third)));
    EXPECT_EQ (reports, std::vector<int> { 2 });
    EXPECT_TRUE (third.isSelected());
    EXPECT_FALSE (first.isSelected());
    // Both amounts meet at one half after 0.1 s. The next step brings the total to 0.21 s, past
    // the end, which is why the final values can be compared exactly.
    stage.step (0.1f);
    EXPECT_NEAR (third.getSelectedAmount(), 0.5f, 1.0e-4f);
    EXPECT_NEAR (first.getSelectedAmount(), 0.5f, 1.0e-4f);
    stage.step (0.11f);
    EXPECT_EQ (third.getSelectedAmount(), 1.0f);
    EXPECT_EQ (first.getSelectedAmount(), 0.0f);
    EXPECT_TRUE (toolkit_test::differ (before, toolkit_test::snapshot (third)));
}

TEST_F (TabBarFixture, OutOfRangeIsIgnoredAndTheCurrentIndexReportsAgain)
{
    // Index 4 is one past the last of the four tabs. Clamping would have reported 3 here and 0 for
    // -1, so an empty list proves both calls were dropped.
    bar.setSelectedIndex (4, nullptr);
    bar.setSelectedIndex (-1, nullptr);
    EXPECT_TRUE (reports.empty());
    bar.setSelectedIndex (0, nullptr);
    EXPECT_EQ (reports, std::vector<int> { 0 });
    EXPECT_EQ (bar.getTab (3)->getBottom(), 146);
}

TEST (PanelHeader, CloseButtonOnlyWithACloseActionAndOnlyOnReleaseInside)
{
    view::PanelHeader plain ("Plain", nullptr);
    EXPECT_EQ (plain.getNumChildComponents(), 0);
    EXPECT_EQ (plain.getHeight(), 20);

    int closes = 0;
    view::PanelHeader header ("Sample", [&] { ++closes; });
    header.setBounds (0, 0, 200, 20);
    auto& close = *header.getCloseButton();
    // The 16 pixel square leaves 2 pixels above and below it in the 20 pixel header.
    EXPECT_EQ (close.getBounds(), juce::Rectangle<int> (2, 2, 16, 16));
    EXPECT_EQ (close.getTooltip(), "Close Sample");

    close.mouseDown (mouseEvent (close, centreOf (close)));
    // The position is local to the 16 pixel wide button, so x = 50 is a release outside it and
    // cancels the press.
    close.mouseUp (mouseEvent (close, { 50.0f, 5.0f }));
    EXPECT_EQ (closes, 0);
    close.mouseDown (mouseEvent (close, centreOf (close)));
    close.mouseUp (mouseEvent (close, centreOf (close)));
    EXPECT_EQ (closes, 1);

    const auto image = toolkit_test::snapshot (header);
    EXPECT_EQ (image.getPixelAt (199, 0), juce::Colour (0xff3c3e41));

    header.setTitle ("Export Sequence as Audio");
    EXPECT_EQ (close.getTooltip(), "Close Export Sequence as Audio");
    EXPECT_EQ (close.getTitle(), "Close Export Sequence as Audio");
}

TEST (UserAccountToolbarItem, ColoursFollowTheLoginStateAndClicksToggleTheMenu)
{
    toolkit_test::Stage stage;
    online::UserAccount account;
    // Set before the item is built, so the first checks cover the state read at construction;
    // later changes must arrive through the value's callback.
    account.loginState.setValue (1, nullptr);
    data::DataValue menu ("show_user_menu", false, 1);
    view::UserAccountToolbarItem item (account, menu);
    stage.addAndMakeVisible (item);
    item.setBounds (0, 0, 28, 28);

    auto& button = item.getIconButton();
    EXPECT_EQ (button.getFillColours()[1], juce::Colour (0xffd48900));
    EXPECT_EQ (button.getIcon().getFillColour(), juce::Colour (0xffd48900));
    const auto orange = toolkit_test::snapshot (item);

    account.loginState.setValue (2, nullptr);
    EXPECT_EQ (button.getIcon().getFillColour(), juce::Colour (0xffadafb2));
    EXPECT_EQ (button.getFillColours()[2], juce::Colour (0xffffffff));
    EXPECT_TRUE (toolkit_test::differ (orange, toolkit_test::snapshot (item)));

    // Each row holds a login state and its four fill colours in getFillColours() order. The second
    // is a darker form of the first: 0xff drops to 0xd4 and 0x8b to 0x73, while black stays black.
    const std::pair<int, std::array<juce::uint32, 4>> table[] {
        { 0, { 0xff8b0000, 0xff730000, 0xff9e2a2a, 0xff8a2a2a } },
        { 3, { 0xff000000, 0xff000000, 0xff2a2a2a, 0xff2a2a2a } },
        { 4, { 0xffff0000, 0xffd40000, 0xffff2a2a, 0xffdb2a2a } },
        { 9, { 0xffff00ff, 0xffd400d4, 0xffff00ff, 0xffdb2adb } },
    };
    for (const auto& [state, expected] : table)
    {
        account.loginState.setValue (state, nullptr);
        for (size_t i = 0; i < 4; ++i)
            EXPECT_EQ (button.getFillColours()[i], juce::Colour (expected[i])) << "state " << state << " colour " << i;
    }

    // A release alone toggles the value, from false to true and then back.
    button.mouseUp (mouseEvent (button, centreOf (button)));
    EXPECT_TRUE ((bool) menu.getValue());
    button.mouseUp (mouseEvent (button, centreOf (button)));
    EXPECT_FALSE ((bool) menu.getValue());
}
