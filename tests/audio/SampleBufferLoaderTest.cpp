/*
 * Drives a SampleBufferLoader through loading, sharing, withdrawal, cloning and destruction, using
 * load functions that the tests hold back and release. The load functions run on the loader's own
 * job threads, while a Request owns one handle and collects the progress and completions reported
 * for it. The fixture's loader has no running timer, so a finished load is delivered when a test
 * runs a pass by hand; withdrawing, cloning and asking for a finished key can report without one.
 * Resetting a handle withdraws its request, and an entry without requests is dropped by a later
 * pass.
 */
#include <gtest/gtest.h>

#include "audio/SampleBufferLoader.h"
#include "LoaderPasses.h"
#include "support/FileFaults.h"
#include "support/TestHelpers.h"

#include <atomic>
#include <chrono>
#include <thread>
#include <vector>

namespace
{
using quarn_test::passUntil;
using quarn_test::waitFor;
using Loader = audio::SampleBufferLoader;
using BufferPtr = Loader::BufferPtr;

/** A load function the test releases by hand; it stops early when its job is asked to exit. */
struct ControlledLoad
{
    // The counters and the rate are written on job threads and read by the test thread, hence the
    // atomics.
    std::atomic<int> starts { 0 };
    std::atomic<int> exitsSeen { 0 };
    std::atomic<double> rateSeen { 0.0 };
    // The event is manual-reset: one signal releases each load waiting on it and lets later ones
    // pass straight through.
    juce::WaitableEvent release { true };
    std::atomic<bool> succeed { true };

    Loader::LoadFunction function()
    {
        // The returned function points back to this object, which must therefore stay alive until
        // each job running it has returned.
        return [this] (double rate, std::function<bool()> shouldExit, std::function<void (float)> reportProgress) -> BufferPtr
        {
            ++starts;
            rateSeen = rate;
            reportProgress (0.5f);

            // The wait lasts one millisecond at a time, so an exit request is noticed promptly
            // even if the test never signals.
            while (! release.wait (1))
            {
                if (shouldExit())
                {
                    ++exitsSeen;
                    return {};
                }
            }

            // This is read only after the release, so a test has to choose the outcome before it
            // signals.
            if (! succeed)
                return {};

            return new audio::ReferenceCountedBuffer ("loaded", 2, 8, rate);
        };
    }
};

// Stands for one user of the loader. The callbacks it hands out capture its address, so it must
// stay in place while its handle is live.
struct Request
{
    std::vector<std::pair<bool, BufferPtr>> completions;
    std::vector<float> progress;
    // Declared last so it goes first: dropping a running request calls its completion, which
    // must still find the lists above alive.
    std::unique_ptr<Loader::JobHandle> handle;

    Loader::CompletionCallback onCompletion()
    {
        return [this] (bool success, BufferPtr buffer) { completions.emplace_back (success, buffer); };
    }

    Loader::ProgressCallback onProgress()
    {
        return [this] (float value) { progress.push_back (value); };
    }

    void load (Loader& loader, const juce::String& key, ControlledLoad& source)
    {
        // Loading into a handle that already holds a request withdraws the old one, if the loader
        // accepts the new one.
        loader.load (handle, key, source.function(), onProgress(), onCompletion());
    }
};

// Passing false leaves the timer off, so passes happen just where a test asks for them. The rate
// has to be set up front because a request made while it is unknown is dropped.
struct LoaderFixture : ::testing::Test
{
    LoaderFixture() { loader.setSampleRate (48000.0); }

    Loader loader { false };
};
} // namespace

TEST (SampleBufferLoaderKey, HashesCodePointsTimes101)
{
    EXPECT_EQ (Loader::hashKey (""), 0);
    EXPECT_EQ (Loader::hashKey ("a"), 97);
    // Each step multiplies the sum so far by 101 and adds the next code point: 97 * 101 + 98 =
    // 9895.
    EXPECT_EQ (Loader::hashKey ("ab"), 97 * 101 + 98);

    // Beyond the first few characters the sum wraps at 64 bits; code points, not bytes, count.
    const std::u32string codePoints = U"C:\\Samples\\Kicks\\Kick \u00e9\u20ac 808 \U0001F941 long name.wav";
    const auto key = juce::String (juce::CharPointer_UTF32 (reinterpret_cast<const juce::juce_wchar*> (codePoints.c_str())));
    // Unsigned arithmetic wraps at 64 bits by definition, whereas overflow of a signed sum would
    // be undefined. The result is cast to the signed type only for the comparison.
    juce::uint64 expected = 0;
    for (const auto c : codePoints)
        expected = expected * 101 + (juce::uint64) c;
    EXPECT_EQ (Loader::hashKey (key), (juce::int64) expected);
    EXPECT_EQ (Loader::hashKey (key), key.hashCode64());
}

