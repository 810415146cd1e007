/*
 * Checks how the preview samples of browser models are bound, loaded, auditioned, reloaded and
 * removed. Most tests run both sides by hand on one thread: setting a sample path starts a load,
 * loadSettles delivers the loader's results and drains the calls meant for the audio side, and
 * renderBlock runs queued calls before it renders. The rate is prepared before a path is set. The
 * removal test uses a real audio thread instead, because there the order in which the two threads
 * let go of a sample is what matters.
 */
#include "audio/ControllerManager.h"
#include "engine/BrowserController.h"
#include "engine/QuarnSampleController.h"
#include "model/content/BrowserModel.h"
#include "model/Core.h"
#include "model/Sample.h"

#include <gtest/gtest.h>

#include "audio/AudioFileReaderFixtures.h"
#include "support/TestHelpers.h"

#include <atomic>
#include <chrono>
#include <thread>

namespace
{
constexpr int blockLength = 256;
constexpr double rate = 48000.0;
// At 48000 Hz this is 50 ms, or 2400 / 256 = 9.375 blocks, so a preview outlasts one rendered
// block and ends in about the tenth.
constexpr int previewLength = 2400;

class BrowserControllerTest : public ::testing::Test
{
protected:
    ~BrowserControllerTest() override
    {
        // Once the manager is released it no longer counts on an audio thread, and none is running
        // to drain its queue while the controller is torn down.
        manager.releaseResources();
        controller.reset();
    }

    model::BrowserModel* addBrowser()
    {
        auto* browser = core.addChildGroup (std::make_unique<model::BrowserModel>(), nullptr);
        return browser;
    }

    model::Sample* addPreview (model::BrowserModel& browser)
    {
        return browser.addChildGroup (std::make_unique<model::Sample>(), nullptr);
    }

    void prepare (double sampleRate = rate)
    {
        // The manager goes first so that its loader knows the new rate before the controller asks
        // for previews to be loaded again.
        manager.prepareToPlay (blockLength, sampleRate);
        controller->prepareToPlay (blockLength, sampleRate);
    }

    juce::File writePreviewFile (const juce::String& name)
    {
        // A constant level has no silent stretches, so a magnitude of zero in a block means the
        // preview is not playing.
        return audio_test_files::writeWav (folder.getChildFile (name), rate, 2, previewLength,
                                           audio_test_files::constant (0.5f));
    }

    /** Delivers the loader's results until the sample has settled (a generous limit, not a timing check). */
    bool loadSettles (const model::Sample& sample)
    {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds (30);

        while (std::chrono::steady_clock::now() < deadline)
        {
            // Called by hand in place of the loader's timer, so results are handed over on this
            // thread.
            manager.getSampleBufferLoader().timerCallback();
            const auto progress = static_cast<double> (sample.loadProgress.getValue());
            // Both values end the wait: 1.0 is a finished load and -1.0 a failed one, and just the
            // first returns true.
            if (progress == 1.0 || progress == -1.0)
            {
                // Passes the loaded sample on to the sampler, so callers find the queue to the
                // audio side empty afterwards.
                manager.processAudioThreadQueue();
                return progress == 1.0;
            }
            std::this_thread::sleep_for (std::chrono::milliseconds (2));
        }

        return false;
    }

    /** One block as the processor runs it: queued calls first, then the preview. */
    float renderBlock()
    {
        manager.processAudioThreadQueue();
        buffer.clear();
        controller->process ({ &buffer, 0, blockLength }, nullptr);
        // The buffer was cleared before rendering, so silence is exactly 0.0 and tests can compare
        // for equality.
        return buffer.getMagnitude (0, blockLength);
    }

