/*
 * Tests a list that stacks components it is given, and an arrow that shows how far something is
 * opened. The list reads a vector of row pointers that the fixture keeps; after the vector
 * changes, refresh() makes the list read it again. The arrow is checked twice: as a path in unit
 * coordinates centred on zero, by probing points, and as painted pixels in a snapshot. Its open
 * amount runs from 0, pointing down, to 1, pointing up.
 */
#include "ToolkitTestHelpers.h"
#include "view/toolkit/MinimiseMaximiseIndicator.h"
#include "view/toolkit/TessaListBox.h"

#include <gtest/gtest.h>

namespace
{
/** Counts the repaints of the component it caches for. */
struct RepaintCounter final : public juce::CachedComponentImage
{
    void paint (juce::Graphics&) override {}
    // Counts first, then returns false, which tells the framework that no further repaint is
    // needed. Whole and partial repaints are counted alike, so it does not matter which one a
    // component asks for.
    bool invalidateAll() override { return ++repaints, false; }
    bool invalidate (const juce::Rectangle<int>&) override { return ++repaints, false; }
    void releaseResources() override {}
    int repaints = 0;
};

struct ListBoxFixture : public ::testing::Test
{
    ListBoxFixture()
    {
        stage.addAndMakeVisible (list);
        list.setBounds (0, 0, 200, 100);
        for (auto* row : { &a, &b, &c })
            row->setSize (10, 30);
    }

    toolkit_test::Stage stage;
    view::TessaListBox list;
    juce::Component a, b, c;
    // The list is handed the address of this vector, so it has to stay alive and in place while
    // the list uses it.
    std::vector<juce::Component*> rows;
};

/** Whether a path is wide near the top (pointing down) rather than near the bottom. */
bool pointsDown (const juce::Path& p)
{
    // Y grows downwards, so -0.15 is near the top. The arrow reaches 0.25 to the side, and at x
    // 0.2 just its wide end covers the probe.
    return p.contains (0.2f, -0.15f) && ! p.contains (0.2f, 0.15f);
}

bool pointsUp (const juce::Path& p)
{
    return p.contains (0.2f, 0.15f) && ! p.contains (0.2f, -0.15f);
}
} // namespace

TEST_F (ListBoxFixture, StacksRowsAtTheViewWidthAndSkipsNullEntries)
{
    rows = { &a, nullptr, &b };
    list.setRows (&rows);

    EXPECT_EQ (a.getBounds(), juce::Rectangle<int> (0, 0, 200, 30));
    // The null entry leaves no gap: the second row begins at 30, right under the first.
    EXPECT_EQ (b.getBounds(), juce::Rectangle<int> (0, 30, 200, 30));
    EXPECT_EQ (list.getContent().getHeight(), 60);
    EXPECT_EQ (list.getContent().getNumChildComponents(), 2);
    EXPECT_TRUE (a.isVisible());
}

TEST_F (ListBoxFixture, RowsTallerThanTheViewLoseTheScrollBarWidth)
{
    rows = { &a, &b, &c, nullptr };
    // The heights add up to 30 + 30 + 50 = 110, more than the 100 in view, so the rows give up the
    // width of the scroll bar.
    c.setSize (10, 50);
    list.setRows (&rows);

    const auto width = 200 - list.getScrollBarThickness();
    EXPECT_EQ (list.getContent().getBounds().getWidth(), width);
    EXPECT_EQ (list.getContent().getHeight(), 110);
    EXPECT_EQ (c.getBounds(), juce::Rectangle<int> (0, 60, width, 50));

    list.setViewPositionProportionately (0.0, 1.0);
    // The furthest scroll position is the content's height less the view's, 110 - 100 = 10.
    EXPECT_EQ (list.getViewPositionY(), 10);
}

TEST_F (ListBoxFixture, AnEmptyListHasNoHeightAndRefreshFollowsTheVector)
{
    list.setRows (&rows);
    EXPECT_EQ (list.getContent().getHeight(), 0);

    rows.push_back (&c);
    list.refresh();
    EXPECT_EQ (list.getContent().getHeight(), 30);

    list.setBounds (0, 0, 120, 100);
    // A change of the list's own size lays the rows out again without a call to refresh().
    EXPECT_EQ (c.getWidth(), 120);

    rows.insert (rows.begin(), &a);
    list.refresh();
    a.setSize (a.getWidth(), 50); // a row that grows asks its parent to lay out again
    // The second row moves from 30 to 50 and the content becomes 50 + 30 = 80 high.
    a.getParentComponent()->resized();
    EXPECT_EQ (c.getY(), 50);
    EXPECT_EQ (list.getContent().getHeight(), 80);
}

TEST_F (ListBoxFixture, OpacityFollowsTheBackgroundAlpha)
{
    EXPECT_TRUE (list.isOpaque());
    EXPECT_EQ (list.getBackgroundColour(), juce::Colour (0xff292a2c));
    list.setBackgroundColour (juce::Colour (0x80000000));
    // An opaque component promises to cover everything behind it, so a background with alpha 0x80
    // must clear the flag.
    EXPECT_FALSE (list.isOpaque());
    list.setDefaultScrollBarColours();
    EXPECT_EQ (list.getVerticalScrollBar().findColour (juce::ScrollBar::thumbColourId), juce::Colour (0xffffa500));
}

