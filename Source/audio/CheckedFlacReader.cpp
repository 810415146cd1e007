/*
 * Decodes FLAC through libFLAC's callbacks and hands out samples by position. readSamples asks the
 * decoder for a frame or a seek, the decoder pulls bytes from the input stream through the static
 * callbacks, and useFrame checks each frame and stores it in the reservoir, from which readSamples
 * copies. Stream info must arrive before a frame is accepted. A mismatched frame sets failure,
 * which is never cleared, so later reads yield silence.
 */
#include "CheckedFlacReader.h"

#include <FLAC/stream_decoder.h>

#include <algorithm>
#include <vector>

namespace audio
{
namespace
{
// Kept per thread, so that files opened on several threads at once do not overwrite each other's
// reason; it must be asked for on the thread that made the attempt.
thread_local juce::String lastRefusal;

// Holds one decoded frame at a time: the reservoir covers the file's samples [bufferStart,
// bufferStart + bufferLength).
class CheckedFlacReader final : public juce::AudioFormatReader, public FailingReader
{
public:
    explicit CheckedFlacReader (juce::InputStream* in) : juce::AudioFormatReader (in, "FLAC file")
    {
        lengthInSamples = 0;
        decoder = FLAC__stream_decoder_new();

        if (decoder == nullptr
            || FLAC__stream_decoder_init_stream (decoder, readBytes, seekBytes, tellBytes, lengthOfBytes, isAtEnd,
                                                 takeFrame, takeMetadata, noteError, this)
                   != FLAC__STREAM_DECODER_INIT_STATUS_OK)
        {
            openFailure = "The FLAC decoder could not start.";
            return;
        }

        if (! FLAC__stream_decoder_process_until_end_of_metadata (decoder) || ! hasStreamInfo)
        {
            // Input without a stream info block counts as not being FLAC, which the empty reason
            // reports; isUsable therefore tests hasStreamInfo as well as the reason.
            openFailure = hasStreamInfo ? "The file's FLAC headers are damaged." : juce::String();
            return;
        }

        if (lengthInSamples == 0)
        {
            // The header leaves the length open: the frames are counted, and checked, once.
            countingFrames = true;
            // The states from END_OF_STREAM upwards are the end or an error, so one comparison
            // stops the loop. Frames of 4096, 4096 and 1000 samples count up to 9192.
            while (failure.isEmpty() && FLAC__stream_decoder_get_state (decoder) < FLAC__STREAM_DECODER_END_OF_STREAM
                   && FLAC__stream_decoder_process_single (decoder))
            {
            }
            countingFrames = false;

            const auto counted = lengthInSamples;
            // Counting has used up the stream: the reset rewinds the input through seekBytes, and
            // the metadata is passed again so that decoding stands at the first frame. The file is
            // refused if the rewind fails.
            if (failure.isNotEmpty() || ! FLAC__stream_decoder_reset (decoder)
                || ! FLAC__stream_decoder_process_until_end_of_metadata (decoder))
            {
                openFailure = failure.isNotEmpty() ? failure : juce::String ("The file's FLAC frames are damaged.");
                return;
            }
            lengthInSamples = counted;
        }

        // The first frame is checked before anyone reads: most damaged files are refused here.
        if (lengthInSamples > 0 && ! decodeNextFrame() && failure.isNotEmpty())
            openFailure = failure;
    }

    ~CheckedFlacReader() override
    {
        if (decoder != nullptr)
            FLAC__stream_decoder_delete (decoder);
    }

    bool isUsable() const { return decoder != nullptr && hasStreamInfo && openFailure.isEmpty(); }
    const juce::String& getOpenFailure() const { return openFailure; }

    juce::String getReadFailure() const override { return failure; }

