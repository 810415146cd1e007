#include "AudioFileReader.h"

#include "audio/CheckedFlacReader.h"
#include "data/InputGuard.h"

#include <cstring>

#include <filesystem>
#include <type_traits>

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
    if (! convertInto (audio, *reader, targetSampleRate, askedToExit) || getReadFailure (*reader).isNotEmpty())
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
/** The most chunks a WAV or AIFF file may hold before its audio; real ones hold a handful. */
constexpr int maxHeaderChunks = 256;

/** What the framework's WAV reader is shown of a file: the format chunk and the sample data,
    behind a header of its own. The framework's reader turns every metadata chunk it meets into
    strings, allocating what a chunk claims and six strings per claimed cue point or loop,
    whatever the file holds; the product uses none of them, so none is shown. Positions past
    the header are the data chunk's bytes in the file. */
class WavAudioView final : public juce::InputStream
{
public:
    WavAudioView (juce::InputStream& stream, juce::MemoryBlock headerBytes, juce::int64 start, juce::int64 length)
        : source (stream), header (std::move (headerBytes)), dataStart (start), dataLength (juce::jmax ((juce::int64) 0, length))
    {
    }

    /** The bytes of sample data the file holds. */
    juce::int64 getDataBytes() const noexcept { return dataLength; }

    /** From here on the view deletes the stream when it goes. */
    void ownSource() { owned.reset (&source); }

    juce::int64 getTotalLength() override { return (juce::int64) header.getSize() + dataLength; }
    bool isExhausted() override { return position >= getTotalLength(); }
    juce::int64 getPosition() override { return position; }

    bool setPosition (juce::int64 newPosition) override
    {
        position = juce::jlimit ((juce::int64) 0, getTotalLength(), newPosition);
        return true;
    }

    int read (void* destination, int numBytes) override
    {
        auto* out = static_cast<char*> (destination);
        auto wanted = (juce::int64) juce::jmax (0, numBytes);
        wanted = juce::jmin (wanted, getTotalLength() - position);
        int done = 0;

        const auto headerSize = (juce::int64) header.getSize();
        if (position < headerSize && wanted > 0)
        {
            const auto count = (int) juce::jmin (wanted, headerSize - position);
            std::memcpy (out, static_cast<const char*> (header.getData()) + position, (size_t) count);
            position += count;
            wanted -= count;
            done += count;
        }

        if (wanted > 0)
        {
            const auto at = dataStart + (position - headerSize);
            if (source.getPosition() != at && ! source.setPosition (at))
                return done;
            const auto got = juce::jmax (0, source.read (out + done, (int) wanted));
            position += got;
            done += got;
        }

        return done;
    }

private:
    juce::InputStream& source;
    std::unique_ptr<juce::InputStream> owned;
    const juce::MemoryBlock header;
    const juce::int64 dataStart;
    const juce::int64 dataLength;
    juce::int64 position = 0;
};

/** Why a stream that starts as a WAV file may not be read, empty when it may, in which case
    view is what the framework's reader is to see of it; the view is left empty for a stream
    that is no WAV file at all. The chunks are walked as the framework's reader walks them.
    Leaves the stream where it was. */
