/*
 * Exercises the classifier that turns a spectrogram into one probability per category. Synthetic
 * spectrograms check the form of the result and that it repeats exactly, and damaged copies of the
 * network file check that loading refuses them. Where the hydrogen drum kits are installed, real
 * samples go through SampleFeatures and then the classifier, and the winning category is compared
 * with a fixed table.
 */
#include "analysis/CategoryClassifier.h"
#include "analysis/AnalysisCategories.h"
#include "support/TestHelpers.h"

#include <gtest/gtest.h>

#include <numeric>

namespace analysis
{
namespace
{
using namespace featureConstants;

SpectrogramRows silentRows()
{
    return SpectrogramRows (numFrames, std::vector<float> (numBands, floorDb));
}

// The fixed seed makes each call return the same rows, which the exact comparisons in the tests
// below rely on. Levels fall 3 dB a frame with up to 20 dB of noise below that: frame 10 lies
// between -30 and -50 dB, unless floorDb cuts it off.
SpectrogramRows decayingNoiseRows()
{
    auto rows = silentRows();
    juce::Random random (7);
    for (size_t frame = 0; frame < rows.size(); ++frame)
        for (auto& level : rows[frame])
            level = juce::jmax (floorDb, -3.0f * (float) frame - 20.0f * random.nextFloat());
    return rows;
}

// Holds for a prediction from whatever input: one value per category, each from 0 to 1, summing to
// 1 within rounding, and a category that agrees with argmax over the same values.
void expectProbabilities (const CategoryPrediction& prediction)
{
    ASSERT_EQ (prediction.values.size(), (size_t) numCategories);
    for (const auto value : prediction.values)
        EXPECT_TRUE (value >= 0.0f && value <= 1.0f);
    EXPECT_NEAR (std::accumulate (prediction.values.begin(), prediction.values.end(), 0.0), 1.0, 1.0e-5);
    EXPECT_EQ (prediction.category, argmax (prediction.values).category);
}

struct ReferenceSample
{
    const char* path;
    int category;
};

/** A few sounds of the packaged kits with the category their kit gives them; all but the
    djembe come from kits the network was not trained on. */
const ReferenceSample referenceSamples[] {
    { "Millo_MultiLayered2/bd_01.flac", 0 },
    { "Millo_MultiLayered2/jsnare_03.flac", 1 },
    { "Millo_MultiLayered2/hhclosed_03.flac", 3 },
    { "Millo_MultiLayered2/tom_02.flac", 6 },
    { "Millo_MultiLayered2/ride_01.flac", 7 },
    { "HardElectro1/Clap_1.flac", 2 },
    { "HardElectro1/CHH_1.flac", 3 },
    { "circAfrique v4/Djembe2 Slap.wav", 9 },
};
} // namespace

TEST (CategoryClassifier, GivesProbabilitiesForAnySpectrogram)
{
    CategoryClassifier classifier;

    expectProbabilities (classifier.classifyCategory (silentRows()));
    expectProbabilities (classifier.classifyCategory (decayingNoiseRows()));

    // Other shapes than 26 × 67 are fitted to the network rather than read out of bounds.
    expectProbabilities (classifier.classifyCategory ({}));
    // Three rows of ten are too small both ways; the next case has rows of ninety, which are too
    // long.
    expectProbabilities (classifier.classifyCategory (SpectrogramRows (3, std::vector<float> (10, -10.0f))));
    expectProbabilities (classifier.classifyCategory (SpectrogramRows (40, std::vector<float> (90, -10.0f))));

    const auto first = classifier.classifyCategory (decayingNoiseRows());
    const auto again = classifier.classifyCategory (decayingNoiseRows());
    EXPECT_EQ (first.values, again.values);
    EXPECT_EQ (first.category, again.category);

    // A second instance must match bit for bit, so nothing in the result may depend on what a
    // classifier has seen before.
    CategoryClassifier other;
    EXPECT_EQ (other.classifyCategory (decayingNoiseRows()).values, first.values);
}

TEST (CategoryClassifier, ReadsTheSameNetworkFromAFile)
{
    quarn_test::TemporaryFolder folder;
    const auto source = juce::File (QUARN_SOURCE_DIR).getChildFile ("Resources/classifier/category_network.dat");
    ASSERT_TRUE (source.existsAsFile());

    CategoryClassifier builtIn;
    CategoryClassifier fromFile (source);
    EXPECT_EQ (fromFile.classifyCategory (decayingNoiseRows()).values, builtIn.classifyCategory (decayingNoiseRows()).values);

    juce::MemoryBlock bytes;
    ASSERT_TRUE (source.loadFileAsData (bytes));

    const auto truncated = folder.getChildFile ("truncated.dat");
    truncated.replaceWithData (bytes.getData(), bytes.getSize() / 2);

    // Keeps the full length and spoils only the first 64 bytes, so the refusal has to come from
    // the content and not from the size.
    auto damagedBytes = bytes;
    for (size_t i = 0; i < 64; ++i)
        damagedBytes[i] = (char) 0xff;
    const auto damaged = folder.getChildFile ("damaged.dat");
    damaged.replaceWithData (damagedBytes.getData(), damagedBytes.getSize());

    const auto empty = folder.getChildFile ("empty.dat");
    empty.create();

    // Twelve copies end to end begin with a valid network, so a loader that stopped reading after
    // the first would wrongly accept the file. The inner scope closes the stream before the file
    // is read back.
    const auto oversized = folder.getChildFile ("oversized.dat");
    {
        juce::FileOutputStream out (oversized);
        for (int i = 0; i < 12; ++i)
            out.write (bytes.getData(), bytes.getSize());
    }

    for (const auto& file : { truncated, damaged, empty, oversized, folder.getChildFile ("missing.dat"), folder.get() })
        EXPECT_THROW (CategoryClassifier { file }, std::exception) << file.getFileName();
}

TEST (CategoryClassifier, OneHotAndArgmax)
{
    struct Case
    {
        int id;
        int expected;
    };
    // Ids from 0 to 13 keep their own slot. Anything outside, negative ids included, lands in the
    // last one: 14, 3001 and -5 all give 13.
    for (const auto& c : { Case { 0, 0 }, Case { 3, 3 }, Case { 13, 13 }, Case { 14, 13 }, Case { 3001, 13 }, Case { -5, 13 }, Case { 99, 13 } })
    {
        const auto oneHot = makeCategoryOneHot (c.id);
        EXPECT_EQ (oneHot.category, c.expected) << c.id;
        ASSERT_EQ (oneHot.values.size(), (size_t) numCategories);
        EXPECT_EQ (oneHot.values[(size_t) c.expected], 1.0f);
        EXPECT_EQ (std::accumulate (oneHot.values.begin(), oneHot.values.end(), 0.0f), 1.0f);
    }

    // On a tie the lowest index wins: 0.4 stands at 1 and 3, and 1 is returned. An empty list
    // gives 0, so the category alone does not tell it from a win of category 0.
    EXPECT_EQ (argmax ({ 0.1f, 0.4f, 0.1f, 0.4f }).category, 1);
    EXPECT_EQ (argmax ({ 0.5f, 0.5f }).category, 0);
    EXPECT_EQ (argmax ({ 0.1f, 0.2f, 0.7f }).category, 2);
    EXPECT_EQ (argmax ({ 0.1f, 0.2f, 0.7f }).values, (std::vector<float> { 0.1f, 0.2f, 0.7f }));
    EXPECT_EQ (argmax ({}).category, 0);
}

TEST (CategoryClassifier, ClassifiesRealKitSamplesAsTheirKitSays)
{
    const juce::File kits ("/usr/share/hydrogen/data/drumkits");
    if (! kits.isDirectory())
        GTEST_SKIP() << quarn_test::absentFromMachine << "hydrogen-drumkits is not installed";

    SampleFeatures features;
    CategoryClassifier classifier;

    for (const auto& sample : referenceSamples)
    {
        const auto file = kits.getChildFile (sample.path);
        ASSERT_TRUE (file.existsAsFile()) << sample.path;
        // An empty string means success. The audio has to be prepared before computeSpectrogramDb,
        // which takes no file and works on what features holds.
        ASSERT_TRUE (features.prepareAnalysisAudio (file, -60.0f).isEmpty()) << sample.path;

        const auto prediction = classifier.classifyCategory (features.computeSpectrogramDb());
        expectProbabilities (prediction);
        EXPECT_EQ (prediction.category, sample.category) << sample.path;
    }
}
} // namespace analysis
