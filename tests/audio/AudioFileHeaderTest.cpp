/*
 * Feeds crafted and deliberately damaged audio files to the checked readers, and tests which are
 * refused, which still open and how much gets read. Byte blocks, hand-built or written by the
 * framework's own writers, are opened as a reader over memory, read whole from a stream or, in
 * some tests, read whole from disk; a null result stands for refusal throughout. Helpers put a
 * time limit on a read, count the bytes a decode takes, or rewrite one file's layout into another.
 * Many memory streams only borrow their block, so the block has to outlive the reader made from
 * it.
 */
#include <gtest/gtest.h>

#include "audio/AudioFileReader.h"
#include "AudioFileReaderFixtures.h"
#include "support/CraftedAudioFiles.h"
#include "support/TestHelpers.h"

#include <atomic>
#include <cstdlib>
#include <future>

namespace crafted = quarn_test::crafted_audio;

namespace
{
/** Runs a read on its own thread; a read that never returns ends the test program, which is
    the fault these tests look for. */
template <typename Result>
Result withinPatience (const juce::String& label, std::function<Result()> read)
{
    // The explicit launch policy forces a new thread. Under the default policy the read could be
    // deferred, and wait_for would then report deferred at once instead of timing it.
    auto result = std::async (std::launch::async, std::move (read));
    if (result.wait_for (std::chrono::seconds (60)) != std::future_status::ready)
    {
        ADD_FAILURE() << label << " did not return";
        // Returning or throwing here would hang as well: the destructor of a future made by
        // std::async waits for its thread, which is the one that is stuck. Ending the process is
        // the only way out, and the failure added just before names the case.
        std::abort();
    }
    // An exception thrown by the read on its thread is rethrown here, so it shows up in the
    // calling test.
    return result.get();
}

// Returns null when no registered format accepts the bytes. The stream does not copy them, so the
// block passed in must stay alive and unchanged for as long as the reader is used.
std::unique_ptr<juce::AudioFormatReader> openChecked (const juce::MemoryBlock& bytes)
{
    // The manager is destroyed on return while the reader lives on, so a reader must not lean on
    // the manager that made it.
    juce::AudioFormatManager formats;
    audio::registerCheckedFormats (formats);
    return std::unique_ptr<juce::AudioFormatReader> (
        formats.createReaderFor (std::make_unique<juce::MemoryInputStream> (bytes, false)));
}

/** A stream that counts what was read from it. */
class CountingStream final : public juce::MemoryInputStream
{
public:
    // Borrows the block without copying, so the caller keeps it alive until the stream is gone.
    explicit CountingStream (const juce::MemoryBlock& bytes) : juce::MemoryInputStream (bytes, false) {}

    int read (void* destination, int numBytes) override
    {
        // Adds what was delivered and not what was asked for: a request for 4096 bytes with 100
        // left adds 100. Bytes passed over by seeking are not counted.
        const auto count = juce::MemoryInputStream::read (destination, numBytes);
        *total += count;
        return count;
    }

    // Shared because the stream is handed over to the reader and may be destroyed before the test
    // looks at the count; a copy of this pointer keeps the number alive. It is atomic so that it
    // may be read from another thread than the one decoding.
    const std::shared_ptr<std::atomic<juce::int64>> total = std::make_shared<std::atomic<juce::int64>> (0);
};
} // namespace

TEST (AudioFileHeader, AbsurdHeadersAreRefusedByEveryReader)
{
    quarn_test::TemporaryFolder folder;

    for (const auto& [label, extension, bytes] : crafted::absurdHeaders())
    {
        SCOPED_TRACE (label);
        EXPECT_EQ (openChecked (bytes), nullptr);

        // Cases with the same extension reuse one path, so each write replaces the file of the
        // case before it.
        const auto file = folder.getChildFile ("sample." + extension);
        ASSERT_TRUE (file.replaceWithData (bytes.getData(), bytes.getSize()));
        const auto fromFile = withinPatience<audio::ReferenceCountedBuffer::Ptr> (label, [file]
        {
            return audio::readAudioFile (file, "x", 48000.0, audio_test_files::neverExit);
        });
        EXPECT_EQ (fromFile, nullptr);

        // A structured binding cannot be captured by name in C++17, hence the init capture, which
        // copies the block into the lambda. The stream then keeps a copy of its own as well, so
        // the read on the other thread refers to nothing in this loop.
        const auto fromStream = withinPatience<audio::ReferenceCountedBuffer::Ptr> (label, [bytes = bytes]
        {
            return audio::readAudioStream (std::make_unique<juce::MemoryInputStream> (bytes, true), "x", 48000.0,
                                           audio_test_files::neverExit);
        });
        EXPECT_EQ (fromStream, nullptr);
    }
}

