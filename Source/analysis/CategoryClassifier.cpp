/*
 * Turns a serialised dlib network into plain weight arrays and classifies spectrograms with them.
 * The bytes come from the program itself or from a file; either way they are deserialised, each
 * layer is checked against the sizes and padding the forward pass is compiled for, and its values
 * are copied out, after which the dlib network is dropped. Classifiers on the built-in weights
 * share one copy, while each one made from a file holds its own. The forward pass yields the
 * probabilities, and argmax picks the winner.
 */
#include "CategoryClassifier.h"

#include "analysis/AnalysisCategories.h"
#include "analysis/CategoryForwardPass.h"
#include "analysis/CategoryNetwork.h"
#include "data/InputGuard.h"

#include <QuarnClassifierData.h>

#include <algorithm>
#include <istream>
#include <mutex>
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
    // Only a read area is set, so the stream never writes through the cast pointer; setg merely
    // demands a non-const one. The bytes must outlive the buffer.
    MemoryStreamBuffer (const void* data, size_t numBytes)
    {
        auto* start = const_cast<char*> (static_cast<const char*> (data));
        setg (start, start, start + numBytes);
    }
};

/** The parameters of a layer, checked against the size its place in the network gives it. */
template <typename Layer>
const float* layerValues (const Layer& layer, size_t expected)
{
    // The forward pass reads its arrays through raw pointers without size checks, so a wrong count
    // has to stop here. The last layer, for example, must hold 84 * 14 weights and 14 biases, 1190
    // values. The returned pointer belongs to the layer and is valid only while the network lives.
    const auto& params = layer.get_layer_params();
    if (params.size() != expected)
        throw std::runtime_error ("The category network's layers are not of the expected size");
    return params.host();
}

std::vector<float> copyValues (const float* values, size_t count)
{
    return { values, values + count };
}

/** A convolution's filters [filter][input][row][column] reordered to [row][column][input][filter]. */
template <typename Layer>
void takeConvolution (const Layer& layer, int inputs, std::vector<float>& filtersOut, std::vector<float>& biasesOut)
{
    using namespace categoryNetworkSizes;

    if (layer.bias_is_disabled() || layer.padding_y() != padding || layer.padding_x() != padding)
        throw std::runtime_error ("The category network's convolutions are not of the expected kind");

    const auto taps = (size_t) (kernel * kernel);
    const auto numFilterValues = (size_t) filters * (size_t) inputs * taps;
    const auto* values = layerValues (layer, numFilterValues + (size_t) filters);
    filtersOut.assign (numFilterValues, 0.0f);

    // The forward pass multiplies one input value by 32 neighbouring weights, so the filter index
    // must vary fastest. A tap is row * 5 + column. With 32 inputs, filter 3, input 1, tap 2 moves
    // from (3 * 32 + 1) * 25 + 2 = 2427 to (2 * 32 + 1) * 32 + 3 = 2083.
    for (size_t filter = 0; filter < (size_t) filters; ++filter)
        for (size_t input = 0; input < (size_t) inputs; ++input)
            for (size_t tap = 0; tap < taps; ++tap)
                filtersOut[(tap * (size_t) inputs + input) * (size_t) filters + filter] = values[(filter * (size_t) inputs + input) * taps + tap];

    biasesOut = copyValues (values + numFilterValues, (size_t) filters);
}

/** A fully connected layer's weights, already [input][output], and its biases. */
template <typename Layer>
void takeConnection (const Layer& layer, int inputs, int outputs, std::vector<float>& weightsOut, std::vector<float>& biasesOut)
{
    if (layer.bias_is_disabled())
        throw std::runtime_error ("The category network's connections are not of the expected kind");

    const auto numWeights = (size_t) inputs * (size_t) outputs;
    const auto* values = layerValues (layer, numWeights + (size_t) outputs);
    weightsOut = copyValues (values, numWeights);
    biasesOut = copyValues (values + numWeights, (size_t) outputs);
}

