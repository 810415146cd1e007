#pragma once

#include <juce_core/juce_core.h>

#include <vector>

/** Small audio files whose headers are written byte by byte, so that a test can claim what no
    encoder would write: rates, channel counts, sample sizes and lengths outside any sense. */
namespace quarn_test::crafted_audio
{
juce::MemoryBlock wav (double sampleRate, int channels, int bitsPerSample, int frames,
                       juce::uint32 declaredDataBytes = 0);

struct AiffHeader
{
    int channels = 2;
    int frames = 441;
    int bitsPerSample = 16;
    double sampleRate = 44100.0;
    /** Frames of audio actually stored; -1 stores as many as the header declares. */
    int storedFrames = -1;
    /** Without the sound chunk, the framework's reader takes the declared frames as they stand. */
    bool withSoundChunk = true;
    /** Chunks written between the common and the sound chunk, each id followed by its body. */
    std::vector<std::pair<juce::String, juce::MemoryBlock>> extraChunks;
    /** Length written for the last extra chunk instead of its body's size, when not negative. */
    juce::int64 lastExtraChunkClaim = -1;
};

juce::MemoryBlock aiff (const AiffHeader&);

/** A short FLAC stream whose stream info claims the given rate. */
juce::MemoryBlock flacClaiming (int sampleRate);

/** A short 16-bit stereo FLAC stream, as the framework's writer makes it, whose stream info
    then claims other channels, rate, length and sample size than its frames hold. */
juce::MemoryBlock flacDisagreeing (int channels, int sampleRate, juce::uint64 totalSamples, int bitsPerSample = 16);

/** A WAV file ending in a chunk of the given id that claims the given length and holds the
    body; with audio, a short stereo format and data chunk come first. */
juce::MemoryBlock wavWithChunk (const char* id, juce::uint32 claimedBytes, const juce::MemoryBlock& body, bool withAudio);

/** A short Ogg Vorbis stream whose identification header claims the given rate (the page
    checksum is written anew, so the stream still opens). */
juce::MemoryBlock oggClaiming (int sampleRate);

struct Case
{
    juce::String label;
    juce::String extension;
    juce::MemoryBlock bytes;
};

/** Files no reader may decode: each held a loader thread, asked for gigabytes or crashed. */
std::vector<Case> absurdHeaders();
} // namespace quarn_test::crafted_audio
