#pragma once

#include "data/ThreadShutdown.h"

#include <juce_events/juce_events.h>

#include <functional>
#include <memory>

namespace model
{
class LibraryElement;

/** Finds out off the message thread whether an analysed map's sample folders changed since
    its analysis, and reports it once on the message thread. Only folder times are read: a
    file added or removed shows through its folder's modification time. A new start abandons
    a check still running; its result is never delivered. A check stuck in a read (a stalled
    volume) is left to end on its own after a short wait. */
class MapDataChangeDetector : private juce::Timer
{
public:
    enum class ModifiedCheckResult
    {
        Modified = 0,
        NotModified = 1
    };

    explicit MapDataChangeDetector (std::function<void (ModifiedCheckResult)> onResult);
    ~MapDataChangeDetector() override;

    void start (juce::int64 referenceTime, const juce::StringArray& folders, const juce::StringArray& fileFormats);
    /** Checks the element's folders against its "analysis_date" (0 when it has none). */
    void startForMap (const LibraryElement& element);
    /** Drops any pending result. */
    void stop();

    /** How long ending a check waits for its walk to see the request; tests shorten it. */
    static inline int stopPatienceMilliseconds = data::StopDeadline::instanceMilliseconds;

private:
    class Check;

    void timerCallback() override;
    /** Asks a running check to end; never kills its thread. */
    void endCheck();

    std::unique_ptr<Check> check;
    std::function<void (ModifiedCheckResult)> onResult;
};
} // namespace model
