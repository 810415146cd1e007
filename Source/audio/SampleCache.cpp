/*
 * Turns a loaded sample buffer into a "Sample" tree with embedded FLAC audio and back again.
 * Writing encodes the buffer and stores its rate, channel count and length beside the stream.
 * Reading distrusts those values: it checks types and bounds first, then decodes the stream once
 * through libFLAC just to count and verify, and after that allocates a buffer and decodes again
 * into it. StreamScan carries the state of the counting pass through the libFLAC callbacks.
 * Nothing is shared between calls, and a refused entry yields no buffer.
 */
#include "SampleCache.h"
#include "audio/AudioFileReader.h"
#include "audio/CheckedFlacReader.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <FLAC/stream_decoder.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>

namespace audio::SampleCache
{
namespace
{
// Gives nothing when the format lacks the bit depth, no writer can be made for this rate and
// channel count, or writing fails.
std::optional<juce::MemoryBlock> encodeFlac (const juce::AudioBuffer<float>& audio, double sampleRate)
{
    juce::FlacAudioFormat flac;

    if (! flac.getPossibleBitDepths().contains (bitsPerSample))
        return std::nullopt;

    // Declared before the stream and the writer, so it is destroyed after them on an early return;
    // both may still write into it while closing.
    juce::MemoryBlock data;
    auto stream = std::make_unique<juce::MemoryOutputStream> (data, false);
    std::unique_ptr<juce::AudioFormatWriter> writer (flac.createWriterFor (stream.get(), sampleRate,
                                                                          (unsigned int) audio.getNumChannels(),
                                                                          bitsPerSample, {}, flacQualityOptionIndex));
    // The unique_ptr still owns the stream at this point, so a failed writer creation frees it
    // here.
    if (writer == nullptr)
        return std::nullopt;

    stream.release(); // the writer owns it now

    if (! writer->writeFromAudioSampleBuffer (audio, 0, audio.getNumSamples()))
        return std::nullopt;

    writer->flush();
    writer.reset(); // finishes the stream and releases the output, which trims the block
    return data;
}

/** What a FLAC stream really holds, found by decoding it without keeping the audio. */
struct StreamScan
{
    // Borrowed, not copied: the memory block must stay alive and unchanged while the decoder runs.
    const juce::uint8* data = nullptr;
    size_t size = 0;
    size_t position = 0;
    // Counted per channel, like the block sizes added to decodedSamples.
    juce::uint64 sampleLimit = 0;

