/*
 * Tests a drop-down box together with the list it opens on a root that hosts pop-ups. The fixture
 * fills a box with three items and a separator, and collects the reported ids in changes. open
 * clicks the box and lets the animation finish; clickRow then plays a click into the list, so the
 * list has to be open first. A closed list lives on until its fade has run, which is why tests
 * finish the animations before expecting it gone. The last two tests cover a root without pop-ups
 * and a box destroyed while open.
 */
#include "ToolkitTestHelpers.h"
#include "support/TestHelpers.h"
#include "view/toolkit/DropDownSelect.h"

#include <gtest/gtest.h>

using toolkit_test::centreOf;
using toolkit_test::mouseEvent;

namespace
{
struct DropDownFixture : public ::testing::Test
{
    DropDownFixture()
    {
        stage.addAndMakeVisible (select);
        select.setBounds (20, 40, 150, 28);
        select.addItems ({ { "One", 1 }, { "Two", 2 } });
        // The separator takes up a row and an index like any item, so "Three" has index 3 and the
        // list is four rows high.
        select.addItem ({}, view::DropDownSelect::separatorId);
        select.addItem ("Three", 3, "The third");
        select.addOnChange (handles, [this] (int id) { changes.push_back (id); }, &handles);
    }

    void open()
    {
        select.mouseUp (mouseEvent (select, centreOf (select)));
        stage.finishAnimations();
    }

    void clickRow (int row)
    {
        auto& list = *select.getPopup();
        // Rows are 26 pixels high and the point is at mid-height: row 3 gives 3 * 26 + 13 = 91.
        const auto point = juce::Point<float> (20.0f, (float) row * 26.0f + 13.0f);
        list.mouseMove (mouseEvent (list, point));
        list.mouseDown (mouseEvent (list, point));
        list.mouseUp (mouseEvent (list, point));
    }

    toolkit_test::Stage stage;
    view::DropDownSelect select { 1, 0, "Layout" };
    data::CallbackHandles handles;
    std::vector<int> changes;
};
} // namespace

TEST_F (DropDownFixture, SelectionByIndexAndId)
{
    select.setSelectedIndex (-1, true);
    EXPECT_EQ (changes, std::vector<int> { -1 });
    select.setSelectedId (3, true);
    EXPECT_EQ (select.getSelectedId(), 3);
    // The valid indices are 0 to 3. Index 4 clears the selection but reports nothing, unlike the
    // explicit -1 above.
    select.setSelectedIndex (4, true);
    EXPECT_EQ (select.getSelectedId(), -1);
    EXPECT_EQ (changes, (std::vector<int> { -1, 3 }));
    select.setSelectedId (42, true);
    EXPECT_EQ (changes.size(), 2u);
}

TEST_F (DropDownFixture, TheSelectionSurvivesItemsAddedLater)
{
    select.setSelectedId (2, false);
    // So many additions make a growing array move its elements, which would break a selection kept
    // as a pointer into it.
    for (int i = 0; i < 100; ++i)
        select.addItem ("Extra " + juce::String (i), 100 + i);
    EXPECT_EQ (select.getSelectedId(), 2);
    EXPECT_FALSE (toolkit_test::isBlank (toolkit_test::snapshot (select)));
}

TEST_F (DropDownFixture, OpensBelowTheBoxAndChoosingClosesIt)
{
    select.setSelectedId (1, false);
    const auto closedLook = toolkit_test::snapshot (select);
    open();
    auto* list = select.getPopup();
    ASSERT_NE (list, nullptr);
    EXPECT_EQ (list->getParentComponent(), &stage);
    // The list starts at the bottom edge of the box, 40 + 28 = 68, and its bounds are relative to
    // the stage, which is its parent.
    EXPECT_EQ (list->getBounds(), juce::Rectangle<int> (20, 68, 150, 4 * 26));
    EXPECT_FLOAT_EQ (select.getOpenAmount(), 1.0f);
    EXPECT_TRUE (toolkit_test::differ (closedLook, toolkit_test::snapshot (select)));
    EXPECT_FALSE (toolkit_test::isBlank (toolkit_test::snapshot (*list)));

    clickRow (3);
    EXPECT_EQ (list->getTooltip(), "The third");
    EXPECT_EQ (changes, std::vector<int> { 3 });
    EXPECT_FALSE (select.isPopupOpen());
    stage.finishAnimations();
    EXPECT_EQ (select.getPopup(), nullptr);
    // The list has been closed by now, so the old pointer is used for comparison only and must not
    // be dereferenced.
    EXPECT_FALSE (stage.hasPopup (list));

    // Choosing the row that is already selected reports its id again.
    open();
    clickRow (3);
    EXPECT_EQ (changes, (std::vector<int> { 3, 3 }));
}

