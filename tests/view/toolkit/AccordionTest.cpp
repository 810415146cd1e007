/*
 * Tests a column of collapsible sections: how opening one moves the next, and how a section that
 * is always open fills the remaining height. The fixture puts two sections into a column of 200 by
 * 300 on a stage, and the tests advance the animation by hand with stage.step, so heights can be
 * checked partway. Mouse events go directly to a section.
 */
#include "ToolkitTestHelpers.h"
#include "view/toolkit/AccordionCollapsableView.h"
#include "view/toolkit/TessarinAccordianComponent.h"

#include <gtest/gtest.h>

using toolkit_test::mouseEvent;

namespace
{
/** Content that chooses its own height, as section contents do. */
struct SizedContent final : public juce::Component
{
    explicit SizedContent (int h) : height (h) {}

    // Puts back its own height when a parent sets another. The inner setSize calls resized once
    // more, where the heights agree and the recursion ends.
    void resized() override
    {
        if (getHeight() != height)
            setSize (getWidth(), height);
    }

    void setHeight (int h)
    {
        // Stored before setSize, or resized would restore the old height.
        height = h;
        setSize (getWidth(), h);
    }

    int height;
};

struct AccordionFixture : public ::testing::Test
{
    AccordionFixture()
    {
        stage.addAndMakeVisible (column);
        first.setContent (firstContent);
        second.setContent (new SizedContent (50));
        column.addSection (&first, false);
        column.addSection (&second, true);
        column.setBounds (0, 0, 200, 300);
    }

    toolkit_test::Stage stage;
    view::AccordionCollapsableView first { "Random" }, second { "Content " };
    SizedContent* firstContent = new SizedContent (80);
    // Declared last and therefore destroyed first, before the sections it lays out.
    view::TessarinAccordianComponent column;
};
} // namespace

TEST_F (AccordionFixture, OpeningAFixedSectionGrowsItAndPushesTheNextDown)
{
    EXPECT_EQ (first.getBounds(), juce::Rectangle<int> (0, 0, 200, 20));
    EXPECT_EQ (second.getY(), 20);
    const auto closed = toolkit_test::snapshot (first);

    first.mouseDown (mouseEvent (first, { 100.0f, 10.0f }));
    EXPECT_TRUE (first.isOpen());
    // The header is 20 px and the content 80, so the section grows from 20 to 100 and is halfway,
    // at 60, after this step.
    stage.step (0.075f);
    EXPECT_NEAR (first.getHeight(), 60, 1);
    EXPECT_EQ (second.getY(), first.getBottom());
    stage.step (0.1f);
    EXPECT_EQ (first.getHeight(), 100);
    EXPECT_EQ (first.getWidth(), 200);
    EXPECT_EQ (second.getY(), 100);
    EXPECT_EQ (second.getBottom(), 300);
    EXPECT_TRUE (toolkit_test::differ (closed, first.createComponentSnapshot ({ 0, 0, 200, 20 }, false, 1.0f)));

    // A change of content height in an open section applies at once, without an animation step: 20
    // + 30 = 50.
    firstContent->setHeight (30);
    EXPECT_EQ (first.getHeight(), 50);
    EXPECT_EQ (second.getY(), 50);

    // y = 30 is below the 20 px header, and a click on the content must not close the section.
    first.mouseDown (mouseEvent (first, { 100.0f, 30.0f }));
    EXPECT_TRUE (first.isOpen());
}

TEST_F (AccordionFixture, AlwaysOpenSectionsIgnoreClicksAndFillTheirHeight)
{
    // A plain component has no height of its own, so it accepts the one that filling gives it.
    second.setContent (new juce::Component());
    second.setAlwaysOpen();
    second.setFillsHeight();
    stage.finishAnimations();
    EXPECT_TRUE (second.isOpen());
    EXPECT_FALSE (second.isCollapsible());

    second.mouseDown (mouseEvent (second, { 100.0f, 10.0f }));
    EXPECT_TRUE (second.isOpen());
    column.resized();
    EXPECT_EQ (second.getBottom(), 300);
    EXPECT_EQ (second.getContent()->getBounds(), juce::Rectangle<int> (0, 20, 200, second.getHeight() - 20));
}

TEST (Accordion, ALongTitleIsSqueezedIntoTheHeader)
{
    view::AccordionCollapsableView section ("A title far too long to fit into this narrow header at all");
    section.setSize (120, 20);
    EXPECT_FALSE (toolkit_test::isBlank (toolkit_test::snapshot (section)));
}
