#include "Folders.h"

#include <mutex>

namespace platform
{
namespace
{
struct Overrides
{
    std::mutex lock;
    juce::File roaming, allUsers;
};

Overrides& overrides()
{
    static Overrides instance;
    return instance;
}
} // namespace

juce::File Folders::getRoamingAppData()
{
    auto& o = overrides();
    const std::scoped_lock guard (o.lock);
    return o.roaming != juce::File() ? o.roaming
                                     : juce::File::getSpecialLocation (juce::File::userApplicationDataDirectory);
}

juce::File Folders::getAllUsersData()
{
    auto& o = overrides();
    const std::scoped_lock guard (o.lock);
    return o.allUsers != juce::File() ? o.allUsers
                                      : juce::File::getSpecialLocation (juce::File::commonApplicationDataDirectory);
}

Folders::ScopedOverride::ScopedOverride (const juce::File& roamingAppData, const juce::File& allUsersData)
{
    auto& o = overrides();
    const std::scoped_lock guard (o.lock);
    previousRoaming = std::exchange (o.roaming, roamingAppData);
    previousAllUsers = std::exchange (o.allUsers, allUsersData);
}

Folders::ScopedOverride::~ScopedOverride()
{
    auto& o = overrides();
    const std::scoped_lock guard (o.lock);
    o.roaming = previousRoaming;
    o.allUsers = previousAllUsers;
}
} // namespace platform
