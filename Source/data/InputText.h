#pragma once

#include "InputGuard.h"

namespace data
{
/** Text that arrives from outside as raw bytes (database columns, server answers). The
    framework's text functions write past the string they build when the bytes are not
    well-formed UTF-8, so the bytes are checked before any juce::String is made of them. */
namespace InputText
{
    /** Within the limit's byte count and well-formed UTF-8: an empty text when the bytes may
        become a string, else the reason. */
    juce::String check (const void* data, size_t numBytes, const InputLimits&);

    /** The text of the bytes once check() passes them, else an empty text and the reason. */
    juce::String read (const void* data, size_t numBytes, const InputLimits&, juce::String& error);
} // namespace InputText
} // namespace data
