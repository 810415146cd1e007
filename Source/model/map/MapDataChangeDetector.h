#pragma once

#include "data/BackgroundJob.h"

#include <juce_events/juce_events.h>

#include <functional>
#include <memory>

namespace model
{
class LibraryElement;

/** Finds out off the message thread whether an analysed map's sample folders changed since
    its analysis, and reports it once on the message thread. Only folder times are read: a
    file added or removed shows through its folder's modification time. The walk is a
    background job in the reads lane: a new start, a stop or the detector's end cancels a check
    still running without waiting for it (one stuck in a read on a stalled volume ends on its
    own), and its result is never delivered. Message thread only. */
class MapDataChangeDetector
{
public:
    enum class ModifiedCheckResult
    {
        Modified = 0,
        NotModified = 1
    };

    explicit MapDataChangeDetector (std::function<void (ModifiedCheckResult)> onResult);

    void start (juce::int64 referenceTime, const juce::StringArray& folders, const juce::StringArray& fileFormats);
    /** Checks the element's folders against its "analysis_date" (0 when it has none). */
    void startForMap (const LibraryElement& element);
    /** Drops any pending result. */
    void stop();

private:
    std::function<void (ModifiedCheckResult)> onResult;
    data::BackgroundJob check { "AudioFileChangeDetection" };
};
} // namespace model
