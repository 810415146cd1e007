#include "FilePermissions.h"

#include <sys/stat.h>

namespace platform
{
bool restrictToOwner (const juce::File& file)
{
    return ::chmod (file.getFullPathName().toRawUTF8(), S_IRUSR | S_IWUSR) == 0;
}
} // namespace platform