TEST (MinimiseMaximiseIndicator, ArrowPathsPointDownClosedAndUpOpen)
{
    const auto closed = view::MinimiseMaximiseIndicator::createArrowPath (0.0f, true);
    const auto open = view::MinimiseMaximiseIndicator::createArrowPath (1.0f, true);
    const auto half = view::MinimiseMaximiseIndicator::createArrowPath (0.5f, true);

    EXPECT_EQ (closed.getBounds(), juce::Rectangle<float> (-0.25f, -0.2f, 0.5f, 0.4f));
    EXPECT_TRUE (pointsDown (closed));
    EXPECT_TRUE (pointsUp (open));
    // Half open, the morphing shape is wide at its middle and narrow towards both the top and the
    // bottom.
    EXPECT_TRUE (half.contains (0.2f, 0.0f) && ! half.contains (0.2f, 0.15f) && ! half.contains (0.2f, -0.15f));

    const auto sideways = view::MinimiseMaximiseIndicator::createArrowPath (0.0f, false);
    EXPECT_NEAR (sideways.getBounds().getWidth(), 0.4f, 1.0e-5f);
    EXPECT_NEAR (sideways.getBounds().getHeight(), 0.5f, 1.0e-5f);
}

TEST (MinimiseMaximiseIndicator, OpenAmountIsClampedAndRepaintsOnlyOnChange)
{
    toolkit_test::Stage stage;
    view::MinimiseMaximiseIndicator indicator (view::MinimiseMaximiseIndicator::morphing);
    stage.addAndMakeVisible (indicator);
    indicator.setBounds (0, 0, 20, 20);

    const std::vector<std::pair<float, float>> cases { { 1.5f, 1.0f }, { -0.2f, 0.0f }, { 0.3f, 0.3f }, { 0.0f, 0.0f } };
    for (const auto& [given, stored] : cases)
    {
        indicator.setOpenAmount (given);
        EXPECT_FLOAT_EQ (indicator.getOpenAmount(), stored) << given;
    }

    // The indicator takes ownership of the counter, which is therefore made with new and never
    // deleted here.
    auto* counter = new RepaintCounter();
    indicator.setCachedComponentImage (counter);
    counter->repaints = 0; // setting the cache repaints once itself
    // The amount was 0.0, so the first call changes it and repaints; the second sets the same
    // value and must not.
    indicator.setOpenAmount (0.5f);
    indicator.setOpenAmount (0.5f);
    EXPECT_EQ (counter->repaints, 1);
    // This destroys the counter, so it must not be read after this line.
    indicator.setCachedComponentImage (nullptr);

    indicator.setOpenAmount (0.0f);
    const auto image = toolkit_test::snapshot (indicator);
    // Row 8 lies inside the closed arrow, row 4 is above it.
    EXPECT_GT (image.getPixelAt (10, 8).getAlpha(), 0);
    EXPECT_EQ (image.getPixelAt (10, 4).getAlpha(), 0);
}

TEST (MinimiseMaximiseIndicator, RotatingArrowPointsSidewaysHalfOpen)
{
    view::MinimiseMaximiseIndicator indicator (view::MinimiseMaximiseIndicator::rotating);
    indicator.setOpenAmount (0.5f);
    const auto bounds = indicator.getUnitPath().getBounds();
    EXPECT_NEAR (bounds.getWidth(), 0.4f, 1.0e-5f);
    EXPECT_NEAR (bounds.getHeight(), 0.5f, 1.0e-5f);
    // A quarter turn swaps width and height. The wide end is now on the right, so the arrow points
    // left.
    EXPECT_TRUE (indicator.getUnitPath().contains (0.15f, 0.2f));
    EXPECT_FALSE (indicator.getUnitPath().contains (-0.15f, 0.2f));

    indicator.setOpenAmount (1.0f);
    EXPECT_TRUE (pointsUp (indicator.getUnitPath()));

    // A kind that is not known gives an empty path.
    view::MinimiseMaximiseIndicator unknown (7);
    EXPECT_TRUE (unknown.getUnitPath().isEmpty());
}

TEST (MinimiseMaximiseIndicator, DisabledArrowUsesTheDisabledColour)
{
    toolkit_test::Stage stage;
    view::MinimiseMaximiseIndicator indicator (view::MinimiseMaximiseIndicator::morphing);
    stage.addAndMakeVisible (indicator);
    indicator.setBounds (0, 0, 20, 20);
    indicator.setColour (juce::Colours::red);
    EXPECT_EQ (toolkit_test::snapshot (indicator).getPixelAt (10, 10), juce::Colours::red);

    // The parent is disabled, not the indicator, so the arrow must take its state from the whole
    // parent chain.
    stage.setEnabled (false);
    indicator.setDisabledColour (juce::Colours::blue);
    EXPECT_EQ (toolkit_test::snapshot (indicator).getPixelAt (10, 10), juce::Colours::blue);
}