TEST_F (LoaderFixture, RequestsForOneKeyShareOneJobAndOneBuffer)
{
    ControlledLoad source;
    Request first, second, other;
    first.load (loader, "kick.wav", source);
    second.load (loader, "kick.wav", source);
    other.load (loader, "snare.wav", source);
    ASSERT_TRUE (loader.hasJob (Loader::hashKey ("kick.wav")));

    // Two starts are expected for three requests: one for the kick key, which two of them share,
    // and one for the snare key.
    ASSERT_TRUE (passUntil (loader, [&] { return source.starts == 2 && ! first.progress.empty(); }));
    EXPECT_EQ (first.progress, std::vector<float> { 0.5f });
    EXPECT_EQ (second.progress, std::vector<float> { 0.5f });

    source.release.signal();
    ASSERT_TRUE (passUntil (loader, [&] { return ! first.completions.empty(); }));

    ASSERT_EQ (second.completions.size(), 1u) << "both completions arrive in the same pass";
    EXPECT_TRUE (first.completions[0].first);
    EXPECT_NE (first.completions[0].second, nullptr);
    EXPECT_EQ (first.completions[0].second, second.completions[0].second);
    EXPECT_EQ (first.completions[0].second->getSampleRate(), 48000.0);
    EXPECT_EQ (source.starts.load(), 2) << "one decode per key";
    EXPECT_EQ (first.progress, std::vector<float> { 0.5f }) << "progress is reported only when it changed";
}

TEST_F (LoaderFixture, RequestForANotifiedKeyIsAnsweredInsideLoad)
{
    ControlledLoad source;
    source.release.signal();
    Request first, later;
    first.load (loader, "kick.wav", source);
    ASSERT_TRUE (passUntil (loader, [&] { return ! first.completions.empty(); }));

    // No pass runs between this call and the check, so the completion can only have come from
    // inside load.
    later.load (loader, "kick.wav", source);
    ASSERT_EQ (later.completions.size(), 1u);
    EXPECT_TRUE (later.completions[0].first);
    EXPECT_EQ (later.completions[0].second, first.completions[0].second);
    EXPECT_EQ (source.starts.load(), 1);
}

TEST_F (LoaderFixture, WithdrawingTheOnlyRequestOfARunningJobFailsItAtOnceAndStopsTheJob)
{
    ControlledLoad source;
    Request request;
    request.load (loader, "kick.wav", source);
    // This waits without running passes, so the completion checked below can come only from
    // resetting the handle.
    ASSERT_TRUE (waitFor ([&] { return source.starts == 1; }));

    request.handle.reset();
    ASSERT_EQ (request.completions.size(), 1u) << "reported during the withdrawal";
    EXPECT_FALSE (request.completions[0].first);
    EXPECT_EQ (request.completions[0].second, nullptr);

    ASSERT_TRUE (waitFor ([&] { return source.exitsSeen == 1; }));
    const auto key = Loader::hashKey ("kick.wav");
    ASSERT_TRUE (passUntil (loader, [&] { return ! loader.hasJob (key); }));
    EXPECT_EQ (request.completions.size(), 1u);
}

TEST_F (LoaderFixture, WithdrawingOneOfTwoRequestsKeepsTheJobForTheOther)
{
    ControlledLoad source;
    Request leaving, staying;
    leaving.load (loader, "kick.wav", source);
    staying.load (loader, "kick.wav", source);

    // The leaving request is told of its failure at once, while the shared job goes on. An exit
    // request passed to the job would be counted in exitsSeen, which must stay at 0.
    leaving.handle.reset();
    ASSERT_EQ (leaving.completions.size(), 1u);
    EXPECT_FALSE (leaving.completions[0].first);

    source.release.signal();
    ASSERT_TRUE (passUntil (loader, [&] { return ! staying.completions.empty(); }));
    EXPECT_TRUE (staying.completions[0].first);
    EXPECT_EQ (source.exitsSeen.load(), 0);
    EXPECT_EQ (leaving.completions.size(), 1u);
}