    // Alternates between copying what the reservoir holds and fetching more, until the request is
    // met, the file ends or a fetch fails; the remainder is zeroed. Null destination channels are
    // skipped, and channels the file lacks are zeroed. False is returned only for a mismatched
    // frame, not for a read past the end.
    bool readSamples (int* const* destSamples, int numDestChannels, int startOffsetInDestBuffer,
                      juce::int64 startSampleInFile, int numSamples) override
    {
        // One seek a call bounds the loop: if a position needs another seek after that, the read
        // ends instead of repeating forever.
        auto sought = false;

        while (numSamples > 0 && failure.isEmpty() && startSampleInFile < lengthInSamples)
        {
            if (startSampleInFile >= bufferStart && startSampleInFile < bufferStart + bufferLength)
            {
                const auto offset = (int) (startSampleInFile - bufferStart);
                const auto count = std::min (numSamples, bufferLength - offset);

                for (int channel = 0; channel < numDestChannels; ++channel)
                    if (destSamples[channel] != nullptr)
                    {
                        if (channel < (int) numChannels)
                            std::copy_n (reservoir[(size_t) channel].data() + offset, count,
                                         destSamples[channel] + startOffsetInDestBuffer);
                        else
                            std::fill_n (destSamples[channel] + startOffsetInDestBuffer, count, 0);
                    }

                startOffsetInDestBuffer += count;
                startSampleInFile += count;
                numSamples -= count;
                continue;
            }

            // The next frames in order are decoded; any other position is sought once a call.
            const auto bufferEnd = bufferStart + bufferLength;
            // With samples 0 to 4095 held, 4096 is decoded in order, while 100000 lies 95904 past
            // the end, beyond the 65535 limit, and is sought. Short skips decode frame after frame
            // until the position is reached.
            const auto isAhead = startSampleInFile >= bufferEnd && startSampleInFile - bufferEnd < (juce::int64) FLAC__MAX_BLOCK_SIZE;

            if (isAhead)
            {
                if (! decodeNextFrame())
                    break;
            }
            else
            {
                if (sought || ! seekTo (startSampleInFile))
                    break;
                sought = true;
            }
        }

        for (int channel = 0; channel < numDestChannels; ++channel)
            if (destSamples[channel] != nullptr && numSamples > 0)
                std::fill_n (destSamples[channel] + startOffsetInDestBuffer, numSamples, 0);

        return failure.isEmpty();
    }

private:
    /** False when no frame came: the end of the stream, a damaged stream or a refused frame. */
    bool decodeNextFrame()
    {
        if (FLAC__stream_decoder_get_state (decoder) >= FLAC__STREAM_DECODER_END_OF_STREAM)
            return false;

        // The decoder also reports success when it meets the end of the stream without delivering
        // a frame, so only the counter shows that useFrame accepted one.
        const auto framesBefore = framesTaken;
        return FLAC__stream_decoder_process_single (decoder) && framesTaken != framesBefore && failure.isEmpty();
    }

    bool seekTo (juce::int64 sample)
    {
        // Tells useFrame, which runs inside the seek call, to take the position from the frame. It
        // is cleared straight after, so that frames decoded in order go on by adding lengths.
        seeking = true;
        const auto framesBefore = framesTaken;
        const auto found = FLAC__stream_decoder_seek_absolute (decoder, (FLAC__uint64) sample);
        seeking = false;

        if (! found)
        {
            // A failed seek leaves the decoder unusable until it is flushed.
            FLAC__stream_decoder_flush (decoder);
            bufferLength = 0;
            return false;
        }

        return framesTaken != framesBefore && failure.isEmpty();
    }

    void useStreamInfo (const FLAC__StreamMetadata_StreamInfo& info)
    {
        // The block comes round again after the reset that follows counting; the first one stays
        // in force.
        if (hasStreamInfo)
            return;

        hasStreamInfo = true;
        sampleRate = (double) info.sample_rate;
        bitsPerSample = info.bits_per_sample;
        numChannels = info.channels;
        lengthInSamples = (juce::int64) info.total_samples;
        usesFloatingPointData = false;

        reservoir.resize (numChannels);
        // A first size only: a header saying 4096 gives 4096 samples a channel, one saying 0 gives
        // 16, and useFrame enlarges the vector for a longer block.
        for (auto& channel : reservoir)
            channel.resize (std::max (16u, std::min (info.max_blocksize, FLAC__MAX_BLOCK_SIZE)));
    }

    // Runs inside a decoder call, once for each frame delivered. An abort makes that call fail and
    // leaves the decoder in a state past END_OF_STREAM, so decodeNextFrame asks for no more.
    FLAC__StreamDecoderWriteStatus useFrame (const FLAC__Frame& frame, const FLAC__int32* const buffer[])
    {
        const auto& header = frame.header;

        // A frame unlike the header would be read past its own buffers; nothing of it is kept.
        if (! hasStreamInfo || header.channels != numChannels || header.bits_per_sample != bitsPerSample
            || (double) header.sample_rate != sampleRate || header.blocksize > FLAC__MAX_BLOCK_SIZE)
        {
            failure = "A frame of the FLAC file does not match its header (" + juce::String (header.channels)
                      + " channels of " + juce::String (header.bits_per_sample) + " bits at " + juce::String (header.sample_rate)
                      + " Hz, where the header declares " + juce::String (numChannels) + " of " + juce::String (bitsPerSample)
                      + " bits at " + juce::String ((int) sampleRate) + " Hz).";
            bufferLength = 0;
            return FLAC__STREAM_DECODER_WRITE_STATUS_ABORT;
        }

        ++framesTaken;

        if (countingFrames)
        {
            lengthInSamples += header.blocksize;
            return FLAC__STREAM_DECODER_WRITE_STATUS_CONTINUE;
        }

        const auto length = (int) header.blocksize;
        // Samples are handed on in the top bits of an int: 16-bit data is shifted by 16, so 1
        // becomes 65536 and -1 becomes -65536. The unsigned cast keeps the shift of negative
        // values defined.
        const auto shift = 32u - bitsPerSample;

        for (unsigned int channel = 0; channel < numChannels; ++channel)
        {
            auto& destination = reservoir[channel];
            if (destination.size() < (size_t) length)
                destination.resize ((size_t) length);

            const auto* source = buffer[channel];
            for (int i = 0; i < length; ++i)
                destination[(size_t) i] = (int) ((juce::uint32) source[i] << shift);
        }

        // In a seek the decoder hands over the frame from the sought sample on, numbered so.
        bufferStart = seeking && header.number_type == FLAC__FRAME_NUMBER_TYPE_SAMPLE_NUMBER
                          ? (juce::int64) header.number.sample_number
                          : bufferStart + bufferLength;
        // Changed only after bufferStart, whose sum needs the previous frame's length: 0 + 4096
        // puts the second frame at 4096.
        bufferLength = length;
        return FLAC__STREAM_DECODER_WRITE_STATUS_CONTINUE;
    }