TEST_F (DropDownFixture, DisabledItemsAndSeparatorsChooseNothing)
{
    // The 1 is an id, not an index: it disables "One" in row 0. Row 2, clicked below, is the
    // separator.
    select.setItemEnabled (1, false);
    open();
    // Starts the watch by hand instead of waiting for the message loop to do it.
    select.getPopup()->beginOutsideClickWatch();
    clickRow (0);
    clickRow (2);
    EXPECT_TRUE (changes.empty());
    EXPECT_TRUE (select.isPopupOpen());

    juce::Component elsewhere;
    stage.addAndMakeVisible (elsewhere);
    // The list receives a press that belongs to another component, as a global mouse listener
    // would. It closes without choosing.
    select.getPopup()->mouseDown (mouseEvent (elsewhere, { 1.0f, 1.0f }));
    EXPECT_FALSE (select.isPopupOpen());
    EXPECT_TRUE (changes.empty());
}

TEST_F (DropDownFixture, OutsidePressesCloseOnlyAfterTheWatchStarts)
{
    open();
    auto* list = select.getPopup();
    EXPECT_FALSE (list->isListeningGlobally());
    // The watch starts a little after opening, through the message loop, so the test pumps for up
    // to two seconds.
    EXPECT_TRUE (quarn_test::pumpUntil ([list] { return list->isListeningGlobally(); }, 2000));

    // A press on the box itself must leave the list open, because the release that follows toggles
    // it. If the press closed the list, the release would open it again.
    select.getPopup()->mouseDown (mouseEvent (select, centreOf (select)));
    EXPECT_TRUE (select.isPopupOpen());
    select.mouseUp (mouseEvent (select, centreOf (select)));
    EXPECT_FALSE (select.isPopupOpen());

    select.mouseUp (mouseEvent (select, centreOf (select)));
    EXPECT_TRUE (select.isPopupOpen());
    // Reopening before the closing animation has run brings back the same list rather than a new
    // one.
    EXPECT_EQ (select.getPopup(), list);
}

TEST_F (DropDownFixture, DisablingClosesAndOffsetsMoveAnOpenList)
{
    open();
    select.setPopupOffsetAndWidth (-10, 200);
    EXPECT_EQ (select.getPopup()->getBounds(), juce::Rectangle<int> (10, 68, 200, 4 * 26));
    // The offset stays relative to the box: 30 - 10 = 20, and the open list follows the move.
    select.setTopLeftPosition (30, 40);
    EXPECT_EQ (select.getPopup()->getX(), 20);

    select.setEnabled (false);
    EXPECT_FALSE (select.isPopupOpen());
    stage.finishAnimations();
    EXPECT_EQ (select.getPopup(), nullptr);
    select.mouseUp (mouseEvent (select, centreOf (select)));
    EXPECT_FALSE (select.isPopupOpen());
}

TEST (DropDownSelect, WithoutAManagerTheBoxAnimatesButNoListAppears)
{
    // Steps tweens but offers no pop-up manager, so the box has nowhere to put a list and must
    // still animate to fully open.
    struct UpdaterOnly final : public juce::Component, public view::TweenUpdater
    {
        void finishAnimations()
        {
            for (int i = 0; i < 20; ++i)
                step (0.05f);
        }
    } updaterOnly;
    view::DropDownSelect select (0, 1, {});
    updaterOnly.addAndMakeVisible (select);
    select.setBounds (0, 0, 28, 28);
    select.addItem ("One", 1);
    const auto closed = toolkit_test::snapshot (select);
    select.showPopup();
    updaterOnly.finishAnimations();
    EXPECT_EQ (select.getPopup(), nullptr);
    EXPECT_FLOAT_EQ (select.getOpenAmount(), 1.0f);
    EXPECT_TRUE (toolkit_test::differ (closed, toolkit_test::snapshot (select)));
}

TEST (DropDownSelect, DestroyingTheSelectorWithAnOpenListRemovesTheList)
{
    toolkit_test::Stage stage;
    auto select = std::make_unique<view::DropDownSelect> (1, 0, "x");
    stage.addAndMakeVisible (*select);
    select->setBounds (0, 0, 100, 28);
    select->addItem ("One", 1);
    select->showPopup();
    // One child is the box and the other its list. Destroying the box has to take both away at
    // once, without waiting for a fade.
    EXPECT_EQ (stage.getNumChildComponents(), 2);
    select.reset();
    EXPECT_EQ (stage.getNumChildComponents(), 0);
    // Lets messages queued while the list was open run now, when the box and the list no longer
    // exist.
    quarn_test::pumpMessages (10);
}
