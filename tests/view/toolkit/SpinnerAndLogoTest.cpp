/*
 * Checks when the animated spinners run and what they draw, and how the logo title lays out its
 * labels. Ticks are triggered by hand, so no test waits for a timer and elapsed time and dot sizes
 * are predictable.
 */
#include "ToolkitTestHelpers.h"
#include "view/toolkit/LogoTitle.h"
#include "view/toolkit/SatelliteSpinner.h"
#include "view/toolkit/Spinner.h"
#include "view/toolkit/Spinner_3Dot.h"

#include <gtest/gtest.h>

TEST (Spinners, TickOnlyWhileShownAndEnabled)
{
    juce::Component parent;
    view::Spinner spinner;
    spinner.setVisible (false);
    parent.addChildComponent (spinner);
    EXPECT_FALSE (spinner.isTicking());

    spinner.setVisible (true);
    EXPECT_TRUE (spinner.isTicking());
    spinner.setEnabled (false);
    EXPECT_FALSE (spinner.isTicking());
    spinner.setEnabled (true);
    // One tick adds 33 to the elapsed time, and hiding and showing this spinner again keeps it.
    // The satellite spinner below differs: hiding it sets its elapsed time back to zero.
    spinner.tick();
    spinner.setVisible (false);
    spinner.setVisible (true);
    EXPECT_FLOAT_EQ (spinner.getElapsed(), 33.0f);

    view::SatelliteSpinner satellite;
    satellite.setVisible (true);
    satellite.tick();
    satellite.setVisible (false);
    EXPECT_FALSE (satellite.isTicking());
    EXPECT_FLOAT_EQ (satellite.getElapsed(), 0.0f);
    satellite.setSize (50, 50);
    EXPECT_FALSE (toolkit_test::isBlank (toolkit_test::snapshot (satellite)));
}

TEST (Spinners, ThreeDotsAreWhiteByDefaultAndThreeToSixPixelsWide)
{
    view::Spinner_3Dot dots;
    dots.setSize (60, 20);
    const auto first = toolkit_test::snapshot (dots);
    // A quarter of the width and half the height, inside one of the dots.
    EXPECT_EQ (first.getPixelAt (15, 10), juce::Colours::white);

    for (int tick = 0; tick < 50; ++tick)
    {
        for (int i = 0; i < 3; ++i)
        {
            // The small tolerance absorbs float rounding at both ends of the size range.
            EXPECT_GE (dots.getDotSize (i), 3.0f - 1.0e-4f);
            EXPECT_LE (dots.getDotSize (i), 6.0f + 1.0e-4f);
        }
        dots.tick();
    }
    for (int i = 0; i < 10; ++i)
        dots.tick();
    EXPECT_TRUE (toolkit_test::differ (first, toolkit_test::snapshot (dots)));
}

TEST (LogoTitle, WithoutSubtitleItHasNoSubtitleLabelAndRoomForTheLogoEachSide)
{
    view::LogoTitle title ("Quarn", {});
    EXPECT_EQ (title.getSubtitleLabel(), nullptr);
    // 50 pixels are reserved on both sides of the title, so its label stays centred although the
    // logo needs space.
    EXPECT_EQ (title.getWidth(), title.getTitleLabel().getWidth() + 2 * 50);
    title.resized();
    EXPECT_EQ (title.getLogoOverhang(), 50);
    EXPECT_EQ (title.getTitleLabel().getBounds().getCentreX(), title.getWidth() / 2);

    view::LogoTitle withSubtitle ("Quarn", "v1");
    ASSERT_NE (withSubtitle.getSubtitleLabel(), nullptr);
    withSubtitle.resized();
    // The subtitle starts 5 pixels to the right of the title.
    EXPECT_EQ (withSubtitle.getSubtitleLabel()->getX(), withSubtitle.getTitleLabel().getRight() + 5);
    EXPECT_FALSE (toolkit_test::isBlank (toolkit_test::snapshot (withSubtitle)));
}