TEST_F (LoaderFixture, AFinishedEntryOutlivesItsHandlesUntilTheNextPass)
{
    ControlledLoad source;
    source.release.signal();
    Request first;
    first.load (loader, "kick.wav", source);
    ASSERT_TRUE (passUntil (loader, [&] { return ! first.completions.empty(); }));
    const auto key = Loader::hashKey ("kick.wav");

    first.handle.reset();
    EXPECT_EQ (first.completions.size(), 1u) << "a finished request is not told again";
    // No pass has run since the last handle went, so the entry is still there and the next request
    // can take its buffer without a second decode.
    ASSERT_TRUE (loader.hasJob (key));

    Request reuse;
    reuse.load (loader, "kick.wav", source);
    ASSERT_EQ (reuse.completions.size(), 1u);
    EXPECT_EQ (reuse.completions[0].second, first.completions[0].second);

    reuse.handle.reset();
    // With the reused handle gone too, a single pass is enough to drop the entry.
    loader.timerCallback();
    EXPECT_FALSE (loader.hasJob (key));
    EXPECT_EQ (source.starts.load(), 1);
}

TEST_F (LoaderFixture, AnUnknownSampleRateDropsTheRequestAndKeepsTheHandle)
{
    ControlledLoad source;
    source.release.signal();
    Request request;
    request.load (loader, "kick.wav", source);
    // The address is kept to show that a dropped request leaves the very same handle in place,
    // rather than withdrawing the old request or installing a new one.
    auto* const previous = request.handle.get();
    ASSERT_NE (previous, nullptr);

    loader.setSampleRate (-1.0);
    request.load (loader, "snare.wav", source);
    EXPECT_EQ (request.handle.get(), previous);
    EXPECT_FALSE (loader.hasJob (Loader::hashKey ("snare.wav")));

    // The first job was created while the rate was known, so it still completes after the rate has
    // become unknown.
    ASSERT_TRUE (passUntil (loader, [&] { return ! request.completions.empty(); }));
    ASSERT_EQ (request.completions.size(), 1u) << "only the first request is answered";
    EXPECT_TRUE (request.completions[0].first);
}

TEST_F (LoaderFixture, AFailedLoadFailsEveryRequestUntilTheEntryIsDropped)
{
    ControlledLoad source;
    source.succeed = false;
    source.release.signal();
    Request first, second;
    first.load (loader, "broken.wav", source);
    second.load (loader, "broken.wav", source);
    ASSERT_TRUE (passUntil (loader, [&] { return ! first.completions.empty(); }));
    EXPECT_FALSE (first.completions[0].first);
    ASSERT_EQ (second.completions.size(), 1u);
    EXPECT_FALSE (second.completions[0].first);

    Request later;
    // The first two requests still hold the failed entry, so this one gets the stored failure at
    // once and no new load starts.
    later.load (loader, "broken.wav", source);
    ASSERT_EQ (later.completions.size(), 1u);
    EXPECT_FALSE (later.completions[0].first);
    EXPECT_EQ (source.starts.load(), 1);
}

TEST_F (LoaderFixture, JobsKeepTheRateOfTheirCreation)
{
    ControlledLoad source;
    source.release.signal();
    loader.setSampleRate (44100.0);
    Request first;
    first.load (loader, "kick.wav", source);
    ASSERT_TRUE (passUntil (loader, [&] { return ! first.completions.empty(); }));
    EXPECT_EQ (source.rateSeen.load(), 44100.0);

    loader.setSampleRate (48000.0);
    Request reload;
    // The first request still holds the entry, so the buffer made at 44100 is handed out although
    // the loader is now at 48000.
    reload.load (loader, "kick.wav", source);
    ASSERT_EQ (reload.completions.size(), 1u);
    EXPECT_EQ (reload.completions[0].second->getSampleRate(), 44100.0) << "a held entry keeps its buffer";
}

