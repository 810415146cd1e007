#include <gtest/gtest.h>

#include "audio/AudioFileReader.h"
#include "audio/BufferAudioSource.h"
#include "audio/PhaseFlip.h"
#include "audio/ResamplingFileReader.h"
#include "support/TestHelpers.h"

#include <cmath>
#include <functional>

namespace
{
using Generator = std::function<float (int channel, int sample)>;

/** Writes a 32-bit float WAV, so that levels above 1.0 survive. */
juce::File writeWav (const juce::File& file, double sampleRate, int channels, int numSamples, const Generator& generator)
{
    juce::AudioBuffer<float> audio (channels, numSamples);
    for (int channel = 0; channel < channels; ++channel)
        for (int i = 0; i < numSamples; ++i)
            audio.setSample (channel, i, generator (channel, i));

    file.deleteFile();
    juce::WavAudioFormat wav;
    std::unique_ptr<juce::AudioFormatWriter> writer (
        wav.createWriterFor (file.createOutputStream().release(), sampleRate, (unsigned int) channels, 32, {}, 0));
    EXPECT_NE (writer, nullptr);
    if (writer != nullptr)
        writer->writeFromAudioSampleBuffer (audio, 0, numSamples);
    return file;
}

Generator sine (float amplitude, double frequency, double sampleRate)
{
    return [=] (int, int i) { return amplitude * (float) std::sin (juce::MathConstants<double>::twoPi * frequency * i / sampleRate); };
}

Generator constant (float level)
{
    return [=] (int, int) { return level; };
}

const auto neverExit = [] { return false; };
} // namespace

struct ReadCase
{
    const char* label;
    double fileRate;
    int channels;
    double seconds;
    Generator signal;
    double targetRate;
    int expectedLength;
    bool expectFade;
    float expectedPeak;
};

TEST (AudioFileReader, DecodesConvertsCapsFadesAndNormalises)
{
    const ReadCase cases[] = {
        { "20 s mono, 44.1 to 48 kHz, capped and faded", 44100.0, 1, 20.0, sine (0.5f, 441.0, 44100.0), 48000.0, 480000, true, 1.0f },
        { "2 s stereo at its own rate, raised only to double", 48000.0, 2, 2.0, constant (0.25f), 48000.0, 96000, false, 0.5f },
        { "2 s mono above full scale, scaled down", 48000.0, 1, 2.0, constant (1.5f), 48000.0, 96000, false, 1.0f },
        { "3 s mono, 44.1 to 48 kHz, not capped", 44100.0, 1, 3.0, sine (0.5f, 441.0, 44100.0), 48000.0, 144000, false, 1.0f },
        { "12 s at its own rate, capped and faded", 48000.0, 1, 12.0, constant (0.5f), 48000.0, 480000, true, 1.0f },
        { "1 s stereo, 48 to 44.1 kHz", 48000.0, 2, 1.0, sine (0.4f, 480.0, 48000.0), 44100.0, 44100, false, 0.8f },
    };

    quarn_test::TemporaryFolder folder;

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.label);
        const auto file = writeWav (folder.getChildFile ("case.wav"), c.fileRate, c.channels,
                                    (int) (c.fileRate * c.seconds), c.signal);
        const auto buffer = audio::readAudioFile (file, "the name", c.targetRate, neverExit);
        ASSERT_NE (buffer, nullptr);

        const auto& audio = buffer->getAudio();
        EXPECT_EQ (buffer->getName(), "the name");
        EXPECT_EQ (buffer->getSampleRate(), c.targetRate);
        ASSERT_EQ (audio.getNumChannels(), 2);
        ASSERT_EQ (audio.getNumSamples(), c.expectedLength);
        EXPECT_NEAR (audio.getMagnitude (0, c.expectedLength), c.expectedPeak, 0.01f);

        if (c.channels == 1)
        {
            for (int i = 0; i < c.expectedLength; i += 997)
                ASSERT_EQ (audio.getSample (0, i), audio.getSample (1, i)) << "mono is copied to both channels";
        }

        const auto fadeLength = (int) (c.targetRate * 0.5);
        const auto tail = audio.getMagnitude (c.expectedLength - 200, 200);
        const auto beforeFade = audio.getMagnitude (c.expectedLength - fadeLength - 2000, 2000);
        if (c.expectFade)
        {
            EXPECT_LT (tail, 0.01f);
            EXPECT_NEAR (beforeFade, c.expectedPeak, 0.02f);
        }
        else
        {
            EXPECT_NEAR (tail, c.expectedPeak, 0.05f) << "no fade";
        }
    }
}

