/*
 * Checks how classifySampleType sorts audio files into one-shots, loops, risers and impacts.
 * writeEnvelope turns a loudness curve into a real WAV file in a temporary folder, and the
 * classifier reads it back through JUCE's format manager. The cases vary length, shape, level and
 * file name, since each of these can matter or must not. Input that cannot be read or is not
 * supported has to end as unknown.
 */
#include "analysis/SampleType.h"
#include "support/FileFaults.h"
#include "support/TestHelpers.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>

namespace analysis
{
namespace
{
// A low rate keeps files of up to 20 s small and quick to write.
constexpr double rate = 8000.0;

/** A file whose level follows the envelope (time in seconds → 0..1) over a noise carrier. */
juce::File writeEnvelope (const juce::File& file, double seconds, const std::function<float (double)>& envelope, int channels = 1)
{
    const auto length = (int) (seconds * rate);
    juce::AudioBuffer<float> audio (channels, length);
    // The carrier flips its sign at each sample, so the magnitude of every sample is the envelope
    // itself, up to 16-bit rounding. Levels measured over any stretch then follow the curve alone.
    for (int channel = 0; channel < channels; ++channel)
        for (int i = 0; i < length; ++i)
            audio.setSample (channel, i, envelope (i / rate) * (i % 2 == 0 ? 1.0f : -1.0f));

    juce::WavAudioFormat wav;
    std::unique_ptr<juce::AudioFormatWriter> writer (
        wav.createWriterFor (file.createOutputStream().release(), rate, (unsigned int) channels, 16, {}, 0));
    // An EXPECT, since ASSERT needs a function that returns nothing. The writer is destroyed on
    // return, so the caller gets a finished file.
    EXPECT_NE (writer, nullptr);
    writer->writeFromAudioSampleBuffer (audio, 0, length);
    return file;
}

// Falls to exp (−5), about 0.7 % of the start or −43 dB, when t reaches the given length.
float decay (double t, double length) { return (float) std::exp (-5.0 * t / length); }
} // namespace

TEST (SampleType, EnvelopesDecideTheType)
{
    quarn_test::TemporaryFolder folder;
    juce::AudioFormatManager formats;
    formats.registerBasicFormats();

    struct Case
    {
        // Also the file name, which is part of what is tested: "boom.wav" and "Big Cymbal.wav"
        // have the same envelope and length, but the first is expected to be an impact and the
        // second a one-shot.
        const char* name;
        double seconds;
        // Gives the level at a time in seconds, counted from the start of the file.
        std::function<float (double)> envelope;
        SampleType expected;
        int channels = 1;
    };

    // Neighbouring cases differ in one respect. A steady sound of 1.0 s is a one-shot, while one
    // of 1.3 s is a loop; a full decay over 3 s is a one-shot, while the same shape over 8 s is an
    // impact unless its name says otherwise. The quiet cases repeat these shapes at a fraction of
    // the level.
    const std::vector<Case> cases {
        { "short.wav", 1.0, [] (double) { return 1.0f; }, SampleType::oneShot },
        { "measured steady.wav", 1.3, [] (double) { return 0.8f; }, SampleType::loop },
        { "hit.wav", 3.0, [] (double t) { return decay (t, 3.0); }, SampleType::oneShot },
        { "boom.wav", 8.0, [] (double t) { return decay (t, 8.0); }, SampleType::impact },
        { "Big Cymbal.wav", 8.0, [] (double t) { return decay (t, 8.0); }, SampleType::oneShot },
        { "ride tail.wav", 8.0, [] (double t) { return decay (t, 8.0); }, SampleType::oneShot },
        { "Splash10-0.wav", 6.0, [] (double t) { return 0.2f * decay (t, 6.0); }, SampleType::oneShot },
        { "China-2.wav", 10.0, [] (double t) { return 0.3f * decay (t, 10.0); }, SampleType::oneShot },
        { "HiHatOpen-1.wav", 12.0, [] (double t) { return 0.2f * decay (t, 12.0); }, SampleType::oneShot },
        { "loop.wav", 4.0, [] (double t) { return 0.6f + 0.3f * (float) std::sin (t * 20.0); }, SampleType::loop, 2 },
        { "swell.wav", 2.0, [] (double t) { return (float) (t / 2.0); }, SampleType::riser },
        // Judged on its first 10 s: rising there, silent after.
        { "long riser.wav", 20.0, [] (double t) { return t < 10.0 ? (float) (t / 10.0) : 0.0f; }, SampleType::riser },
        // A hit followed by silence stays a steep decay: the quiet tail segments are dropped.
        { "hit with tail.wav", 4.0, [] (double t) { return t < 1.5 ? decay (t, 1.5) : 0.0f; }, SampleType::oneShot },
        // Quiet sounds are judged by their own envelope, not by how loud they are.
        { "soft splash.wav", 3.0, [] (double t) { return 0.08f * decay (t, 3.0); }, SampleType::oneShot },
        { "quiet open hat.wav", 2.0, [] (double t) { return 0.2f * decay (t, 2.0); }, SampleType::oneShot },
        { "soft long boom.wav", 8.0, [] (double t) { return 0.1f * decay (t, 8.0); }, SampleType::impact },
        { "soft crash tail.wav", 8.0, [] (double t) { return 0.16f * (float) (0.75 * std::exp (-t / 0.2) + 0.25 * std::exp (-t / 6.0)); }, SampleType::oneShot },
        { "quiet steady.wav", 2.0, [] (double) { return 0.04f; }, SampleType::loop },
        { "quiet loop.wav", 4.0, [] (double t) { return 0.06f + 0.03f * (float) std::sin (t * 20.0); }, SampleType::loop, 2 },
        { "quiet swell.wav", 2.0, [] (double t) { return (float) (0.1 * t / 2.0); }, SampleType::riser },
    };

    for (const auto& c : cases)
    {
        const auto file = writeEnvelope (folder.getChildFile (c.name), c.seconds, c.envelope, c.channels);
        // The last argument limits the judgement to the first 10 s, on which the case with the
        // long riser depends.
        EXPECT_EQ (classifySampleType (file, formats, 10.0f), c.expected) << c.name;
    }
}

TEST (SampleType, UnreadableOrUnsupportedAudioIsUnknown)
{
    quarn_test::TemporaryFolder folder;
    juce::AudioFormatManager formats;
    formats.registerBasicFormats();

    const auto garbage = folder.getChildFile ("garbage.wav");
    garbage.replaceWithText ("not audio");
    EXPECT_EQ (classifySampleType (garbage, formats, 10.0f), SampleType::unknown);
    EXPECT_EQ (classifySampleType (folder.getChildFile ("missing.wav"), formats, 10.0f), SampleType::unknown);
    // A missing reader is an answer of unknown too, and not a crash.
    EXPECT_EQ (classifySampleType (nullptr, {}, formats, 10.0f), SampleType::unknown);

    // Opening a pipe that nobody writes to can block for good, so the call runs under a time limit
    // and a hang becomes a failure of this test.
    const auto fifo = folder.getChildFile ("pipe.wav");
    ASSERT_TRUE (quarn_test::makeFifo (fifo));
    EXPECT_EQ (quarn_test::returnsInTime ("classifying a FIFO", [&] { return classifySampleType (fifo, formats, 10.0f); }),
               SampleType::unknown);

    // Three channels are one more than the stereo cases above use, and the file is valid
    // otherwise.
    const auto surround = writeEnvelope (folder.getChildFile ("surround.wav"), 0.5, [] (double) { return 0.5f; }, 3);
    EXPECT_EQ (classifySampleType (surround, formats, 10.0f), SampleType::unknown);

    // Too little time to cut one segment from.
    const auto steady = writeEnvelope (folder.getChildFile ("steady.wav"), 4.0, [] (double) { return 0.5f; });
    // The file is long enough by itself; the limit of 0.1 s leaves only 800 samples to judge.
    EXPECT_EQ (classifySampleType (steady, formats, 0.1f), SampleType::unknown);
}

TEST (SampleType, Names)
{
    EXPECT_EQ (getSampleTypeName (SampleType::unknown), "unknown");
    EXPECT_EQ (getSampleTypeName (SampleType::oneShot), "oneshot");
    EXPECT_EQ (getSampleTypeName (SampleType::loop), "loop");
    EXPECT_EQ (getSampleTypeName (SampleType::riser), "riser");
    EXPECT_EQ (getSampleTypeName (SampleType::impact), "impact");
    // A value outside the enumeration has to fall back to a name as well.
    EXPECT_EQ (getSampleTypeName ((SampleType) 9), "unknown");
}
} // namespace analysis
