/*
 * Opens WAV files with a ResamplingFileReader and pulls blocks from it until it reports that the
 * file is exhausted. The tests check the mix to one channel, the number of samples delivered after
 * a rate change, and the answers when no file could be opened.
 */
#include <gtest/gtest.h>

#include "audio/ResamplingFileReader.h"
#include "AudioFileReaderFixtures.h"
#include "support/TestHelpers.h"

using namespace audio_test_files;

TEST (ResamplingFileReader, MixesDownToOneChannel)
{
    quarn_test::TemporaryFolder folder;
    const auto stereo = writeWav (folder.getChildFile ("stereo.wav"), 48000.0, 2, 1000,
                                  [] (int channel, int) { return channel == 0 ? 0.6f : 0.2f; });
    const auto mono = writeWav (folder.getChildFile ("mono.wav"), 48000.0, 1, 1000, constant (0.6f));

    audio::ResamplingFileReader reader;
    ASSERT_EQ (reader.open (stereo, 48000.0), "");
    juce::AudioBuffer<float> region (1, 256);
    // The return value tells whether the file is exhausted; 256 of 1000 samples leave plenty, so
    // it must be false.
    EXPECT_FALSE (reader.readNextBlock ({ &region, 0, 256 }));
    EXPECT_FLOAT_EQ (region.getSample (0, 10), 0.4f) << "(left + right) / 2";

    // The same reader is opened again, which must replace the stereo file. The mono signal is
    // halved as well: 0.6 comes out as 0.3, in both destination channels.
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
    // The block limit ends the loop if the reader never reports exhaustion; the sample count below
    // would then be far too high and fail the test.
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
