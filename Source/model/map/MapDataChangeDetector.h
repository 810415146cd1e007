#pragma once

#include <juce_events/juce_events.h>

#include <atomic>
#include <functional>

namespace model
{
class LibraryElement;

/** Finds out off the message thread whether an analysed map's sample folders changed since
    its analysis, and reports it once on the message thread. Only folder times are read: a
    file added or removed shows through its folder's modification time. A new start abandons
    a check still running; its result is never delivered. */
class MapDataChangeDetector : private juce::Thread,
                              private juce::Timer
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

private:
    void run() override;
    void timerCallback() override;
    /** Asks a running check to end and waits for it; never kills the thread. */
    void endCheck();

    std::atomic<bool> abortFlag { false };
    juce::int64 referenceTime = 0;
    juce::StringArray folders;
    juce::StringArray fileFormats;
    std::function<void (ModifiedCheckResult)> onResult;
    std::atomic<bool> resultReady { false };
    std::atomic<ModifiedCheckResult> result { ModifiedCheckResult::NotModified };
};
} // namespace model
