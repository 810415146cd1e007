#include "ProcessorFixture.h"

#include "model/SequenceChannel.h"
#include "model/SequenceClip.h"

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

/** How a host brings a saved state into a new instance before it renders offline at once. */
struct RestoreOrder
{
    const char* name;
    bool preparedBeforeRestore; // otherwise the state comes first, as a VST3 host opens a project
    bool onHostThread;          // restore and render on a thread of the host's while the message thread runs
    bool messageThreadBusy;     // that thread does not answer in time while the state is restored
};

/** A new instance given a saved state whose pads 0 and 15 name sample files, without their
    audio (the restore has to load them), and whose sequence plays both on its first step. */
struct RestoredState : public ::testing::Test
{
    void SetUp() override
    {
        host.settings().embedAudioInSave.setValue (false, nullptr);
        const auto channels = host.clipPlayer().getChildOfType<model::SequenceClip>()->getChannels();
        for (const auto padIndex : { 0, 15 })
        {
            host.pad (padIndex).samplePath.setValue (
                writeLevelWav (host.folder.getChildFile ("pad" + juce::String (padIndex) + ".wav")).getFullPathName(), nullptr);
            channels[(size_t) padIndex]->addNote (0, 0, 240, 1.0f, nullptr);
        }
        host.processor->getStateInformation (state);
    }

    /** The instance a host makes to open the project. */
    void makeNewInstance()
    {
        if (host.prepared)
            host.processor->releaseResources();
        host.prepared = false;
        host.processor = std::make_unique<PluginAudioProcessor>();
    }

    /** The first block, with the pads' notes in it, or with the host's transport rolling from
        the start so that the sequencer plays its first step. */
    float firstOfflineBlockPeak (const RestoreOrder& order, bool bySequencer)
    {
        auto& processor = *host.processor;
        TestPlayHead rolling;
        rolling.info.setBpm (120.0);
        rolling.info.setIsPlaying (true);
        rolling.info.setPpqPosition (0.0);
        rolling.info.setTimeInSamples (0);
        processor.setPlayHead (bySequencer ? &rolling : nullptr);
        if (order.preparedBeforeRestore)
            host.prepare();

        juce::AudioBuffer<float> block;
        juce::WaitableEvent restored;
        const auto restoreAndRender = [&]
        {
            processor.setStateInformation (state.getData(), static_cast<int> (state.getSize()));
            restored.signal();
            processor.setNonRealtime (true);
            if (! host.prepared)
                host.prepare();
            if (bySequencer)
                block = host.render ({});
            else
                block = host.render ({ { firstPadNote, 0 }, { firstPadNote + 15, 0 } });
        };

        if (order.onHostThread)
        {
            std::atomic<bool> done { false };
            processor.setStateRequestTimeout (order.messageThreadBusy ? 50 : PluginAudioProcessor::stateRequestTimeoutMilliseconds);
            std::thread renderer ([&] { restoreAndRender(); done = true; });
            if (order.messageThreadBusy)
                restored.wait (10000);
            quarn_test::pumpUntil ([&] { return done.load(); }, 60000);
            renderer.join();
        }
        else
        {
            restoreAndRender();
        }

        processor.setPlayHead (nullptr);
        float peak = 0.0f;
        for (int bus = 0; bus < PluginAudioProcessor::numOutputBuses; ++bus)
            peak = std::max (peak, busPeak (block, bus));
        return peak;
    }

    HeadlessProcessor host;
    juce::MemoryBlock state;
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

TEST_F (RestoredState, TheFirstOfflineBlockSoundsHoweverTheHostBringsTheStateIn)
{
    const RestoreOrder orders[] = {
        { "state first, all on the message thread", false, false, false },
        { "state first, on a host thread", false, true, false },
        { "prepared first, all on the message thread", true, false, false },
        { "prepared first, on a host thread", true, true, false },
        { "prepared first, on a host thread while the message thread is busy", true, true, true },
        { "state first, on a host thread while the message thread is busy", false, true, true },
    };

    for (const auto bySequencer : { false, true })
        for (const auto& order : orders)
        {
            SCOPED_TRACE (juce::String (order.name) + (bySequencer ? ", played by the sequencer" : ", played by notes"));
            makeNewInstance();
            EXPECT_GT (firstOfflineBlockPeak (order, bySequencer), 0.01f);
        }
}