juce::String checkWavBeforeReading (juce::InputStream& stream, std::unique_ptr<WavAudioView>& view)
{
    const auto start = stream.getPosition();
    const auto total = stream.getTotalLength();
    const juce::ScopeGuard rewind { [&stream, start] { stream.setPosition (start); } };

    char id[4] {};
    if (stream.read (id, 4) != 4)
        return {};

    const auto isRf64 = std::memcmp (id, "RF64", 4) == 0;
    if (! isRf64 && std::memcmp (id, "RIFF", 4) != 0)
        return {};

    const auto riffLength = (juce::int64) (juce::uint32) stream.readInt();
    if (stream.read (id, 4) != 4 || std::memcmp (id, "WAVE", 4) != 0)
        return {};

    auto end = start + 8 + riffLength;
    juce::int64 rf64DataLength = 0;
    if (isRf64)
    {
        const auto length = (juce::uint32) (stream.read (id, 4) == 4 && std::memcmp (id, "ds64", 4) == 0 ? stream.readInt() : 0);
        if (length < 28)
            return "The file's 64-bit size chunk is missing or damaged.";

        const auto chunkEnd = stream.getPosition() + length + (length & 1u);
        end = start + 8 + stream.readInt64();
        rf64DataLength = stream.readInt64();
        stream.setPosition (chunkEnd);
    }

    juce::MemoryBlock format;
    juce::uint32 formatLength = 0;
    juce::int64 dataStart = -1;
    juce::int64 dataLength = 0;

    for (int chunk = 0; (format.isEmpty() || dataStart < 0) && stream.getPosition() < end && ! stream.isExhausted(); ++chunk)
    {
        if (chunk == maxHeaderChunks)
            return "The file holds too many chunks before its audio.";
        if (stream.read (id, 4) != 4)
            break;

        const auto length = (juce::uint32) stream.readInt();
        const auto bodyStart = stream.getPosition();
        auto chunkEnd = bodyStart + (juce::int64) length + (length & 1u);

        if (std::memcmp (id, "fmt ", 4) == 0 && format.isEmpty())
        {
            // The framework's reader looks at no more of a format chunk than its extensible form.
            if (length < 16)
                return "The file's format chunk is too short.";
            formatLength = juce::jmin (length, (juce::uint32) 40);
            format.setSize (formatLength, true);
            stream.read (format.getData(), (int) formatLength);
        }
        else if (std::memcmp (id, "data", 4) == 0 && dataStart < 0)
        {
            dataStart = bodyStart;
            dataLength = isRf64 && rf64DataLength > 0 ? rf64DataLength : (juce::int64) length;
            chunkEnd = bodyStart + dataLength + (dataLength & 1);
        }

        if (chunkEnd < bodyStart || ! stream.setPosition (chunkEnd))
            break;
    }

    if (format.isEmpty())
        return "The file holds no format chunk.";

    const auto channels = juce::ByteOrder::littleEndianShort (static_cast<const char*> (format.getData()) + 2);
    if (channels > maxFileChannels)
        return "The file declares " + juce::String (channels) + " channels.";

    // Only the bytes the file holds are shown; the claimed length still goes to the reader,
    // which bounds it by them.
    const auto shownData = dataStart < 0 ? 0 : total >= 0 ? juce::jlimit ((juce::int64) 0, dataLength, total - dataStart) : dataLength;

    juce::MemoryOutputStream header;
    header.write ("RF64", 4);
    header.writeInt (-1);
    header.write ("WAVE", 4);
    header.write ("ds64", 4);
    header.writeInt (28);
    const auto formatBytes = 8 + (juce::int64) formatLength + (formatLength & 1u);
    const auto shownHeaderSize = 12 + 36 + formatBytes + 8;
    header.writeInt64 (shownHeaderSize - 8 + shownData);
    header.writeInt64 (dataStart < 0 ? 0 : dataLength);
    header.writeInt64 (0);
    header.writeInt (0);
    header.write ("fmt ", 4);
    header.writeInt ((int) formatLength);
    header.write (format.getData(), formatLength);
    if ((formatLength & 1u) != 0)
        header.writeByte (0);
    header.write ("data", 4);
    header.writeInt (-1);

    view = std::make_unique<WavAudioView> (stream, header.getMemoryBlock(), dataStart < 0 ? 0 : dataStart, shownData);
    return {};
}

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
juce::String checkAiffBeforeReading (juce::InputStream& stream, std::unique_ptr<WavAudioView>&)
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
                if (chunk == maxHeaderChunks)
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
void boundPcmLength (juce::AudioFormatReader& reader, juce::int64 totalBytes)
{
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
    /** Why the stream may not be read, empty when it may; may give a view of the stream for
        the framework's reader to read instead. */
    using PreCheck = juce::String (*) (juce::InputStream&, std::unique_ptr<WavAudioView>&);

    CheckedAudioFormat (PreCheck before, bool uncompressed) : preCheck (before), isPcm (uncompressed) {}

    juce::AudioFormatReader* createReaderFor (juce::InputStream* stream, bool deleteStreamIfOpeningFails) override
    {
        if (stream == nullptr)
            return nullptr;

        // Deleted on every way out but success when the caller hands it over.
        std::unique_ptr<juce::InputStream> handedOver (deleteStreamIfOpeningFails ? stream : nullptr);
        std::unique_ptr<WavAudioView> view;

        if (preCheck != nullptr)
            if (auto problem = preCheck (*stream, view); problem.isNotEmpty())
            {
                lastHeaderRefusal = problem;
                return nullptr;
            }

        juce::InputStream* shown = view != nullptr ? static_cast<juce::InputStream*> (view.get()) : stream;
        std::unique_ptr<juce::AudioFormatReader> reader (Format::createReaderFor (shown, false));
        if (reader == nullptr)
        {
            if constexpr (std::is_same_v<Format, CheckedFlacFormat>)
                if (const auto refusal = CheckedFlacFormat::getLastRefusal(); refusal.isNotEmpty())
                    lastHeaderRefusal = refusal;
            return nullptr;
        }

        lastHeaderRefusal = checkDecodedHeader (*reader);
        if (lastHeaderRefusal.isEmpty() && isPcm && ! isPcmSampleSize (reader->bitsPerSample))
            lastHeaderRefusal = "The file declares samples of " + juce::String (reader->bitsPerSample) + " bits.";

        if (lastHeaderRefusal.isNotEmpty())
        {
            reader->input = nullptr;
            return nullptr;
        }

        if (isPcm)
            boundPcmLength (*reader, view != nullptr ? view->getDataBytes() : stream->getTotalLength());

        // The reader owns what it reads from now on, and a view the stream beneath it.
        handedOver.release();
        if (view != nullptr)
        {
            view->ownSource();
            view.release();
        }
        return reader.release();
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

juce::String getReadFailure (const juce::AudioFormatReader& reader)
{
    const auto* failing = dynamic_cast<const FailingReader*> (&reader);
    return failing != nullptr ? failing->getReadFailure() : juce::String();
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

namespace
{
struct Signature
{
    const char* formatName;
    const char* kind;
    const char* first;
    const char* atEight;
};

constexpr Signature signatures[] {
    { "WAV file", "WAV", "RIFF", "WAVE" },
    { "WAV file", "WAV", "RF64", "WAVE" },
    { "AIFF file", "AIFF", "FORM", "AIFF" },
    { "AIFF file", "AIFF", "FORM", "AIFC" },
    { "FLAC file", "FLAC", "fLaC", nullptr },
    { "Ogg-Vorbis file", "Ogg Vorbis", "OggS", nullptr },
};

const Signature* findSignature (juce::InputStream& stream)
{
    const auto start = stream.getPosition();
    char head[12] {};
    const auto got = stream.read (head, (int) sizeof (head));
    stream.setPosition (start);

    for (const auto& signature : signatures)
        if (got >= 4 && std::memcmp (head, signature.first, 4) == 0
            && (signature.atEight == nullptr || (got >= 12 && std::memcmp (head + 8, signature.atEight, 4) == 0)))
            return &signature;
    return nullptr;
}

juce::AudioFormat* findFormatNamed (juce::AudioFormatManager& formats, const juce::String& name)
{
    for (int i = 0; i < formats.getNumKnownFormats(); ++i)
        if (formats.getKnownFormat (i)->getFormatName() == name)
            return formats.getKnownFormat (i);
    return nullptr;
}

bool readsAnyOf (juce::AudioFormat& format, const juce::StringArray& extensions)
{
    for (auto extension : format.getFileExtensions())
        if (extensions.contains (extension.trimCharactersAtStart (".").toLowerCase()))
            return true;
    return false;
}
} // namespace

juce::AudioFormat* findFormatByContent (juce::AudioFormatManager& formats, juce::InputStream& stream)
{
    const auto* signature = findSignature (stream);
    return signature != nullptr ? findFormatNamed (formats, signature->formatName) : nullptr;
}

std::unique_ptr<juce::AudioFormatReader> createReaderByContent (juce::AudioFormatManager& formats, const juce::File& file,
                                                                const juce::StringArray& chosenExtensions,
                                                                juce::String& problem, juce::String& note)
{
    problem.clear();
    note.clear();
    auto stream = file.createInputStream();
    if (stream == nullptr)
        return {};

    const auto* signature = findSignature (*stream);
    auto* byContent = signature != nullptr ? findFormatNamed (formats, signature->formatName) : nullptr;
    auto* byName = formats.findFormatForFileExtension (file.getFileExtension());
    auto* format = byContent != nullptr ? byContent : byName;
    if (format == nullptr)
        return {};

    if (byContent != nullptr && byContent != byName)
        note = "named " + (file.getFileExtension().isNotEmpty() ? "\"" + file.getFileExtension() + "\"" : juce::String ("without an extension"))
               + " but holds " + signature->kind + " audio";

    if (! chosenExtensions.isEmpty() && ! readsAnyOf (*format, chosenExtensions))
    {
        problem = "holds " + juce::String (signature != nullptr ? signature->kind : "its") + " audio" + formatNotChosenEnding;
        return {};
    }

    lastHeaderRefusal.clear();
    std::unique_ptr<juce::AudioFormatReader> reader (format->createReaderFor (stream.release(), true));
    problem = reader == nullptr ? lastHeaderRefusal : juce::String();
    return reader;
}

void registerCheckedFormats (juce::AudioFormatManager& formats)
{
    // As the framework's basic formats on this platform, WAV first as the default.
    formats.registerFormat (new CheckedAudioFormat<juce::WavAudioFormat> (checkWavBeforeReading, true), true);
    formats.registerFormat (new CheckedAudioFormat<juce::AiffAudioFormat> (checkAiffBeforeReading, true), false);
   #if JUCE_USE_FLAC
    formats.registerFormat (new CheckedAudioFormat<CheckedFlacFormat> (nullptr, false), false);
   #endif
   #if JUCE_USE_OGGVORBIS
    formats.registerFormat (new CheckedAudioFormat<juce::OggVorbisAudioFormat> (nullptr, false), false);
   #endif
   #if JUCE_USE_MP3AUDIOFORMAT
    formats.registerFormat (new CheckedAudioFormat<juce::MP3AudioFormat> (nullptr, false), false);
   #endif
}

} // namespace audio
