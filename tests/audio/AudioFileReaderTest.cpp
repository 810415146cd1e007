/*
 * Writes WAV files into a temporary folder, reads them back through readAudioFile or
 * readAudioStream and checks the resulting buffer. The expected result has two channels at the
 * target rate, is cut at ten seconds with a half-second fade when the source is longer, and has
 * its peak raised or lowered towards full scale. The later tests cover input that must give a null
 * buffer, including paths on which a plain open could block.
 */
#include <gtest/gtest.h>

#include "audio/AudioFileReader.h"
#include "AudioFileReaderFixtures.h"
#include "support/TestHelpers.h"

#include <future>

#include <sys/stat.h>
#include <unistd.h>

using namespace audio_test_files;

namespace
{
// One row of the table below. The length is counted in samples at the target rate, after the cap,
// and the peak is the level after normalising, not the level in the file.
struct ReadCase
{
    const char* label;
    double fileRate;
    int channels;
    double seconds;
    Generator signal;
    double targetRate;
    int expectedLength;
    bool expectFade;
    float expectedPeak;
};
} // namespace

TEST (AudioFileReader, DecodesConvertsCapsFadesAndNormalises)
{
    // Lengths are seconds times target rate, cut at ten seconds: 20 s at 48000 would be 960000
    // samples, but 480000 are expected. Peaks show a gain that aims at 1.0 but stops at 2: 0.5
    // becomes 1.0, 0.25 only reaches 0.5, 0.4 reaches 0.8, and 1.5 is scaled down to 1.0.
    const ReadCase cases[] = {
        { "20 s mono, 44.1 to 48 kHz, capped and faded", 44100.0, 1, 20.0, sine (0.5f, 441.0, 44100.0), 48000.0, 480000, true, 1.0f },
        { "2 s stereo at its own rate, raised only to double", 48000.0, 2, 2.0, constant (0.25f), 48000.0, 96000, false, 0.5f },
        { "2 s mono above full scale, scaled down", 48000.0, 1, 2.0, constant (1.5f), 48000.0, 96000, false, 1.0f },
        { "3 s mono, 44.1 to 48 kHz, not capped", 44100.0, 1, 3.0, sine (0.5f, 441.0, 44100.0), 48000.0, 144000, false, 1.0f },
        { "12 s at its own rate, capped and faded", 48000.0, 1, 12.0, constant (0.5f), 48000.0, 480000, true, 1.0f },
        { "1 s stereo, 48 to 44.1 kHz", 48000.0, 2, 1.0, sine (0.4f, 480.0, 48000.0), 44100.0, 44100, false, 0.8f },
    };

    quarn_test::TemporaryFolder folder;

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.label);
        // Each row reuses the same file name, which works because writeWav deletes the previous
        // file first.
        const auto file = writeWav (folder.getChildFile ("case.wav"), c.fileRate, c.channels,
                                    (int) (c.fileRate * c.seconds), c.signal);
        const auto buffer = audio::readAudioFile (file, "the name", c.targetRate, neverExit);
        ASSERT_NE (buffer, nullptr);

        const auto& audio = buffer->getAudio();
        EXPECT_EQ (buffer->getName(), "the name");
        EXPECT_EQ (buffer->getSampleRate(), c.targetRate);
        ASSERT_EQ (audio.getNumChannels(), 2);
        ASSERT_EQ (audio.getNumSamples(), c.expectedLength);
        EXPECT_NEAR (audio.getMagnitude (0, c.expectedLength), c.expectedPeak, 0.01f);

        if (c.channels == 1)
        {
            // The stride keeps this to about 480 comparisons for the longest buffers instead of
            // 480000.
            for (int i = 0; i < c.expectedLength; i += 997)
                ASSERT_EQ (audio.getSample (0, i), audio.getSample (1, i)) << "mono is copied to both channels";
        }

        const auto fadeLength = (int) (c.targetRate * 0.5);
        // In a faded row the gain 200 samples before the end is at most 200 / 24000, about 0.008,
        // which is under the 0.01 limit. The window also spans more than one period of the sines,
        // so an unfaded tail shows its full peak.
        const auto tail = audio.getMagnitude (c.expectedLength - 200, 200);
        // This window ends where a fade would start, so it must still be at full level. The
        // shortest row keeps the start in range: 44100 - 22050 - 2000 = 20050.
        const auto beforeFade = audio.getMagnitude (c.expectedLength - fadeLength - 2000, 2000);
        if (c.expectFade)
        {
            EXPECT_LT (tail, 0.01f);
            EXPECT_NEAR (beforeFade, c.expectedPeak, 0.02f);
        }
        else
        {
            EXPECT_NEAR (tail, c.expectedPeak, 0.05f) << "no fade";
        }
    }
}

