/*
 * Supplies the key for map files, preferring a temporary override to the build's own key.
 */
#include "MapFileKey.h"

#include "data/BuildSecrets.h"
#include "platform/GuardedSetting.h"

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

} // namespace

std::string MapFileKey::get()
{
    if (auto key = overrideKey().get())
        return *key;

    return data::getBuildSecret (data::BuildSecret::mapFileKey);
}

MapFileKey::ScopedOverride::ScopedOverride (std::string key)
{
    auto old = overrideKey().exchange (std::move (key));
    hadPrevious = old.has_value();
    previous = old.value_or (std::string());
}

// Puts back what the constructor found, either a key or none, so nested overrides must end in
// reverse order of their creation.
MapFileKey::ScopedOverride::~ScopedOverride()
{
    overrideKey().exchange (hadPrevious ? std::optional<std::string> (previous) : std::nullopt);
}
} // namespace model