TEST (AudioFileHeader, SaneHeadersOfEveryFormatStillRead)
{
    crafted::AiffHeader plain;
    crafted::AiffHeader withInstrument;
    withInstrument.extraChunks.push_back ({ "INST", juce::MemoryBlock (20, true) });
    crafted::AiffHeader mono24;
    mono24.channels = 1;
    mono24.bitsPerSample = 24;
    mono24.sampleRate = 96000.0;
    crafted::AiffHeader truncated;
    // The header promises 44100 frames and only 100 are stored. Such a file is cut short rather
    // than absurd, and is expected to read.
    truncated.frames = 44100;
    truncated.storedFrames = 100;

    const std::vector<crafted::Case> cases {
        { "WAV", "wav", crafted::wav (44100.0, 2, 16, 441) },
        { "WAV at 768 kHz", "wav", crafted::wav (768000.0, 1, 16, 441) },
        { "AIFF", "aiff", crafted::aiff (plain) },
        { "AIFF with an instrument chunk", "aiff", crafted::aiff (withInstrument) },
        { "AIFF of 24 bits at 96 kHz", "aiff", crafted::aiff (mono24) },
        { "AIFF cut short", "aiff", crafted::aiff (truncated) },
        { "FLAC", "flac", crafted::flacClaiming (44100) },
        { "Ogg", "ogg", crafted::oggClaiming (44100) },
    };

    for (const auto& [label, extension, bytes] : cases)
    {
        SCOPED_TRACE (label);
        const auto reader = openChecked (bytes);
        ASSERT_NE (reader, nullptr);
        // An empty string means that the check found nothing to object to.
        EXPECT_TRUE (audio::checkDecodedHeader (*reader).isEmpty());
        // The reader opened above has its own stream, so this read starts from the first byte with
        // a fresh one.
        EXPECT_NE (audio::readAudioStream (std::make_unique<juce::MemoryInputStream> (bytes, false), "x", 48000.0,
                                           audio_test_files::neverExit),
                   nullptr);
    }
}

TEST (AudioFileHeader, APcmFileClaimsNoMoreFramesThanItsBytesHold)
{
    crafted::AiffHeader truncated;
    // About a thousand million frames claimed with 100 stored; the WAV case does the same through
    // a data size of 0x7ffffff0.
    truncated.frames = 1 << 30;
    truncated.storedFrames = 100;

    for (const auto& [label, bytes] : { std::pair { "WAV", crafted::wav (44100.0, 2, 16, 100, 0x7ffffff0) },
                                        std::pair { "AIFF", crafted::aiff (truncated) } })
    {
        SCOPED_TRACE (label);
        const auto reader = openChecked (bytes);
        ASSERT_NE (reader, nullptr);
        // Four bytes is one frame of 16-bit stereo. The file size includes the headers, so the
        // bound lies a little above the 100 frames stored; the check below makes sure that
        // clamping the length does not lose real frames.
        EXPECT_LE (reader->lengthInSamples, (juce::int64) bytes.getSize() / 4);
        EXPECT_GE (reader->lengthInSamples, 100);
    }
}

TEST (AudioFileReader, ALongDecodeStopsWhenAsked)
{
    // Ten seconds of audio at the file's own rate and at another, read from a stream that
    // asks the reader to stop once a tenth of it has been read.
    for (const auto targetRate : { 48000.0, 44100.0 })
    {
        SCOPED_TRACE (targetRate);
        // 480000 frames of 4 bytes make 1920000 bytes of audio, so the stop is asked for after
        // roughly 192000 bytes and the read must end before roughly 960000.
        const auto bytes = crafted::wav (48000.0, 2, 16, 480000);
        auto stream = std::make_unique<CountingStream> (bytes);
        // Taken before the stream is moved away below, after which the local pointer is null.
        const auto total = stream->total;
        const auto tenth = (juce::int64) bytes.getSize() / 10;

        const auto buffer = audio::readAudioStream (std::move (stream), "x", targetRate,
                                                    [total, tenth] { return total->load() > tenth; });
        EXPECT_EQ (buffer, nullptr);
        // The limit is half the file and not a tenth, because the reader may take in further bytes
        // between two looks at the stop condition.
        EXPECT_LT (total->load(), (juce::int64) bytes.getSize() / 2) << "the decode ran on after it was asked to stop";
    }
}

