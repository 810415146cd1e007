/*
 * Renders a generator, a function from channel and sample index to a level, into a buffer and
 * writes it out as a WAV file that a test can read back. The sine and constant helpers build such
 * generators, and neverExit is the should-exit answer for reads that are meant to run to their
 * end.
 */
#pragma once

#include <juce_audio_formats/juce_audio_formats.h>

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <memory>

// Small audio files made in code for the reader tests.
namespace audio_test_files
{
using Generator = std::function<float (int channel, int sample)>;

/** Writes a 32-bit float WAV, so that levels above 1.0 survive. */
inline juce::File writeWav (const juce::File& file, double sampleRate, int channels, int numSamples, const Generator& generator)
{
    juce::AudioBuffer<float> audio (channels, numSamples);
    for (int channel = 0; channel < channels; ++channel)
        for (int i = 0; i < numSamples; ++i)
            audio.setSample (channel, i, generator (channel, i));

    // A JUCE output stream opened on an existing file appends to it, so a file of the same name
    // has to go first.
    file.deleteFile();
    juce::WavAudioFormat wav;
    // The writer takes over the released stream, and its destruction on return completes the file
    // before a test opens it.
    std::unique_ptr<juce::AudioFormatWriter> writer (
        wav.createWriterFor (file.createOutputStream().release(), sampleRate, (unsigned int) channels, 32, {}, 0));
    EXPECT_NE (writer, nullptr);
    if (writer != nullptr)
        writer->writeFromAudioSampleBuffer (audio, 0, numSamples);
    return file;
}

inline Generator sine (float amplitude, double frequency, double sampleRate)
{
    return [=] (int, int i) { return amplitude * (float) std::sin (juce::MathConstants<double>::twoPi * frequency * i / sampleRate); };
}

inline Generator constant (float level)
{
    return [=] (int, int) { return level; };
}

inline bool neverExit() { return false; }
} // namespace audio_test_files
