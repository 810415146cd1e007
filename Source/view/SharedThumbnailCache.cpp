#include "SharedThumbnailCache.h"

#include "data/ThreadShutdown.h"

namespace view
{
namespace
{
constexpr int threadPatienceMilliseconds = 2000;
}

SharedThumbnailCache::SharedThumbnailCache() = default;

SharedThumbnailCache::~SharedThumbnailCache()
{
    // The cache runs a thread of its own, which its destructor kills when it has not ended
    // two seconds after being asked: it is joined here instead.
    data::stopThreadAndJoin (cache.getTimeSliceThread(), threadPatienceMilliseconds);
}
} // namespace view