TEST (AudioFileHeader, AFlacWhoseFramesDisagreeWithItsHeaderIsRefused)
{
    // Stereo 16-bit frames at 44.1 kHz behind stream info that claims otherwise: the
    // framework's reader copied eight channels out of the two a frame holds.
    const std::vector<crafted::Case> cases {
        { "eight channels at 8224 Hz", "flac", crafted::flacDisagreeing (8, 8224, 100000) },
        { "eight channels", "flac", crafted::flacDisagreeing (8, 44100, 4410) },
        { "one channel", "flac", crafted::flacDisagreeing (1, 44100, 4410) },
        { "another rate", "flac", crafted::flacDisagreeing (2, 48000, 4410) },
        { "24-bit samples", "flac", crafted::flacDisagreeing (2, 44100, 4410, 24) },
        { "eight channels of unknown length", "flac", crafted::flacDisagreeing (8, 8224, 0) },
    };

    quarn_test::TemporaryFolder folder;
    // Each file goes through three entries: the checked reader, which also gives the reason, the
    // read from disk and the read from a stream.
    for (const auto& [label, extension, bytes] : cases)
    {
        SCOPED_TRACE (label);
        juce::AudioFormatManager formats;
        audio::registerCheckedFormats (formats);
        juce::String problem;
        EXPECT_EQ (audio::createCheckedReader (formats, std::make_unique<juce::MemoryInputStream> (bytes, false), problem), nullptr);
        // Checking the text proves that the file was refused for the mismatch and not for some
        // other defect in the crafted bytes.
        EXPECT_TRUE (problem.contains ("does not match its header")) << problem;

        const auto file = folder.getChildFile ("sample." + extension);
        ASSERT_TRUE (file.replaceWithData (bytes.getData(), bytes.getSize()));
        EXPECT_EQ (audio::readAudioFile (file, "x", 48000.0, audio_test_files::neverExit), nullptr);
        EXPECT_EQ (audio::readAudioStream (std::make_unique<juce::MemoryInputStream> (bytes, false), "x", 44100.0,
                                           audio_test_files::neverExit),
                   nullptr);
    }

    // The same stream as written still reads.
    const auto sound = crafted::flacDisagreeing (2, 44100, 4410);
    // Two channels at 44100 Hz agree with the frames, which shows that the refusals above come
    // from the altered claims and not from the way the stream is built.
    EXPECT_NE (audio::readAudioStream (std::make_unique<juce::MemoryInputStream> (sound, false), "x", 48000.0,
                                       audio_test_files::neverExit),
               nullptr);
}

