#include "WavFiles.h"

#include <gtest/gtest.h>
#include <juce_audio_formats/juce_audio_formats.h>

namespace quarn_test
{
juce::File writeLevelWav (const juce::File& file, float level, int numSamples, double sampleRate)
{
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

juce::AudioBuffer<float> readWav (const juce::File& file, double* sampleRate)
{
    juce::WavAudioFormat wav;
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
