/*
 * Exercises a fixed-size queue of deferred member function calls: push stores a target, a method
 * and its arguments in a slot, and drain runs them in order on the calling thread. Target records
 * what ran, and Tracked counts live argument copies, so the tests can tell a call that ran from
 * one that was dropped or discarded. The last test puts the producer on its own thread.
 */
#include <gtest/gtest.h>

#include "data/LockFreeFunctionFIFO.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <atomic>
#include <thread>
#include <vector>

namespace
{
using Queue = data::LockFreeFunctionFIFO<128, 8192>;

/** Counts its live instances, so a test can see which arguments were destroyed. */
struct Tracked
{
    explicit Tracked (std::atomic<int>& liveCounter) : live (&liveCounter) { ++*live; }
    Tracked (const Tracked& other) : live (other.live) { ++*live; }
    // A move counts as a new instance too, since the moved-from object still runs its destructor
    // and counts down.
    Tracked (Tracked&& other) noexcept : live (other.live) { ++*live; }
    ~Tracked() { --*live; }
    Tracked& operator= (const Tracked&) = delete;

    std::atomic<int>* live;
};

struct Target
{
    void record (int value) { seen.push_back (value); }
    void take (Tracked) { ++tracked; }
    void takeMessage (juce::MidiMessage message) { messages.push_back (message); }
    // Pushes from inside a running drain, so queue must be set before this call is drained.
    void pushAgain (int value) { queue->push (this, &Target::record, value); }

    Queue* queue = nullptr;
    std::vector<int> seen;
    std::vector<juce::MidiMessage> messages;
    int tracked = 0;
};

std::vector<int> range (int count)
{
    std::vector<int> values ((std::size_t) count);
    for (int i = 0; i < count; ++i)
        values[(std::size_t) i] = i;
    return values;
}
} // namespace

TEST (LockFreeFunctionFIFO, HoldsOneCallFewerThanItsSlotsAndDropsTheRest)
{
    Queue queue;
    Target target;

    // Fills 8191 of the 8192 slots, which is as many as the queue holds at once.
    for (int i = 0; i < 8191; ++i)
        queue.push (&target, &Target::record, i);
    EXPECT_EQ (queue.getNumReady(), 8191);

    queue.push (&target, &Target::record, -1);
    EXPECT_EQ (queue.getNumReady(), 8191) << "a full queue drops the call";

    EXPECT_EQ (queue.drain(), 8191);
    EXPECT_EQ (target.seen, range (8191)) << "the dropped call never runs";
    EXPECT_EQ (queue.getNumReady(), 0);
}

TEST (LockFreeFunctionFIFO, DrainRunsOnlyTheCallsPendingWhenItStarts)
{
    Queue queue;
    Target target;
    target.queue = &queue;

    // This call is drained first and adds a record of 99 behind the two already waiting. The first
    // drain still returns 3 and leaves the new call for the next one.
    queue.push (&target, &Target::pushAgain, 99);
    queue.push (&target, &Target::record, 1);
    queue.push (&target, &Target::record, 2);

    EXPECT_EQ (queue.drain(), 3);
    EXPECT_EQ (target.seen, (std::vector<int> { 1, 2 }));
    EXPECT_EQ (queue.getNumReady(), 1) << "the call pushed by a running call waits";

    EXPECT_EQ (queue.drain(), 1);
    EXPECT_EQ (target.seen, (std::vector<int> { 1, 2, 99 }));
}

TEST (LockFreeFunctionFIFO, DiscardingDestroysPendingArgumentsWithoutRunning)
{
    std::atomic<int> live { 0 };
    Target target;
    // 300 bytes do not fit inside a juce::MidiMessage itself, so it keeps them on the heap and the
    // copy in the slot must be destroyed to release them.
    auto sysex = std::vector<juce::uint8> (300, 0x11);
    const auto longMessage = juce::MidiMessage::createSysExMessage (sysex.data(), (int) sysex.size());
    {
        Queue queue;
        queue.push (&target, &Target::take, Tracked (live));
        queue.push (&target, &Target::takeMessage, longMessage);
        EXPECT_EQ (live.load(), 1) << "one stored copy lives in the slot";

        queue.discardAll();
        EXPECT_EQ (live.load(), 0);
        EXPECT_EQ (queue.getNumReady(), 0);

        // Left pending on purpose, so that the queue's destructor has an argument to destroy at
        // the end of this block.
        queue.push (&target, &Target::take, Tracked (live));
        EXPECT_EQ (live.load(), 1);
    }
    EXPECT_EQ (live.load(), 0) << "destroying the queue discards what is pending";
    EXPECT_EQ (target.tracked, 0);
    EXPECT_TRUE (target.messages.empty());
}

TEST (LockFreeFunctionFIFO, RunsCallsWithTheirArgumentsAndDestroysThem)
{
    std::atomic<int> live { 0 };
    Queue queue;
    Target target;
    auto sysex = std::vector<juce::uint8> (300, 0x22);
    const auto longMessage = juce::MidiMessage::createSysExMessage (sysex.data(), (int) sysex.size());

    queue.push (&target, &Target::take, Tracked (live));
    queue.push (&target, &Target::takeMessage, longMessage);
    EXPECT_EQ (queue.drain(), 2);

    EXPECT_EQ (target.tracked, 1);
    EXPECT_EQ (live.load(), 0);
    ASSERT_EQ (target.messages.size(), 1u);
    EXPECT_EQ (target.messages[0].getSysExDataSize(), 300);
    EXPECT_EQ (target.messages[0].getSysExData()[299], 0x22);
}

TEST (LockFreeFunctionFIFO, KeepsOrderAcrossWrapAround)
{
    Queue queue;
    Target target;

    // 10000 calls pass through 8192 slots two at a time, so the positions wrap once while the
    // queue itself never holds more than two.
    for (int i = 0; i < 10000; i += 2)
    {
        queue.push (&target, &Target::record, i);
        queue.push (&target, &Target::record, i + 1);
        ASSERT_EQ (queue.drain(), 2);
    }

    EXPECT_EQ (target.seen, range (10000));
}

// Also run under the ThreadSanitizer build: the slot contents must be published by the
// positions alone.
TEST (LockFreeFunctionFIFO, CarriesCallsBetweenTwoThreadsInOrder)
{
    constexpr int total = 200000;
    std::atomic<int> live { 0 };
    Queue queue;
    Target target;

    std::thread producer ([&]
    {
        for (int i = 0; i < total; ++i)
        {
            // Only this thread pushes, so the count can only fall between this check and the
            // pushes, and no call is dropped for lack of room.
            while (queue.getNumReady() >= Queue::getCapacity() - 2) // room for both pushes below
                std::this_thread::yield();

            if (i % 3 == 0)
                queue.push (&target, &Target::take, Tracked (live));
            queue.push (&target, &Target::record, i);
        }
    });

    // The calls run inside drain on this thread, so target needs no lock. For a given i, take is
    // pushed before record, so once the last record has run the takes have too.
    while (target.seen.size() < (std::size_t) total)
    {
        if (queue.drain() == 0)
            std::this_thread::yield();
    }

    producer.join();
    queue.drain();

    EXPECT_EQ (target.seen, range (total));
    // Multiples of 3 from 0 to 199998: (200000 + 2) / 3 = 66667.
    EXPECT_EQ (target.tracked, (total + 2) / 3);
    EXPECT_EQ (live.load(), 0);
}
