#include "ProcessorFixture.h"

#include <gtest/gtest.h>

#include <thread>

using namespace processor_fixture;

namespace
{
constexpr int firstPadNote = 36;

/** A processor whose pads 0 and 15 were just pointed at samples, as a restored state does,
    with nothing run since: the loads are still on their way. */
struct JustRestored : public ::testing::Test
{
    void SetUp() override
    {
        host.prepare();
        for (const auto padIndex : { 0, 15 })
            host.pad (padIndex).samplePath.setValue (
                writeLevelWav (host.folder.getChildFile ("pad" + juce::String (padIndex) + ".wav")).getFullPathName(), nullptr);
    }

    float firstBlockPeak (bool nonRealtime, bool onHostThread)
    {
        host.processor->setNonRealtime (nonRealtime);
        juce::AudioBuffer<float> block;
        const auto render = [&] { block = host.render ({ { firstPadNote, 0 }, { firstPadNote + 15, 0 } }); };

        if (onHostThread)
        {
            // The host renders on a thread of its own while the message thread goes on.
            std::atomic<bool> done { false };
            std::thread renderer ([&] { render(); done = true; });
            quarn_test::pumpUntil ([&] { return done.load(); }, 60000);
            renderer.join();
        }
        else
        {
            render();
        }

        float peak = 0.0f;
        for (int bus = 0; bus < PluginAudioProcessor::numOutputBuses; ++bus)
            peak = std::max (peak, busPeak (block, bus));
        return peak;
    }

    HeadlessProcessor host;
};
} // namespace

TEST_F (JustRestored, AnOfflineRenderWaitsForThePadsSamplesOnAnyThread)
{
    for (const auto onHostThread : { false, true })
    {
        SCOPED_TRACE (onHostThread ? "host thread" : "message thread");
        EXPECT_GT (firstBlockPeak (true, onHostThread), 0.01f) << "the first block already sounds";
        host.settle();
        host.pad (0).samplePath.setValue (writeLevelWav (host.folder.getChildFile ("other.wav"), 0.4f).getFullPathName(), nullptr);
        host.pad (15).samplePath.setValue (writeLevelWav (host.folder.getChildFile ("other15.wav"), 0.4f).getFullPathName(), nullptr);
    }
}

TEST_F (JustRestored, ARealTimeBlockNeverWaits)
{
    EXPECT_LT (firstBlockPeak (false, false), 0.01f) << "the samples arrive in later blocks";
    EXPECT_TRUE (host.loadPad (0, juce::File (host.pad (0).samplePath.getValue().toString())));
}
