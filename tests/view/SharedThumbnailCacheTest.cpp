#include "view/SharedThumbnailCache.h"

#include "support/StuckWork.h"

#include <gtest/gtest.h>

namespace
{
/** A thumbnail's source stuck in a read on the cache's thread. */
struct StuckClient final : juce::TimeSliceClient
{
    explicit StuckClient (std::shared_ptr<quarn_test::StuckWork> workToDo) : work (std::move (workToDo)) {}

    int useTimeSlice() override
    {
        work->wait();
        return 1000;
    }

    const std::shared_ptr<quarn_test::StuckWork> work;
};

TEST (SharedThumbnailCache, AThumbnailStuckInAReadIsLeftRunningWhenTheCacheGoes)
{
    quarn_test::expectOwnerLeavesStuckWork ("the thumbnail cache", [] (std::shared_ptr<quarn_test::StuckWork> work)
    {
        auto cache = std::make_shared<std::unique_ptr<view::SharedThumbnailCache>> (std::make_unique<view::SharedThumbnailCache>());
        // Outlives the cache's thread: a real client belongs to a thumbnail, which outlives its use.
        auto client = std::make_shared<StuckClient> (work);
        (*cache)->get().getTimeSliceThread().addTimeSliceClient (client.get());
        return [cache, client] { cache->reset(); };
    });
}
} // namespace
