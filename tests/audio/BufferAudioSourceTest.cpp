/*
 * Fills small buffers with recognisable values, plays them through a BufferAudioSource and
 * inspects the block it renders. The tests cover how source channels map to destination channels,
 * how the read position carries over from one block to the next until the source stops, and what
 * is rendered when there is nothing to play.
 */
#include <gtest/gtest.h>

#include "audio/BufferAudioSource.h"

namespace
{
struct SpreadCase
{
    int sourceChannels;
    float expectedGain;
};
} // namespace

TEST (BufferAudioSource, SpreadsOrFoldsChannelsScaledByTheirRatio)
{
    // The expected gain is source channels divided by the two destination channels: 1 / 2, 2 / 2
    // and 6 / 2.
    for (const auto c : { SpreadCase { 1, 0.5f }, SpreadCase { 2, 1.0f }, SpreadCase { 6, 3.0f } })
    {
        SCOPED_TRACE (c.sourceChannels);
        juce::AudioBuffer<float> source (c.sourceChannels, 16);
        for (int ch = 0; ch < c.sourceChannels; ++ch)
            for (int i = 0; i < 16; ++i)
                source.setSample (ch, i, 0.1f * (float) (ch + 1));

        juce::AudioBuffer<float> destination (2, 16);
        audio::BufferAudioSource player (&source);
        player.getNextAudioBlock (juce::AudioSourceChannelInfo (&destination, 0, 16));

        // Destination channels take source channels in turn, wrapping when the source has fewer.
        // Mono gives 0.1 * 0.5 = 0.05 on both sides; with six channels the second output is 0.2 *
        // 3 = 0.6, so channels past the second add nothing.
        for (int ch = 0; ch < 2; ++ch)
            EXPECT_FLOAT_EQ (destination.getSample (ch, 7), 0.1f * (float) (ch % c.sourceChannels + 1) * c.expectedGain);
    }
}

TEST (BufferAudioSource, PlaysItsBufferOnceAcrossBlocks)
{
    // The values 1 to 10 name their own positions, so a skipped or repeated sample at the block
    // boundary would show.
    juce::AudioBuffer<float> source (1, 10);
    for (int i = 0; i < 10; ++i)
        source.setSample (0, i, (float) (i + 1));

    juce::AudioBuffer<float> destination (1, 16);
    destination.clear();
    audio::BufferAudioSource player (&source);

    player.getNextAudioBlock (juce::AudioSourceChannelInfo (&destination, 0, 4));
    EXPECT_TRUE (player.isPlaying());
    EXPECT_EQ (player.getReadPosition(), 4);

    // The marker value proves that the second call really writes the region, including the part
    // past the end of the source.
    for (int i = 4; i < 16; ++i)
        destination.setSample (0, i, 99.0f);
    // Twelve samples are asked for and six are left, so the source runs out inside this block,
    // stops and goes back to position 0.
    player.getNextAudioBlock (juce::AudioSourceChannelInfo (&destination, 4, 12));

    for (int i = 0; i < 10; ++i)
        EXPECT_EQ (destination.getSample (0, i), (float) (i + 1));
    for (int i = 10; i < 16; ++i)
        EXPECT_EQ (destination.getSample (0, i), 0.0f) << "the rest of the region is cleared";
    EXPECT_FALSE (player.isPlaying());
    EXPECT_EQ (player.getReadPosition(), 0);

    destination.setSample (0, 0, 99.0f);
    player.getNextAudioBlock (juce::AudioSourceChannelInfo (&destination, 0, 4));
    EXPECT_EQ (destination.getSample (0, 0), 0.0f) << "a stopped source renders silence";
}

TEST (BufferAudioSource, ASourceWithoutBufferOrChannelsRendersSilence)
{
    const juce::AudioBuffer<float> noChannels;
    const juce::AudioBuffer<float>* const sources[] = { nullptr, &noChannels };
    juce::AudioBuffer<float> destination (2, 8);
    for (auto* source : sources)
    {
        // Starting from 1.0 means that silence has to be written by the source; leaving the block
        // untouched would fail.
        for (int ch = 0; ch < 2; ++ch)
            for (int i = 0; i < 8; ++i)
                destination.setSample (ch, i, 1.0f);

        audio::BufferAudioSource player (source);
        player.getNextAudioBlock (juce::AudioSourceChannelInfo (&destination, 0, 8));
        EXPECT_EQ (destination.getMagnitude (0, 8), 0.0f);
    }
}
