#include "FilePermissions.h"

#include <cstdlib>
#include <sys/stat.h>

namespace platform
{
bool restrictToOwner (const juce::File& file)
{
    return ::chmod (file.getFullPathName().toRawUTF8(), S_IRUSR | S_IWUSR) == 0;
}

juce::File createPrivateTemporaryFolder (const juce::String& prefix)
{
    const auto base = juce::File::getSpecialLocation (juce::File::tempDirectory);
    auto pattern = base.getChildFile (prefix + "-XXXXXX").getFullPathName().toStdString();
    if (::mkdtemp (pattern.data()) == nullptr)
        return {};
    return juce::File (juce::String (pattern));
}
} // namespace platform
