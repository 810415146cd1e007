#include "AudioFileReader.h"

#include "data/InputGuard.h"

#include <cstring>

#include <filesystem>

namespace audio
{
namespace
{
constexpr double maximumSeconds = 10.0;
constexpr double fadeOutSeconds = 0.5;
constexpr float maximumNormaliseGain = 2.0f;
/** Frames decoded (or made by the resampler) between two looks at shouldExit. */
constexpr int decodeBlockFrames = 16384;

/** False when asked to exit before the destination was filled. The resampler is prepared for
    one block, not for the whole file: its buffer grows with the ratio of the rates. */
bool convertInto (juce::AudioBuffer<float>& destination, juce::AudioFormatReader& reader, double targetSampleRate,
                  const std::function<bool()>& askedToExit)
{
    const auto numSamples = destination.getNumSamples();

    if (reader.sampleRate == targetSampleRate)
    {
        for (int start = 0; start < numSamples; start += decodeBlockFrames)
        {
            if (askedToExit())
                return false;
            reader.read (&destination, start, juce::jmin (decodeBlockFrames, numSamples - start), start, true, true);
        }
        return true;
    }

    juce::AudioFormatReaderSource source (&reader, false);
    juce::ResamplingAudioSource resampler (&source, false, juce::jmin ((int) reader.numChannels, 2));
    resampler.setResamplingRatio (reader.sampleRate / targetSampleRate);
    resampler.prepareToPlay (decodeBlockFrames, targetSampleRate);
    destination.clear();

    for (int start = 0; start < numSamples; start += decodeBlockFrames)
    {
        if (askedToExit())
            return false;
        resampler.getNextAudioBlock (
            juce::AudioSourceChannelInfo (&destination, start, juce::jmin (decodeBlockFrames, numSamples - start)));
    }

    resampler.releaseResources();
    return true;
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

    // The file's rate passed checkDecodedHeader when the reader was made; the target's is
    // checked for being positive, not just non-zero: a negative rate would give a negative
    // buffer size.
    const auto fileSampleRate = reader->sampleRate;
    if (! (targetSampleRate > 0.0) || checkDecodedHeader (*reader).isNotEmpty())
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
    if (! convertInto (audio, *reader, targetSampleRate, askedToExit))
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

juce::String checkWavBeforeReading (juce::InputStream& stream)
{
    return readDeclaredWavChannels (stream) > maxFileChannels ? juce::String ("The file declares too many channels.")
                                                              : juce::String();
}

/** The most chunks an AIFF file may hold; real ones hold a handful. */
constexpr int maxAiffChunks = 256;

/** The framework's AIFF reader allocates whatever an instrument chunk's length claims, and
    steps through a category chunk's tags reading up to two bytes past their end unless the
    chunk ends in zeros: every chunk but the sound data must lie inside the file, a category
    chunk must end in two zero bytes and be valid text. */
juce::String checkAiffChunk (juce::InputStream& stream, const char* id, juce::uint32 length, juce::int64 remaining)
{
    if (std::memcmp (id, "SSND", 4) == 0)
        return {};

    if ((juce::int64) length > remaining)
        return "A chunk of the file runs past its end.";

    if (std::memcmp (id, "cate", 4) != 0)
        return {};

    juce::MemoryBlock body;
    if (length < 6 || stream.readIntoMemoryBlock (body, (ssize_t) length) != (size_t) length)
        return "The file's category chunk is damaged.";

    const auto* bytes = static_cast<const char*> (body.getData());
    if (bytes[length - 1] != 0 || bytes[length - 2] != 0 || ! data::InputGuard::isValidUtf8 (bytes, length))
        return "The file's category chunk is damaged.";

    return {};
}

/** Walks every chunk of an AIFF or AIFF-C file the framework's reader would visit. Leaves the
    stream where it was. */
juce::String checkAiffBeforeReading (juce::InputStream& stream)
{
    const auto start = stream.getPosition();
    const auto total = stream.getTotalLength();
    juce::String problem;
    char id[4] {};

    if (stream.read (id, 4) == 4 && std::memcmp (id, "FORM", 4) == 0)
    {
        const auto formEnd = stream.getPosition() + 4 + (juce::int64) (juce::uint32) stream.readIntBigEndian();
        if (stream.read (id, 4) == 4 && (std::memcmp (id, "AIFF", 4) == 0 || std::memcmp (id, "AIFC", 4) == 0))
        {
            // Without a sound chunk the framework's reader reads from an offset it never set.
            problem = "The file holds no sound chunk.";
            auto hasSound = false;
            const auto end = total >= 0 ? juce::jmin (formEnd, total) : formEnd;
            for (int chunk = 0; (problem.isEmpty() || ! hasSound) && stream.getPosition() < end; ++chunk)
            {
                if (chunk == maxAiffChunks)
                {
                    problem = "The file holds too many chunks.";
                    break;
                }
                if (stream.read (id, 4) != 4)
                    break;

                const auto length = (juce::uint32) stream.readIntBigEndian();
                const auto bodyStart = stream.getPosition();
                const auto remaining = total >= 0 ? total - bodyStart : (juce::int64) length;
                const auto chunkProblem = checkAiffChunk (stream, id, length, remaining);
                hasSound = hasSound || std::memcmp (id, "SSND", 4) == 0;
                problem = chunkProblem.isNotEmpty() ? chunkProblem : hasSound ? juce::String() : problem;
                if (chunkProblem.isNotEmpty())
                    break;

                const auto next = bodyStart + (juce::int64) length + (length & 1u);
                if (next <= bodyStart - 8 || ! stream.setPosition (next) || stream.getPosition() != next)
                    break;
            }
        }
    }

    stream.setPosition (start);
    return problem;
}

/** The frames a header may claim are bounded by the bytes of an uncompressed file: a damaged
    or cut file reads what it holds, and its length is no longer a promise of gigabytes. */
void boundPcmLength (juce::AudioFormatReader& reader)
{
    const auto totalBytes = reader.input != nullptr ? reader.input->getTotalLength() : -1;
    const auto frameBits = (juce::int64) reader.numChannels * (juce::int64) reader.bitsPerSample;
    if (totalBytes >= 0 && frameBits > 0)
        reader.lengthInSamples = juce::jmin (reader.lengthInSamples, totalBytes * 8 / frameBits);
}

/** The sizes the framework's WAV and AIFF readers convert; with any other they leave the
    destination as it was. */
bool isPcmSampleSize (unsigned int bits)
{
    return bits == 8 || bits == 16 || bits == 24 || bits == 32;
}

/** Why the last decoded header a checked format saw on this thread was refused. */
thread_local juce::String lastHeaderRefusal;

/** A framework format whose readers are handed out only for headers that pass the checks:
    some before the framework reads the header (where its reader itself trips), the rest on
    the reader it made. */
template <typename Format>
class CheckedAudioFormat final : public Format
{
public:
    using PreCheck = juce::String (*) (juce::InputStream&);

    CheckedAudioFormat (PreCheck before, bool uncompressed) : preCheck (before), isPcm (uncompressed) {}

    juce::AudioFormatReader* createReaderFor (juce::InputStream* stream, bool deleteStreamIfOpeningFails) override
    {
        if (stream == nullptr)
            return nullptr;

        if (preCheck != nullptr && preCheck (*stream).isNotEmpty())
        {
            if (deleteStreamIfOpeningFails)
                delete stream;
            return nullptr;
        }

        std::unique_ptr<juce::AudioFormatReader> reader (Format::createReaderFor (stream, deleteStreamIfOpeningFails));
        if (reader == nullptr)
            return nullptr;

        lastHeaderRefusal = checkDecodedHeader (*reader);
        if (lastHeaderRefusal.isEmpty() && isPcm && ! isPcmSampleSize (reader->bitsPerSample))
            lastHeaderRefusal = "The file declares samples of " + juce::String (reader->bitsPerSample) + " bits.";

        if (lastHeaderRefusal.isEmpty())
        {
            if (isPcm)
                boundPcmLength (*reader);
            return reader.release();
        }

        if (! deleteStreamIfOpeningFails)
            reader->input = nullptr;
        return nullptr;
    }

private:
    const PreCheck preCheck;
    const bool isPcm;
};
} // namespace

juce::String checkDecodedHeader (const juce::AudioFormatReader& reader)
{
    if (reader.numChannels < 1 || reader.numChannels > (unsigned int) maxFileChannels)
        return "The file declares " + juce::String (reader.numChannels) + " channels.";

    // The framework's readers convert 8, 16, 24, 32 and 64 bit samples; anything else reads
    // nothing, and frames wider than a reader's buffer never advance it.
    if (reader.bitsPerSample < 1 || reader.bitsPerSample > 64)
        return "The file declares samples of " + juce::String (reader.bitsPerSample) + " bits.";

    if (auto problem = data::InputGuard::checkSampleRate (reader.sampleRate); problem.isNotEmpty())
        return problem;

    if (reader.lengthInSamples < 0)
        return "The file declares a negative length.";

    return {};
}

std::unique_ptr<juce::AudioFormatReader> createCheckedReader (juce::AudioFormatManager& formats,
                                                              std::unique_ptr<juce::InputStream> stream,
                                                              juce::String& problem)
{
    lastHeaderRefusal.clear();
    std::unique_ptr<juce::AudioFormatReader> reader (formats.createReaderFor (std::move (stream)));
    problem = reader == nullptr ? lastHeaderRefusal : juce::String();
    return reader;
}

std::unique_ptr<juce::AudioFormatReader> createCheckedReader (juce::AudioFormatManager& formats, const juce::File& file,
                                                              juce::String& problem)
{
    lastHeaderRefusal.clear();
    std::unique_ptr<juce::AudioFormatReader> reader (formats.createReaderFor (file));
    problem = reader == nullptr ? lastHeaderRefusal : juce::String();
    return reader;
}

void registerCheckedFormats (juce::AudioFormatManager& formats)
{
    // As the framework's basic formats on this platform, WAV first as the default.
    formats.registerFormat (new CheckedAudioFormat<juce::WavAudioFormat> (checkWavBeforeReading, true), true);
    formats.registerFormat (new CheckedAudioFormat<juce::AiffAudioFormat> (checkAiffBeforeReading, true), false);
   #if JUCE_USE_FLAC
    formats.registerFormat (new CheckedAudioFormat<juce::FlacAudioFormat> (nullptr, false), false);
   #endif
   #if JUCE_USE_OGGVORBIS
    formats.registerFormat (new CheckedAudioFormat<juce::OggVorbisAudioFormat> (nullptr, false), false);
   #endif
   #if JUCE_USE_MP3AUDIOFORMAT
    formats.registerFormat (new CheckedAudioFormat<juce::MP3AudioFormat> (nullptr, false), false);
   #endif
}

} // namespace audio
