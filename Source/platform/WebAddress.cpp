/*
 * Judges an address by its text: getAddressHost cuts out the host, and isSecureOrLoopbackAddress
 * weighs it together with the scheme. An empty host stands for "refuse".
 */
#include "WebAddress.h"

namespace platform
{
namespace
{
bool isLoopbackHost (const juce::String& host)
{
    return host == "127.0.0.1" || host.equalsIgnoreCase ("localhost") || host == "[::1]";
}
} // namespace

juce::String getAddressHost (const juce::URL& address)
{
    const auto authority = address.toString (false).fromFirstOccurrenceOf ("://", false, false).upToFirstOccurrenceOf ("/", false, false);
    if (authority.containsChar ('@'))
        return {};
    // The port is dropped but an IPv6 host keeps its brackets, the form isLoopbackHost compares
    // with: "[::1]:8080" gives "[::1]", "localhost:8080" gives "localhost".
    return authority.startsWithChar ('[') ? authority.upToFirstOccurrenceOf ("]", true, false)
                                          : authority.upToFirstOccurrenceOf (":", false, false);
}

bool isSecureOrLoopbackAddress (const juce::URL& address)
{
    const auto scheme = address.toString (false).upToFirstOccurrenceOf ("://", false, false).toLowerCase();
    const auto host = getAddressHost (address);
    if (host.isEmpty())
        return false;
    return scheme == "https" || (scheme == "http" && isLoopbackHost (host));
}
} // namespace platform
