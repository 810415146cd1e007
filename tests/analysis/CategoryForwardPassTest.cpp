/*
 * Compares the project's own forward pass with dlib running the same network file, and checks that
 * the pass allocates nothing once it is warm. Each spectrogram goes through both the classifier
 * and DlibReference, and the two outputs must agree within a small tolerance and name the same
 * category. The synthetic cases come from one list whose order matters, since the buffer test
 * picks entries by index.
 */
#include "analysis/CategoryClassifier.h"
#include "analysis/CategoryForwardPass.h"
#include "analysis/CategoryNetwork.h"
#include "support/AllocationCounter.h"

#include <gtest/gtest.h>

#include <fstream>

namespace analysis
{
namespace
{
using namespace featureConstants;

/** dlib's own run of the network file in the source tree: what the classifier gave before it
    ran the network itself. */
class DlibReference
{
public:
    // The file holds the training network, whose top layer differs from the softmax one used here.
    // Only the layers below the top are copied over, and they carry the trained weights.
    DlibReference()
    {
        std::ifstream stream (juce::File (QUARN_SOURCE_DIR).getChildFile ("Resources/classifier/category_network.dat").getFullPathName().toStdString(),
                              std::ios::binary);
        CategoryTrainingNetwork trained;
        dlib::deserialize (trained, stream);
        softmax.subnet() = trained.subnet();
    }

    // Fits the rows to the fixed shape before dlib sees them: what is too much is cut off, what is
    // lacking stays at floorDb. Three rows of ten fill only the first ten bands of the first three
    // frames. The classifier has to fit odd shapes in the same way, or the comparison fails.
    std::vector<float> classify (const SpectrogramRows& rows)
    {
        SpectrogramRows fitted ((size_t) numFrames, std::vector<float> ((size_t) numBands, floorDb));
        for (size_t frame = 0; frame < std::min (rows.size(), fitted.size()); ++frame)
            std::copy_n (rows[frame].begin(), std::min (rows[frame].size(), (size_t) numBands), fitted[frame].begin());

        const auto& output = softmax (makeCategoryInput (fitted));
        return { output.begin(), output.end() };
    }

private:
    CategorySoftmaxNetwork softmax;
};

/** Spectrograms of every kind the network meets: silence, full level, noise of several
    decays, single loud bands and frames, and shapes other than 26 × 67. */
std::vector<SpectrogramRows> spectrograms()
{
    // The five cases up to the noise take indices 0 to 4, so decay n sits at 5 + n: cases[6] is
    // decay 1 and cases[9] is decay 4. A case inserted before them shifts what the buffer test
    // picks.
    std::vector<SpectrogramRows> cases;
    const SpectrogramRows silent ((size_t) numFrames, std::vector<float> ((size_t) numBands, floorDb));
    cases.push_back (silent);
    cases.push_back (SpectrogramRows ((size_t) numFrames, std::vector<float> ((size_t) numBands, 0.0f)));
    cases.push_back ({});
    cases.push_back (SpectrogramRows (3, std::vector<float> (10, -10.0f)));
    cases.push_back (SpectrogramRows (40, std::vector<float> (90, -30.0f)));

    juce::Random random (11);
    for (int decay = 0; decay < 24; ++decay)
    {
        // Decay 4 at frame 10 starts from -20 dB and reaches down to -60 dB with the noise,
        // limited by floorDb; decay 0 does not fall at all.
        auto rows = silent;
        for (size_t frame = 0; frame < rows.size(); ++frame)
            for (auto& level : rows[frame])
                level = juce::jmax (floorDb, -(float) decay * 0.5f * (float) frame - 40.0f * random.nextFloat());
        cases.push_back (rows);
    }

    for (size_t band = 0; band < (size_t) numBands; band += 11)
    {
        auto rows = silent;
        for (auto& row : rows)
            row[band] = -3.0f;
        cases.push_back (rows);
    }

    auto onset = silent;
    std::fill (onset[2].begin(), onset[2].end(), -1.0f);
    cases.push_back (onset);
    return cases;
}

void expectSameAsDlib (const std::vector<float>& values, const std::vector<float>& reference, const juce::String& name)
{
    ASSERT_EQ (values.size(), reference.size()) << name;
    // The sums run in another order than the matrix library's: the last bits may differ.
    for (size_t i = 0; i < values.size(); ++i)
        EXPECT_NEAR (values[i], reference[i], 1.0e-5f) << name << " category " << i;
    // There is no tolerance here: even where two categories lie close together, rounding must not
    // change the winner.
    EXPECT_EQ (argmax (values).category, argmax (reference).category) << name;
}
} // namespace

TEST (CategoryForwardPass, GivesWhatDlibGivesForTheSameWeights)
{
    DlibReference reference;
    CategoryClassifier classifier;
    const auto cases = spectrograms();

    for (size_t i = 0; i < cases.size(); ++i)
        expectSameAsDlib (classifier.classifyCategory (cases[i]).values, reference.classify (cases[i]), "case " + juce::String ((int) i));

    const juce::File kits ("/usr/share/hydrogen/data/drumkits");
    if (! kits.isDirectory())
        return;

    // Real drum sounds, a few of every kit, in the order a library's analysis meets them.
    SampleFeatures features;
    auto files = kits.findChildFiles (juce::File::findFiles, true, "*.wav;*.flac");
    // Sorting fixes the order, so the same installed kits give the same choice of every seventh
    // file on each run.
    files.sort();
    for (int i = 0; i < files.size(); i += 7)
        if (features.prepareAnalysisAudio (files[i], -60.0f).isEmpty())
        {
            const auto rows = features.computeSpectrogramDb();
            expectSameAsDlib (classifier.classifyCategory (rows).values, reference.classify (rows), files[i].getFileName());
        }
}

TEST (CategoryForwardPass, KeepsItsBuffersFromSampleToSample)
{
    CategoryClassifier first, second;
    const auto cases = spectrograms();
    // The same sample is run again after a different one; an exact match shows that the reused
    // buffers carry nothing over.
    const auto before = first.classifyCategory (cases[6]).values;

    // Two passes share the built-in weights; neither changes what the other gives.
    EXPECT_EQ (second.classifyCategory (cases[9]).values, first.classifyCategory (cases[9]).values);
    EXPECT_EQ (first.classifyCategory (cases[6]).values, before);

    // The values are arbitrary because the output is not looked at. The sizes have to fit
    // together: 120 and 84 each end one matrix and begin the next, and each bias list is as long
    // as its layer's output.
    CategoryForwardPass pass (std::make_shared<CategoryWeights> (CategoryWeights {
        std::vector<float> (25 * 32, 0.01f), std::vector<float> (32, 0.1f), std::vector<float> (25 * 32 * 32, -0.01f),
        std::vector<float> (32, 0.2f), std::vector<float> (3072 * 120, 0.001f), std::vector<float> (120, 0.0f),
        std::vector<float> (120 * 84, 0.01f), std::vector<float> (84, 0.0f), std::vector<float> (84 * 14, 0.01f),
        std::vector<float> (14, 0.0f) }));
    // Runs once before counting, so that buffers set up on first use are not counted. After that,
    // even the empty and the oversized spectrogram must not allocate.
    pass.run (cases[7]);

    quarn_test::ScopedAllocationCount counter;
    for (const auto& rows : cases)
        pass.run (rows);
    EXPECT_EQ (counter.stop(), 0);
}
} // namespace analysis
