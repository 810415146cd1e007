#pragma once

#include <juce_events/juce_events.h>

namespace platform
{
/** Tells its subclass on the message thread when the list of mounted volumes changes.
    On Linux the kernel marks /proc/self/mounts when a volume comes or goes, and the message
    loop watches that file, so an idle program wakes for nothing; elsewhere the list is polled
    once a second. */
class MountedVolumeListChangeDetector : private juce::Timer
{
public:
    MountedVolumeListChangeDetector();
    ~MountedVolumeListChangeDetector() override;

    MountedVolumeListChangeDetector (const MountedVolumeListChangeDetector&) = delete;
    MountedVolumeListChangeDetector& operator= (const MountedVolumeListChangeDetector&) = delete;

    virtual void mountedVolumeListChanged() = 0;

    /** Compares the list with the last one seen now, instead of at the next poll. */
    void checkForChanges();

    /** True where the list is polled: no notice of changes is to be had. */
    bool isPolling() const noexcept { return isTimerRunning(); }

    /** The mount points listed now. */
    static juce::StringArray getMountedVolumes();

    static constexpr int pollIntervalMilliseconds = 1000;

private:
    void timerCallback() override;

    juce::StringArray lastVolumes;
    /** The watched mount table, or -1 when the list is polled. */
    int mountTable = -1;
};
} // namespace platform