TEST_F (LoaderFixture, CallbacksMayWithdrawRequestsDuringDelivery)
{
    ControlledLoad source;
    Request first, second;
    first.load (loader, "kick.wav", source);
    second.load (loader, "kick.wav", source);

    // Whichever is told first withdraws both; the other must then not be called.
    int calls = 0;
    const auto withdrawBoth = [&] (bool, BufferPtr)
    {
        ++calls;
        first.handle.reset();
        second.handle.reset();
    };
    // The handles are replaced one after the other, so the key is never without a request and its
    // job keeps running. While the first is swapped the second still holds the job, and then the
    // first one's new request does.
    loader.load (first.handle, "kick.wav", source.function(), {}, withdrawBoth);
    loader.load (second.handle, "kick.wav", source.function(), {}, withdrawBoth);
    EXPECT_EQ (first.completions.size(), 1u) << "replacing a handle withdraws its old request";

    source.release.signal();
    ASSERT_TRUE (passUntil (loader, [&] { return calls > 0; }));
    // A further pass would deliver the other completion if its withdrawal had been missed; the
    // count must stay at 1.
    loader.timerCallback();
    EXPECT_EQ (calls, 1);
    EXPECT_FALSE (loader.hasJob (Loader::hashKey ("kick.wav")));
}

// A request that arrives after the key's job was told to stop would never be answered by
// that job: it gets a fresh one.
TEST_F (LoaderFixture, ARequestForAKeyWhoseJobIsStoppingGetsAFreshJob)
{
    ControlledLoad stopping;
    Request first;
    first.load (loader, "kick.wav", stopping);
    ASSERT_TRUE (waitFor ([&] { return stopping.starts == 1; }));
    // This object is never signalled, so its load can end only through the exit request that
    // follows from this withdrawal.
    first.handle.reset();

    ControlledLoad fresh;
    fresh.release.signal();
    Request second;
    // There is deliberately no wait before this call: the old job may still be running under the
    // same key when the new request arrives.
    second.load (loader, "kick.wav", fresh);
    ASSERT_TRUE (passUntil (loader, [&] { return ! second.completions.empty(); }));
    EXPECT_TRUE (second.completions[0].first);
    EXPECT_NE (second.completions[0].second, nullptr);
    EXPECT_EQ (fresh.starts.load(), 1);

    // The old load uses an object local to this test, so the test must see it leave its loop
    // before that object is destroyed.
    ASSERT_TRUE (waitFor ([&] { return stopping.exitsSeen == 1; }));
    second.handle.reset();
    ASSERT_TRUE (passUntil (loader, [&] { return ! loader.hasJob (Loader::hashKey ("kick.wav")); }));
}

TEST_F (LoaderFixture, ARequestForAKeyWhoseJobWasCancelledGetsAFreshJob)
{
    ControlledLoad cancelled;
    Request first;
    first.load (loader, "kick.wav", cancelled);
    ASSERT_TRUE (waitFor ([&] { return cancelled.starts == 1; }));
    first.handle.reset();
    // Here the old load has already seen its exit request before the key is asked for again. Its
    // empty result must not be passed on the way the result of a failed load is.
    ASSERT_TRUE (waitFor ([&] { return cancelled.exitsSeen == 1; }));

    ControlledLoad fresh;
    fresh.release.signal();
    Request second;
    second.load (loader, "kick.wav", fresh);
    ASSERT_TRUE (passUntil (loader, [&] { return ! second.completions.empty(); }));
    EXPECT_TRUE (second.completions[0].first);
}

TEST_F (LoaderFixture, ACloneWaitsForRunningLoadsAndSharesTheBuffers)
{
    ControlledLoad source;
    Request kick, snare;
    kick.load (loader, "kick.wav", source);
    snare.load (loader, "snare.wav", source);
    ASSERT_TRUE (waitFor ([&] { return source.starts == 2; }));

    // Cloning blocks the calling thread until the loads finish, so the release has to come from
    // another one. The delay gives the clone time to start waiting while both loads are still
    // running.
    std::thread releaser ([&]
    {
        std::this_thread::sleep_for (std::chrono::milliseconds (50));
        source.release.signal();
    });
    const auto copy = loader.clone();
    releaser.join();

    ASSERT_EQ (kick.completions.size(), 1u) << "clone delivers what it waited for";
    EXPECT_EQ (copy->getSampleRate(), 48000.0);
    EXPECT_TRUE (copy->hasJob (Loader::hashKey ("kick.wav")));

    Request fromCopy;
    // This load function is never signalled and must not be needed: its start count has to stay at
    // 0 because the clone already has the buffer.
    ControlledLoad unused;
    fromCopy.load (*copy, "kick.wav", unused);
    ASSERT_EQ (fromCopy.completions.size(), 1u) << "preloaded entries answer at once";
    EXPECT_TRUE (fromCopy.completions[0].first);
    EXPECT_EQ (fromCopy.completions[0].second, kick.completions[0].second) << "buffers are shared, not copied";
    EXPECT_EQ (unused.starts.load(), 0);

    // The pass keeps the kick entry, which a request on the clone holds, and drops the snare
    // entry, which nobody asked the clone for.
    copy->timerCallback();
    EXPECT_TRUE (copy->hasJob (Loader::hashKey ("kick.wav")));
    EXPECT_FALSE (copy->hasJob (Loader::hashKey ("snare.wav"))) << "an unclaimed preloaded entry is dropped";
}

