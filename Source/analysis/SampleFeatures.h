#pragma once

#include <juce_audio_formats/juce_audio_formats.h>
#include <juce_graphics/juce_graphics.h>

#include <memory>
#include <utility>
#include <vector>

namespace analysis
{
/** Frames of band levels in dB: one list of band levels per analysis frame. */
using SpectrogramRows = std::vector<std::vector<float>>;

namespace featureConstants
{
inline constexpr int analysisRate = 44100;
inline constexpr int windowLength = 13230;      // 0.3 s at the analysis rate
inline constexpr int frameOrder = 14;
inline constexpr int frameSize = 1 << frameOrder;
inline constexpr int hop = 512;
inline constexpr int numFrames = 1 + windowLength / hop;
inline constexpr int numBands = 67;
inline constexpr float floorDb = -80.0f;
/** The feature vector: 14 category probabilities, one level per frame, the dominant band. */
inline constexpr int dnaSize = 14 + numFrames + 1;
} // namespace featureConstants

/** Turns the first 0.3 s of a sample into a band spectrogram in dB and the band features of
    its feature vector. Used by one thread at a time; prepare, then compute. */
class SampleFeatures
{
public:
    SampleFeatures();
    virtual ~SampleFeatures();

    /** Fills the analysis window from a buffer; empty text on success, else
        "No audio data" or "Buffer is too quiet". */
    juce::String prepareAnalysisAudio (const juce::AudioBuffer<float>& source, double sampleRate, float silenceThresholdDb);

    /** Fills the analysis window from a file; empty text on success, else what failed. The
        reader is chosen by what the file holds, among the chosen formats. */
    juce::String prepareAnalysisAudio (const juce::File& file, float silenceThresholdDb);

    /** The extensions (lower case, no dots) of the formats a file may hold to be read; all
        the registered formats while empty. */
    void setChosenExtensions (const juce::StringArray& extensions) { chosenExtensions = extensions; }

    /** Set by the last file prepared when its name says another format than it holds, and
        cleared by taking it. */
    juce::String takeFormatNote() noexcept { return std::exchange (formatNote, {}); }

    /** Fills the analysis window from the start of what a reader decodes: only the window is
        read, however long the audio says it is. */
    juce::String prepareAnalysisAudio (std::unique_ptr<juce::AudioFormatReader> reader, float silenceThresholdDb);

    /** 26 frames of 67 band levels in -80..0 dB; empty when nothing is prepared. */
    SpectrogramRows computeSpectrogramDb() const;

    /** How many frames computeSpectrogramDb() gives, without transforming any. */
    int getNumSpectrogramFrames() const noexcept;

    /** One level per row relative to the loudest row, then the dominant band position (0..1). */
    static std::vector<double> computeBandFeatures (const SpectrogramRows& rows);

    /** Frames across, bands up, coloured by level. */
    static juce::Image renderSpectrogramImage (const SpectrogramRows& rows);

    juce::AudioFormatManager& getFormatManager() noexcept { return formats; }
    const juce::AudioBuffer<float>& getAnalysisBuffer() const noexcept { return analysisBuffer; }
    int getAnalysisSampleRate() const noexcept { return analysisSampleRate; }
    int getAnalysisChannels() const noexcept { return analysisChannels; }
    float getSourceDuration() const noexcept { return sourceDuration; }

private:
    struct Transform;

    void startPreparation (int numChannels, float duration);
    juce::String finishPreparation (float silenceThresholdDb);

    juce::AudioFormatManager formats;
    juce::StringArray chosenExtensions;
    juce::String formatNote;
    juce::AudioBuffer<float> analysisBuffer;
    int analysisSampleRate = -1;
    int analysisChannels = -1;
    float sourceDuration = -1.0f;
    std::unique_ptr<Transform> transform;
};

/** Scales every channel by min(maximum gain, 1 / peak) when the buffer has a peak above 0. */
void normaliseToPeak (juce::AudioBuffer<float>& buffer, float maximumGain);

/** Each pair of hexadecimal digits (the last may stand alone) as one byte. */
juce::MemoryBlock hexToBytes (const juce::String& text);

/** The first four bytes of the text as a little-endian IEEE single; 0 when there are fewer. */
float hexToFloat (const juce::String& text);

/** (index, value) pairs, largest value first. */
std::vector<std::pair<int, float>> argsort (const std::vector<float>& values);
} // namespace analysis
