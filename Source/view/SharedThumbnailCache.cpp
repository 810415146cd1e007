#include "SharedThumbnailCache.h"

#include "data/ThreadShutdown.h"

namespace view
{
namespace
{
constexpr int threadPatienceMilliseconds = data::StopDeadline::instanceMilliseconds;
}

SharedThumbnailCache::SharedThumbnailCache() = default;

SharedThumbnailCache::~SharedThumbnailCache()
{
    // The cache runs a thread of its own, which its destructor kills when it has not ended
    // two seconds after being asked. A thread still in a read by then is left to end on its
    // own, and the cache with it: the cache is deleted once its thread has ended.
    auto& thread = cache->getTimeSliceThread();
    thread.signalThreadShouldExit();
    thread.notify();
    if (thread.waitForThreadToExit (data::StopDeadline::limit (threadPatienceMilliseconds)))
        return;

    juce::Logger::writeToLog ("The thumbnail cache's thread did not end within " + juce::String (threadPatienceMilliseconds)
                              + " ms of being asked to; it is left to end on its own");
    std::shared_ptr<juce::AudioThumbnailCache> kept (std::move (cache));
    data::AbandonedThreads::keep (kept, [raw = kept.get()] { return ! raw->getTimeSliceThread().isThreadRunning(); });
}
} // namespace view
