/*
 * Checks that applyGainToAudioFile scales a WAV file in place, and that a call it refuses reports
 * the reason and leaves the folder as it was. Each test writes its input with writeWav into a
 * temporary folder, calls the function and reads the file back, counting the files so that a
 * leftover would show.
 */
#include <gtest/gtest.h>

#include "support/WavFiles.h"
#include "export/AudioFileGain.h"
#include "support/TestHelpers.h"

#include <juce_audio_formats/juce_audio_formats.h>

namespace
{
// Writes 16-bit audio at 44100 Hz. The writer is destroyed on return, which finishes the file, so
// callers can read it at once.
void writeWav (const juce::File& file, const juce::AudioBuffer<float>& audio)
{
    juce::WavAudioFormat wav;
    std::unique_ptr<juce::AudioFormatWriter> writer (wav.createWriterFor (new juce::FileOutputStream (file), 44100.0,
                                                                          static_cast<unsigned int> (audio.getNumChannels()),
                                                                          16, {}, 0));
    ASSERT_NE (writer, nullptr);
    ASSERT_TRUE (writer->writeFromAudioSampleBuffer (audio, 0, audio.getNumSamples()));
}

using quarn_test::readWav;

TEST (AudioFileGainTest, ScalesEverySampleAcrossChunks)
{
    quarn_test::TemporaryFolder temp;
    const auto file = temp.getChildFile ("take.wav");

    juce::AudioBuffer<float> audio (2, 100000);
    for (int i = 0; i < audio.getNumSamples(); ++i)
    {
        // The peaks, 0.25 and 0.3, stay below full scale when doubled, so clipping cannot blur the
        // comparison.
        audio.setSample (0, i, (i % 100) < 50 ? 0.25f : -0.25f);
        audio.setSample (1, i, static_cast<float> (i % 7) * 0.05f);
    }
    writeWav (file, audio);

    ASSERT_TRUE (export_::applyGainToAudioFile (file, 2.0f).wasOk());

    // The samples were rounded to 16 bits before the gain doubled that error, hence a tolerance of
    // two 16-bit steps. The stride of 997 shares no factor with the periods 100 and 7, so the
    // checks wander through both patterns.
    const auto scaled = readWav (file);
    ASSERT_EQ (scaled.getNumSamples(), audio.getNumSamples());
    for (int ch = 0; ch < 2; ++ch)
        for (int i = 0; i < audio.getNumSamples(); i += 997)
            EXPECT_NEAR (scaled.getSample (ch, i), 2.0f * audio.getSample (ch, i), 2.0f / 32768.0f) << ch << " " << i;
    EXPECT_EQ (temp.get().getNumberOfChildFiles (juce::File::findFiles), 1);
}

TEST (AudioFileGainTest, FailuresLeaveTheFileAsItWas)
{
    quarn_test::TemporaryFolder temp;
    const auto file = temp.getChildFile ("take.wav");
    juce::AudioBuffer<float> audio (2, 10);
    audio.clear();
    writeWav (file, audio);
    juce::MemoryBlock before;
    file.loadFileAsData (before);

    const auto text = temp.getChildFile ("notes.xyz");
    ASSERT_TRUE (text.replaceWithText ("x"));
    const auto damaged = temp.getChildFile ("damaged.wav");
    ASSERT_TRUE (damaged.replaceWithText ("RIFF"));

    // NaN has its own row because it compares false with everything, so a plain test for gain <= 0
    // would let it pass.
    const std::tuple<juce::File, float, juce::String> cases[] = {
        { temp.getChildFile ("missing.wav"), 2.0f, "No input file." },
        { temp.get(), 2.0f, "No input file." },
        { file, 0.0f, "Invalid normalization multiplier." },
        { file, -1.0f, "Invalid normalization multiplier." },
        { file, std::numeric_limits<float>::quiet_NaN(), "Invalid normalization multiplier." },
        { text, 2.0f, "Unknown file format." },
        { damaged, 2.0f, "Could not open input file for reading." },
    };

    for (const auto& [target, gain, message] : cases)
        EXPECT_EQ (export_::applyGainToAudioFile (target, gain).getErrorMessage(), message) << target.getFileName();

    juce::MemoryBlock after;
    file.loadFileAsData (after);
    EXPECT_EQ (after, before);
    EXPECT_EQ (temp.get().getNumberOfChildFiles (juce::File::findFiles), 3);
}
} // namespace