TEST (AudioFileReader, FadesOutLinearlyOverTheLastHalfSecond)
{
    quarn_test::TemporaryFolder folder;
    const auto file = writeWav (folder.getChildFile ("long.wav"), 48000.0, 1, 48000 * 11, constant (0.5f));
    const auto buffer = audio::readAudioFile (file, "long", 48000.0, neverExit);
    ASSERT_NE (buffer, nullptr);

    const auto& audio = buffer->getAudio();
    const auto fadeStart = 480000 - 24000;
    EXPECT_FLOAT_EQ (audio.getSample (0, fadeStart - 1), 1.0f);
    EXPECT_FLOAT_EQ (audio.getSample (0, fadeStart), 1.0f);
    EXPECT_NEAR (audio.getSample (0, fadeStart + 12000), 0.5f, 1.0e-4f);
    EXPECT_NEAR (audio.getSample (1, fadeStart + 18000), 0.25f, 1.0e-4f);
    EXPECT_NEAR (audio.getSample (1, 480000 - 1), 0.0f, 5.0e-4f);
}

TEST (AudioFileReader, KeepsStereoChannelsApart)
{
    quarn_test::TemporaryFolder folder;
    const auto file = writeWav (folder.getChildFile ("stereo.wav"), 44100.0, 2, 4410,
                                [] (int channel, int) { return channel == 0 ? 0.5f : -0.25f; });
    const auto buffer = audio::readAudioFile (file, "stereo", 44100.0, neverExit);
    ASSERT_NE (buffer, nullptr);
    EXPECT_FLOAT_EQ (buffer->getAudio().getSample (0, 100), 1.0f);
    EXPECT_FLOAT_EQ (buffer->getAudio().getSample (1, 100), -0.5f);
}

TEST (AudioFileReader, EveryFailureGivesNoBuffer)
{
    quarn_test::TemporaryFolder folder;
    const auto wav = writeWav (folder.getChildFile ("ok.wav"), 48000.0, 1, 4800, constant (0.5f));
    const auto empty = writeWav (folder.getChildFile ("empty.wav"), 48000.0, 1, 0, constant (0.5f));
    const auto text = folder.getChildFile ("notes.wav");
    text.replaceWithText ("not audio at all");

    EXPECT_EQ (audio::readAudioFile (folder.getChildFile ("missing.wav"), "x", 48000.0, neverExit), nullptr);
    EXPECT_EQ (audio::readAudioFile (text, "x", 48000.0, neverExit), nullptr);
    EXPECT_EQ (audio::readAudioFile (empty, "x", 48000.0, neverExit), nullptr);
    EXPECT_EQ (audio::readAudioFile (wav, "x", 0.0, neverExit), nullptr);
    EXPECT_EQ (audio::readAudioFile (wav, "x", -48000.0, neverExit), nullptr);
    EXPECT_EQ (audio::readAudioFile (wav, "x", 48000.0, [] { return true; }), nullptr) << "cancelled";
    EXPECT_EQ (audio::readAudioStream (nullptr, "x", 48000.0, neverExit), nullptr);

    EXPECT_NE (audio::readAudioStream (wav.createInputStream(), "x", 48000.0, nullptr), nullptr)
        << "no should-exit function means never asked to exit";
}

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

struct SpreadCase
{
    int sourceChannels;
    float expectedGain;
};

