/*
 * Runs engine::VolumeEnvelope over buffers of constant level and checks the gain curve that comes
 * out. All tests but the zero-length one go through applyInBlocks, which feeds a buffer to one
 * envelope in pieces, since the envelope carries its position from one process call to the next.
 * The expected gains are numbers worked out by hand, a render in one block, or the class's own
 * levelBetween.
 */
#include "engine/VolumeEnvelope.h"

#include <gtest/gtest.h>

#include <vector>

namespace
{
using engine::EnvelopePoint;

// Returns a copy of channel 0 after the envelope has run over length samples; with the default
// input of 1.0 the values are the gains. The entries of blockSizes are taken in turn and start
// over when they run out, so the list must not be empty and its sizes must be above zero, or the
// loop would never advance.
template <int N>
std::vector<float> applyInBlocks (const typename engine::VolumeEnvelope<N>::Points& points, int length,
                                  const std::vector<int>& blockSizes, float input = 1.0f)
{
    engine::VolumeEnvelope<N> envelope;
    envelope.prepareToPlay (512, 48000.0);
    envelope.setPoints (points);
    envelope.rewind();

    juce::AudioBuffer<float> buffer (2, length);
    for (int channel = 0; channel < 2; ++channel)
        juce::FloatVectorOperations::fill (buffer.getWritePointer (channel), input, length);

    int done = 0;
    size_t next = 0;

    while (done < length)
    {
        // The last block is cut to what is left: 256 samples in blocks of 7 make 36 full blocks,
        // 252 samples, and one of 4.
        const auto size = std::min (blockSizes[next++ % blockSizes.size()], length - done);
        envelope.process ({ &buffer, done, size }, nullptr);
        done += size;
    }

    EXPECT_EQ (envelope.getPosition(), length);

    for (int i = 0; i < length; ++i)
        EXPECT_EQ (buffer.getSample (0, i), buffer.getSample (1, i));

    return { buffer.getReadPointer (0), buffer.getReadPointer (0) + length };
}
} // namespace

TEST (VolumeEnvelope, LinearFallToZero)
{
    const engine::VolumeEnvelope<2>::Points points { { { EnvelopePoint::linear, 0, 1.0f, 1.0f },
                                                       { EnvelopePoint::linear, 100, 0.0f, 1.0f } } };

    for (const auto& blocks : { std::vector<int> { 256 }, std::vector<int> { 7 }, std::vector<int> { 50, 1, 49, 3 } })
    {
        const auto out = applyInBlocks<2> (points, 256, blocks);
        // The gain at sample i is 1 - i / 100, so sample 99 is still at 0.01 and sample 100, where
        // the last point sits, is the first at zero.
        EXPECT_NEAR (out[0], 1.0f, 1e-6f);
        EXPECT_NEAR (out[50], 0.5f, 1e-5f);
        EXPECT_NEAR (out[99], 0.01f, 1e-5f);

        for (int i = 100; i < 256; ++i)
            EXPECT_EQ (out[(size_t) i], 0.0f) << i;
    }
}

TEST (VolumeEnvelope, PowerCurvesRiseAndFallAsMirrors)
{
    struct Case
    {
        float from, to, atHalf, atQuarter;
    };

    // A falling power curve is the rising one mirrored in time, not 1 - t^2: a quarter of the way
    // down from 1 the level is 0.75^2 = 0.5625, while the rise has reached 0.25^2 = 0.0625 by
    // then.
    for (const auto& c : { Case { 0.0f, 1.0f, 0.25f, 0.0625f }, Case { 1.0f, 0.0f, 0.25f, 0.5625f } })
    {
        const engine::VolumeEnvelope<2>::Points points { { { EnvelopePoint::power, 0, c.from, 2.0f },
                                                           { EnvelopePoint::linear, 100, c.to, 1.0f } } };
        const auto out = applyInBlocks<2> (points, 200, { 33 });
        EXPECT_NEAR (out[50], c.atHalf, 1e-5f);
        EXPECT_NEAR (out[25], c.atQuarter, 1e-5f);
        EXPECT_EQ (out[150], c.to);
    }
}

TEST (VolumeEnvelope, UnknownCurveTypeHoldsTheLevel)
{
    // The first point's 0.5 lasts through sample 9, and the level jumps to 1.0 at sample 10
    // without a ramp.
    const engine::VolumeEnvelope<2>::Points points { { { 7, 0, 0.5f, 1.0f }, { EnvelopePoint::linear, 10, 1.0f, 1.0f } } };
    const auto out = applyInBlocks<2> (points, 20, { 20 });
    EXPECT_EQ (out[0], 0.5f);
    EXPECT_EQ (out[9], 0.5f);
    EXPECT_EQ (out[10], 1.0f);
}

TEST (VolumeEnvelope, AllLevelsOneLeavesTheSignalUnchanged)
{
    engine::VolumeEnvelope<4>::Points points {};
    int position = 0;
    // The points land on 10, 20, 30 and 40, and the first is then moved back to 0. The 64 samples
    // also run past the last point.
    for (auto& point : points)
        point = { EnvelopePoint::power, position += 10, 1.0f, 3.0f };
    points[0].position = 0;

    const auto out = applyInBlocks<4> (points, 64, { 5, 11 }, 0.3f);
    for (auto value : out)
        EXPECT_EQ (value, 0.3f);
}

