#include "GarbageCollector.h"

#include "data/ThreadShutdown.h"

namespace data
{
GarbageCollector::GarbageCollector (const juce::String& threadName, bool runThread)
    : juce::Thread (threadName)
{
    if (runThread)
        startThread();
}

GarbageCollector::~GarbageCollector()
{
    stopThreadAndJoin (*this, 1000);

    const juce::ScopedLock guard (lock);
    while (! objects.empty())
        objects.pop_back();
}

void GarbageCollector::add (Ptr object)
{
    if (object == nullptr)
        return;

    const juce::ScopedLock guard (lock);
    objects.push_back (std::move (object));
}

void GarbageCollector::collect()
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

int GarbageCollector::getNumObjects() const
{
    const juce::ScopedLock guard (lock);
    return (int) objects.size();
}

int GarbageCollector::getNumAllocated() const
{
    const juce::ScopedLock guard (lock);
    return (int) objects.capacity();
}

void GarbageCollector::run()
{
    while (! threadShouldExit())
    {
        collect();
        wait (periodMilliseconds);
    }
}
} // namespace data
