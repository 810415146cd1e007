/*
 * Checks the area that holds the sequence and channel panels and slides from one to the other.
 * switchToPanel() takes the key of the panel wanted and the side it comes from, and the stage's
 * steps then move both panels until the old one is hidden. Time passes only through run(), so
 * positions can be read in the middle of a slide.
 */
#include "ContextPanelFixture.h"
#include "view/sequencer/SequencerContextArea.h"

#include <gtest/gtest.h>

namespace
{
struct ContextAreaFixture : public ::testing::Test, public sequencer_test::ContextModel
{
    ContextAreaFixture()
    {
        stage.addAndMakeVisible (area);
        area.setBounds (0, 0, 700, 98);
    }

    // Time goes by in steps of 10 ms. Since t is a sum of floats, the number of steps can be off
    // by one, so the tests leave slack: 0.1 + 0.04 + 0.08 = 0.22 s for a slide of 0.2 s.
    void run (float seconds)
    {
        for (float t = 0.0f; t < seconds; t += 0.01f)
            stage.step (0.01f);
    }

    sequencer_test::Stage stage;
    view::SequencerContextArea area { *clip, kit, browser, &undo };
};
} // namespace

TEST_F (ContextAreaFixture, StartsOnTheSequencePanel)
{
    EXPECT_EQ (area.getCurrentPanel(), &area.getSequencePanel());
    EXPECT_TRUE (area.getSequencePanel().isVisible());
    EXPECT_FALSE (area.getChannelPanel().isVisible());
}

TEST_F (ContextAreaFixture, SlidesTheChannelPanelUpAndTheSequencePanelBackDown)
{
    area.switchToPanel (view::SequencerContextArea::channelKey, view::SequencerContextArea::fromBelow);
    run (0.1f);
    EXPECT_TRUE (area.isSliding());
    EXPECT_GT (area.getChannelPanel().getY(), 0) << "on its way up from below";
    EXPECT_LT (area.getChannelPanel().getY(), 98);
    // The area is 98 high and the leaving panel stays exactly that far above the entering one:
    // with the channel panel at 40, the sequence panel is at -58. Rounding may cost a pixel.
    EXPECT_NEAR (area.getSequencePanel().getY(), area.getChannelPanel().getY() - 98, 1) << "the two move as one";
    run (0.04f);
    EXPECT_GT (area.getChannelPanel().getY(), 0);
    EXPECT_LT (area.getChannelPanel().getY(), 98) << "the ease never overshoots";
    run (0.08f);
    EXPECT_FALSE (area.isSliding()) << "a whole slide takes 0.2 s";
    EXPECT_EQ (area.getChannelPanel().getY(), 0);
    EXPECT_FALSE (area.getSequencePanel().isVisible());

    area.switchToPanel (view::SequencerContextArea::sequenceKey, view::SequencerContextArea::fromAbove);
    run (0.05f);
    EXPECT_LT (area.getSequencePanel().getY(), 0) << "comes in from above";
    EXPECT_GT (area.getChannelPanel().getY(), 0) << "leaves downwards";
    run (0.2f);
    EXPECT_EQ (area.getSequencePanel().getY(), 0);
    EXPECT_FALSE (area.getChannelPanel().isVisible());
}

TEST_F (ContextAreaFixture, RequestsForTheShownPanelOrAnUnknownKeyAreIgnored)
{
    area.switchToPanel (view::SequencerContextArea::sequenceKey, view::SequencerContextArea::fromBelow);
    area.switchToPanel (7, view::SequencerContextArea::fromBelow);
    // No time has been stepped since the two requests, so a slide started by either would still be
    // running here.
    EXPECT_FALSE (area.isSliding());
    EXPECT_EQ (area.getCurrentPanel(), &area.getSequencePanel());
}

TEST_F (ContextAreaFixture, OffersBothPanelsHelp)
{
    const auto items = area.getHelpItems();
    ASSERT_EQ (items.size(), 2u);
    EXPECT_EQ (items[0]->getId(), "Sequence Settings");
    EXPECT_EQ (items[1]->getId(), "Channel Context");
}
