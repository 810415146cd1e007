#pragma once

#include <juce_events/juce_events.h>

namespace platform
{
/** Tells its subclass on the message thread when the list of mounted volumes changes.
    Linux has no notification for it, so the list (the mount points of /proc/self/mounts)
    is polled once a second. */
class MountedVolumeListChangeDetector : private juce::Timer
{
public:
    MountedVolumeListChangeDetector();
    ~MountedVolumeListChangeDetector() override;

    virtual void mountedVolumeListChanged() = 0;

    /** Compares the list with the last one seen now, instead of at the next poll. */
    void checkForChanges();

    /** The mount points listed now. */
    static juce::StringArray getMountedVolumes();

    static constexpr int pollIntervalMilliseconds = 1000;

private:
    void timerCallback() override;

    juce::StringArray lastVolumes;
};
} // namespace platform