TEST (AudioFileHeader, AFlacFrameUnlikeItsHeaderEndsTheRead)
{
    // A sound stream whose later frames are those of another stream: what comes before them
    // reads, they are never copied, and the read says it stopped.
    juce::FlacAudioFormat flac;
    // Returns a complete FLAC file of a quiet sine at 16 bits. The sine matters later: its samples
    // are not zero, so copied audio can be told from untouched silence.
    const auto encode = [&flac] (int channels, int frames)
    {
        juce::MemoryBlock bytes;
        juce::AudioBuffer<float> audio (channels, frames);
        for (int channel = 0; channel < channels; ++channel)
            for (int i = 0; i < frames; ++i)
                audio.setSample (channel, i, 0.25f * (float) std::sin (i * 0.01));
        std::unique_ptr<juce::AudioFormatWriter> writer (
            flac.createWriterFor (new juce::MemoryOutputStream (bytes, false), 44100.0, (unsigned int) channels, 16, {}, 0));
        EXPECT_NE (writer, nullptr);
        writer->writeFromAudioSampleBuffer (audio, 0, frames);
        // The writer owns the output stream. Destroying it finishes the file and settles the
        // block's contents, so this has to come before the block is returned.
        writer.reset();
        return bytes;
    };

    const auto eight = encode (8, 20000);
    const auto two = encode (2, 20000);
    // The frames start after the stream info block and any that follow it; the framework's
    // writer puts the stream info first and a padding block after.
    const auto frameStart = [] (const juce::MemoryBlock& bytes)
    {
        const auto* data = static_cast<const juce::uint8*> (bytes.getData());
        // Skips the four-byte marker that opens a FLAC file, to land on the first metadata block.
        size_t position = 4;
        for (;;)
        {
            // The top bit of a block's first byte marks the last metadata block. The walk ends
            // only there, so it needs a well-formed stream.
            const auto isLast = (data[position] & 0x80u) != 0;
            // The length is 24 bits, big-endian, and leaves out the block's own four-byte header,
            // hence the 4 added below. A stream info block of 34 bytes at position 4 puts the next
            // block at 4 + 4 + 34 = 42.
            const auto length = ((size_t) data[position + 1] << 16) | ((size_t) data[position + 2] << 8) | data[position + 3];
            position += 4 + length;
            if (isLast)
                return position;
        }
    };
    // The first frame of the eight-channel stream, then the frames of the stereo one.
    const auto eightStart = frameStart (eight);
    const auto twoStart = frameStart (two);
    // The second frame's header: the sync code, eight independent channels, frame number 1.
    const auto isSecondFrame = [&eight] (size_t at)
    {
        // Reads up to the byte at + 4, so callers must keep that within the block. The channel
        // field holds the count less one, which makes 7 stand for eight channels.
        const auto* data = static_cast<const juce::uint8*> (eight.getData()) + at;
        return data[0] == 0xff && data[1] == 0xf8 && (data[3] >> 4) == 7 && data[4] == 1;
    };
    // Starts just past the first frame's sync code. The loop's bound keeps all five header bytes
    // inside the block.
    size_t secondFrame = eightStart + 2;
    while (secondFrame + 5 < eight.getSize() && ! isSecondFrame (secondFrame))
        ++secondFrame;
    // Tells a match from a search that ran off the end; without it the splice below could hold
    // nearly the whole eight-channel stream and test nothing.
    ASSERT_LT (secondFrame + 5, eight.getSize());

    juce::MemoryOutputStream spliced;
    // Keeps the marker, the metadata and exactly one frame, since secondFrame is the offset of the
    // first byte left out. The stereo frames follow without their own marker and metadata, so the
    // decoder still goes by the eight-channel stream info.
    spliced.write (eight.getData(), secondFrame);
    spliced.write (static_cast<const char*> (two.getData()) + twoStart, two.getSize() - twoStart);
    const auto bytes = spliced.getMemoryBlock();

    juce::AudioFormatManager formats;
    audio::registerCheckedFormats (formats);
    juce::String problem;
    const auto reader = audio::createCheckedReader (formats, std::make_unique<juce::MemoryInputStream> (bytes, false), problem);
    // Opening has to succeed, as the first frame agrees with the stream info; the disagreement
    // only turns up during the read.
    ASSERT_NE (reader, nullptr) << problem;
    ASSERT_EQ (reader->numChannels, 8u);

    juce::AudioBuffer<float> audio (8, 20000);
    // The buffer starts silent, so sound near its end could only have come from frames that were
    // wrongly copied.
    audio.clear();
    reader->read (&audio, 0, 20000, 0, true, true);
    EXPECT_TRUE (audio::getReadFailure (*reader).contains ("does not match its header")) << audio::getReadFailure (*reader);
    // The sine first peaks near sample 157, where i * 0.01 reaches a quarter turn, so the first
    // 1000 samples must hold sound if the first frame was decoded.
    EXPECT_GT (audio.getMagnitude (0, 0, 1000), 0.0f) << "the first frame reads";
    EXPECT_EQ (audio.getMagnitude (0, 19000, 1000), 0.0f) << "nothing of the stereo frames is copied";

    // Reading the whole stream gives nothing at all, not the part that came before the bad frame.
    EXPECT_EQ (audio::readAudioStream (std::make_unique<juce::MemoryInputStream> (bytes, false), "x", 48000.0,
                                       audio_test_files::neverExit),
               nullptr);
}

