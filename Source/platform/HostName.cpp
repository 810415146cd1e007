#include "HostName.h"

#include <array>
#include <cstring>
#include <unistd.h>

namespace platform
{
namespace
{
constexpr std::size_t bufferSize = 128;
constexpr std::size_t usableSize = bufferSize - 1;
} // namespace

juce::String getHostName()
{
    return readHostName ([] (char* buffer, std::size_t size) { return ::gethostname (buffer, size); });
}

juce::String readHostName (const HostNameQuery& query)
{
    std::array<char, bufferSize> buffer {};
    if (query (buffer.data(), usableSize) != 0)
        return {};

    // A name that filled every usable character may have been cut short.
    const auto length = ::strnlen (buffer.data(), usableSize);
    if (length >= usableSize)
        return {};
    return juce::String::fromUTF8 (buffer.data(), static_cast<int> (length));
}
} // namespace platform
