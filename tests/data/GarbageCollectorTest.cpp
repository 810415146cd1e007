/*
 * Checks a collector that holds a reference to each object added to it and, in a pass, releases
 * those that nobody else references. Callers can thus drop their own reference without causing the
 * deletion there and then. Counting destructor calls shows when deletion happens. Three tests
 * construct the collector with false and call collect themselves; the last one lets its thread do
 * the work.
 */
#include <gtest/gtest.h>

#include "audio/ReferenceCountedBuffer.h"
#include "data/GarbageCollector.h"

#include <atomic>

namespace
{
// Counts its own destruction. The counter is atomic because the collector's thread may run the
// destructor while the test reads it, and it must outlive the object.
struct Tracked : data::GarbageCollector::CollectedObject
{
    explicit Tracked (std::atomic<int>& deletionsToCount)
        : data::GarbageCollector::CollectedObject ("tracked"), deletions (deletionsToCount) {}
    ~Tracked() override { ++deletions; }
    std::atomic<int>& deletions;
};
} // namespace

// The tests drive the passes by hand, so that no pass of the collector's thread races them.
TEST (GarbageCollector, DeletesOnlyWhatNobodyElseHolds)
{
    std::atomic<int> deletions { 0 };
    data::GarbageCollector collector ("GarbageCollector", false);

    juce::ReferenceCountedObjectPtr<Tracked> heldByVoice (new Tracked (deletions));
    collector.add (heldByVoice.get());
    // The collector holds the only reference to this one, so the first pass deletes it. The other
    // has two references and stays.
    collector.add (new Tracked (deletions));

    EXPECT_EQ (deletions.load(), 0) << "released objects wait for the next pass";
    collector.collect();
    EXPECT_EQ (deletions.load(), 1);
    EXPECT_EQ (collector.getNumObjects(), 1);

    collector.collect();
    EXPECT_EQ (deletions.load(), 1) << "still referenced by a voice";

    // The count falls from two to one, so deletion waits for the next pass.
    heldByVoice = nullptr;
    EXPECT_EQ (deletions.load(), 1) << "dropping a reference never deletes while the collector holds one";
    collector.collect();
    EXPECT_EQ (deletions.load(), 2);
}

TEST (GarbageCollector, DestructionReleasesWithoutDeletingObjectsStillInUse)
{
    std::atomic<int> deletions { 0 };
    juce::ReferenceCountedObjectPtr<Tracked> survivor (new Tracked (deletions));
    {
        data::GarbageCollector collector ("GarbageCollector", false);
        collector.add (survivor.get());
        collector.add (new Tracked (deletions));
    }
    EXPECT_EQ (deletions.load(), 1);
    // The collector's destructor gave back its reference, leaving only the one held here.
    EXPECT_EQ (survivor->getReferenceCount(), 1);
}

TEST (GarbageCollector, ShrinksAfterAPassRemovesMostEntries)
{
    data::GarbageCollector collector ("GarbageCollector", false);
    audio::ReferenceCountedBuffer::Ptr kept (new audio::ReferenceCountedBuffer ("kept", 2, 16, 48000.0));
    collector.add (kept.get());
    // With the kept buffer this makes 64 entries. The pass removes 63, and the allocated capacity
    // must then fall to the single one left.
    for (int i = 0; i < 63; ++i)
        collector.add (new audio::ReferenceCountedBuffer ("dropped", 2, 16, 48000.0));
    ASSERT_GE (collector.getNumAllocated(), 64);

    collector.collect();
    EXPECT_EQ (collector.getNumObjects(), 1);
    EXPECT_EQ (collector.getNumAllocated(), 1);
    EXPECT_EQ (kept->getName(), "kept");
    EXPECT_EQ (kept->getAudio().getNumChannels(), 2);
    EXPECT_EQ (kept->getSampleRate(), 48000.0);
}

TEST (GarbageCollector, ItsThreadCollectsOnItsOwn)
{
    // Declared before the collector so that it is still there if the collector deletes the object
    // while being destroyed.
    std::atomic<int> deletions { 0 };
    data::GarbageCollector collector;
    collector.add (new Tracked (deletions));

    // Polls for up to ten seconds and goes on as soon as the deletion is seen; after a timeout the
    // last check fails.
    const auto deadline = juce::Time::getMillisecondCounter() + 10000;
    while (deletions.load() == 0 && juce::Time::getMillisecondCounter() < deadline)
        juce::Thread::sleep (10);
    EXPECT_EQ (deletions.load(), 1);
}
