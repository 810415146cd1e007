/*
 * Rebuilds a key's text from its masked byte array each time it is asked for, keeping no copy
 * between calls.
 */
#include "BuildSecrets.h"

#include <BuildSecretBytes.h>

#include <iterator>

namespace data
{
namespace
{
// The length comes from the array's type, so no terminator is looked for. The mask depends on the
// index alone: 41 at 0, 114 at 1, 4 at 3 (260 wraps).
template <size_t size>
std::string unmask (const unsigned char (&masked)[size])
{
    std::string text;
    text.reserve (size);
    // The same mask as cmake/BuildSecrets.cmake.
    for (size_t index = 0; index < size; ++index)
        text.push_back (static_cast<char> (masked[index] ^ ((index * 73 + 41) % 256)));
    return text;
}
} // namespace

std::string getBuildSecret (BuildSecret which)
{
    switch (which)
    {
        case BuildSecret::mapFileKey: return unmask (map_file_key_masked);
        case BuildSecret::serviceKey: return unmask (service_key_masked);
        case BuildSecret::notificationsApiKey: return unmask (notifications_api_key_masked);
        case BuildSecret::stringConstantKey: return unmask (string_constant_key_masked);
        case BuildSecret::resultsContainerKey: return unmask (results_container_key_masked);
    }
    // Reached only by a value outside the enumerators.
    return {};
}
} // namespace data