TEST (BufferAudioSource, SpreadsOrFoldsChannelsScaledByTheirRatio)
{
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

        for (int ch = 0; ch < 2; ++ch)
            EXPECT_FLOAT_EQ (destination.getSample (ch, 7), 0.1f * (float) (ch % c.sourceChannels + 1) * c.expectedGain);
    }
}

TEST (BufferAudioSource, PlaysItsBufferOnceAcrossBlocks)
{
    juce::AudioBuffer<float> source (1, 10);
    for (int i = 0; i < 10; ++i)
        source.setSample (0, i, (float) (i + 1));

    juce::AudioBuffer<float> destination (1, 16);
    destination.clear();
    audio::BufferAudioSource player (&source);

    player.getNextAudioBlock (juce::AudioSourceChannelInfo (&destination, 0, 4));
    EXPECT_TRUE (player.isPlaying());
    EXPECT_EQ (player.getReadPosition(), 4);

    for (int i = 4; i < 16; ++i)
        destination.setSample (0, i, 99.0f);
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
        for (int ch = 0; ch < 2; ++ch)
            for (int i = 0; i < 8; ++i)
                destination.setSample (ch, i, 1.0f);

        audio::BufferAudioSource player (source);
        player.getNextAudioBlock (juce::AudioSourceChannelInfo (&destination, 0, 8));
        EXPECT_EQ (destination.getMagnitude (0, 8), 0.0f);
    }
}

TEST (ResamplingFileReader, MixesDownToOneChannel)
{
    quarn_test::TemporaryFolder folder;
    const auto stereo = writeWav (folder.getChildFile ("stereo.wav"), 48000.0, 2, 1000,
                                  [] (int channel, int) { return channel == 0 ? 0.6f : 0.2f; });
    const auto mono = writeWav (folder.getChildFile ("mono.wav"), 48000.0, 1, 1000, constant (0.6f));

    audio::ResamplingFileReader reader;
    ASSERT_EQ (reader.open (stereo, 48000.0), "");
    juce::AudioBuffer<float> region (1, 256);
    EXPECT_FALSE (reader.readNextBlock ({ &region, 0, 256 }));
    EXPECT_FLOAT_EQ (region.getSample (0, 10), 0.4f) << "(left + right) / 2";

    ASSERT_EQ (reader.open (mono, 48000.0), "");
    juce::AudioBuffer<float> twoChannels (2, 256);
    reader.readNextBlock ({ &twoChannels, 0, 256 });
    EXPECT_FLOAT_EQ (twoChannels.getSample (0, 10), 0.3f);
    EXPECT_FLOAT_EQ (twoChannels.getSample (1, 10), 0.3f);
}

TEST (ResamplingFileReader, StreamsAtTheTargetRateUntilExhausted)
{
    quarn_test::TemporaryFolder folder;
    const auto file = writeWav (folder.getChildFile ("tone.wav"), 24000.0, 2, 2400, sine (0.5f, 300.0, 24000.0));

    audio::ResamplingFileReader reader;
    ASSERT_EQ (reader.open (file, 48000.0), "");
    juce::AudioBuffer<float> region (1, 512);

    int blocks = 0;
    while (! reader.readNextBlock ({ &region, 0, 512 }) && blocks < 100)
        ++blocks;

    // 0.1 s of file at double the rate is about 4800 samples, that is 10 blocks of 512.
    EXPECT_GE (reader.getSamplesRead(), 4600);
    EXPECT_LE (reader.getSamplesRead(), 5200);
}

TEST (ResamplingFileReader, ReportsWhatCouldNotBeOpened)
{
    quarn_test::TemporaryFolder folder;
    audio::ResamplingFileReader reader;
    EXPECT_EQ (reader.open (folder.getChildFile ("missing.wav"), 48000.0), "Could not create reader for file");

    juce::AudioBuffer<float> region (1, 16);
    EXPECT_TRUE (reader.readNextBlock ({ &region, 0, 16 })) << "nothing open counts as exhausted";
}
