/*
 * Writes and reads the small WAV files the tests work on. The writers fill a mono buffer in memory
 * and hand it to a JUCE writer as 24-bit or 16-bit samples; the reader turns a file back into
 * float samples. A file that cannot be opened is reported as a non-fatal test failure, so the
 * helper still returns and the test goes on.
 */
#include "WavFiles.h"

#include <gtest/gtest.h>
#include <juce_audio_formats/juce_audio_formats.h>

#include <cmath>

namespace quarn_test
{
juce::File writeLevelWav (const juce::File& file, float level, int numSamples, double sampleRate)
{
    // An output stream on an existing file starts at its end, so old content would stay in front
    // of the new.
    file.deleteFile();
    juce::WavAudioFormat wav;
    std::unique_ptr<juce::AudioFormatWriter> writer (
        wav.createWriterFor (file.createOutputStream().release(), sampleRate, 1, 24, {}, 0));
    if (writer == nullptr)
    {
        ADD_FAILURE() << "cannot write: " << file.getFullPathName();
        return file;
    }

    juce::AudioBuffer<float> audio (1, numSamples);
    for (int i = 0; i < numSamples; ++i)
        audio.setSample (0, i, level);
    writer->writeFromAudioSampleBuffer (audio, 0, numSamples);
    return file;
}

juce::File writeDrumHitWav (const juce::File& file, int seed, double sampleRate)
{
    constexpr int length = 8000;
    juce::AudioBuffer<float> audio (1, length);
    juce::Random random (seed);
    // The envelope falls by a factor of e every 1500 samples: the peak is 0.8 at i = 0, about 0.29
    // at 1500 and about 0.004 at the end.
    for (int i = 0; i < length; ++i)
        audio.setSample (0, i, 0.8f * (random.nextFloat() * 2.0f - 1.0f) * std::exp (-float (i) / 1500.0f));

    file.getParentDirectory().createDirectory();
    file.deleteFile();
    std::unique_ptr<juce::AudioFormatWriter> writer (
        juce::WavAudioFormat().createWriterFor (file.createOutputStream().release(), sampleRate, 1, 16, {}, 0));
    if (writer == nullptr)
    {
        ADD_FAILURE() << "cannot write: " << file.getFullPathName();
        return file;
    }
    writer->writeFromAudioSampleBuffer (audio, 0, length);
    return file;
}

juce::AudioBuffer<float> readWav (const juce::File& file, double* sampleRate)
{
    juce::WavAudioFormat wav;
    // The reader owns the stream; true also deletes it when no reader can be made.
    std::unique_ptr<juce::AudioFormatReader> reader (wav.createReaderFor (file.createInputStream().release(), true));
    if (reader == nullptr)
    {
        ADD_FAILURE() << "unreadable: " << file.getFullPathName();
        return {};
    }

    juce::AudioBuffer<float> audio (static_cast<int> (reader->numChannels), static_cast<int> (reader->lengthInSamples));
    reader->read (&audio, 0, audio.getNumSamples(), 0, true, true);
    if (sampleRate != nullptr)
        *sampleRate = reader->sampleRate;
    return audio;
}
} // namespace quarn_test
