#pragma once

#include "audio/ReferenceCountedBuffer.h"
#include "data/ThreadShutdown.h"

#include <juce_data_structures/juce_data_structures.h>
#include <juce_events/juce_events.h>

#include <atomic>
#include <functional>
#include <memory>
#include <unordered_map>
#include <utility>
#include <vector>

namespace audio
{
/** Decodes sample audio on a pool of background threads and shares the result between
    everybody who asks for the same key. Results are delivered by timerCallback, on the thread
    that drives the loader (the message thread, or the user of a clone). The pool is the
    loader's own, not the job threads': it belongs to the engine (an offline render's clone
    has one of its own), the voices wait for its results, and it is sized and drained with
    the engine.

    A requester holds a JobHandle while it wants the audio; while any handle on a key lives,
    further requests for it are answered with the same buffer. */
class SampleBufferLoader : private juce::Timer
{
public:
    using BufferPtr = ReferenceCountedBuffer::Ptr;
    using LoadFunction = std::function<BufferPtr (double sampleRate,
                                                  std::function<bool()> shouldExit,
                                                  std::function<void (float)> reportProgress)>;
    using ProgressCallback = std::function<void (float)>;
    using CompletionCallback = std::function<void (bool success, BufferPtr buffer)>;

    static constexpr int numThreads = 6;
    static constexpr int timerIntervalMilliseconds = 33;
    /** How long the loader's end waits for running loads before it leaves them; tests shorten it. */
    static inline int shutdownTimeoutMilliseconds = data::StopDeadline::instanceMilliseconds;
    static constexpr int cacheWaitMilliseconds = 2000;
    static constexpr int cacheWaitStepMilliseconds = 5;

    class LoaderJob;

    /** One request. Destroying it withdraws the request: a request whose load has not
        finished is told (false, no buffer) at once. */
    class JobHandle
    {
    public:
        /** onWithdrawn, while its owner lives, hears that the request went away. */
        JobHandle (std::weak_ptr<LoaderJob> job, juce::uint64 requestId,
                   std::weak_ptr<std::function<void()>> onWithdrawn = {});
        ~JobHandle();

        juce::uint64 getRequestId() const noexcept { return requestId; }

    private:
        juce::uint64 requestId;
        std::weak_ptr<LoaderJob> job;
        std::weak_ptr<std::function<void()>> onWithdrawn;

        JUCE_DECLARE_NON_COPYABLE (JobHandle)
    };

    class LoaderJob : public juce::ThreadPoolJob
    {
    public:
        LoaderJob (const juce::String& key, double sampleRate, LoadFunction loadFunction);

        /** A finished entry restored from elsewhere; never runs. */
        LoaderJob (double sampleRate, BufferPtr buffer);

        JobStatus runJob() override;

        void addCallback (juce::uint64 requestId, ProgressCallback progress, CompletionCallback completion);
        void removeCallback (juce::uint64 requestId);
        void notifyProgress();
        void notifyCompletion();

        bool hasRequests() const noexcept { return ! callbacks.empty(); }
        bool isFinished() const noexcept { return finished; }
        bool isCancelled() const noexcept { return cancelled; }
        bool isNotified() const noexcept { return notified; }

        /** Asks a queued or running load to stop; the load function sees it. */
        void requestExit();

        /** Whether a new request can still be answered by this job: false once it was
            cancelled, or asked to exit before it finished. */
        bool canServeNewRequests() const noexcept;

        /** Only after isFinished() was seen. */
        BufferPtr getBuffer() const { return buffer; }

    private:
        using Callbacks = std::pair<ProgressCallback, CompletionCallback>;

        bool isStillRequested (juce::uint64 requestId) const { return callbacks.find (requestId) != callbacks.end(); }

        BufferPtr buffer;
        const double sampleRate;
        LoadFunction loadFunction;
        std::unordered_map<juce::uint64, Callbacks> callbacks;
        bool notified = false;
        bool exitRequested = false;
        std::atomic<bool> finished { false };
        std::atomic<bool> cancelled { false };
        std::atomic<float> progress { 0.0f };
        std::atomic<bool> progressChanged { true };
    };

    explicit SampleBufferLoader (bool startTimer);
    ~SampleBufferLoader() override;

    /** Requests the audio of a key. The caller's handle is replaced by the new request's
        handle (withdrawing its previous request). Dropped without any report while the
        sample rate is unknown. The completion callback is required. */
    void load (std::unique_ptr<JobHandle>& handle,
               const juce::String& key,
               LoadFunction loadFunction,
               ProgressCallback progressCallback,
               CompletionCallback completionCallback);

    bool hasJob (juce::int64 keyHash) const;

    /** Any thread: the controller manager sets it when the engine is prepared. */
    double getSampleRate() const noexcept { return sampleRate.load(); }
    void setSampleRate (double newSampleRate) noexcept;

    /** One delivery pass: progress, completions, and dropping entries nobody requests. */
    void timerCallback() override;

    /** Any thread: whether a load somebody still requests has not been delivered yet. Set by
        each new load, brought up to date by every delivery pass. */
    bool hasUndeliveredLoads() const noexcept { return undeliveredLoads.load(); }

    /** A loader without timer holding the same buffers (waits for running loads first). */
    std::unique_ptr<SampleBufferLoader> clone();

    /** The loaded buffers as a "SampleCache" tree for the host project. Loads still queued or
        running are waited for up to maxWaitMilliseconds; those that have not finished by then
        are left out, each with a log message: a host's save must not hang on a slow file or
        download. */
    juce::ValueTree writeCache (int maxWaitMilliseconds = cacheWaitMilliseconds);

    /** Restores entries from a "SampleCache" tree as finished entries, so that requests for
        their keys are answered at once. Returns an error text, empty when the tree was
        accepted; entries that fail their checks are skipped with a log message. */
    juce::String readCache (const juce::ValueTree& cache);

    /** The key hash: h = h * 101 + code point over the key text, wrapping at 64 bits. */
    static juce::int64 hashKey (const juce::String& key) noexcept;

    static juce::uint64 createRequestId();

private:
    using JobPtr = std::shared_ptr<LoaderJob>;

    bool hasLoadsInProgress() const;

    /** One job's share of a timer pass; true when nothing holds it any more. */
    bool updateJob (const JobPtr& job);
    void addPreloadedEntry (juce::int64 keyHash, double entrySampleRate, BufferPtr buffer);
    void replaceEntry (juce::int64 keyHash, JobPtr job);

    std::atomic<double> sampleRate { -1.0 };
    std::atomic<bool> undeliveredLoads { false };
    std::unordered_map<juce::int64, JobPtr> jobs;
    // Replaced entries whose job the pool still holds; kept alive until the pool lets go.
    std::vector<JobPtr> retiredJobs;
    /** Set by the constructor: the timer runs only while a job needs looking after, restarted
        by each new load and each withdrawn request. */
    bool ownsTimer = false;
    std::shared_ptr<std::function<void()>> wakeTimer;
    void startTimerWhenOwned();
    std::unique_ptr<juce::ThreadPool> pool;

    JUCE_DECLARE_NON_COPYABLE (SampleBufferLoader)
};
} // namespace audio
