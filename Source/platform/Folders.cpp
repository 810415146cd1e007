/*
 * Resolves three base folders, each from a process-wide override if one is set and otherwise from
 * JUCE's special locations. ScopedOverride swaps in all three settings and puts the earlier ones
 * back when destroyed, so nested overrides must end in reverse order.
 */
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

GuardedSetting<juce::File>& documentsOverride()
{
    static GuardedSetting<juce::File> folder;
    return folder;
}

// The invalid File stands for "not overridden", so an override can't be used to make a folder
// unavailable.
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

juce::File Folders::getUserDocuments()
{
    return overriddenOr (documentsOverride(), juce::File::userDocumentsDirectory);
}

// Without a documents folder, one is derived beside the roaming folder: "/tmp/t/Roaming" gives
// "/tmp/t/Documents". If both are invalid, documents stays invalid too and the system's folder is
// used.
Folders::ScopedOverride::ScopedOverride (const juce::File& roamingAppData, const juce::File& allUsersData,
                                         const juce::File& userDocuments)
    : previousRoaming (roamingOverride().exchange (roamingAppData)),
      previousAllUsers (allUsersOverride().exchange (allUsersData)),
      previousDocuments (documentsOverride().exchange (
          userDocuments != juce::File() || roamingAppData == juce::File() ? userDocuments
                                                                          : roamingAppData.getSiblingFile ("Documents")))
{
}

Folders::ScopedOverride::~ScopedOverride()
{
    roamingOverride().exchange (previousRoaming);
    allUsersOverride().exchange (previousAllUsers);
    documentsOverride().exchange (previousDocuments);
}
} // namespace platform