    quarn_test::TemporaryFolder folder;
    audio::ControllerManager manager { juce::Thread::getCurrentThreadId(), false };
    model::Core core;
    std::unique_ptr<engine::BrowserController> controller = std::make_unique<engine::BrowserController> (manager, core);
    juce::AudioBuffer<float> buffer { 2, blockLength };
};

TEST_F (BrowserControllerTest, EveryPreviewSampleGetsOneControllerFromEveryBrowserModel)
{
    auto* first = addBrowser();
    addPreview (*first);
    EXPECT_EQ (controller->getMain().getBrowserModel(), first);
    EXPECT_EQ (controller->getMain().getNumSampleControllers(), 1);

    // A second model is bound as well; its samples join the same map.
    auto* second = addBrowser();
    auto* secondPreview = addPreview (*second);
    EXPECT_EQ (controller->getMain().getBrowserModel(), second);
    EXPECT_EQ (controller->getMain().getNumSampleControllers(), 2);
    EXPECT_NE (controller->getMain().getSampleController (secondPreview), nullptr);

    // The second model stays in the core without samples, so the controller that remains belongs
    // to the first model's preview.
    second->removeGivenChildGroup (secondPreview, nullptr);
    EXPECT_EQ (controller->getMain().getNumSampleControllers(), 1);

    core.removeGivenChildGroup (first, nullptr);
    EXPECT_EQ (controller->getMain().getNumSampleControllers(), 0);
    EXPECT_EQ (controller->getMain().getBrowserModel(), nullptr);
}

TEST_F (BrowserControllerTest, ABrowserModelPresentAtConstructionIsBoundAtOnce)
{
    auto* browser = addBrowser();
    addPreview (*browser);
    addPreview (*browser);

    // No child is added after this point, so the controller has to find the model and its two
    // previews by going through the core itself.
    engine::BrowserController late (manager, core);
    EXPECT_EQ (late.getMain().getBrowserModel(), browser);
    EXPECT_EQ (late.getMain().getNumSampleControllers(), 2);
}

TEST_F (BrowserControllerTest, AuditionPlaysThePreviewOnTheAudioSideUntilItEnds)
{
    auto* preview = addPreview (*addBrowser());
    prepare();
    preview->samplePath.setValue (writePreviewFile ("preview.wav").getFullPathName(), nullptr);
    ASSERT_TRUE (loadSettles (*preview));
    EXPECT_EQ (controller->getSampler().getNumSamples(), 1);
    // Loading alone must not start playback.
    EXPECT_EQ (renderBlock(), 0.0f);

    // The request takes effect when renderBlock drains the queue, so the very next block already
    // sounds.
    preview->onAuditionRequested.call (nullptr);
    EXPECT_GT (renderBlock(), 0.0f);
    EXPECT_TRUE (controller->getSampler().isPlaying());

    // The preview is 2400 samples long: well within 40 blocks it has ended and is silent.
    for (int i = 0; i < 40 && controller->getSampler().isPlaying(); ++i)
        renderBlock();

    EXPECT_FALSE (controller->getSampler().isPlaying());
    EXPECT_EQ (renderBlock(), 0.0f);
}

TEST_F (BrowserControllerTest, MonoModeRendersThePreviewIntoTheFirstChannelOnly)
{
    auto* preview = addPreview (*addBrowser());
    prepare();
    preview->samplePath.setValue (writePreviewFile ("preview.wav").getFullPathName(), nullptr);
    ASSERT_TRUE (loadSettles (*preview));

    struct Case
    {
        int channelMode;
        bool secondChannelSounds;
    };

    for (const auto c : { Case { 1, false }, Case { 2, true } })
    {
        controller->setOutputLayout (c.channelMode, 2);
        preview->onAuditionRequested.call (nullptr);
        renderBlock();
        EXPECT_GT (buffer.getMagnitude (0, 0, blockLength), 0.0f) << c.channelMode;
        EXPECT_EQ (buffer.getMagnitude (1, 0, blockLength) > 0.0f, c.secondChannelSounds) << c.channelMode;
        // One block uses 256 of the preview's 2400 samples; without the stop, its remainder would
        // still sound in the next case.
        controller->getSampler().stopAllVoices();
    }
}

TEST_F (BrowserControllerTest, OnlyASampleRateChangeReloadsThePreviews)
{
    auto* preview = addPreview (*addBrowser());
    auto& toMessage = manager.getAudioToMessageQueue();
    auto& toAudio = manager.getMessageToAudioQueue();

    // The queue lengths show what happened: a changed rate queues one call for the message thread,
    // and running that call starts the reload.
    prepare (44100.0);
    EXPECT_EQ (toMessage.getNumReady(), 1) << "the first rate counts as a change";
    manager.processMessageThreadQueue();

    preview->samplePath.setValue (writePreviewFile ("preview.wav").getFullPathName(), nullptr);
    ASSERT_TRUE (loadSettles (*preview));
    // Starting from an empty queue ties the calls counted after the second rate change to the
    // reload.
    EXPECT_EQ (toAudio.getNumReady(), 0);

    prepare (44100.0);
    EXPECT_EQ (toMessage.getNumReady(), 0);

    prepare (48000.0);
    ASSERT_EQ (toMessage.getNumReady(), 1);
    manager.processMessageThreadQueue();
    EXPECT_GT (toAudio.getNumReady(), 0) << "the reload queues a new engine sample";
    EXPECT_TRUE (loadSettles (*preview));
}

TEST_F (BrowserControllerTest, RemovingAPlayingPreviewHandsItsSampleBackOnTheAudioThread)
{
    auto* browser = addBrowser();
    auto* preview = addPreview (*browser);
    prepare();
    preview->samplePath.setValue (writePreviewFile ("preview.wav").getFullPathName(), nullptr);
    ASSERT_TRUE (loadSettles (*preview));
    preview->onAuditionRequested.call (nullptr);

    std::atomic<bool> stop { false };
    std::atomic<int> blocks { 0 };
    std::thread audioThread ([this, &stop, &blocks]
                             {
                                 // The thread renders into its own buffer, since the fixture's
                                 // buffer belongs to the test thread.
                                 juce::AudioBuffer<float> block (2, blockLength);
                                 while (! stop.load())
                                 {
                                     manager.processAudioThreadQueue();
                                     block.clear();
                                     controller->process ({ &block, 0, blockLength }, nullptr);
                                     // Counted once the block is finished, so the test can wait
                                     // for whole blocks to go by.
                                     ++blocks;
                                     std::this_thread::yield();
                                 }
                             });

    while (blocks.load() < 3)
        std::this_thread::yield();

    // The message thread does not wait: the engine sample leaves the sampler on the audio
    // thread, and the audio half stays until the audio thread has drained twice more.
    browser->removeGivenChildGroup (preview, nullptr);
    EXPECT_EQ (controller->getMain().getNumSampleControllers(), 0);
    EXPECT_EQ (manager.getNumRetiredObjects(), 1);

    // The block under way may have drained its queue before the removal. Of three further finished
    // blocks, at least the last two drained after it, which are the two drains the retired object
    // waits for.
    const auto removedAt = blocks.load();
    while (blocks.load() < removedAt + 3)
        std::this_thread::yield();
    manager.collectRetiredObjects();
    EXPECT_EQ (manager.getNumRetiredObjects(), 0);

    stop = true;
    // The sampler is read from this thread just after the join, when nothing else uses it.
    audioThread.join();
    EXPECT_EQ (manager.getMessageToAudioQueue().getNumReady(), 0);
    EXPECT_EQ (controller->getSampler().getNumSamples(), 0);
}
} // namespace
