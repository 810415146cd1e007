/*
 * Tests the overlay that shows a map conversion: its layout, progress and log, the buttons for
 * each state, the ways to close it and the flying cells. No conversion is started here; the tests
 * write the convertor's state by hand and watch how the overlay follows. Closing means that the
 * convertor leaves the library, and this happens on a later turn of the message loop. Tests
 * therefore pump messages before they decide whether the convertor is still there.
 */
#include "view/map/LibraryViewFixtures.h"

#include "model/map/SampleMapConvertor.h"
#include "view/map/QuarnMapConvertorView.h"

namespace
{
using library_views_test::LibraryModels;

struct MapConversionFixture : public ::testing::Test, public LibraryModels
{
    // The models are a base class, so the library, the browser and the content folder are ready
    // when this runs. The library owns the convertor, and the pointer kept here is no longer valid
    // once the convertor has been removed.
    MapConversionFixture()
    {
        convertor = library.addChildGroup (
            std::make_unique<model::SampleMapConvertor> (contentFolder.getChildFile ("QuarnMaps"), &browser), nullptr);
    }

    // The caller owns the overlay and the stage only shows it, so a test can delete it early to
    // see what a pending close does.
    std::unique_ptr<view::QuarnMapConvertorView> makeOverlay (int width, int height)
    {
        auto overlay = std::make_unique<view::QuarnMapConvertorView> (*convertor);
        stage.setSize (width, height);
        stage.addAndMakeVisible (*overlay);
        overlay->setBounds (0, 0, width, height);
        return overlay;
    }

    void setState (int state) { convertor->state.setValue (state, nullptr); }
    // Asks the library instead of using the stored pointer, which may refer to a deleted convertor
    // by then.
    bool convertorRemoved() const { return library.getChildOfType<model::SampleMapConvertor>() == nullptr; }

    model::SampleMapConvertor* convertor = nullptr;
};
} // namespace

TEST_F (MapConversionFixture, PanelAndLogFitTheOverlay)
{
    struct Case
    {
        int height;
        juce::Rectangle<int> panel, log;
    };
    // The log starts under the panel and reaches to the bottom edge, but is at most 170 high and
    // never negative. At 500 that leaves 500 - 390 = 110, and at 300 nothing remains. The panel
    // keeps its height of 350 and a distance of 40 from the top even when the overlay is too low
    // for it.
    const Case cases[] = { { 600, { 0, 40, 600, 350 }, { 0, 390, 600, 170 } },
                           { 500, { 0, 40, 600, 350 }, { 0, 390, 600, 110 } },
                           { 1000, { 0, 225, 600, 350 }, { 0, 575, 600, 170 } },
                           { 300, { 0, 40, 600, 350 }, { 0, 390, 600, 0 } } };
    for (const auto& c : cases)
    {
        auto overlay = makeOverlay (600, c.height);
        EXPECT_EQ (overlay->getPanelBounds(), c.panel) << c.height;
        EXPECT_EQ (overlay->getLog().getBounds(), c.log) << c.height;
        // The bar and the button move with the panel, so their places are given relative to its
        // top left corner. The bar leaves 60 at each side: 600 - 2 * 60 = 480.
        EXPECT_EQ (overlay->getProgressBar().getBounds(), c.panel.translated (60, 265).withSize (480, 30));
        EXPECT_EQ (overlay->getCancelButton().getBounds(), juce::Rectangle<int> (250, c.panel.getY() + 310, 100, 28));
    }
}

TEST_F (MapConversionFixture, ProgressStatusAndLog)
{
    auto overlay = makeOverlay (1200, 750);
    struct Case
    {
        float progress;
        const char* text;
    };
    const Case cases[] = { { 0.0f, "0.00%" }, { 0.125f, "12.50%" }, { 0.5f, "50.00%" }, { 1.0f, "100.00%" } };
    for (const auto& c : cases)
    {
        overlay->setProgress (c.progress);
        EXPECT_EQ (overlay->getPercentageLabel().getText(), c.text);
    }

    // The log stays hidden until the first message arrives, and each message is followed by an
    // empty line.
    EXPECT_FALSE (overlay->getLog().isVisible());
    overlay->appendLogMessage ("a");
    overlay->appendLogMessage ("b");
    EXPECT_TRUE (overlay->getLog().isVisible());
    EXPECT_EQ (overlay->getLog().getText(), "a\n\nb\n\n");
}

