#include "Folders.h"

#include "GuardedSetting.h"

namespace platform
{
namespace
{
GuardedSetting<juce::File>& roamingOverride()
{
    static GuardedSetting<juce::File> folder;
    return folder;
}

GuardedSetting<juce::File>& allUsersOverride()
{
    static GuardedSetting<juce::File> folder;
    return folder;
}

juce::File overriddenOr (const GuardedSetting<juce::File>& setting, juce::File::SpecialLocationType location)
{
    const auto folder = setting.get();
    return folder != juce::File() ? folder : juce::File::getSpecialLocation (location);
}
} // namespace

juce::File Folders::getRoamingAppData()
{
    return overriddenOr (roamingOverride(), juce::File::userApplicationDataDirectory);
}

juce::File Folders::getAllUsersData()
{
    return overriddenOr (allUsersOverride(), juce::File::commonApplicationDataDirectory);
}

Folders::ScopedOverride::ScopedOverride (const juce::File& roamingAppData, const juce::File& allUsersData)
    : previousRoaming (roamingOverride().exchange (roamingAppData)),
      previousAllUsers (allUsersOverride().exchange (allUsersData))
{
}

Folders::ScopedOverride::~ScopedOverride()
{
    roamingOverride().exchange (previousRoaming);
    allUsersOverride().exchange (previousAllUsers);
}
} // namespace platform
