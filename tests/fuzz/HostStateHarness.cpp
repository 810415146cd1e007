#include "FuzzEnvironment.h"
#include "FuzzTargets.h"

namespace quarn_fuzz
{
// Host project bytes as setStateInformation hands them over, then a few blocks of playing.
int hostState (const std::uint8_t* data, std::size_t size)
{
    auto& environment = Environment::get();
    environment.getProcessor().loadStateFromMemoryBlock (juce::MemoryBlock (data, size));
    environment.render();
    return 0;
}
} // namespace quarn_fuzz
