#pragma once

#include "TestHelpers.h"
#include "data/BackgroundJob.h"

#include <gtest/gtest.h>

#include <atomic>
#include <memory>

namespace quarn_test
{
/** Holds every job thread until released, so that a job started meanwhile waits in the queue:
    its owner then shows its progress as it does for work that takes long. */
struct HeldJobThreads
{
    HeldJobThreads()
    {
        for (const auto lane : { data::JobLane::reads, data::JobLane::compute, data::JobLane::network, data::JobLane::downloads })
            for (int i = 0; i < data::JobThreads::getNumThreads (lane); ++i)
                data::JobThreads::getInstance()->run ("Held", [gate = gate, started = started]
                                                      {
                                                          ++*started;
                                                          gate->wait (20000);
                                                      },
                                                      lane);
        constexpr auto all = data::JobThreads::numReadThreads + data::JobThreads::numComputeThreads + data::JobThreads::numNetworkThreads
                             + data::JobThreads::numDownloadThreads;
        EXPECT_TRUE (pumpUntil ([this] { return started->load() == all; }));
    }

    ~HeldJobThreads() { release(); }

    HeldJobThreads (const HeldJobThreads&) = delete;
    HeldJobThreads& operator= (const HeldJobThreads&) = delete;

    void release() { gate->signal(); }

private:
    std::shared_ptr<juce::WaitableEvent> gate = std::make_shared<juce::WaitableEvent> (true);
    std::shared_ptr<std::atomic<int>> started = std::make_shared<std::atomic<int>> (0);
};
} // namespace quarn_test
