/*
 * Turns raw outside bytes into a string only after their size, presence and UTF-8 form have been
 * checked, reporting the first failure as text.
 */
#include "InputText.h"

namespace data::InputText
{
juce::String check (const void* data, size_t numBytes, const InputLimits& limits)
{
    if (auto problem = InputGuard::checkSize (numBytes, limits); problem.isNotEmpty())
        return problem;
    if (numBytes > 0 && data == nullptr)
        return "The text is missing.";
    if (! InputGuard::isValidUtf8 (data, numBytes))
        return "The text is not valid UTF-8.";
    return {};
}

juce::String read (const void* data, size_t numBytes, const InputLimits& limits, juce::String& error)
{
    error = check (data, numBytes, limits);
    // Empty input is no error: it gives an empty string, and null data is allowed with it.
    if (error.isNotEmpty() || numBytes == 0)
        return {};
    const auto* start = static_cast<const char*> (data);
    return juce::String (juce::CharPointer_UTF8 (start), juce::CharPointer_UTF8 (start + numBytes));
}
} // namespace data::InputText
