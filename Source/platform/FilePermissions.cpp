/*
 * Creates a uniquely named private folder through mkdtemp.
 */
#include "FilePermissions.h"

#include <cstdlib>

namespace platform
{
juce::File createPrivateTemporaryFolder (const juce::String& prefix)
{
    const auto base = juce::File::getSpecialLocation (juce::File::tempDirectory);
    // mkdtemp overwrites the six X characters in place, so this string must be writable and
    // afterwards holds the real path.
    auto pattern = base.getChildFile (prefix + "-XXXXXX").getFullPathName().toStdString();
    if (::mkdtemp (pattern.data()) == nullptr)
        return {};
    return juce::File (juce::String (pattern));
}
} // namespace platform
