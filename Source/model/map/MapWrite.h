#pragma once

#include <juce_core/juce_core.h>

#include <atomic>
#include <functional>
#include <mutex>

namespace model
{
/** A background writer's hold on one map file, from the writer's creation until its last write
    has ended. The map's deletion withdraws it: from then on the writer opens the file no more, so
    it neither makes the deleted map again nor writes into whatever is next made at that path. A
    connection it already has goes on with the file the deletion unlinked, whose content goes with
    it, and a records write under way gives up at its next record. Every hold not yet released
    counts among the map writes of the process, which its end waits for. */
class MapWrite final
{
public:
    explicit MapWrite (const juce::File& mapFile);
    ~MapWrite();

    MapWrite (const MapWrite&) = delete;
    MapWrite& operator= (const MapWrite&) = delete;

    /** The writer's thread, before each write ("records", "model"): runs open unless the hold
        has been withdrawn, a withdrawal waiting meanwhile. False, open not run, once withdrawn. */
    bool openUnlessWithdrawn (const char* step, const std::function<void()>& open);

    /** Any thread; returns once no open is under way. */
    void withdraw();
    bool isWithdrawn() const noexcept { return withdrawn.load(); }

    /** The writer's thread, once its last write has ended: the process's end no longer waits for it. */
    void release();

    const juce::File& getMapFile() const noexcept { return mapFile; }

    /** Holds not yet released, in the whole process. */
    static int getNumUnderWay();

    /** Waits up to the patience for every map write of the process to end. True when none is
        left; otherwise each one still running is noted in the log. */
    static bool waitForAll (int patienceMilliseconds);

    static constexpr const char* withdrawnMessage = "The map was deleted while it was being written.";

    /** For tests: the hook runs on the writer's thread before each of its writes is opened, with
        the map file and the step, so that a test can hold a writer at a chosen point. */
    class ScopedStepHook final
    {
    public:
        explicit ScopedStepHook (std::function<void (const juce::File&, const juce::String&)> hookToUse);
        ~ScopedStepHook();

        ScopedStepHook (const ScopedStepHook&) = delete;
        ScopedStepHook& operator= (const ScopedStepHook&) = delete;
    };

private:
    const juce::File mapFile;
    std::mutex openLock;
    std::atomic<bool> withdrawn { false };
    bool released = false;
};
} // namespace model