    bool hasStreamInfo = false;
    unsigned int channels = 0;
    unsigned int sampleRate = 0;
    // Taken from the header alone, where FLAC uses 0 for an unknown total; it proves nothing until
    // compared with decodedSamples.
    juce::uint64 declaredSamples = 0;
    juce::uint64 decodedSamples = 0;
    bool faulty = false;
};

// On entry *bytes is the room in the decoder's buffer, on return the number of bytes supplied.
// With 100 bytes of data, position 90 and room for 64, it copies 10; the next call reports the end
// of the stream.
FLAC__StreamDecoderReadStatus readScanData (const FLAC__StreamDecoder*, FLAC__byte buffer[], size_t* bytes, void* clientData)
{
    auto& scan = *static_cast<StreamScan*> (clientData);

    if (scan.position >= scan.size)
    {
        *bytes = 0;
        return FLAC__STREAM_DECODER_READ_STATUS_END_OF_STREAM;
    }

    const auto count = std::min (*bytes, scan.size - scan.position);
    std::memcpy (buffer, scan.data + scan.position, count);
    scan.position += count;
    *bytes = count;
    return FLAC__STREAM_DECODER_READ_STATUS_CONTINUE;
}

FLAC__StreamDecoderWriteStatus countScanFrame (const FLAC__StreamDecoder*, const FLAC__Frame* frame, const FLAC__int32* const[], void* clientData)
{
    auto& scan = *static_cast<StreamScan*> (clientData);

    // Frames must agree with the stream's header, and a stream holding more than the entry
    // claims is stopped at once rather than decoded to its end.
    scan.decodedSamples += frame->header.blocksize;

    // A frame arriving before the stream info is refused too, since there is nothing to compare it
    // with. With a limit of 10000 and blocks of 4096, the third frame brings the count to 12288
    // and stops the scan.
    if (! scan.hasStreamInfo
        || frame->header.channels != scan.channels
        || frame->header.sample_rate != scan.sampleRate
        || scan.decodedSamples > scan.sampleLimit)
    {
        scan.faulty = true;
        return FLAC__STREAM_DECODER_WRITE_STATUS_ABORT;
    }

    return FLAC__STREAM_DECODER_WRITE_STATUS_CONTINUE;
}

// Stores the header's claims for countScanFrame, which compares each frame with them, and for
// readEntry, which compares them with the entry.
void readScanInfo (const FLAC__StreamDecoder*, const FLAC__StreamMetadata* metadata, void* clientData)
{
    auto& scan = *static_cast<StreamScan*> (clientData);

    if (metadata->type != FLAC__METADATA_TYPE_STREAMINFO)
        return;

    const auto& info = metadata->data.stream_info;
    scan.hasStreamInfo = true;
    scan.channels = info.channels;
    scan.sampleRate = info.sample_rate;
    scan.declaredSamples = info.total_samples;
}

// The decoder can find its way back after an error and go on, so the fault is remembered here and
// no later good frame clears it.
void noteScanError (const FLAC__StreamDecoder*, FLAC__StreamDecoderErrorStatus, void* clientData)
{
    static_cast<StreamScan*> (clientData)->faulty = true;
}

/** Decodes the whole stream once, checking its frames and their checksums, and counts the
    samples it really holds; stops as soon as it holds more than sampleLimit. */
StreamScan scanFlacStream (const juce::MemoryBlock& data, juce::uint64 sampleLimit)
{
    StreamScan scan;
    scan.data = static_cast<const juce::uint8*> (data.getData());
    scan.size = data.getSize();
    scan.sampleLimit = sampleLimit;

    const std::unique_ptr<FLAC__StreamDecoder, decltype (&FLAC__stream_decoder_delete)> decoder (FLAC__stream_decoder_new(),
                                                                                                 &FLAC__stream_decoder_delete);
    if (decoder == nullptr)
    {
        scan.faulty = true;
        return scan;
    }

    // Has to come before the init call, as libFLAC accepts this setting only on a decoder that is
    // not yet initialised.
    FLAC__stream_decoder_set_md5_checking (decoder.get(), true);

    // The four null callbacks are seek, tell, length and end-of-file; a single forward pass needs
    // none of them.
    if (FLAC__stream_decoder_init_stream (decoder.get(), readScanData, nullptr, nullptr, nullptr, nullptr,
                                          countScanFrame, readScanInfo, noteScanError, &scan)
        != FLAC__STREAM_DECODER_INIT_STATUS_OK)
    {
        scan.faulty = true;
        return scan;
    }

    if (! FLAC__stream_decoder_process_until_end_of_stream (decoder.get()))
        scan.faulty = true;

    // Finishing compares the decoded audio with the checksum the stream carries.
    if (! FLAC__stream_decoder_finish (decoder.get()))
        scan.faulty = true;

    return scan;
}

// Strings, booleans and doubles are turned away, because var would otherwise convert them to a
// number silently.
bool isInteger (const juce::var& value)
{
    return value.isInt() || value.isInt64();
}

bool isNumber (const juce::var& value)
{
    return isInteger (value) || value.isDouble();
}

/** A stored number for a message: the framework's own text form of a double converts it to an
    int, which a value that is not finite must never reach. */
juce::String describeNumber (double value)
{
    if (std::isnan (value))
        return "not a number";

    if (std::isinf (value))
        return value > 0.0 ? "infinite" : "minus infinite";

    return juce::String (value);
}

// Applied both when writing and when reading, so createEntry stores no rate that this range check
// would refuse later.
bool isUsableSampleRate (double sampleRate)
{
    return std::isfinite (sampleRate) && sampleRate > 0.0 && sampleRate <= maxSampleRate;
}

// Lets readEntry set the reason and return an empty result in one statement.
std::optional<Entry> refuse (juce::String& reason, const juce::String& why)
{
    reason = why;
    return std::nullopt;
}
} // namespace

juce::ValueTree createEntry (juce::int64 keyHash, const juce::String& name, const ReferenceCountedBuffer& buffer)
{
    const auto& audio = buffer.getAudio();

    if (! isUsableSampleRate (buffer.getSampleRate()))
        return {};

    auto data = encodeFlac (audio, buffer.getSampleRate());

    if (! data.has_value())
        return {};

    juce::ValueTree entry (sampleType);
    entry.setProperty (uuidProperty, keyHash, nullptr);
    entry.setProperty (nameProperty, name, nullptr);
    entry.setProperty (sampleRateProperty, buffer.getSampleRate(), nullptr);
    entry.setProperty (numChannelsProperty, audio.getNumChannels(), nullptr);
    entry.setProperty (lengthSamplesProperty, audio.getNumSamples(), nullptr);
    entry.setProperty (dataProperty, juce::var (std::move (*data)), nullptr);
    return entry;
}

// Tests presence only; the types and values are left to readEntry.
bool hasAllProperties (const juce::ValueTree& entry)
{
    for (const auto& property : { uuidProperty, nameProperty, sampleRateProperty,
                                  numChannelsProperty, lengthSamplesProperty, dataProperty })
        if (! entry.hasProperty (property))
            return false;

    return true;
}

// Checks run from cheap to costly, and each relies on those before it. The reason is written only
// on refusal.
std::optional<Entry> readEntry (const juce::ValueTree& entry, juce::String& reason)
{
    // These refer to values inside the tree, so the entry must not change during the call. A
    // missing property reads as a void var and fails the type check below.
    const auto& uuid = entry[uuidProperty];
    const auto& name = entry[nameProperty];
    const auto& rateValue = entry[sampleRateProperty];
    const auto& channelsValue = entry[numChannelsProperty];
    const auto& lengthValue = entry[lengthSamplesProperty];
    const auto* data = entry[dataProperty].getBinaryData();

    if (! isInteger (uuid) || ! name.isString() || ! isNumber (rateValue)
        || ! isInteger (channelsValue) || ! isInteger (lengthValue) || data == nullptr)
        return refuse (reason, "a property has the wrong type");

    const auto sampleRate = (double) rateValue;
    const auto channels = (juce::int64) channelsValue;
    const auto length = (juce::int64) lengthValue;

    if (! isUsableSampleRate (sampleRate))
        return refuse (reason, "sample rate out of range: " + describeNumber (sampleRate));

    if (channels < 1 || channels > maxChannels)
        return refuse (reason, "channel count out of range: " + channelsValue.toString());

    // The length is bounded before the multiplication, so the product is at most 8 * 2^24 and
    // cannot overflow. Two channels of 2^24 samples just meet the total of 2^25; three are
    // refused.
    if (length < 0 || length > maxLengthSamples || channels * length > maxTotalSamples)
        return refuse (reason, "length out of range: " + lengthValue.toString());

    // The audio must really hold what the entry claims before a buffer of that size is made.
    const auto scan = scanFlacStream (*data, (juce::uint64) length);

    if (scan.faulty || ! scan.hasStreamInfo)
        return refuse (reason, "the audio data is damaged or not a FLAC stream");

    // Header and decoded audio must both match: an entry of 48000 samples needs 48000 declared and
    // 48000 decoded. A stream holding more was already marked faulty by the scan limit.
    if (scan.channels != (unsigned int) channels || (double) scan.sampleRate != sampleRate
        || scan.declaredSamples != (juce::uint64) length || scan.decodedSamples != (juce::uint64) length)
        return refuse (reason, "the audio data does not match the entry");

    CheckedFlacFormat flac;
    // The input stream reads the tree's own block without copying it, so that block has to outlive
    // the reader.
    const std::unique_ptr<juce::AudioFormatReader> reader (flac.createReaderFor (new juce::MemoryInputStream (*data, false), true));

    if (reader == nullptr || checkDecodedHeader (*reader).isNotEmpty() || reader->numChannels != (unsigned int) channels
        || reader->sampleRate != sampleRate || reader->lengthInSamples != length)
        return refuse (reason, "the audio data does not match the entry");

    const auto keyHash = (juce::int64) uuid;
    // The narrowing casts lose nothing, since channels and length were bounded above.
    ReferenceCountedBuffer::Ptr buffer = new ReferenceCountedBuffer (name.toString(), (int) channels, (int) length, sampleRate);

    // The right side is requested only if there is a second channel. A successful read is not
    // enough by itself; getReadFailure must also have nothing to report.
    if (! reader->read (&buffer->getAudio(), 0, (int) length, 0, true, channels > 1) || getReadFailure (*reader).isNotEmpty())
        return refuse (reason, "the audio data could not be decoded");

    return Entry { keyHash, std::move (buffer) };
}
} // namespace audio::SampleCache
