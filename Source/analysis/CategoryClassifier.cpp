#include "CategoryClassifier.h"

#include "analysis/AnalysisCategories.h"
#include "analysis/CategoryNetwork.h"
#include "data/InputGuard.h"

#include <QuarnClassifierData.h>

#include <algorithm>
#include <istream>
#include <stdexcept>
#include <streambuf>

namespace analysis
{
namespace
{
/** A network file is a little over 1.6 MB; anything far larger is not one. */
constexpr data::InputLimits weightsFileLimits { size_t (16) << 20, 1, 1 };

/** Reads bytes in place, without copying them into a string first. */
class MemoryStreamBuffer : public std::streambuf
{
public:
    MemoryStreamBuffer (const void* data, size_t numBytes)
    {
        auto* start = const_cast<char*> (static_cast<const char*> (data));
        setg (start, start, start + numBytes);
    }
};

/** The frames padded or cut to the 26 × 67 the network was built for; missing levels are the floor. */
SpectrogramRows fitToNetwork (const SpectrogramRows& rows)
{
    using namespace featureConstants;
    SpectrogramRows fitted ((size_t) numFrames, std::vector<float> ((size_t) numBands, floorDb));

    for (size_t frame = 0; frame < std::min (rows.size(), fitted.size()); ++frame)
    {
        const auto& source = rows[frame];
        std::copy_n (source.begin(), std::min (source.size(), (size_t) numBands), fitted[frame].begin());
    }

    return fitted;
}
} // namespace

struct CategoryClassifier::Network
{
    Network (const void* data, size_t numBytes)
    {
        MemoryStreamBuffer buffer (data, numBytes);
        std::istream stream (&buffer);
        CategoryTrainingNetwork trained;
        dlib::deserialize (trained, stream);
        softmax.subnet() = trained.subnet();
    }

    CategorySoftmaxNetwork softmax;
};

CategoryClassifier::CategoryClassifier()
    : network (std::make_unique<Network> (QuarnClassifierData::category_network_dat,
                                          (size_t) QuarnClassifierData::category_network_datSize))
{
}

CategoryClassifier::CategoryClassifier (const juce::File& weightsFile)
{
    juce::MemoryBlock bytes;
    juce::String error;

    if (! data::InputGuard::readFile (weightsFile, weightsFileLimits, bytes, error))
        throw std::runtime_error (error.toStdString());

    network = std::make_unique<Network> (bytes.getData(), bytes.getSize());
}

CategoryClassifier::~CategoryClassifier() = default;

CategoryPrediction CategoryClassifier::classifyCategory (const SpectrogramRows& rows)
{
    const auto input = makeCategoryInput (fitToNetwork (rows));
    const auto& output = network->softmax (input);
    std::vector<float> probabilities (output.begin(), output.end());
    return argmax (probabilities);
}

CategoryPrediction makeCategoryOneHot (int categoryId)
{
    const auto index = categoryId >= 0 && categoryId < numCategories ? categoryId : numCategories - 1;
    std::vector<float> values ((size_t) numCategories, 0.0f);
    values[(size_t) index] = 1.0f;
    return { index, std::move (values) };
}

CategoryPrediction argmax (const std::vector<float>& values)
{
    const auto largest = std::max_element (values.begin(), values.end());
    return { values.empty() ? 0 : (int) std::distance (values.begin(), largest), values };
}
} // namespace analysis
