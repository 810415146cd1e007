/*
 * Checks SampleFeatures against generated signals, hand-made files and a second, slower
 * spectrogram. Several tests build a buffer with makeBuffer or tone and pass it through analyse,
 * which prepares the audio, computes rows of decibel levels and derives the feature vector from
 * those rows. The preparation leaves its window inside the SampleFeatures object, so the
 * spectrogram is asked of that same object afterwards. referenceSpectrogram starts from the
 * prepared window too, which limits its comparison to the transform, the banding and the scaling.
 * An empty string from the preparation stands for success; other text gives the reason for a
 * refusal.
 */
#include "analysis/SampleFeatures.h"
#include "support/TestHelpers.h"

#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <cstring>
#include <string_view>
#include <functional>
#include <numeric>

namespace analysis
{
namespace
{
using namespace featureConstants;

constexpr int bandOf1kHz = 31; // bin 371.5 of 16384 at 44.1 kHz lies in [362, 394)

// Calls the generator once per sample, channel by channel and in rising sample order. A generator
// with state of its own, such as the random one in SpectrogramMatchesThePlainComputation, depends
// on that order to give the same signal on every run.
juce::AudioBuffer<float> makeBuffer (int channels, int length, const std::function<float (int channel, int i)>& generator)
{
    juce::AudioBuffer<float> buffer (channels, length);
    for (int channel = 0; channel < channels; ++channel)
        for (int i = 0; i < length; ++i)
            buffer.setSample (channel, i, generator (channel, i));
    return buffer;
}

// The length is cut to whole samples, so 0.1 s at 44100 Hz gives 4410 of them. The phase is worked
// out in double from the sample index and narrowed to float only after the sine, which keeps long
// tones in tune. The generator ignores its channel argument, so all channels hold the same
// samples.
juce::AudioBuffer<float> tone (double frequency, double rate, double seconds, int channels = 1, float level = 0.5f)
{
    return makeBuffer (channels, (int) (seconds * rate),
                       [=] (int, int i) { return level * (float) std::sin (juce::MathConstants<double>::twoPi * frequency * i / rate); });
}

// Ties go to the lowest band, because max_element returns the first of equal maxima; a flat row
// therefore gives 0.
int loudestBand (const std::vector<float>& row)
{
    return (int) std::distance (row.begin(), std::max_element (row.begin(), row.end()));
}

// A failing ASSERT leaves only this helper, so the test that called it still runs its remaining
// lines.
void expectAllFinite (const SpectrogramRows& rows, const std::vector<double>& features)
{
    for (const auto& row : rows)
        for (const auto level : row)
            ASSERT_TRUE (std::isfinite (level) && level >= floorDb && level <= 0.0f);
    for (const auto value : features)
        ASSERT_TRUE (std::isfinite (value));
}

/** The magnitudes of the data's first 2^order values, by a textbook radix-2 transform in double
    precision: the reference the product's transform is held to. */
void magnitudesOfPlainTransform (std::vector<float>& data, int order)
{
    // The caller's vector must hold at least 2^order values; those after them are left as they
    // were.
    const auto size = 1 << order;
    std::vector<std::complex<double>> x (data.begin(), data.begin() + size);

    // Puts the values in bit-reversed order, which lets the passes below work in place. j is i
    // with its bits mirrored: for a size of 8, i = 1, 2, 3 gives j = 4, 2, 6.
    for (int i = 1, j = 0; i < size; ++i)
    {
        // Adds one to j from the top bit downwards: set bits are cleared as the carry passes them,
        // and the first clear bit is set.
        auto bit = size >> 1;
        for (; (j & bit) != 0; bit >>= 1)
            j ^= bit;
        j ^= bit;
        // Without the comparison each pair would be swapped twice and end up where it began.
        if (i < j)
            std::swap (x[(size_t) i], x[(size_t) j]);
    }

    // Joins pairs of finished transforms of half the length into one, doubling until a single
    // transform spans everything; a size of 16384 takes 14 passes.
    for (int length = 2; length <= size; length <<= 1)
    {
        for (int start = 0; start < size; start += length)
        {
            for (int k = 0; k < length / 2; ++k)
            {
                // The factor is computed afresh from its angle instead of by repeated
                // multiplication, so rounding does not pile up along a long pass.
                const auto w = std::polar (1.0, -juce::MathConstants<double>::twoPi * k / length);
                // Both inputs are read before either slot is written, since the results replace
                // them.
                const auto u = x[(size_t) (start + k)];
                const auto v = x[(size_t) (start + k + length / 2)] * w;
                x[(size_t) (start + k)] = u + v;
                x[(size_t) (start + k + length / 2)] = u - v;
            }
        }
    }

    // For real input the upper half of the magnitudes mirrors the lower one, so the first half
    // holds all the information.
    for (int i = 0; i < size; ++i)
        data[(size_t) i] = (float) std::abs (x[(size_t) i]);
}

// The outcome of one run of analyse. The message is empty on success, and the rows and features
// are filled in whether or not the preparation succeeded.
struct Analysis
{
    juce::String result;
    SpectrogramRows rows;
    std::vector<double> features;
};

Analysis analyse (const juce::AudioBuffer<float>& buffer, double rate, float thresholdDb = -20.0f)
{
    SampleFeatures features;
    Analysis analysis;
    // A refusal does not end the run. EveryInputGivesADefinedFiniteResult relies on this to
    // inspect the rows and features of a buffer that was found too quiet.
    analysis.result = features.prepareAnalysisAudio (buffer, rate, thresholdDb);
    analysis.rows = features.computeSpectrogramDb();
    analysis.features = SampleFeatures::computeBandFeatures (analysis.rows);
    return analysis;
}
} // namespace

TEST (SampleFeatures, ToneLandsInItsBandAndShapesTheVector)
{
    const auto analysis = analyse (tone (1000.0, 44100.0, 1.0), 44100.0);
    ASSERT_TRUE (analysis.result.isEmpty());
    ASSERT_EQ (analysis.rows.size(), (size_t) numFrames);

    for (const auto& row : analysis.rows)
    {
        ASSERT_EQ (row.size(), (size_t) numBands);
        EXPECT_EQ (loudestBand (row), bandOf1kHz);
    }

    // Levels are relative to the loudest band of the whole sound, so a steady tone comes close to
    // 0 dB in a frame that lies well inside it.
    EXPECT_NEAR (*std::max_element (analysis.rows[10].begin(), analysis.rows[10].end()), 0.0f, 0.1f);
    ASSERT_EQ (analysis.features.size(), (size_t) numFrames + 1);
    // One value follows the per-frame ones. For this tone it is the loudest band's index over the
    // highest index, 31 / 66 or about 0.47.
    EXPECT_NEAR (analysis.features.back(), (double) (float (bandOf1kHz) / 66.0f), 1.0e-6);
    expectAllFinite (analysis.rows, analysis.features);
}

TEST (SampleFeatures, ShortSoundsLeaveTheLaterFramesSilent)
{
    struct Case
    {
        double rate;
        double seconds;
        // The first frame whose window starts after the sound has ended. 0.1 s is 4410 samples at
        // 44.1 kHz: frame 12 starts at 12 × 512 − 2046 = 4098 and still hears the tone, frame 13
        // starts at 4610 and does not. The 0.15 s case becomes 6615 samples after resampling, so
        // frame 16 (from 6146) is the last to sound and frame 17 (from 6658) is silent.
        int firstSilentFrame;
    };

    // Frame f's window covers the window samples f × 512 − 2046 … f × 512 + 2045.
    for (const auto& c : { Case { 44100.0, 0.1, 13 }, Case { 96000.0, 0.15, 17 }, Case { 22050.0, 0.1, 13 } })
    {
        const auto analysis = analyse (tone (1000.0, c.rate, c.seconds), c.rate);
        ASSERT_TRUE (analysis.result.isEmpty()) << c.rate;
        ASSERT_EQ (analysis.features.size(), (size_t) numFrames + 1);

        for (int frame = 0; frame < numFrames; ++frame)
        {
            if (frame >= c.firstSilentFrame)
                EXPECT_EQ (analysis.features[(size_t) frame], 0.0) << c.rate << " frame " << frame;
            else
                EXPECT_GT (analysis.features[(size_t) frame], 0.0) << c.rate << " frame " << frame;
        }

        // Frame 5 covers samples 514 to 4605, nearly all of them inside the sound. Finding the
        // tone in the same band for each source rate shows that resampling keeps its pitch.
        EXPECT_EQ (loudestBand (analysis.rows[5]), bandOf1kHz) << c.rate;
    }
}

/** The spectrogram the plain way: mirrored padding, a centred Hann of 4092 points and a full
    real transform of 16384 points per frame. */
SpectrogramRows referenceSpectrogram (const juce::AudioBuffer<float>& window)
{
    const auto n = window.getNumSamples();
    // Half a frame of padding on either side centres frame f on window sample f × hop, and keeps
    // the last frame's reads inside the vector.
    std::vector<float> padded ((size_t) (n + frameSize));
    for (int i = 0; i < (int) padded.size(); ++i)
    {
        // Mirrors about the edge samples without repeating them: the value just before the start
        // is sample 1, and the one just after the end is sample n − 2.
        auto k = std::abs (i - frameSize / 2);
        // One reflection may land outside again when the window is shorter than the padding, hence
        // a loop. It needs a window of at least two samples, because each step back is based on 2
        // (n − 1).
        while (k >= n)
            k = std::abs (2 * (n - 1) - k);
        padded[(size_t) i] = window.getSample (0, k);
    }

    std::vector<float> hann (frameSize, 0.0f);
    // Centres the 4092 points in the frame: (16384 − 4092) / 2 = 6146. Dividing by 4091 makes the
    // window zero at both its first and its last point.
    for (int k = 0; k < 4092; ++k)
        hann[(size_t) (6146 + k)] = 0.5f - 0.5f * (float) std::cos (juce::MathConstants<double>::twoPi * k / 4091);
    // A sine of amplitude A peaks at about A × windowSum / 2 in the transform, so the factor 2 /
    // windowSum further down brings the level back to A.
    const auto windowSum = std::accumulate (hann.begin(), hann.end(), 0.0f);

    // 68 edges bound 67 bands, each taking the bins from its edge up to but not including the
    // next. Band 31 holds bins 362 to 393, and the bins from 8191 up belong to no band.
    const int bandEdges[] { 0, 20, 25, 29, 33, 37, 41, 45, 49, 53, 58, 64, 69, 76, 82, 90, 98, 107, 117, 128, 139, 152, 165,
                            181, 197, 215, 234, 256, 279, 304, 331, 362, 394, 430, 469, 512, 558, 608, 663, 724, 789, 861,
                            939, 1024, 1116, 1217, 1327, 1448, 1579, 1722, 1878, 2048, 2233, 2435, 2655, 2896, 3158,
                            3444, 3756, 4096, 4466, 4870, 5311, 5792, 6316, 6888, 7512, 8191 };

    SpectrogramRows rows;
    auto loudest = 0.0f;
    for (int frame = 0; frame < 1 + n / hop; ++frame)
    {
        std::vector<float> data (2 * frameSize, 0.0f);
        for (int i = 0; i < frameSize; ++i)
            data[(size_t) i] = padded[(size_t) (frame * hop + i)] * hann[(size_t) i];
        magnitudesOfPlainTransform (data, frameOrder);

        std::vector<float> row;
        for (int band = 0; band < numBands; ++band)
        {
            row.push_back (*std::max_element (data.begin() + bandEdges[band], data.begin() + bandEdges[band + 1]) * 2.0f / windowSum);
            // The maximum runs over every frame and band, so a single gain serves the whole sound
            // and the balance between frames is kept.
            loudest = std::max (loudest, row.back());
        }
        rows.push_back (row);
    }

    // Lifts the loudest level to 1, but by no more than a factor of 100: a loudest level of 0.5
    // gets a gain of 2, while 0.001 gets 100 instead of 1000 and ends at −20 dB. The inner maximum
    // avoids a division by zero for silence.
    const auto gain = std::min (100.0f, 1.0f / std::max (1.0e-7f, loudest));
    // A level of zero has no logarithm, so it takes −100 and is then raised to the −80 floor like
    // any other faint level.
    for (auto& row : rows)
        for (auto& level : row)
            level = std::max (-80.0f, level * gain > 0.0f ? 20.0f * std::log10 (level * gain) : -100.0f);
    return rows;
}

TEST (SampleFeatures, SpectrogramMatchesThePlainComputation)
{
    juce::Random random (42);
    // The generator captures by reference because drawing a number changes the random state. The
    // fixed seed makes a failure repeatable, and the short, decaying burst leaves later frames
    // silent.
    const auto noiseBurst = makeBuffer (1, 3000, [&] (int, int i) { return (random.nextFloat() - 0.5f) * std::exp (-(float) i / 800.0f); });
    // The phase grows with the square of the index, so the tone climbs by 0.00004 radians per
    // sample at each sample and reaches about 5.6 kHz at the end. Multiplying from the left keeps
    // the square in double, away from the int range.
    const auto chirp = makeBuffer (1, 20000, [] (int, int i) { return 0.5f * (float) std::sin (0.00002 * i * i); });

    for (const auto* buffer : { &noiseBurst, &chirp })
    {
        SampleFeatures features;
        ASSERT_TRUE (features.prepareAnalysisAudio (*buffer, 44100.0, -20.0f).isEmpty());
        const auto rows = features.computeSpectrogramDb();
        // Starting from the prepared window keeps resampling and normalisation out of the
        // comparison; an error there would not show up in this test.
        const auto expected = referenceSpectrogram (features.getAnalysisBuffer());
        ASSERT_EQ (rows.size(), expected.size());
        for (size_t frame = 0; frame < rows.size(); ++frame)
            for (size_t band = 0; band < (size_t) numBands; ++band)
            {
                // Rounding of the two transforms differs most far below the peak.
                const auto tolerance = expected[frame][band] > -60.0f ? 0.05f : 1.5f;
                ASSERT_NEAR (rows[frame][band], expected[frame][band], tolerance) << frame << " " << band;
            }
    }
}

TEST (SampleFeatures, ChannelLayoutsGiveTheMonoResult)
{
    // The channels of the stereo tone are identical, so mixing them has to give back the mono
    // samples exactly. The rows are compared without a tolerance.
    const auto mono = analyse (tone (440.0, 44100.0, 0.5), 44100.0);
    const auto stereo = analyse (tone (440.0, 44100.0, 0.5, 2), 44100.0);
    EXPECT_EQ (stereo.rows, mono.rows);
    EXPECT_EQ (stereo.features, mono.features);

    // Only the first two channels are analysed.
    auto surround = tone (440.0, 44100.0, 0.5, 6);
    for (int channel = 2; channel < 6; ++channel)
        surround.clear (channel, 0, surround.getNumSamples());
    EXPECT_EQ (analyse (surround, 44100.0).rows, mono.rows);

    // Resampled stereo and mono agree as well.
    EXPECT_EQ (analyse (tone (440.0, 48000.0, 0.5, 2), 48000.0).rows, analyse (tone (440.0, 48000.0, 0.5), 48000.0).rows);
}

TEST (SampleFeatures, EveryInputGivesADefinedFiniteResult)
{
    struct Case
    {
        const char* name;
        juce::AudioBuffer<float> buffer;
        double rate;
        // The exact message of the refusal, or an empty string where the analysis has to succeed.
        juce::String expected;
    };

    const auto nan = std::numeric_limits<float>::quiet_NaN();
    std::vector<Case> cases;
    cases.push_back ({ "empty", juce::AudioBuffer<float> (1, 0), 44100.0, "No audio data" });
    cases.push_back ({ "no channels", juce::AudioBuffer<float> (0, 100), 44100.0, "No audio data" });
    cases.push_back ({ "no rate", tone (1000.0, 44100.0, 0.1), 0.0, "No audio data" });
    cases.push_back ({ "silence", juce::AudioBuffer<float> (2, 44100), 44100.0, "Buffer is too quiet" });
    cases.push_back ({ "shorter than a hop", makeBuffer (1, 10, [] (int, int) { return 0.9f; }), 44100.0, {} });
    cases.push_back ({ "one sample", makeBuffer (1, 1, [] (int, int) { return 0.9f; }), 44100.0, {} });
    cases.push_back ({ "constant", makeBuffer (2, 44100, [] (int, int) { return 0.5f; }), 44100.0, {} });
    cases.push_back ({ "damaged samples", makeBuffer (1, 44100, [=] (int, int i) { return i % 7 == 0 ? nan : 0.5f; }), 44100.0, {} });
    // Five samples at 96 kHz shrink to little more than two at 44.1 kHz, the shortest result of
    // resampling tried here.
    cases.push_back ({ "resampled short", makeBuffer (1, 5, [] (int, int) { return 0.9f; }), 96000.0, {} });
    // A new AudioBuffer does not zero its samples, so the silent case is cleared by hand. The
    // index 3 refers to its place in the list and has to follow if a case is inserted before it.
    cases[3].buffer.clear();

    for (const auto& c : cases)
    {
        const auto analysis = analyse (c.buffer, c.rate);
        EXPECT_EQ (analysis.result, c.expected) << c.name;

        // With no usable audio only the message is defined here. A buffer that is too quiet still
        // has to give the full number of rows, with finite values.
        if (c.expected != "No audio data")
        {
            EXPECT_EQ (analysis.rows.size(), (size_t) numFrames) << c.name;
            expectAllFinite (analysis.rows, analysis.features);
        }
    }
}

TEST (SampleFeatures, ThresholdAndNormalisation)
{
    SampleFeatures features;
    // Until a preparation has succeeded, the getters answer −1.
    EXPECT_EQ (features.getAnalysisSampleRate(), -1);
    EXPECT_EQ (features.getAnalysisChannels(), -1);
    EXPECT_EQ (features.getSourceDuration(), -1.0f);

    // A peak of 0.1 is exactly −20 dB, and a sound at the threshold is still refused; it has to be
    // louder.
    const auto atThreshold = makeBuffer (1, 1000, [] (int, int i) { return i == 500 ? 0.1f : 0.0f; });
    EXPECT_EQ (features.prepareAnalysisAudio (atThreshold, 44100.0, -20.0f), "Buffer is too quiet");

    const auto above = makeBuffer (2, 1000, [] (int, int i) { return i == 500 ? 0.2f : 0.0f; });
    EXPECT_TRUE (features.prepareAnalysisAudio (above, 22050.0 * 2, -20.0f).isEmpty());
    // The peak of 0.2 comes out as 0.6, a gain of three, although full scale would take a gain of
    // five. The window is mono and of fixed length whatever the source was.
    EXPECT_FLOAT_EQ (features.getAnalysisBuffer().getMagnitude (0, 0, windowLength), 0.6f);
    EXPECT_EQ (features.getAnalysisBuffer().getNumChannels(), 1);
    EXPECT_EQ (features.getAnalysisBuffer().getNumSamples(), windowLength);
    EXPECT_EQ (features.getAnalysisSampleRate(), analysisRate);
    EXPECT_EQ (features.getAnalysisChannels(), 1);
    // The duration describes the source, 1000 samples or about 23 ms, and not the padded window.
    EXPECT_FLOAT_EQ (features.getSourceDuration(), 1000.0f / 44100.0f);

    // Below -100 dB there is no threshold but silence.
    const auto faint = makeBuffer (1, 1000, [] (int, int i) { return i == 3 ? 1.0e-6f : 0.0f; });
    // The peak of 1e-6 lies exactly at −120 dB. By the rule tested above it would be refused as
    // not louder than its threshold, so passing shows that such a threshold counts as zero.
    EXPECT_TRUE (features.prepareAnalysisAudio (faint, 44100.0, -120.0f).isEmpty());
}

TEST (SampleFeatures, FaintSpectraStayAtTheFloor)
{
    SpectrogramRows quiet (numFrames, std::vector<float> (numBands, -75.0f));
    const auto features = SampleFeatures::computeBandFeatures (quiet);
    ASSERT_EQ (features.size(), (size_t) numFrames + 1);
    EXPECT_EQ (features.back(), 0.0);
    EXPECT_EQ (features.front(), 1.0);

    SampleFeatures analyser;
    // A peak of 1e-9 is −180 dB and passes the −200 dB threshold. Even the largest gain in
    // referenceSpectrogram, 100, lifts such a level only to −140 dB, so every band has to stay at
    // the floor.
    const auto faint = makeBuffer (1, 2000, [] (int, int i) { return i == 3 ? 1.0e-9f : 0.0f; });
    ASSERT_TRUE (analyser.prepareAnalysisAudio (faint, 44100.0, -200.0f).isEmpty());
    for (const auto& row : analyser.computeSpectrogramDb())
        for (const auto level : row)
            ASSERT_EQ (level, floorDb);

    EXPECT_TRUE (SampleFeatures::computeBandFeatures ({}).empty());
}

TEST (SampleFeatures, FilesAreReadLikeBuffers)
{
    quarn_test::TemporaryFolder folder;
    SampleFeatures features;

    EXPECT_EQ (features.prepareAnalysisAudio (juce::File(), -20.0f), "File does not exist");
    EXPECT_EQ (features.prepareAnalysisAudio (folder.get(), -20.0f), "File does not exist");
    EXPECT_EQ (features.prepareAnalysisAudio (folder.getChildFile ("missing.wav"), -20.0f), "File does not exist");

    const auto garbage = folder.getChildFile ("garbage.wav");
    // The text opens like a WAV file but has no valid chunks after that, so creating a reader
    // fails. The expected message is compared to the letter, including its double space.
    garbage.replaceWithText ("RIFF this is not audio");
    EXPECT_EQ (features.prepareAnalysisAudio (garbage, -20.0f), "Could not create an audio reader for the file.  File might be corrupt.");

    // A header declaring hundreds of channels never reaches the framework's WAV reader, which
    // names such channels past the end of its speaker enumeration (found by fuzzing).
    {
        juce::MemoryOutputStream bytes;
        // Writes a chunk header: an id of exactly four characters, then the size in little-endian
        // order, as WAV requires.
        const auto chunk = [&bytes] (const char* id, juce::uint32 size) { bytes.write (id, 4); bytes.writeInt ((int) size); };
        // Four sample frames of 300 channels at two bytes each, 2400 bytes in all.
        constexpr int channels = 300, dataBytes = channels * 2 * 4;
        // The RIFF size counts everything after itself: 4 bytes for WAVE, 8 + 16 for the format
        // chunk and 8 + 2400 for the data, 2436 together. The header is consistent, so the channel
        // count is what gets the file refused.
        chunk ("RIFF", 4 + 8 + 16 + 8 + dataBytes);
        bytes.write ("WAVE", 4);
        chunk ("fmt ", 16);
        bytes.writeShort (1);
        bytes.writeShort ((short) channels);
        bytes.writeInt (44100);
        bytes.writeInt (44100 * channels * 2);
        bytes.writeShort ((short) (channels * 2));
        bytes.writeShort (16);
        chunk ("data", dataBytes);
        bytes.writeRepeatedByte (0, dataBytes);
        const auto crowded = folder.getChildFile ("crowded.wav");
        ASSERT_TRUE (crowded.replaceWithData (bytes.getData(), bytes.getDataSize()));
        EXPECT_EQ (features.prepareAnalysisAudio (crowded, -20.0f), "The file declares 300 channels.");
    }

    for (const auto rate : { 44100.0, 96000.0 })
    {
        const auto audio = tone (1000.0, rate, 0.15, 2);
        const auto file = folder.getChildFile ("tone" + juce::String ((int) rate) + ".wav");
        {
            // The block ends the writer's life before the file is read, because the WAV header
            // gets its final sizes only when the writer is closed. The writer takes over the
            // released stream.
            juce::WavAudioFormat wav;
            std::unique_ptr<juce::AudioFormatWriter> writer (
                wav.createWriterFor (file.createOutputStream().release(), rate, 2, 32, {}, 0));
            ASSERT_NE (writer, nullptr);
            writer->writeFromAudioSampleBuffer (audio, 0, audio.getNumSamples());
        }

        ASSERT_TRUE (features.prepareAnalysisAudio (file, -20.0f).isEmpty());
        EXPECT_FLOAT_EQ (features.getSourceDuration(), (float) (audio.getNumSamples() / rate));
        const auto fromFile = features.computeSpectrogramDb();
        const auto fromBuffer = analyse (audio, rate).rows;
        ASSERT_EQ (fromFile.size(), fromBuffer.size());
        // Half a decibel of difference is allowed between the file and the buffer, unlike the
        // exact equality asked of the channel layouts.
        for (size_t frame = 0; frame < fromFile.size(); ++frame)
            for (size_t band = 0; band < fromFile[frame].size(); ++band)
                ASSERT_NEAR (fromFile[frame][band], fromBuffer[frame][band], 0.5f) << rate << " " << frame << " " << band;
    }
}

TEST (SampleFeatures, SpectrogramImageFollowsTheGradient)
{
    // Three frames give three columns: one all at the floor, one with the lowest band at full
    // level and one with the highest band at a middle level.
    SpectrogramRows rows (3, std::vector<float> (numBands, floorDb));
    rows[1][0] = 0.0f;
    rows[2][numBands - 1] = -40.0f;

    const auto image = SampleFeatures::renderSpectrogramImage (rows);
    ASSERT_EQ (image.getWidth(), 3);
    ASSERT_EQ (image.getHeight(), numBands);
    EXPECT_EQ (image.getPixelAt (0, 0).getARGB(), 0xff000000u);
    // Band 0 is drawn at the bottom, so the loud lowest band of frame 1 shows in the last pixel
    // row. The highest band of frame 2 is found in row 0.
    EXPECT_EQ (image.getPixelAt (1, numBands - 1).getARGB(), 0xffeeefb4u);
    EXPECT_EQ (image.getPixelAt (2, 0).getARGB(), 0xffb73779u);
    EXPECT_FALSE (SampleFeatures::renderSpectrogramImage ({}).isValid());
}

TEST (SampleFeatures, HexAndSortingHelpers)
{
    // The bytes keep the order of the text, and hexToFloat reads them as a little-endian float: 00
    // 00 80 3f is 0x3f800000, which is 1.0.
    const auto bytes = hexToBytes ("0000803f");
    ASSERT_EQ (bytes.getSize(), 4u);
    EXPECT_EQ (bytes[2], (char) 0x80);
    EXPECT_EQ (bytes[3], (char) 0x3f);
    EXPECT_EQ (hexToFloat ("0000803f"), 1.0f);
    // An odd last digit makes a byte of its own, so "abc" becomes 0xab and 0x0c.
    EXPECT_EQ (hexToBytes ("abc").getSize(), 2u);
    EXPECT_EQ ((juce::uint8) hexToBytes ("abc")[1], 0x0c);
    // One byte is too short for a float and gives 0.
    EXPECT_EQ (hexToFloat ("00"), 0.0f);

    // Sorts from the largest value down; first is the index the value had in the input.
    const auto sorted = argsort ({ 0.1f, 0.7f, 0.2f });
    ASSERT_EQ (sorted.size(), 3u);
    EXPECT_EQ (sorted[0].first, 1);
    EXPECT_EQ (sorted[1].first, 2);
    EXPECT_EQ (sorted[2].first, 0);

    juce::AudioBuffer<float> loud (1, 4);
    loud.clear();
    // The peak is measured by magnitude, so −0.25 calls for a gain of four, less than the 10
    // passed in, and the sign survives.
    loud.setSample (0, 1, -0.25f);
    normaliseToPeak (loud, 10.0f);
    EXPECT_FLOAT_EQ (loud.getSample (0, 1), -1.0f);
}

TEST (SampleFeatures, RatesNoAudioFileUsesAreRefusedBeforeAnyBufferIsSized)
{
    quarn_test::TemporaryFolder folder;
    const auto audio = tone (1000.0, 44100.0, 0.1);
    juce::MemoryBlock wavBytes;
    {
        // The writer owns the stream, and the stream fills wavBytes. Both have to be gone before
        // the bytes are used, which the enclosing block sees to.
        std::unique_ptr<juce::AudioFormatWriter> writer (
            juce::WavAudioFormat().createWriterFor (new juce::MemoryOutputStream (wavBytes, false), 44100.0, 1, 16, {}, 0));
        ASSERT_NE (writer, nullptr);
        writer->writeFromAudioSampleBuffer (audio, 0, audio.getNumSamples());
    }

    const auto* begin = static_cast<const char*> (wavBytes.getData());
    const std::string_view chunkName ("fmt ");
    // Finds the offset of the format chunk. If the name is missing, the search gives the end of
    // the data and the assertion below fails.
    const auto format = std::search (begin, begin + wavBytes.getSize(), chunkName.begin(), chunkName.end()) - begin;
    ASSERT_LT (format + 16, (std::ptrdiff_t) wavBytes.getSize());

    struct Case
    {
        juce::uint32 rate;
        // The accepted range includes both its ends: 1000 and 768000 pass, 999 and 768001 do not.
        bool accepted;
    };

    // A few kilobytes claiming a gigahertz would size the resampler's buffers by the ratio.
    const Case cases[] { { 1000000000u, false }, { 768001u, false }, { 999u, false }, { 1u, false },
                         { 768000u, true },      { 1000u, true },    { 48000u, true } };
    SampleFeatures features;

    for (const auto& c : cases)
    {
        // A fresh copy for each case, changed in the rate field only. That field lies 12 bytes
        // into the chunk, after the name (4), the size (4), the format tag (2) and the channel
        // count (2).
        auto bytes = wavBytes;
        auto* rateField = static_cast<char*> (bytes.getData()) + format + 12;
        // The header is little-endian on every platform, and memcpy is used because the field need
        // not be aligned for an integer.
        const auto littleEndian = juce::ByteOrder::swapIfBigEndian (c.rate);
        std::memcpy (rateField, &littleEndian, sizeof (littleEndian));

        const auto file = folder.getChildFile ("rate" + juce::String (c.rate) + ".wav");
        ASSERT_TRUE (file.replaceWithData (bytes.getData(), bytes.getSize()));

        const auto result = features.prepareAnalysisAudio (file, -20.0f);
        EXPECT_EQ (result.isEmpty(), c.accepted) << c.rate << ": " << result;
        if (! c.accepted)
        {
            EXPECT_TRUE (result.contains ("sample rate")) << c.rate << ": " << result;
        }

        // The same limits hold for audio handed over in memory: the samples stay the same and just
        // the claimed rate changes.
        EXPECT_EQ (analyse (audio, (double) c.rate).result.isEmpty(), c.accepted) << c.rate;
    }
}
} // namespace analysis
