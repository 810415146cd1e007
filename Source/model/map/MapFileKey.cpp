#include "MapFileKey.h"

#include "platform/GuardedSetting.h"

#include <MapFileKeyBytes.h>

#include <optional>

namespace model
{
namespace
{
    platform::GuardedSetting<std::optional<std::string>>& overrideKey()
    {
        static platform::GuardedSetting<std::optional<std::string>> key;
        return key;
    }

    std::string buildKey()
    {
        std::string key;
        key.reserve (std::size (mapFileKeyMaskedBytes));

        // The same mask as the build's generator in CMakeLists.txt.
        for (size_t index = 0; index < std::size (mapFileKeyMaskedBytes); ++index)
            key.push_back (static_cast<char> (mapFileKeyMaskedBytes[index] ^ ((index * 73 + 41) % 256)));

        return key;
    }
} // namespace

std::string MapFileKey::get()
{
    if (auto key = overrideKey().get())
        return *key;

    return buildKey();
}

MapFileKey::ScopedOverride::ScopedOverride (std::string key)
{
    auto old = overrideKey().exchange (std::move (key));
    hadPrevious = old.has_value();
    previous = old.value_or (std::string());
}

MapFileKey::ScopedOverride::~ScopedOverride()
{
    overrideKey().exchange (hadPrevious ? std::optional<std::string> (previous) : std::nullopt);
}
} // namespace model