TEST (SampleBufferLoaderLifetime, DestroyingTheLoaderStopsItsRunningJobs)
{
    ControlledLoad source;
    Request request;
    {
        Loader loader (false);
        loader.setSampleRate (48000.0);
        request.load (loader, "kick.wav", source);
        ASSERT_TRUE (waitFor ([&] { return source.starts == 1; }));
    }
    // No waiting happens between the end of the scope and this check, so the destructor itself
    // must have seen the load out.
    EXPECT_EQ (source.exitsSeen.load(), 1) << "the destructor asked the job to exit and waited for it";
    request.handle.reset(); // a handle that outlives its loader does nothing
    // Destroying the loader does not call the completion, unlike withdrawing a running request
    // from a live loader.
    EXPECT_TRUE (request.completions.empty());
}

TEST (SampleBufferLoaderLifetime, ALoadStuckInAReadIsLeftToEndOnItsOwnWhenTheLoaderGoes)
{
    // A read that never returns until the test lets it go, and knows of no exit request.
    struct StuckRead
    {
        juce::WaitableEvent release { true };
        std::atomic<bool> started { false }, returned { false };
    };
    // The state is shared because the load outlives the loader, and perhaps this test if a check
    // fails. Its use count also shows when the job has let go of its copy.
    auto read = std::make_shared<StuckRead>();
    // The timeout is static and so applies to every loader; the setter puts the old value back
    // when the test ends.
    const juce::ScopedValueSetter<int> quickEnd (Loader::shutdownTimeoutMilliseconds, 50);
    {
        auto loader = std::make_unique<Loader> (false);
        loader->setSampleRate (48000.0);
        std::unique_ptr<Loader::JobHandle> handle;
        loader->load (handle, "stuck.wav",
                      [read] (double, std::function<bool()>, std::function<void (float)>) -> BufferPtr
                      {
                          read->started = true;
                          read->release.wait (-1);
                          read->returned = true;
                          return {};
                      },
                      {}, [] (bool, BufferPtr) {});
        ASSERT_TRUE (waitFor ([&] { return read->started.load(); }));

        quarn_test::returnsInTime ("ending a loader with a stuck load", [&] { loader.reset(); return true; });
        handle.reset();
        // The read is still blocked at this point, which proves that the loader was destroyed
        // without waiting for it to return.
        EXPECT_FALSE (read->returned.load());
    }

    read->release.signal();
    // The load function holds the second reference, so a count of 1 means that the function, and
    // the job that kept it, are gone.
    EXPECT_TRUE (waitFor ([&] { return read.use_count() == 1; })) << "the job is deleted once its load has returned";
    EXPECT_TRUE (read->returned.load());
}

TEST (SampleBufferLoaderLifetime, TheSampleRateMayBeSetFromAnotherThread)
{
    Loader loader (false);
    std::atomic<bool> done { false };
    std::thread writer ([&]
    {
        for (int i = 0; i < 1000; ++i)
            loader.setSampleRate (i % 2 == 0 ? 44100.0 : 48000.0);
        done = true;
    });

    while (! done)
    {
        const auto rate = loader.getSampleRate();
        // Apart from the two rates being written, only -1.0 is allowed, the value before the first
        // one is set. A half-written number would match none of them.
        EXPECT_TRUE (rate == -1.0 || rate == 44100.0 || rate == 48000.0);
    }
    writer.join();
}

TEST (SampleBufferLoaderLifetime, ItsOwnTimerDeliversOnTheMessageThread)
{
    ControlledLoad source;
    source.release.signal();
    Loader loader (true);
    loader.setSampleRate (48000.0);
    Request request;
    request.load (loader, "kick.wav", source);

    // Nothing calls the timer callback by hand here. JUCE timers fire on the message thread, so
    // the delivery depends on its messages being processed while the test waits.
    quarn_test::pumpUntil ([&] { return ! request.completions.empty(); }, 20000);
    ASSERT_EQ (request.completions.size(), 1u);
    EXPECT_TRUE (request.completions[0].first);
}
