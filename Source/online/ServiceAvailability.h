#pragma once

#include <juce_core/juce_core.h>

namespace online
{
/** The environment variable that names the web service's address. Without it the product has
    no service to speak to, and every online feature stays quietly off. */
inline constexpr const char* serviceAddressVariable = "QUARN_SERVICE_ADDRESS";

/** True once a service address is in force; any thread. */
bool isServiceConfigured();

/** The address named by the environment, with a closing slash; empty when none is named. */
juce::String getServiceAddressFromEnvironment();

/** Whether the program can look for updates: they are asked of the service. */
bool isUpdateCheckAvailable();

/** The online help page, under the service's address unless one is set of its own; empty when
    there is none to open. */
juce::String getHelpPageAddress();

/** Tooltip of the online buttons while no service is set up. */
juce::String getServiceNotSetUpText();

/** Where the user sets the service up, as the settings page says it. */
juce::String getServiceSetupHint();
} // namespace online
