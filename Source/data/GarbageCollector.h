#pragma once

#include "ThreadShutdown.h"

#include <juce_core/juce_core.h>

#include <memory>

namespace data
{
/** Deferred deletion for objects the audio thread holds references to: the collector keeps
    one reference to each, and its thread deletes those that nobody else still holds, so
    that the audio thread only ever drops references and never runs a destructor. Its thread
    shares the references with it: a deletion stuck when the collector goes is left to end on
    its own, and what the collector still held goes with that thread. The thread is its own, not
    one of the job threads: it wakes at a steady pace for as long as the engine lives, and a
    deletion must never queue behind a stuck read while the audio thread's garbage piles up. */
class GarbageCollector
{
public:
    class CollectedObject : public juce::ReferenceCountedObject
    {
    public:
        explicit CollectedObject (juce::String objectName) : name (std::move (objectName)) {}
        ~CollectedObject() override = default;

        const juce::String& getName() const noexcept { return name; }

    private:
        juce::String name;
    };

    using Ptr = juce::ReferenceCountedObjectPtr<CollectedObject>;

    static constexpr int periodMilliseconds = 500;
    /** How long the collector's end waits for a deletion before leaving it to end on its own. */
    static constexpr int stopPatienceMilliseconds = StopDeadline::instanceMilliseconds;

    /** Tests drive the passes by hand with runThread false. */
    explicit GarbageCollector (const juce::String& threadName = "GarbageCollector", bool runThread = true);
    ~GarbageCollector();

    /** Takes a reference to a new object. Locks, so never call it on the audio thread. */
    void add (Ptr object);

    /** One pass: deletes every object only the collector still references. */
    void collect();

    int getNumObjects() const;
    int getNumAllocated() const;

private:
    struct Store;
    class Collecting;

    const std::shared_ptr<Store> store;
    std::unique_ptr<juce::Thread> thread;

    JUCE_DECLARE_NON_COPYABLE (GarbageCollector)
};
} // namespace data
