#include "AudioFileReader.h"

#include <cstring>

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
    registerCheckedFormats (formats);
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
namespace
{
/** The channel count a RIFF/RF64 WAV header declares in its "fmt " chunk, or -1 when the
    stream does not hold one within the first chunks. Leaves the stream where it was. */
int readDeclaredWavChannels (juce::InputStream& stream)
{
    const auto start = stream.getPosition();
    int channels = -1;
    char id[4] {};
    if (stream.read (id, 4) == 4 && (std::memcmp (id, "RIFF", 4) == 0 || std::memcmp (id, "RF64", 4) == 0))
    {
        stream.skipNextBytes (4);
        if (stream.read (id, 4) == 4 && std::memcmp (id, "WAVE", 4) == 0)
        {
            // A bounded walk: a header that hides its format chunk past this is left to the framework's own checks.
            for (int chunk = 0; chunk < 64 && ! stream.isExhausted(); ++chunk)
            {
                if (stream.read (id, 4) != 4)
                    break;

                const auto length = static_cast<juce::uint32> (stream.readInt());
                if (std::memcmp (id, "fmt ", 4) == 0)
                {
                    stream.skipNextBytes (2);
                    channels = static_cast<juce::uint16> (stream.readShort());
                    break;
                }
                stream.skipNextBytes (static_cast<juce::int64> (length) + (length & 1u));
            }
        }
    }
    stream.setPosition (start);
    return channels;
}

class CheckedWavAudioFormat final : public juce::WavAudioFormat
{
public:
    juce::AudioFormatReader* createReaderFor (juce::InputStream* stream, bool deleteStreamIfOpeningFails) override
    {
        if (stream != nullptr && readDeclaredWavChannels (*stream) > maxWavChannels)
        {
            if (deleteStreamIfOpeningFails)
                delete stream;
            return nullptr;
        }
        return juce::WavAudioFormat::createReaderFor (stream, deleteStreamIfOpeningFails);
    }
};
} // namespace

void registerCheckedFormats (juce::AudioFormatManager& formats)
{
    // As the framework's basic formats on this platform, WAV first as the default.
    formats.registerFormat (new CheckedWavAudioFormat(), true);
    formats.registerFormat (new juce::AiffAudioFormat(), false);
   #if JUCE_USE_FLAC
    formats.registerFormat (new juce::FlacAudioFormat(), false);
   #endif
   #if JUCE_USE_OGGVORBIS
    formats.registerFormat (new juce::OggVorbisAudioFormat(), false);
   #endif
   #if JUCE_USE_MP3AUDIOFORMAT
    formats.registerFormat (new juce::MP3AudioFormat(), false);
   #endif
}

} // namespace audio
