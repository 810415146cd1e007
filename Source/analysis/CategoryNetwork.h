#pragma once

// The drum-category network type. Include only from the few sources that build, train or run
// it: dlib's network templates are heavy to compile.

#include <dlib/dnn.h>

namespace analysis
{
template <typename Input>
using CategoryLayers = dlib::fc<14,
                       dlib::relu<dlib::fc<84,
                       dlib::relu<dlib::fc<120,
                       dlib::max_pool<2, 2, 2, 2, dlib::relu<dlib::con<32, 5, 5, 1, 1,
                       dlib::max_pool<2, 2, 2, 2, dlib::relu<dlib::con<32, 5, 5, 1, 1,
                       Input>>>>>>>>>>>;

/** Rows are the 67 bands, columns the 26 frames, values (dB + 80) / 80. */
using CategoryInput = dlib::matrix<float>;

using CategoryTrainingNetwork = dlib::loss_multiclass_log<CategoryLayers<dlib::input<CategoryInput>>>;
using CategorySoftmaxNetwork = dlib::softmax<CategoryTrainingNetwork::subnet_type>;

/** The network input for frames of band levels in dB. */
inline CategoryInput makeCategoryInput (const std::vector<std::vector<float>>& rows)
{
    const auto numBands = rows.empty() ? 0 : (long) rows.front().size();
    CategoryInput input (numBands, (long) rows.size());

    for (long frame = 0; frame < input.nc(); ++frame)
        for (long band = 0; band < numBands; ++band)
            input (band, frame) = (rows[(size_t) frame][(size_t) band] + 80.0f) / 80.0f;

    return input;
}
} // namespace analysis