    static FLAC__StreamDecoderReadStatus readBytes (const FLAC__StreamDecoder*, FLAC__byte buffer[], size_t* bytes, void* client)
    {
        auto& input = *static_cast<CheckedFlacReader*> (client)->input;
        // At most 1 MiB a call, so the size fits the int that read takes; the decoder comes back
        // for the rest. A negative result is reported as the end of the stream.
        const auto wanted = (int) std::min (*bytes, (size_t) (1 << 20));
        const auto got = wanted > 0 ? input.read (buffer, wanted) : 0;
        *bytes = (size_t) std::max (0, got);
        return got > 0 ? FLAC__STREAM_DECODER_READ_STATUS_CONTINUE : FLAC__STREAM_DECODER_READ_STATUS_END_OF_STREAM;
    }

    static FLAC__StreamDecoderSeekStatus seekBytes (const FLAC__StreamDecoder*, FLAC__uint64 offset, void* client)
    {
        auto& input = *static_cast<CheckedFlacReader*> (client)->input;
        return input.setPosition ((juce::int64) offset) ? FLAC__STREAM_DECODER_SEEK_STATUS_OK : FLAC__STREAM_DECODER_SEEK_STATUS_ERROR;
    }

    static FLAC__StreamDecoderTellStatus tellBytes (const FLAC__StreamDecoder*, FLAC__uint64* offset, void* client)
    {
        *offset = (FLAC__uint64) std::max ((juce::int64) 0, static_cast<CheckedFlacReader*> (client)->input->getPosition());
        return FLAC__STREAM_DECODER_TELL_STATUS_OK;
    }

    static FLAC__StreamDecoderLengthStatus lengthOfBytes (const FLAC__StreamDecoder*, FLAC__uint64* length, void* client)
    {
        const auto total = static_cast<CheckedFlacReader*> (client)->input->getTotalLength();
        if (total < 0)
            return FLAC__STREAM_DECODER_LENGTH_STATUS_UNSUPPORTED;
        *length = (FLAC__uint64) total;
        return FLAC__STREAM_DECODER_LENGTH_STATUS_OK;
    }

    static FLAC__bool isAtEnd (const FLAC__StreamDecoder*, void* client)
    {
        return static_cast<CheckedFlacReader*> (client)->input->isExhausted();
    }

    static FLAC__StreamDecoderWriteStatus takeFrame (const FLAC__StreamDecoder*, const FLAC__Frame* frame,
                                                     const FLAC__int32* const buffer[], void* client)
    {
        return static_cast<CheckedFlacReader*> (client)->useFrame (*frame, buffer);
    }

    static void takeMetadata (const FLAC__StreamDecoder*, const FLAC__StreamMetadata* metadata, void* client)
    {
        if (metadata->type == FLAC__METADATA_TYPE_STREAMINFO)
            static_cast<CheckedFlacReader*> (client)->useStreamInfo (metadata->data.stream_info);
    }

    // Lost sync and bad checksums are the decoder's to step over, as the framework's reader lets it.
    static void noteError (const FLAC__StreamDecoder*, FLAC__StreamDecoderErrorStatus, void*) {}

    FLAC__StreamDecoder* decoder = nullptr;
    bool hasStreamInfo = false;
    bool countingFrames = false;
    bool seeking = false;
    juce::int64 framesTaken = 0;
    std::vector<std::vector<int>> reservoir;
    juce::int64 bufferStart = 0;
    int bufferLength = 0;
    juce::String openFailure;
    juce::String failure;

    JUCE_DECLARE_NON_COPYABLE (CheckedFlacReader)
};
} // namespace

juce::AudioFormatReader* CheckedFlacFormat::createReaderFor (juce::InputStream* stream, bool deleteStreamIfOpeningFails)
{
    lastRefusal.clear();
    if (stream == nullptr)
        return nullptr;

    auto reader = std::make_unique<CheckedFlacReader> (stream);
    if (reader->isUsable())
        return reader.release();

    lastRefusal = reader->getOpenFailure();
    // The base class deletes its input when destroyed, so a null input leaves the stream to the
    // caller. A usable reader keeps the stream and owns it.
    if (! deleteStreamIfOpeningFails)
        reader->input = nullptr;
    return nullptr;
}

juce::String CheckedFlacFormat::getLastRefusal()
{
    return lastRefusal;
}
} // namespace audio
