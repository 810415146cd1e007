#pragma once

#include <juce_core/juce_core.h>

namespace platform
{
/** https to any host, plain http only to the loopback interface (what local test servers use);
    an address without a host or carrying credentials never passes. */
bool isSecureOrLoopbackAddress (const juce::URL& address);

/** The host of an address without port or credentials; empty when it has none or carries credentials. */
juce::String getAddressHost (const juce::URL& address);
} // namespace platform