TEST (AudioFileReader, FadesOutLinearlyOverTheLastHalfSecond)
{
    quarn_test::TemporaryFolder folder;
    // Eleven seconds is past the cap, so the fade applies. The constant 0.5 is doubled to 1.0,
    // which makes each sample in the fade equal to the fade gain itself.
    const auto file = writeWav (folder.getChildFile ("long.wav"), 48000.0, 1, 48000 * 11, constant (0.5f));
    const auto buffer = audio::readAudioFile (file, "long", 48000.0, neverExit);
    ASSERT_NE (buffer, nullptr);

    const auto& audio = buffer->getAudio();
    // The fade covers 24000 samples from 456000 on. Its first sample still has gain 1.0, halfway
    // in it is 0.5, and after 18000 samples a quarter is left.
    const auto fadeStart = 480000 - 24000;
    EXPECT_FLOAT_EQ (audio.getSample (0, fadeStart - 1), 1.0f);
    EXPECT_FLOAT_EQ (audio.getSample (0, fadeStart), 1.0f);
    EXPECT_NEAR (audio.getSample (0, fadeStart + 12000), 0.5f, 1.0e-4f);
    EXPECT_NEAR (audio.getSample (1, fadeStart + 18000), 0.25f, 1.0e-4f);
    EXPECT_NEAR (audio.getSample (1, 480000 - 1), 0.0f, 5.0e-4f);
}

TEST (AudioFileReader, KeepsStereoChannelsApart)
{
    quarn_test::TemporaryFolder folder;
    // One gain serves both channels and comes from the louder one: 0.5 allows doubling, so -0.25
    // becomes -0.5. Normalising each channel by itself would lose the balance, and the opposite
    // signs would reveal a mix.
    const auto file = writeWav (folder.getChildFile ("stereo.wav"), 44100.0, 2, 4410,
                                [] (int channel, int) { return channel == 0 ? 0.5f : -0.25f; });
    const auto buffer = audio::readAudioFile (file, "stereo", 44100.0, neverExit);
    ASSERT_NE (buffer, nullptr);
    EXPECT_FLOAT_EQ (buffer->getAudio().getSample (0, 100), 1.0f);
    EXPECT_FLOAT_EQ (buffer->getAudio().getSample (1, 100), -0.5f);
}

TEST (AudioFileReader, EveryFailureGivesNoBuffer)
{
    quarn_test::TemporaryFolder folder;
    const auto wav = writeWav (folder.getChildFile ("ok.wav"), 48000.0, 1, 4800, constant (0.5f));
    // This is a well-formed WAV with no samples, so it fails for its length and not for its
    // format.
    const auto empty = writeWav (folder.getChildFile ("empty.wav"), 48000.0, 1, 0, constant (0.5f));
    const auto text = folder.getChildFile ("notes.wav");
    text.replaceWithText ("not audio at all");

    EXPECT_EQ (audio::readAudioFile (folder.getChildFile ("missing.wav"), "x", 48000.0, neverExit), nullptr);
    EXPECT_EQ (audio::readAudioFile (text, "x", 48000.0, neverExit), nullptr);
    EXPECT_EQ (audio::readAudioFile (empty, "x", 48000.0, neverExit), nullptr);
    EXPECT_EQ (audio::readAudioFile (wav, "x", 0.0, neverExit), nullptr);
    EXPECT_EQ (audio::readAudioFile (wav, "x", -48000.0, neverExit), nullptr);
    EXPECT_EQ (audio::readAudioFile (wav, "x", 48000.0, [] { return true; }), nullptr) << "cancelled";
    EXPECT_EQ (audio::readAudioStream (nullptr, "x", 48000.0, neverExit), nullptr);

    EXPECT_NE (audio::readAudioStream (wav.createInputStream(), "x", 48000.0, nullptr), nullptr)
        << "no should-exit function means never asked to exit";
}

TEST (AudioFileReader, AFolderAFifoOrAnUnreadableFileGivesNoBufferAtOnce)
{
    quarn_test::TemporaryFolder folder;
    // The folder carries a .wav name, so the extension cannot tell it apart from an audio file.
    const auto directory = folder.getChildFile ("kick.wav");
    ASSERT_TRUE (directory.createDirectory().wasOk());
    const auto fifo = folder.getChildFile ("pipe.wav");
    ASSERT_EQ (mkfifo (fifo.getFullPathName().toRawUTF8(), 0600), 0);
    const auto locked = writeWav (folder.getChildFile ("locked.wav"), 48000.0, 1, 4800, constant (0.5f));
    ASSERT_EQ (chmod (locked.getFullPathName().toRawUTF8(), 0), 0);

    for (const auto& path : { directory, fifo, locked })
    {
        // A folder used to keep the loader spinning; opening a FIFO waits for a writer.
        auto result = std::async (std::launch::async, [path] { return audio::readAudioFile (path, "x", 48000.0, neverExit); });
        // The destructor of a future from std::async waits for its task, so leaving the test
        // normally would hang along with the stuck read. Aborting ends the process instead.
        if (result.wait_for (std::chrono::seconds (10)) != std::future_status::ready)
        {
            ADD_FAILURE() << "reading " << path.getFileName() << " did not return";
            std::abort();
        }
        // Root reads a file without permissions; everyone else gets nothing.
        if (path != locked || getuid() != 0)
        {
            EXPECT_EQ (result.get(), nullptr) << path.getFileName();
        }
    }
    chmod (locked.getFullPathName().toRawUTF8(), 0600);
}