std::shared_ptr<const CategoryWeights> readWeights (const void* data, size_t numBytes)
{
    using namespace categoryNetworkSizes;

    MemoryStreamBuffer buffer (data, numBytes);
    std::istream stream (&buffer);
    CategoryTrainingNetwork trained;
    dlib::deserialize (trained, stream);

    // Skips the loss layer, so that index 0 is the 14-output layer. Indices count from the output
    // back to the input, with rectifiers at 1, 3, 6 and 9; a change to CategoryLayers shifts them
    // and must be followed here.
    auto& net = trained.subnet();
    auto weights = std::make_shared<CategoryWeights>();
    takeConnection (dlib::layer<0> (net).layer_details(), hidden2, outputs, weights->weights3, weights->biases3Out);
    takeConnection (dlib::layer<2> (net).layer_details(), hidden1, hidden2, weights->weights2, weights->biases2Hidden);
    takeConnection (dlib::layer<4> (net).layer_details(), hidden1Inputs, hidden1, weights->weights1, weights->biases1Hidden);
    takeConvolution (dlib::layer<7> (net).layer_details(), filters, weights->filters2, weights->biases2);
    takeConvolution (dlib::layer<10> (net).layer_details(), 1, weights->filters1, weights->biases1);

    // The forward pass pools without padding, and its buffer sizes rest on that.
    for (const auto* pool : { &dlib::layer<5> (net).layer_details(), &dlib::layer<8> (net).layer_details() })
        if (pool->padding_y() != 0 || pool->padding_x() != 0)
            throw std::runtime_error ("The category network's pooling is not of the expected kind");

    return weights;
}

/** The built-in weights, read once while any classifier uses them and shared read-only: the
    analysis threads then keep one copy in the processor's cache, not one each. */
std::shared_ptr<const CategoryWeights> builtInWeights()
{
    // The lock is held during the reading too, so classifiers built at the same time on several
    // threads wait for one copy. The weak pointer does not keep the weights alive: they go with
    // their last user, and the next classifier reads them again.
    static std::mutex lock;
    static std::weak_ptr<const CategoryWeights> shared;
    const std::scoped_lock hold (lock);

    if (auto weights = shared.lock())
        return weights;

    auto weights = readWeights (QuarnClassifierData::category_network_dat, (size_t) QuarnClassifierData::category_network_datSize);
    shared = weights;
    return weights;
}
} // namespace

CategoryClassifier::CategoryClassifier()
    : network (std::make_unique<CategoryForwardPass> (builtInWeights()))
{
}

CategoryClassifier::CategoryClassifier (const juce::File& weightsFile)
{
    juce::MemoryBlock bytes;
    juce::String error;

    if (! data::InputGuard::readFile (weightsFile, weightsFileLimits, bytes, error))
        throw std::runtime_error (error.toStdString());

    // The weights are copied out of the bytes, so the memory block may end with this constructor.
    network = std::make_unique<CategoryForwardPass> (readWeights (bytes.getData(), bytes.getSize()));
}

// Defined here because the unique_ptr needs the complete CategoryForwardPass to delete it, and the
// header only declares that class.
CategoryClassifier::~CategoryClassifier() = default;

CategoryPrediction CategoryClassifier::classifyCategory (const SpectrogramRows& rows)
{
    const auto probabilities = network->run (rows);
    return argmax ({ probabilities.begin(), probabilities.end() });
}

CategoryPrediction makeCategoryOneHot (int categoryId)
{
    // Any id outside 0 to 13 falls to the last category: both -1 and 3001 give 13.
    const auto index = categoryId >= 0 && categoryId < numCategories ? categoryId : numCategories - 1;
    std::vector<float> values ((size_t) numCategories, 0.0f);
    values[(size_t) index] = 1.0f;
    return { index, std::move (values) };
}

CategoryPrediction argmax (const std::vector<float>& values)
{
    // For an empty vector this is end(), which must not count as a position, so the index is then
    // set to 0.
    const auto largest = std::max_element (values.begin(), values.end());
    return { values.empty() ? 0 : (int) std::distance (values.begin(), largest), values };
}
} // namespace analysis
