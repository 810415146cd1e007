/*
 * Tests the export of a sample as an Ogg Vorbis file into a folder, under the source's base name.
 * Sources are written to a temporary folder and exported to a subfolder of it, so that counting
 * the subfolder's entries shows just what the export left there. The failure cases check the
 * returned message, where an empty string means no error, and that neither a partial file nor a
 * lost older one remains.
 */
#include "analysis/OggExport.h"
#include "support/TestHelpers.h"
#include "support/WavFiles.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <gtest/gtest.h>

#include <csignal>
#include <sys/resource.h>

namespace
{
using quarn_test::TemporaryFolder;

/** A stereo sine burst, so the decoded result can be compared with what went in. */
juce::File writeSineWav (const juce::File& file, int numSamples, double sampleRate)
{
    juce::AudioBuffer<float> buffer (2, numSamples);
    for (int i = 0; i < numSamples; ++i)
    {
        const auto value = 0.5f * std::sin (juce::MathConstants<float>::twoPi * 440.0f * (float) i / (float) sampleRate);
        buffer.setSample (0, i, value);
        // The right channel is the left one inverted, which lets a test tell whether the two stay
        // separate through the encoder.
        buffer.setSample (1, i, -value);
    }

    // A FileOutputStream appends to a file that exists, so an older one has to go first.
    file.deleteFile();
    juce::WavAudioFormat wav;
    std::unique_ptr<juce::AudioFormatWriter> writer (wav.createWriterFor (new juce::FileOutputStream (file), sampleRate,
                                                                          2, 24, {}, 0));
    EXPECT_NE (writer, nullptr);
    writer->writeFromAudioSampleBuffer (buffer, 0, numSamples);
    return file;
}

// Gives null when the file cannot be opened as Ogg Vorbis. The reader owns its stream, and the
// flag has the stream deleted if no reader can be made.
std::unique_ptr<juce::AudioFormatReader> readOgg (const juce::File& file)
{
    juce::OggVorbisAudioFormat ogg;
    return std::unique_ptr<juce::AudioFormatReader> (ogg.createReaderFor (file.createInputStream().release(), true));
}

TEST (OggExport, WritesADecodableFileReplacingAnOlderOne)
{
    TemporaryFolder folder;
    const auto out = folder.getChildFile ("out");
    ASSERT_TRUE (out.createDirectory());
    const auto target = out.getChildFile ("kick.ogg");
    ASSERT_TRUE (target.replaceWithText ("older export"));

    const auto source = writeSineWav (folder.getChildFile ("kick.wav"), 22050, 44100.0);
    ASSERT_EQ (analysis::exportSampleAsOgg (source, out), juce::String());

    const auto reader = readOgg (target);
    ASSERT_NE (reader, nullptr);
    EXPECT_EQ (reader->numChannels, 2u);
    EXPECT_EQ (reader->sampleRate, 44100.0);
    EXPECT_NEAR ((double) reader->lengthInSamples, 22050.0, 2048.0);

    // Starts well after the beginning of the sound. At 440 Hz a period is about 100 samples, so
    // 1024 samples span ten periods and the peak must be close to the 0.5 that went in.
    juce::AudioBuffer<float> decoded (2, 1024);
    reader->read (&decoded, 0, 1024, 4096, true, true);
    const auto peak = decoded.getMagnitude (0, 0, 1024);
    EXPECT_GT (peak, 0.4f);
    EXPECT_LT (peak, 0.6f);
    // Sample 100 here is sample 4196 of the source, about -0.375 on the left. Channels that came
    // back equal would miss by 0.75.
    EXPECT_NEAR (decoded.getSample (0, 100), -decoded.getSample (1, 100), 0.05f);

    // The visible export is the single entry, and the second count looks for leftover files whose
    // names start with a dot.
    EXPECT_EQ (out.getNumberOfChildFiles (juce::File::findFilesAndDirectories | juce::File::ignoreHiddenFiles, "*"), 1);
    EXPECT_EQ (out.getNumberOfChildFiles (juce::File::findFiles, ".*"), 0);
}

TEST (OggExport, RefusesOrSkipsWhatItCannotUse)
{
    TemporaryFolder folder;
    const auto out = folder.getChildFile ("out");
    ASSERT_TRUE (out.createDirectory());
    const auto source = quarn_test::writeLevelWav (folder.getChildFile ("snare.wav"), 0.5f, 4410, 44100.0);
    const auto text = folder.getChildFile ("notes.wav");
    ASSERT_TRUE (text.replaceWithText ("not audio at all"));

    struct Case
    {
        const char* name;
        juce::File source, destination;
        juce::String error;
    };

    // An unreadable source is the odd one out: it returns no error, yet still writes nothing. The
    // other cases are refused with a message.
    const Case cases[] {
        { "source is a folder", out, out, "No source sample" },
        { "no source", juce::File(), out, "No source sample" },
        { "destination missing", source, folder.getChildFile ("missing"), "No destination folder" },
        { "destination is a file", source, text, "No destination folder" },
        { "unreadable source", text, out, {} },
    };

    for (const auto& test : cases)
    {
        SCOPED_TRACE (test.name);
        EXPECT_EQ (analysis::exportSampleAsOgg (test.source, test.destination), test.error);
        EXPECT_EQ (out.getNumberOfChildFiles (juce::File::findFilesAndDirectories, "*"), 0);
    }

    EXPECT_FALSE (folder.getChildFile ("missing").exists());
}

TEST (OggExport, KeepsTheOlderFileWhenTheTargetCannotBeReplaced)
{
    TemporaryFolder folder;
    const auto out = folder.getChildFile ("out");
    // A folder that bears the target's name cannot be replaced by a file, which forces the last
    // step of the export to fail.
    ASSERT_TRUE (out.getChildFile ("kick.ogg").createDirectory());
    const auto source = quarn_test::writeLevelWav (folder.getChildFile ("kick.wav"), 0.5f, 4410, 44100.0);

    EXPECT_EQ (analysis::exportSampleAsOgg (source, out), "Could not write to output file");
    EXPECT_TRUE (out.getChildFile ("kick.ogg").isDirectory());
    EXPECT_EQ (out.getNumberOfChildFiles (juce::File::findFilesAndDirectories, "*"), 1);
}
TEST (OggExport, AFullDiskFailsTheExportAndKeepsTheOlderFile)
{
    TemporaryFolder folder;
    const auto out = folder.getChildFile ("out");
    ASSERT_TRUE (out.createDirectory());
    const auto older = out.getChildFile ("kick.ogg");
    ASSERT_TRUE (older.replaceWithText ("the older export"));
    const auto source = writeSineWav (folder.getChildFile ("kick.wav"), 44100, 44100.0);

    // The encoded second is far larger than what the disk takes; the writer itself does not
    // notice, the file's stream does.
    rlimit previous {};
    ::getrlimit (RLIMIT_FSIZE, &previous);
    // By default this signal ends the process when a write passes the size limit. Ignored, it lets
    // the write fail with an error that the export can report.
    const auto previousHandler = std::signal (SIGXFSZ, SIG_IGN);
    auto limited = previous;
    // Only the soft limit is lowered. The hard one stays, so the test may raise the soft limit
    // again afterwards without privileges.
    limited.rlim_cur = 4096;
    ::setrlimit (RLIMIT_FSIZE, &limited);
    // The result is kept and checked later, because the limit holds for the whole process and
    // should cover nothing but the export.
    const auto message = analysis::exportSampleAsOgg (source, out);
    ::setrlimit (RLIMIT_FSIZE, &previous);
    std::signal (SIGXFSZ, previousHandler);

    EXPECT_EQ (message, "Could not write to output file");
    EXPECT_EQ (older.loadFileAsString(), "the older export");
    EXPECT_EQ (out.getNumberOfChildFiles (juce::File::findFilesAndDirectories, "*"), 1);
}
} // namespace
