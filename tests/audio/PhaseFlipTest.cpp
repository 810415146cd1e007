/*
 * Processes a constant buffer with PhaseFlip and checks that the sign changes only inside the
 * given region, and only once the effect is enabled.
 */
#include <gtest/gtest.h>

#include "audio/PhaseFlip.h"

TEST (PhaseFlip, InvertsOnlyTheRegionAndOnlyWhenEnabled)
{
    juce::AudioBuffer<float> buffer (2, 8);
    const auto fill = [&] { for (int c = 0; c < 2; ++c) for (int i = 0; i < 8; ++i) buffer.setSample (c, i, 0.25f); };
    audio::PhaseFlip flip;
    EXPECT_EQ (flip.getBlockSize(), -1);
    EXPECT_EQ (flip.getSampleRate(), -1.0);

    fill();
    flip.process ({ &buffer, 2, 4 }, nullptr);
    EXPECT_EQ (buffer.getSample (0, 3), 0.25f) << "disabled: unchanged";

    flip.setEnabled (true);
    // Start 2 and length 4 cover samples 2 to 5, so samples 1 and 6 are the direct neighbours that
    // must keep their sign.
    flip.process ({ &buffer, 2, 4 }, nullptr);
    for (int c = 0; c < 2; ++c)
    {
        EXPECT_EQ (buffer.getSample (c, 1), 0.25f);
        EXPECT_EQ (buffer.getSample (c, 2), -0.25f);
        EXPECT_EQ (buffer.getSample (c, 5), -0.25f);
        EXPECT_EQ (buffer.getSample (c, 6), 0.25f);
    }

    flip.process ({ &buffer, 0, 0 }, nullptr);
    EXPECT_EQ (buffer.getSample (0, 0), 0.25f) << "an empty region renders nothing";
}
