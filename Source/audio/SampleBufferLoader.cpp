#include "SampleBufferLoader.h"
#include "data/InputGuard.h"

#include "audio/SampleCache.h"
#include "data/ThreadShutdown.h"

#include <algorithm>

namespace audio
{
//==============================================================================
SampleBufferLoader::JobHandle::JobHandle (std::weak_ptr<LoaderJob> jobToWatch, juce::uint64 id,
                                          std::weak_ptr<std::function<void()>> withdrawn)
    : requestId (id), job (std::move (jobToWatch)), onWithdrawn (std::move (withdrawn))
{
}

SampleBufferLoader::JobHandle::~JobHandle()
{
    if (auto watched = job.lock())
        watched->removeCallback (requestId);

    if (auto callback = onWithdrawn.lock())
        (*callback)();
}

//==============================================================================
SampleBufferLoader::LoaderJob::LoaderJob (const juce::String& key, double rate, LoadFunction function)
    : juce::ThreadPoolJob ("LoaderJob_" + key),
      sampleRate (rate),
      loadFunction (std::move (function))
{
}

SampleBufferLoader::LoaderJob::LoaderJob (double rate, BufferPtr preloadedBuffer)
    : juce::ThreadPoolJob ("<preloaded>"),
      buffer (std::move (preloadedBuffer)),
      sampleRate (rate),
      notified (true),
      finished (true),
      progress (1.0f)
{
}

juce::ThreadPoolJob::JobStatus SampleBufferLoader::LoaderJob::runJob()
{
    const auto shouldExitNow = [this]
    {
        const auto exit = shouldExit();
        if (exit)
            cancelled = true;
        return exit;
    };

    const auto reportProgress = [this] (float value)
    {
        if (progress.exchange (value) != value)
            progressChanged = true;
    };

    // A load function that throws must still finish the job, or its requesters would wait forever.
    try
    {
        buffer = loadFunction (sampleRate, shouldExitNow, reportProgress);
    }
    catch (...)
    {
        buffer = nullptr;
    }

    finished = true;
    return jobHasFinished;
}

void SampleBufferLoader::LoaderJob::addCallback (juce::uint64 requestId, ProgressCallback onProgress, CompletionCallback onCompletion)
{
    callbacks[requestId] = { std::move (onProgress), std::move (onCompletion) };
}

void SampleBufferLoader::LoaderJob::removeCallback (juce::uint64 requestId)
{
    const auto found = callbacks.find (requestId);
    if (found == callbacks.end())
        return;

    const auto completion = std::move (found->second.second);
    callbacks.erase (found);

    if (finished)
        return;

    // The job is told to stop before the requester hears of it, so that a request the
    // requester makes from its callback does not attach to a load that is going away.
    if (callbacks.empty())
        requestExit();

    if (completion)
        completion (false, nullptr);
}

void SampleBufferLoader::LoaderJob::notifyProgress()
{
    if (! progressChanged.exchange (false))
        return;

    const auto value = progress.load();
    const auto current = callbacks; // callbacks may withdraw requests while we deliver

    for (const auto& [requestId, functions] : current)
        if (functions.first && isStillRequested (requestId))
            functions.first (value);
}

void SampleBufferLoader::LoaderJob::notifyCompletion()
{
    notified = true;
    const auto result = buffer;
    const auto success = ! cancelled && result != nullptr;
    const auto current = callbacks;

    for (const auto& [requestId, functions] : current)
        if (functions.second && isStillRequested (requestId))
            functions.second (success, result);
}

void SampleBufferLoader::LoaderJob::requestExit()
{
    exitRequested = true;
    signalJobShouldExit();
}

bool SampleBufferLoader::LoaderJob::canServeNewRequests() const noexcept
{
    // finished is published after cancelled, so reading it first sees the final cancelled.
    if (finished)
        return ! cancelled;

    return ! exitRequested;
}

//==============================================================================
SampleBufferLoader::SampleBufferLoader (bool startTimer)
    : ownsTimer (startTimer),
      wakeTimer (std::make_shared<std::function<void()>> ([this] { startTimerWhenOwned(); })),
      pool (std::make_unique<juce::ThreadPool> (numThreads))
{
}

void SampleBufferLoader::startTimerWhenOwned()
{
    if (ownsTimer && ! isTimerRunning())
        juce::Timer::startTimer (timerIntervalMilliseconds);
}

SampleBufferLoader::~SampleBufferLoader()
{
    wakeTimer.reset();
    stopTimer();

    // The pool goes first: it must never be left holding a job that was freed, and its
    // threads are never killed, so none is cut off inside a job. A load stuck in a read is
    // left to end on its own, with the jobs the pool may still run.
    auto heldJobs = std::make_shared<std::vector<JobPtr>> (std::move (retiredJobs));
    for (auto& entry : jobs)
        heldJobs->push_back (std::move (entry.second));
    jobs.clear();
    data::stopPoolOrLeaveIt (std::move (pool), shutdownTimeoutMilliseconds, heldJobs);
}

void SampleBufferLoader::load (std::unique_ptr<JobHandle>& handle,
                               const juce::String& key,
                               LoadFunction loadFunction,
                               ProgressCallback progressCallback,
                               CompletionCallback completionCallback)
{
    jassert (completionCallback != nullptr);
    const auto rate = getSampleRate();

    if (! (rate > 0.0))
        return;

    handle.reset();

    const auto keyHash = hashKey (key);
    const auto requestId = createRequestId();
    const auto found = jobs.find (keyHash);

    // A job that was cancelled, or asked to exit before it finished, would never answer a
    // new request: such a request gets a fresh job instead.
    if (found != jobs.end() && found->second->canServeNewRequests())
    {
        const auto job = found->second;
        handle = std::make_unique<JobHandle> (job, requestId, wakeTimer);
        job->addCallback (requestId, std::move (progressCallback), completionCallback);

        if (job->isNotified() && completionCallback != nullptr)
        {
            const auto buffer = job->getBuffer();
            completionCallback (buffer != nullptr, buffer);
        }
        else
        {
            undeliveredLoads.store (true);
        }

        return;
    }

    undeliveredLoads.store (true);
    auto job = std::make_shared<LoaderJob> (key, rate, std::move (loadFunction));
    handle = std::make_unique<JobHandle> (job, requestId, wakeTimer);
    job->addCallback (requestId, std::move (progressCallback), std::move (completionCallback));
    replaceEntry (keyHash, job);
    pool->addJob (job.get(), false);
}

bool SampleBufferLoader::hasJob (juce::int64 keyHash) const
{
    return jobs.find (keyHash) != jobs.end();
}

void SampleBufferLoader::setSampleRate (double newSampleRate) noexcept
{
    if (sampleRate.load() != newSampleRate)
        sampleRate.store (newSampleRate);
}

void SampleBufferLoader::timerCallback()
{
    // Callbacks may request and withdraw, adding or erasing entries while we walk: walk copies.
    const auto retired = retiredJobs;

    for (const auto& job : retired)
        if (updateJob (job))
            std::erase (retiredJobs, job);

    const std::vector<std::pair<juce::int64, JobPtr>> entries (jobs.begin(), jobs.end());

    for (const auto& entry : entries)
    {
        const auto isCurrentEntry = [this, &entry]
        {
            const auto found = jobs.find (entry.first);
            return found != jobs.end() && found->second == entry.second;
        };

        if (isCurrentEntry() && updateJob (entry.second) && isCurrentEntry())
            jobs.erase (entry.first);
    }

    undeliveredLoads.store (std::any_of (jobs.begin(), jobs.end(), [] (const auto& e)
                                         { return e.second->hasRequests() && ! e.second->isNotified(); }));

    // Delivered jobs that are still wanted need no more looks: an idle program must not wake
    // for them. A withdrawn request starts the timer again, so its job is still released.
    const auto pending = [this] (const auto& job)
    { return job->isRunning() || ! job->isNotified() || (! job->hasRequests() && pool->contains (job.get())); };
    if (retiredJobs.empty() && std::none_of (jobs.begin(), jobs.end(), [&] (const auto& e) { return pending (e.second); }))
        stopTimer();
}

bool SampleBufferLoader::updateJob (const JobPtr& job)
{
    if (job->isRunning())
    {
        job->notifyProgress();
    }
    else if (job->isFinished() && ! job->isNotified())
    {
        // A cancelled job has nobody to tell, unless a request reached it anyway: that one
        // hears of the failure rather than waiting forever.
        if (! job->isCancelled() || job->hasRequests())
            job->notifyCompletion();

        pool->removeJob (job.get(), false, 0);
    }

    if (job->hasRequests())
        return false;

    // A queued job is taken out of the pool and never starts; a running one is asked to stop
    // and released in a later pass.
    if (job->isRunning() || ! pool->removeJob (job.get(), false, 0))
    {
        job->requestExit();
        return false;
    }

    return true;
}

std::unique_ptr<SampleBufferLoader> SampleBufferLoader::clone()
{
    std::vector<JobPtr> pending;
    for (const auto& entry : jobs)
        pending.push_back (entry.second);

    for (const auto& job : pending)
    {
        pool->waitForJobToFinish (job.get(), -1);
        timerCallback();
    }

    auto copy = std::make_unique<SampleBufferLoader> (false);
    const auto rate = getSampleRate();
    copy->setSampleRate (rate);

    for (const auto& [keyHash, job] : jobs)
        copy->addPreloadedEntry (keyHash, rate, job->isFinished() ? job->getBuffer() : nullptr);

    return copy;
}

bool SampleBufferLoader::hasLoadsInProgress() const
{
    return std::any_of (jobs.begin(), jobs.end(),
                        [] (const auto& entry) { return ! entry.second->isFinished() && ! entry.second->isCancelled(); });
}

juce::ValueTree SampleBufferLoader::writeCache (int maxWaitMilliseconds)
{
    // Loads still running get a bounded wait, so that a save right after a pad change keeps
    // its audio without a slow file or download hanging the host's save.
    const auto deadline = juce::Time::getMillisecondCounterHiRes() + (double) std::max (0, maxWaitMilliseconds);

    while (hasLoadsInProgress() && juce::Time::getMillisecondCounterHiRes() < deadline)
        juce::Thread::sleep (cacheWaitStepMilliseconds);

    if (pool->getNumJobs() > 0)
        timerCallback();

    juce::ValueTree cache (SampleCache::cacheType);
    cache.setProperty (SampleCache::versionProperty, SampleCache::currentVersion, nullptr);

    for (const auto& [keyHash, job] : jobs)
    {
        // A cancelled load may have returned a partial buffer; its requesters were told it failed.
        if (job->isCancelled())
            continue;

        if (! job->isFinished())
        {
            juce::Logger::writeToLog ("Sample cache: " + job->getJobName().fromFirstOccurrenceOf ("LoaderJob_", false, false)
                                      + " left out of the saved project, still loading after "
                                      + juce::String (std::max (0, maxWaitMilliseconds)) + " ms");
            continue;
        }

        const auto buffer = job->getBuffer();

        if (buffer == nullptr)
            continue;

        const auto name = job->getJobName().fromFirstOccurrenceOf ("LoaderJob_", false, false);
        const auto entry = SampleCache::createEntry (keyHash, name, *buffer);

        if (entry.isValid())
            cache.appendChild (entry, nullptr);
    }

    return cache;
}

juce::String SampleBufferLoader::readCache (const juce::ValueTree& cache)
{
    if (! cache.hasType (SampleCache::cacheType))
        return "Invalid data";

    const int version = data::InputGuard::storedInt (cache.getProperty (SampleCache::versionProperty, -1), -1);

    if (version != SampleCache::currentVersion)
        return "Invalid data version: " + juce::String (version);

    for (int index = 0; index < cache.getNumChildren(); ++index)
    {
        const auto child = cache.getChild (index);

        if (! child.hasType (SampleCache::sampleType))
            continue;

        // An incomplete entry ends the reading; the entries before it stay restored.
        if (! SampleCache::hasAllProperties (child))
            break;

        juce::String reason;

        if (const auto entry = SampleCache::readEntry (child, reason))
            addPreloadedEntry (entry->keyHash, entry->buffer->getSampleRate(), entry->buffer);
        else
            juce::Logger::writeToLog ("Sample cache: entry " + juce::String (index) + " skipped, " + reason);
    }

    return {};
}

void SampleBufferLoader::addPreloadedEntry (juce::int64 keyHash, double entrySampleRate, BufferPtr buffer)
{
    replaceEntry (keyHash, std::make_shared<LoaderJob> (entrySampleRate, std::move (buffer)));
}

void SampleBufferLoader::replaceEntry (juce::int64 keyHash, JobPtr job)
{
    auto& entry = jobs[keyHash];

    // A replaced job the pool still holds stays alive until it ends; its requests, if any,
    // are still answered.
    if (entry != nullptr && pool->contains (entry.get()))
    {
        if (! entry->hasRequests())
            entry->requestExit();

        retiredJobs.push_back (std::move (entry));
    }

    entry = std::move (job);
    startTimerWhenOwned();
}

juce::int64 SampleBufferLoader::hashKey (const juce::String& key) noexcept
{
    juce::uint64 hash = 0;

    for (auto text = key.getCharPointer(); ! text.isEmpty();)
        hash = hash * 101 + (juce::uint64) (juce::uint32) text.getAndAdvance();

    return (juce::int64) hash;
}

juce::uint64 SampleBufferLoader::createRequestId()
{
    return juce::Uuid().hash();
}
} // namespace audio
