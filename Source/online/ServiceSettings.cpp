/*
 * Keeps one program-wide settings value in a function-local static, built on first use, which is
 * read and replaced as a whole.
 */
#include "ServiceSettings.h"

#include "platform/GuardedSetting.h"

namespace online
{
namespace
{
platform::GuardedSetting<ServiceSettings>& settings()
{
    static platform::GuardedSetting<ServiceSettings> current;
    return current;
}
} // namespace

void setServiceSettings (const ServiceSettings& newSettings)
{
    settings().exchange (newSettings);
}

ServiceSettings getServiceSettings()
{
    return settings().get();
}
} // namespace online
