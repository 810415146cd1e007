#include "TesTimer.h"

namespace data
{
TesTimer::~TesTimer()
{
    stop();
}

void TesTimer::callAfterDelay (int delayMilliseconds, std::function<void()> callbackToCall)
{
    stop();
    if (callbackToCall == nullptr || delayMilliseconds <= 0)
        return;

    callback = std::move (callbackToCall);
    startTimer (delayMilliseconds);
}

void TesTimer::stop()
{
    stopTimer();
    callback = nullptr;
}

void TesTimer::timerCallback()
{
    stopTimer();

    // Taken out first: the callback may schedule the next call on this timer.
    const auto toCall = std::exchange (callback, nullptr);
    if (toCall != nullptr)
        toCall();
}
} // namespace data
