#pragma once

#include <juce_core/juce_core.h>

#include <cstddef>
#include <functional>

namespace platform
{
/** Fills a buffer with the host name; 0 on success, as gethostname does. */
using HostNameQuery = std::function<int (char* buffer, std::size_t size)>;

/** The computer's host name, read into 128 characters of which 127 may be used; empty when
    the system cannot tell it or when it does not fit. */
juce::String getHostName();

/** The same through the given query (tests stand in for the system with it). */
juce::String readHostName (const HostNameQuery& query);
} // namespace platform
