#pragma once

#include <juce_core/juce_core.h>

#include <functional>

namespace platform
{
/** https to any host, plain http only to the loopback interface (what local test servers use);
    an address without a host or carrying credentials never passes. */
bool isSecureOrLoopbackAddress (const juce::URL& address);

/** The host of an address without port or credentials; empty when it has none or carries credentials. */
juce::String getAddressHost (const juce::URL& address);

/** Fetches files from the web for the engine. Only https addresses of allowed hosts are
    fetched; plain http only to the loopback interface, which is what local test servers use.
    The allowed hosts are a setting: references come from shared projects and map files, so
    nothing outside that list is ever contacted. */
class WebRequest
{
public:
    /** Any thread. Host names are compared without regard to case. */
    static void setAllowedHosts (const juce::StringArray& hosts);
    static juce::StringArray getAllowedHosts();

    /** Whether the address may be fetched under the current settings. */
    static bool isAllowed (const juce::URL& address);

    /** Writes the body of a successful (2xx) answer into the file, replacing it. Stops early
        and answers false when shouldExit says so, the address is not allowed, the connection
        fails or the server answers with an error; progress gets the fraction received when
        the server tells the length. Blocking: call it on a worker thread. */
    static bool downloadToFile (const juce::URL& address, const juce::File& target,
                                const std::function<bool()>& shouldExit,
                                const std::function<void (double)>& progress);

private:
    static bool copyBody (juce::WebInputStream& stream, const juce::File& target,
                          const std::function<bool()>& shouldExit,
                          const std::function<void (double)>& progress);
};
} // namespace platform