TEST (VolumeEnvelope, ZeroLengthRegionChangesNothing)
{
    engine::VolumeEnvelope<2> envelope;
    // The envelope starts at level 0, so the 2.0 in the buffer would be silenced if process
    // touched even one sample.
    envelope.setPoints ({ { { EnvelopePoint::linear, 0, 0.0f, 1.0f }, { EnvelopePoint::linear, 10, 1.0f, 1.0f } } });

    juce::AudioBuffer<float> buffer (2, 8);
    buffer.clear();
    buffer.setSample (0, 0, 2.0f);
    envelope.process ({ &buffer, 0, 0 }, nullptr);
    EXPECT_EQ (buffer.getSample (0, 0), 2.0f);
    EXPECT_EQ (envelope.getPosition(), 0);
}

TEST (VolumeEnvelope, ResultDoesNotDependOnBlockBoundaries)
{
    // Shaped like the voice's envelopes, with points sharing positions.
    const std::vector<engine::VolumeEnvelope<4>::Points> shapes {
        { { { EnvelopePoint::power, 0, 1.0f, 3.0f }, { EnvelopePoint::linear, 0, 1.0f, 1.0f },
            { EnvelopePoint::power, 40, 1.0f, 3.0f }, { EnvelopePoint::linear, 300, 0.0f, 1.0f } } },
        { { { EnvelopePoint::power, 0, 0.0f, 3.0f }, { EnvelopePoint::linear, 120, 1.0f, 1.0f },
            { EnvelopePoint::power, 120, 1.0f, 3.0f }, { EnvelopePoint::linear, 120, 1.0f, 1.0f } } },
        // Fade-in ending where the fade-out starts: the fade-out keeps its own curve.
        { { { EnvelopePoint::power, 0, 0.0f, 1.0f }, { EnvelopePoint::linear, 64, 1.0f, 1.0f },
            { EnvelopePoint::power, 64, 1.0f, 3.0f }, { EnvelopePoint::linear, 256, 0.0f, 1.0f } } },
    };

    for (const auto& points : shapes)
    {
        const auto whole = applyInBlocks<4> (points, 400, { 400 });

        // Blocks of one sample put a boundary at every position, including those where several
        // points meet.
        for (const auto& blocks : { std::vector<int> { 1 }, std::vector<int> { 64 }, std::vector<int> { 17, 3, 40 } })
        {
            const auto split = applyInBlocks<4> (points, 400, blocks);
            for (size_t i = 0; i < whole.size(); ++i)
                ASSERT_NEAR (whole[i], split[i], 1e-5f) << "sample " << i << " block " << blocks[0];
        }
    }

    // The fade-out after a shared point follows the power curve (1 - t)^3.
    const auto fade = applyInBlocks<4> (shapes[2], 400, { 64 });
    // The fade-out runs from 64 to 256, so 96 samples into it t is 0.5 and the level 0.5^3 =
    // 0.125.
    EXPECT_NEAR (fade[64 + 96], 0.125f, 1e-5f);
}

TEST (VolumeEnvelope, FractionalPowerCurvesFollowThePowerFunction)
{
    // Exponents the shape curve reaches, rising and falling, against std::pow.
    for (const auto exponent : { 0.25f, 0.4545f, 1.3f, 2.9998f, 4.0f })
    {
        for (const auto& [from, to] : { std::pair { 0.0f, 1.0f }, std::pair { 1.0f, 0.0f }, std::pair { 0.2f, 0.9f } })
        {
            const engine::EnvelopePoint start { EnvelopePoint::power, 0, from, exponent };
            const engine::EnvelopePoint end { EnvelopePoint::linear, 1000, to, 1.0f };
            const auto out = applyInBlocks<2> ({ { start, end } }, 1000, { 64, 300 });

            // The tolerance tells 2.9998 from 3: between 0 and 1 those two curves differ by up to
            // about 2.4e-5, over ten times what is allowed.
            for (int i = 0; i < 1000; ++i)
                ASSERT_NEAR (out[(size_t) i], engine::VolumeEnvelope<2>::levelBetween (start, end, (float) i / 1000.0f), 2e-6f)
                    << exponent << " from " << from << " at " << i;

            EXPECT_EQ (out[0], from) << exponent;
        }
    }
}

TEST (VolumeEnvelope, LongPowerCurvesStayOnThePowerFunction)
{
    // Long decays and attacks, where the gain is drawn in short straight lines wherever the
    // curve bends little, against std::pow at every sample.
    for (const auto length : { 4000, 60000 })
    {
        for (const auto exponent : { 0.6f, 1.3f, 1.95f, 2.95f, 4.0f })
        {
            for (const auto& [from, to] : { std::pair { 1.0f, 0.0f }, std::pair { 0.0f, 1.0f }, std::pair { 0.9f, 0.3f } })
            {
                const engine::EnvelopePoint start { EnvelopePoint::power, 0, from, exponent };
                const engine::EnvelopePoint end { EnvelopePoint::linear, length, to, 1.0f };
                // The sizes add up to 845, so each round of blocks meets the curve at new places;
                // 60000 samples end on a block of 5.
                const auto out = applyInBlocks<2> ({ { start, end } }, length, { 512, 256, 77 });

                for (int i = 0; i < length; ++i)
                    ASSERT_NEAR (out[(size_t) i], engine::VolumeEnvelope<2>::levelBetween (start, end, (float) i / (float) length), 2e-6f)
                        << exponent << " from " << from << " over " << length << " at " << i;
            }
        }
    }
}
