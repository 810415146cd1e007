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
    auto result = std::async (std::launch::async, std::move (read));
    if (result.wait_for (std::chrono::seconds (60)) != std::future_status::ready)
    {
        ADD_FAILURE() << label << " did not return";
        std::abort();
    }
    return result.get();
}

std::unique_ptr<juce::AudioFormatReader> openChecked (const juce::MemoryBlock& bytes)
{
    juce::AudioFormatManager formats;
    audio::registerCheckedFormats (formats);
    return std::unique_ptr<juce::AudioFormatReader> (
        formats.createReaderFor (std::make_unique<juce::MemoryInputStream> (bytes, false)));
}

/** A stream that counts what was read from it. */
class CountingStream final : public juce::MemoryInputStream
{
public:
    explicit CountingStream (const juce::MemoryBlock& bytes) : juce::MemoryInputStream (bytes, false) {}

    int read (void* destination, int numBytes) override
    {
        const auto count = juce::MemoryInputStream::read (destination, numBytes);
        *total += count;
        return count;
    }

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

        const auto file = folder.getChildFile ("sample." + extension);
        ASSERT_TRUE (file.replaceWithData (bytes.getData(), bytes.getSize()));
        const auto fromFile = withinPatience<audio::ReferenceCountedBuffer::Ptr> (label, [file]
        {
            return audio::readAudioFile (file, "x", 48000.0, audio_test_files::neverExit);
        });
        EXPECT_EQ (fromFile, nullptr);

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
        EXPECT_TRUE (audio::checkDecodedHeader (*reader).isEmpty());
        EXPECT_NE (audio::readAudioStream (std::make_unique<juce::MemoryInputStream> (bytes, false), "x", 48000.0,
                                           audio_test_files::neverExit),
                   nullptr);
    }
}

TEST (AudioFileHeader, APcmFileClaimsNoMoreFramesThanItsBytesHold)
{
    crafted::AiffHeader truncated;
    truncated.frames = 1 << 30;
    truncated.storedFrames = 100;

    for (const auto& [label, bytes] : { std::pair { "WAV", crafted::wav (44100.0, 2, 16, 100, 0x7ffffff0) },
                                        std::pair { "AIFF", crafted::aiff (truncated) } })
    {
        SCOPED_TRACE (label);
        const auto reader = openChecked (bytes);
        ASSERT_NE (reader, nullptr);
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
        const auto bytes = crafted::wav (48000.0, 2, 16, 480000);
        auto stream = std::make_unique<CountingStream> (bytes);
        const auto total = stream->total;
        const auto tenth = (juce::int64) bytes.getSize() / 10;

        const auto buffer = audio::readAudioStream (std::move (stream), "x", targetRate,
                                                    [total, tenth] { return total->load() > tenth; });
        EXPECT_EQ (buffer, nullptr);
        EXPECT_LT (total->load(), (juce::int64) bytes.getSize() / 2) << "the decode ran on after it was asked to stop";
    }
}