TEST_F (MapConversionFixture, ButtonsAndAnimationFollowTheState)
{
    auto overlay = makeOverlay (1200, 750);
    EXPECT_FALSE (overlay->getCancelButton().isVisible());
    EXPECT_TRUE (overlay->getCloseButton().isVisible());
    EXPECT_FALSE (overlay->isAnimating());

    setState (model::SampleMapConvertor::converting);
    EXPECT_TRUE (overlay->getCancelButton().isVisible());
    EXPECT_FALSE (overlay->getCloseButton().isVisible());
    EXPECT_TRUE (overlay->isAnimating());

    overlay->closeClicked();
    // Closing is deferred, so an immediate check would pass even if a close were on its way.
    // Pumping gives it time to show up.
    quarn_test::pumpMessages (50);
    EXPECT_FALSE (convertorRemoved()) << "Close does nothing while converting";

    setState (model::SampleMapConvertor::complete);
    EXPECT_FALSE (overlay->isAnimating());
    overlay->closeClicked();
    EXPECT_FALSE (convertorRemoved()) << "closing is deferred";
    // The overlay is deleted between the request and the message that would carry it out, so that
    // message has to notice that its overlay is gone.
    overlay.reset();
    quarn_test::pumpMessages (50);
    EXPECT_FALSE (convertorRemoved()) << "a deleted overlay closes nothing";
}

TEST_F (MapConversionFixture, HeaderCloseCancelsARunningConversionAndClosesWhenItEnds)
{
    auto overlay = makeOverlay (1200, 750);
    setState (model::SampleMapConvertor::converting);
    // While a conversion runs, this close button only asks for it to stop and remembers the wish
    // to close. Removing the convertor has to wait for the end of the conversion.
    overlay->headerCloseClicked();
    EXPECT_TRUE (overlay->isClosePending());
    quarn_test::pumpMessages (50);
    EXPECT_FALSE (convertorRemoved());

    // Plays the part of the conversion reporting its end, after which the overlay closes without
    // another click.
    setState (model::SampleMapConvertor::cancelled);
    ASSERT_TRUE (quarn_test::pumpUntil ([this] { return convertorRemoved(); }));
}

TEST_F (MapConversionFixture, HeaderCloseWhenIdleClosesAtOnce)
{
    auto overlay = makeOverlay (1200, 750);
    overlay->headerCloseClicked();
    // Nothing is running that would have to be waited for, so no close is pending, although the
    // removal itself still goes through the message loop.
    EXPECT_FALSE (overlay->isClosePending());
    ASSERT_TRUE (quarn_test::pumpUntil ([this] { return convertorRemoved(); }));
}

TEST_F (MapConversionFixture, FlyingCellsTravelOneAfterTheOther)
{
    const juce::Point<int> grey (50, 90), colour (450, 90);
    // The traveller with index 4 sets off between the phases 0.47 and 0.49 and has arrived by
    // 0.89. An empty rectangle means that there is nothing to draw.
    EXPECT_TRUE (view::QuarnMapConvertorView::getFlyingCellBounds (4, 0, 0.47f, grey, colour).isEmpty());
    EXPECT_FALSE (view::QuarnMapConvertorView::getFlyingCellBounds (4, 0, 0.49f, grey, colour).isEmpty());
    EXPECT_TRUE (view::QuarnMapConvertorView::getFlyingCellBounds (4, 0, 0.89f, grey, colour).isEmpty());

    // Cell 9 (column 4, row 2) halfway: twice the size, straight across.
    const auto half = view::QuarnMapConvertorView::getFlyingCellBounds (0, 9, 0.2f, grey, colour);
    // The expected x is 80 for the column, 50 for the grey grid's origin and 200 for half of the
    // 400 between the grids. Adding 10 and taking off 20 centres the doubled square on its cell of
    // 20, which gives 320. Across the same steps y is 120, with no travel in it.
    EXPECT_FLOAT_EQ (half.getWidth(), 40.0f);
    EXPECT_FLOAT_EQ (half.getX(), 80.0f + 50.0f + 200.0f + 10.0f - 20.0f);
    EXPECT_FLOAT_EQ (half.getY(), 40.0f + 90.0f + 10.0f - 20.0f);

    auto overlay = makeOverlay (1200, 750);
    setState (model::SampleMapConvertor::converting);
    overlay->step();
    // One step adds 0.011 to the phase.
    EXPECT_NEAR (overlay->getPhase(), 0.011f, 1.0e-6f);
    overlay->setPhase (0.995f);
    overlay->step();
    // 0.995 + 0.011 = 1.006 wraps to 0.006, so the remainder is kept and the movement does not
    // jump at the end of a round.
    EXPECT_NEAR (overlay->getPhase(), 0.006f, 1.0e-5f);
}

TEST_F (MapConversionFixture, Picture)
{
    auto overlay = makeOverlay (1200, 750);
    // Set before the phase, as the cells belong to a running conversion.
    setState (model::SampleMapConvertor::converting);
    overlay->setProgress (0.4f);
    overlay->setStatusText ("Converting map 2 of 5...");
    overlay->appendLogMessage ("Converted \"Acoustic Kits\".");
    overlay->appendLogMessage ("Could not read \"Old Breaks\": the file ends early.");
    overlay->setPhase (0.3f);
    stage.finishAnimations();
    quarn_test::writePicture (toolkit_test::snapshot (*overlay), "library-conversion");
    // Leaves the converting state before the overlay and the convertor are destroyed.
    setState (model::SampleMapConvertor::complete);
}
