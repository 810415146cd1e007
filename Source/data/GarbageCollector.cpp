#include "GarbageCollector.h"

#include "data/ThreadShutdown.h"

#include <vector>

namespace data
{
struct GarbageCollector::Store
{
    void collect()
    {
        const juce::ScopedLock guard (lock);
        bool removedAny = false;

        for (auto i = objects.size(); i-- > 0;)
        {
            // A new reference can only be copied from an existing one, so once the array's
            // reference is all that remains nobody can revive the object.
            if (objects[i]->getReferenceCount() == 1)
            {
                objects.erase (objects.begin() + (std::ptrdiff_t) i);
                removedAny = true;
            }
        }

        if (removedAny && objects.size() * 2 < objects.capacity())
            objects.shrink_to_fit();
    }

    std::vector<Ptr> objects;
    juce::CriticalSection lock;
};

class GarbageCollector::Collecting final : public juce::Thread
{
public:
    Collecting (const juce::String& name, std::shared_ptr<Store> storeToCollect) : juce::Thread (name), store (std::move (storeToCollect)) {}

    void run() override
    {
        while (! threadShouldExit())
        {
            store->collect();
            wait (periodMilliseconds);
        }
    }

private:
    const std::shared_ptr<Store> store;
};

GarbageCollector::GarbageCollector (const juce::String& threadName, bool runThread)
    : store (std::make_shared<Store>())
{
    if (runThread)
    {
        thread = std::make_unique<Collecting> (threadName, store);
        thread->startThread();
    }
}

GarbageCollector::~GarbageCollector()
{
    // A thread left in a deletion holds the store, lock and all: what is left goes with it.
    if (! stopThreadOrLeaveIt (std::move (thread), stopPatienceMilliseconds))
        return;

    const juce::ScopedLock guard (store->lock);
    while (! store->objects.empty())
        store->objects.pop_back();
}

void GarbageCollector::add (Ptr object)
{
    if (object == nullptr)
        return;

    const juce::ScopedLock guard (store->lock);
    store->objects.push_back (std::move (object));
}

void GarbageCollector::collect()
{
    store->collect();
}

int GarbageCollector::getNumObjects() const
{
    const juce::ScopedLock guard (store->lock);
    return (int) store->objects.size();
}

int GarbageCollector::getNumAllocated() const
{
    const juce::ScopedLock guard (store->lock);
    return (int) store->objects.capacity();
}
} // namespace data
