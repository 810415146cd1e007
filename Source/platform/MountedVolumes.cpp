#include "MountedVolumes.h"

namespace platform
{
namespace
{
/** /proc/self/mounts escapes blanks, tabs, newlines and backslashes as octal. */
juce::String unescapeMountPoint (const juce::String& field)
{
    juce::String result;
    for (int index = 0; index < field.length(); ++index)
    {
        const auto octal = field.substring (index + 1, index + 4);
        if (field[index] == '\\' && octal.length() == 3 && octal.containsOnly ("01234567"))
        {
            const auto code = (octal[0] - '0') * 64 + (octal[1] - '0') * 8 + (octal[2] - '0');
            result << juce::String::charToString (static_cast<juce::juce_wchar> (code));
            index += 3;
        }
        else
        {
            result << juce::String::charToString (field[index]);
        }
    }

    return result;
}
} // namespace

MountedVolumeListChangeDetector::MountedVolumeListChangeDetector() : lastVolumes (getMountedVolumes())
{
    startTimer (pollIntervalMilliseconds);
}

MountedVolumeListChangeDetector::~MountedVolumeListChangeDetector()
{
    stopTimer();
}

juce::StringArray MountedVolumeListChangeDetector::getMountedVolumes()
{
    juce::StringArray volumes;
    juce::FileInputStream stream (juce::File ("/proc/self/mounts"));

    if (stream.openedOk())
    {
        // The kernel's own table; a bound keeps a runaway list from growing without end.
        constexpr int maxLines = 1 << 16;
        for (int line = 0; line < maxLines && ! stream.isExhausted(); ++line)
        {
            const auto fields = juce::StringArray::fromTokens (stream.readNextLine(), " ", {});
            if (fields.size() >= 2)
                volumes.add (unescapeMountPoint (fields[1]));
        }
    }
    else
    {
        juce::Array<juce::File> roots;
        juce::File::findFileSystemRoots (roots);
        for (const auto& root : roots)
            volumes.add (root.getFullPathName());
    }

    volumes.sort (false);
    return volumes;
}

void MountedVolumeListChangeDetector::checkForChanges()
{
    auto volumes = getMountedVolumes();
    if (volumes == lastVolumes)
        return;

    lastVolumes = std::move (volumes);
    mountedVolumeListChanged();
}

void MountedVolumeListChangeDetector::timerCallback()
{
    checkForChanges();
}
} // namespace platform