TEST (AudioFileHeader, AWavFileIsReadWithoutTheMetadataItsChunksClaim)
{
    // Each chunk claims a body far beyond the file, or many points or loops within a small
    // body: the framework's reader allocated what was claimed and made six strings a point.
    juce::MemoryOutputStream manyPoints;
    // This count is the chunk's entire body: four bytes that promise over two thousand million
    // points.
    manyPoints.writeInt (0x7fffffff);
    const auto points = manyPoints.getMemoryBlock();
    juce::MemoryOutputStream manyLoops;
    // The loop count of a sampler chunk sits at offset 28, after seven 32-bit fields, so 28 zero
    // bytes go before it.
    manyLoops.writeRepeatedByte (0, 28);
    manyLoops.writeInt (0x7fffffff);
    manyLoops.writeInt (0);
    const auto loops = manyLoops.getMemoryBlock();
    // An honest chunk for contrast: a four-byte count and 4000 zeroed points of 24 bytes, 96004
    // bytes in all. The count is stored low byte first, 4000 being 0x0fa0, so 0xa0 and then 0x0f.
    juce::MemoryBlock realCues (24 * 4000 + 4, true);
    static_cast<juce::uint8*> (realCues.getData())[0] = 4000 & 0xff;
    static_cast<juce::uint8*> (realCues.getData())[1] = 4000 >> 8;

    const std::vector<crafted::Case> withAudio {
        { "cue points claiming 64 KB", "wav", crafted::wavWithChunk ("cue ", 0x10000, points, true) },
        { "cue points claiming 2 GB", "wav", crafted::wavWithChunk ("cue ", 0x7ffffff0, points, true) },
        { "loops claiming 64 KB", "wav", crafted::wavWithChunk ("smpl", 0x10000, loops, true) },
        { "4000 real cue points", "wav", crafted::wavWithChunk ("cue ", (juce::uint32) realCues.getSize(), realCues, true) },
        { "a text chunk claiming 2 GB", "wav", crafted::wavWithChunk ("iXML", 0x7ffffff0, {}, true) },
        { "a list claiming 2 GB", "wav", crafted::wavWithChunk ("LIST", 0x7ffffff0, juce::MemoryBlock ("adtl", 4), true) },
    };

    for (const auto& [label, extension, bytes] : withAudio)
    {
        SCOPED_TRACE (label);
        const auto reader = openChecked (bytes);
        ASSERT_NE (reader, nullptr);
        // No metadata may come through, even from the chunk whose points are real, while the
        // channels and the 441 frames must be found past the chunk.
        EXPECT_EQ (reader->metadataValues.size(), 0);
        EXPECT_EQ (reader->numChannels, 2u);
        EXPECT_EQ (reader->lengthInSamples, 441);
        EXPECT_NE (audio::readAudioStream (std::make_unique<juce::MemoryInputStream> (bytes, false), "x", 48000.0,
                                           audio_test_files::neverExit),
                   nullptr);
    }

    // Without audio (24 bytes, as found) they are refused, saying why.
    for (const auto& [id, body] : { std::pair { "cue ", points }, std::pair { "smpl", loops } })
    {
        SCOPED_TRACE (id);
        const auto bytes = crafted::wavWithChunk (id, 0x7ffffff0, body, false);
        juce::AudioFormatManager formats;
        audio::registerCheckedFormats (formats);
        juce::String problem;
        EXPECT_EQ (audio::createCheckedReader (formats, std::make_unique<juce::MemoryInputStream> (bytes, false), problem), nullptr);
        EXPECT_EQ (problem, "The file holds no format chunk.");
    }
}

namespace
{
/** The same file as RF64: its sizes in a 64-bit size chunk, the 32-bit ones all ones. */
juce::MemoryBlock toRf64 (const juce::MemoryBlock& riff)
{
    juce::MemoryInputStream in (riff, false);
    // Skips the RIFF id, its size and the WAVE id, which are written anew at the end.
    in.skipNextBytes (12);
    juce::MemoryOutputStream chunks;
    juce::int64 dataBytes = 0;
    while (! in.isExhausted())
    {
        char id[4];
        in.read (id, 4);
        const auto length = (juce::uint32) in.readInt();
        juce::MemoryBlock body;
        // Chunks are padded to an even length and the stored length leaves the pad out: a length
        // of 5 takes 6 bytes. Reading the pad with the body keeps the next id aligned, and it is
        // copied along with the body.
        in.readIntoMemoryBlock (body, (ssize_t) (length + (length & 1u)));
        chunks.write (id, 4);
        const auto isData = std::memcmp (id, "data", 4) == 0;
        // All ones sends a reader to the ds64 chunk for the real size, which is kept in dataBytes
        // until then. Other chunks keep their 32-bit length.
        chunks.writeInt (isData ? -1 : (int) length);
        dataBytes = isData ? length : dataBytes;
        chunks << body;
    }
    juce::MemoryOutputStream out;
    out.write ("RF64", 4);
    out.writeInt (-1);
    out.write ("WAVE", 4);
    out.write ("ds64", 4);
    // The body is three 64-bit values and one 32-bit value: 8 + 8 + 8 + 4 = 28 bytes.
    out.writeInt (28);
    // The RIFF size counts everything after itself: 4 bytes for the WAVE id, 36 for the ds64 chunk
    // with its eight-byte header, then the copied chunks.
    out.writeInt64 ((juce::int64) (4 + 36 + chunks.getDataSize()));
    out.writeInt64 (dataBytes);
    out.writeInt64 (0);
    out.writeInt (0);
    out << chunks.getMemoryBlock();
    return out.getMemoryBlock();
}
} // namespace

