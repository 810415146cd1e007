/*
 * Tells the rest of the program whether a web service address is set, and builds the help address
 * and the user texts that depend on it.
 */
#include "ServiceAvailability.h"

#include "ServiceSettings.h"
#include "network/HttpRequest.h"

namespace online
{
bool isServiceConfigured() { return network::getApiBaseAddress().trim().isNotEmpty(); }

bool isUpdateCheckAvailable() { return isServiceConfigured(); }

juce::String getHelpPageAddress()
{
    // An address of its own wins, even with no service configured.
    const auto settings = getServiceSettings();
    if (settings.helpPageAddress.isNotEmpty())
        return settings.helpPageAddress;
    return isServiceConfigured() ? network::makeApiUrl (settings.helpPagePath).toString (false) : juce::String();
}

juce::String getServiceAddressFromEnvironment()
{
    const auto address = juce::SystemStats::getEnvironmentVariable (serviceAddressVariable, {}).trim();
    // An empty or blank variable stays empty instead of becoming a lone slash, which would count
    // as configured.
    if (address.isEmpty() || address.endsWithChar ('/'))
        return address;
    return address + "/";
}

juce::String getServiceNotSetUpText() { return "Not available: the online service is not set up (see Settings)."; }

juce::String getServiceSetupHint()
{
    return "Online features are off: no service address is set. To turn them on, set the environment variable "
           + juce::String (serviceAddressVariable) + " to the service's address and start Quarn again.";
}
} // namespace online
