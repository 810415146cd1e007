/*
 * Tracks the map writes of the process and decides whether each may still open its file. Creating
 * a hold enters it in a single registry; release, called at the latest by the destructor, takes it
 * out and wakes those waiting for the registry to empty. Each hold has its own lock shared by
 * opening and withdrawing, so a withdrawal falls wholly before or wholly after an open. The
 * registry's separate lock guards the list and the hook.
 */
#include "MapWrite.h"

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <vector>

namespace model
{
namespace
{
class Registry
{
public:
    static Registry& get()
    {
        // Never destroyed: a writer left running may still end while the process ends.
        static auto* registry = new Registry();
        return *registry;
    }

    void add (const MapWrite* write)
    {
        const std::lock_guard<std::mutex> guard (lock);
        writes.push_back (write);
    }

    void remove (const MapWrite* write)
    {
        {
            const std::lock_guard<std::mutex> guard (lock);
            writes.erase (std::remove (writes.begin(), writes.end(), write), writes.end());
        }
        // Notified after the inner scope has given up the lock, so a woken waiter can take it at
        // once.
        ended.notify_all();
    }

    int size()
    {
        const std::lock_guard<std::mutex> guard (lock);
        return static_cast<int> (writes.size());
    }

    bool waitUntilEmpty (int patienceMilliseconds, juce::StringArray& stillRunning)
    {
        std::unique_lock<std::mutex> guard (lock);
        // A negative patience counts as zero. The predicate is tested before any waiting, so an
        // empty list succeeds even then, and spurious wake-ups do not end the wait.
        if (ended.wait_for (guard, std::chrono::milliseconds (std::max (0, patienceMilliseconds)), [this] { return writes.empty(); }))
            return true;

        // The lock is held again here. A hold being destroyed must first pass through remove,
        // which needs this lock, so the listed pointers stay valid while their paths are read.
        for (const auto* write : writes)
            stillRunning.add (write->getMapFile().getFullPathName());
        return false;
    }

    void setHook (std::function<void (const juce::File&, const juce::String&)> newHook)
    {
        const std::lock_guard<std::mutex> guard (lock);
        hook = std::move (newHook);
    }

    std::function<void (const juce::File&, const juce::String&)> getHook()
    {
        const std::lock_guard<std::mutex> guard (lock);
        // Returns a copy, so the hook runs outside the registry's lock and may block without
        // stopping other writers from registering or leaving.
        return hook;
    }

private:
    Registry() = default;

    std::mutex lock;
    std::condition_variable ended;
    std::vector<const MapWrite*> writes;
    std::function<void (const juce::File&, const juce::String&)> hook;
};
} // namespace

MapWrite::MapWrite (const juce::File& file) : mapFile (file)
{
    Registry::get().add (this);
}

MapWrite::~MapWrite()
{
    release();
}

bool MapWrite::openUnlessWithdrawn (const char* step, const std::function<void()>& open)
{
    // Runs before openLock is taken: while a test holds the writer here, withdraw can still
    // complete, and the open is then refused.
    if (const auto hook = Registry::get().getHook())
        hook (mapFile, step);

    const std::lock_guard<std::mutex> guard (openLock);
    if (withdrawn)
        return false;

    // Runs with openLock held, so open must not call withdraw or openUnlessWithdrawn on the same
    // hold; the mutex is not recursive.
    open();
    return true;
}

void MapWrite::withdraw()
{
    const std::lock_guard<std::mutex> guard (openLock);
    withdrawn = true;
}

void MapWrite::release()
{
    // Makes a second call do nothing, as when the destructor follows an explicit release.
    if (std::exchange (released, true))
        return;

    Registry::get().remove (this);
}

int MapWrite::getNumUnderWay()
{
    return Registry::get().size();
}

bool MapWrite::waitForAll (int patienceMilliseconds)
{
    juce::StringArray stillRunning;
    if (Registry::get().waitUntilEmpty (patienceMilliseconds, stillRunning))
        return true;

    for (const auto& path : stillRunning)
        juce::Logger::writeToLog ("The write of the map file \"" + path + "\" did not end within " + juce::String (patienceMilliseconds)
                                  + " ms; the file keeps what its last complete write left");
    return false;
}

MapWrite::ScopedStepHook::ScopedStepHook (std::function<void (const juce::File&, const juce::String&)> hookToUse)
{
    Registry::get().setHook (std::move (hookToUse));
}

MapWrite::ScopedStepHook::~ScopedStepHook()
{
    // There is one hook slot for the process, and it is emptied, not restored, so these scopes
    // must not be nested.
    Registry::get().setHook (nullptr);
}
} // namespace model