TEST (AudioFileHeader, AWavFileReadsTheSameThroughItsView)
{
    // Extensible, floating point and RF64 files, a chunk before the format and one after the
    // data: the reader shown only the format and the data reads what the framework's reads.
    juce::WavAudioFormat wav;
    // Each channel gets a sine of its own frequency, so swapped or repeated channels would not
    // compare equal.
    const auto write = [&wav] (int channels, int bits, const juce::StringPairArray& metadata)
    {
        juce::MemoryBlock bytes;
        juce::AudioBuffer<float> audio (channels, 3000);
        for (int channel = 0; channel < channels; ++channel)
            for (int i = 0; i < 3000; ++i)
                audio.setSample (channel, i, 0.5f * (float) std::sin (i * 0.02 * (channel + 1)));
        std::unique_ptr<juce::AudioFormatWriter> writer (
            wav.createWriterFor (new juce::MemoryOutputStream (bytes, false), 44100.0, (unsigned int) channels, bits, metadata, 0));
        EXPECT_NE (writer, nullptr);
        writer->writeFromAudioSampleBuffer (audio, 0, 3000);
        writer.reset();
        return bytes;
    };

    juce::StringPairArray withCues;
    withCues.set ("NumCuePoints", "2");
    withCues.set ("Cue0Identifier", "1");
    withCues.set ("Cue1Identifier", "2");
    withCues.set ("NumSampleLoops", "1");
    withCues.set ("Loop0Start", "10");
    withCues.set ("Loop0End", "100");
    juce::StringPairArray infoList;
    infoList.set (juce::WavAudioFormat::riffInfoTitle, "title");
    juce::StringPairArray bwav = juce::WavAudioFormat::createBWAVMetadata ("d", "o", "r", juce::Time(), 0, "h");

    const std::vector<std::pair<juce::String, juce::MemoryBlock>> cases {
        { "16-bit stereo", write (2, 16, {}) },
        { "24-bit with cue points and a loop", write (2, 24, withCues) },
        { "32-bit float of six channels (extensible)", write (6, 32, {}) },
        { "8-bit mono with broadcast metadata", write (1, 8, bwav) },
        { "with an info list", write (2, 16, infoList) },
        { "RF64", toRf64 (write (2, 16, withCues)) },
    };

    for (const auto& [label, bytes] : cases)
    {
        SCOPED_TRACE (label);
        // The framework's plain reader is the reference: every property and sample of the checked
        // reader is held against it.
        const std::unique_ptr<juce::AudioFormatReader> framework (
            wav.createReaderFor (new juce::MemoryInputStream (bytes, false), true));
        const auto checked = openChecked (bytes);
        ASSERT_NE (framework, nullptr);
        ASSERT_NE (checked, nullptr);
        EXPECT_EQ (checked->numChannels, framework->numChannels);
        EXPECT_EQ (checked->bitsPerSample, framework->bitsPerSample);
        EXPECT_EQ (checked->sampleRate, framework->sampleRate);
        EXPECT_EQ (checked->lengthInSamples, framework->lengthInSamples);
        EXPECT_EQ (checked->usesFloatingPointData, framework->usesFloatingPointData);

        const auto channels = (int) framework->numChannels;
        juce::AudioBuffer<float> expected (channels, 3000), got (channels, 3000);
        framework->read (&expected, 0, 3000, 0, true, true);
        checked->read (&got, 0, 3000, 0, true, true);
        // Compares bit for bit, since both readers decode the same stored samples and no rounding
        // difference is allowed for.
        for (int channel = 0; channel < channels; ++channel)
            EXPECT_EQ (std::memcmp (expected.getReadPointer (channel), got.getReadPointer (channel), 3000 * sizeof (float)), 0)
                << "channel " << channel;

        // And from a position in the middle, as a resampler's reads come.
        framework->read (&expected, 0, 1000, 1234, true, true);
        // Frames 1234 to 2233 land at the start of both buffers. A view that mapped positions
        // wrongly after a seek would pass the read from zero and fail here.
        checked->read (&got, 0, 1000, 1234, true, true);
        EXPECT_EQ (std::memcmp (expected.getReadPointer (0), got.getReadPointer (0), 1000 * sizeof (float)), 0);
    }
}
