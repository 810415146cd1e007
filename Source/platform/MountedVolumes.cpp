#include "MountedVolumes.h"

#if JUCE_LINUX || JUCE_BSD
 #include <fcntl.h>
 #include <poll.h>
 #include <unistd.h>
#endif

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
#if JUCE_LINUX || JUCE_BSD
    // A mount or unmount gives the open table a priority event, once per change.
    // The message loop that watches it comes with the message manager.
    if (juce::MessageManager::getInstanceWithoutCreating() != nullptr)
        mountTable = ::open ("/proc/self/mounts", O_RDONLY | O_CLOEXEC);
    if (mountTable >= 0)
    {
        juce::LinuxEventLoop::registerFdCallback (mountTable, [this] (int) { checkForChanges(); }, POLLPRI);
        return;
    }
#endif
    startTimer (pollIntervalMilliseconds);
}

MountedVolumeListChangeDetector::~MountedVolumeListChangeDetector()
{
    stopTimer();
#if JUCE_LINUX || JUCE_BSD
    if (mountTable >= 0)
    {
        juce::LinuxEventLoop::unregisterFdCallback (mountTable);
        ::close (mountTable);
    }
#endif
}

juce::StringArray MountedVolumeListChangeDetector::getMountedVolumes()
{
    juce::StringArray volumes;
    juce::FileInputStream stream (juce::File ("/proc/self/mounts"));

    if (stream.openedOk())
    {
        // The kernel's table reports a size of 0, so it is read until the reads end, not to
        // its size; a bound keeps a runaway list from growing without end.
        constexpr juce::int64 maxBytes = 16 << 20;
        constexpr int maxLines = 1 << 16;
        juce::MemoryBlock table;
        stream.readIntoMemoryBlock (table, (ssize_t) maxBytes);
        const auto lines = juce::StringArray::fromLines (table.toString());
        for (int line = 0; line < juce::jmin (maxLines, lines.size()); ++line)
        {
            const auto fields = juce::StringArray::fromTokens (lines[line], " ", {});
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
