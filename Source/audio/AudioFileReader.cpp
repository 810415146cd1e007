#include "AudioFileReader.h"

#include <filesystem>

namespace audio
{
namespace
{
constexpr double maximumSeconds = 10.0;
constexpr double fadeOutSeconds = 0.5;
constexpr float maximumNormaliseGain = 2.0f;

void convertInto (juce::AudioBuffer<float>& destination, juce::AudioFormatReader& reader,
                  juce::int64 sourceLength, double targetSampleRate)
{
    const auto fileSampleRate = reader.sampleRate;
    const auto numSamples = destination.getNumSamples();

    if (fileSampleRate == targetSampleRate)
    {
        reader.read (&destination, 0, numSamples, 0, true, true);
        return;
    }

    juce::AudioFormatReaderSource source (&reader, false);
    juce::ResamplingAudioSource resampler (&source, false, juce::jmin ((int) reader.numChannels, 2));
    resampler.setResamplingRatio (fileSampleRate / targetSampleRate);
    resampler.prepareToPlay ((int) sourceLength, targetSampleRate);
    destination.clear();
    resampler.getNextAudioBlock (juce::AudioSourceChannelInfo (&destination, 0, numSamples));
    resampler.releaseResources();
}
} // namespace

ReferenceCountedBuffer::Ptr readAudioFile (const juce::File& file,
                                           const juce::String& name,
                                           double targetSampleRate,
                                           const std::function<bool()>& shouldExit)
{
    // A folder opens as a stream that never yields data, and opening a FIFO waits for a
    // writer: only a regular file is read.
    std::error_code error;
    if (std::filesystem::status (file.getFullPathName().toStdString(), error).type() != std::filesystem::file_type::regular
        || error)
        return {};

    auto stream = file.createInputStream();
    if (stream == nullptr)
        return {};

    return readAudioStream (std::move (stream), name, targetSampleRate, shouldExit);
}

ReferenceCountedBuffer::Ptr readAudioStream (std::unique_ptr<juce::InputStream> stream,
                                             const juce::String& name,
                                             double targetSampleRate,
                                             const std::function<bool()>& shouldExit)
{
    const auto askedToExit = [&shouldExit] { return shouldExit != nullptr && shouldExit(); };

    if (stream == nullptr || askedToExit())
        return {};

    juce::AudioFormatManager formats;
    formats.registerBasicFormats();
    const std::unique_ptr<juce::AudioFormatReader> reader (formats.createReaderFor (std::move (stream)));

    if (reader == nullptr)
        return {};

    // Rates are checked for being positive, not just non-zero: a negative rate would give a
    // negative buffer size.
    const auto fileSampleRate = reader->sampleRate;
    if (! (targetSampleRate > 0.0) || ! (fileSampleRate > 0.0))
        return {};

    const auto sourceLength = juce::jmin (reader->lengthInSamples, (juce::int64) (fileSampleRate * maximumSeconds));
    if (sourceLength <= 0)
        return {};

    const auto length = (int) ((double) sourceLength * targetSampleRate / fileSampleRate);
    if (length <= 0)
        return {};

    if (askedToExit())
        return {};

    ReferenceCountedBuffer::Ptr result (new ReferenceCountedBuffer (name, 2, length, targetSampleRate));
    auto& audio = result->getAudio();
    convertInto (audio, *reader, sourceLength, targetSampleRate);

    if (askedToExit())
        return {};

    if (reader->numChannels == 1)
        audio.copyFrom (1, 0, audio, 0, 0, length);

    if (askedToExit())
        return {};

    if (length == (int) (targetSampleRate * maximumSeconds))
    {
        const auto fadeLength = juce::jmin (length, (int) (targetSampleRate * fadeOutSeconds));
        for (int channel = 0; channel < audio.getNumChannels(); ++channel)
            audio.applyGainRamp (channel, length - fadeLength, fadeLength, 1.0f, 0.0f);
    }

    if (askedToExit())
        return {};

    const auto peak = audio.getMagnitude (0, length);
    if (peak > 0.0f)
        audio.applyGain (juce::jmin (maximumNormaliseGain, 1.0f / peak));

    return result;
}
} // namespace audio
