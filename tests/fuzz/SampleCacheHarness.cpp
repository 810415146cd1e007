#include "FuzzEnvironment.h"
#include "FuzzTargets.h"

#include "data/InputGuard.h"

namespace quarn_fuzz
{
// A "SampleCache" tree inside an otherwise valid host project: the bytes are the cache's own
// binary tree, grafted into the default project so that the project's reader meets it.
int sampleCache (const std::uint8_t* data, std::size_t size)
{
    auto& environment = Environment::get();
    juce::String error;
    const auto cache = data::InputGuard::readValueTree (data, size, data::inputLimits::hostState, error);
    if (! cache.isValid())
        return 0;

    auto state = environment.getDefaultState().createCopy();
    state.appendChild (cache, nullptr);
    juce::MemoryOutputStream bytes;
    state.writeToStream (bytes);
    environment.getProcessor().loadStateFromMemoryBlock (bytes.getMemoryBlock());
    environment.render();
    return 0;
}
} // namespace quarn_fuzz
