/*
 * Checks a pad controller end to end: values and file references set on the model must arrive in
 * the engine sample and the sampler. The test thread plays most roles itself. Model changes queue
 * work in the manager, drain() runs that queue in place of an audio thread, and deliverUntil()
 * hands over loader results by calling the loader's timer callback. A load has settled once its
 * progress is 1.0 or -1.0, and engine state is compared after that and a drain. Download tests
 * fetch from a small HTTP server on the loopback address.
 */
#include "audio/ControllerManager.h"
#include "engine/QuarnSampleController.h"
#include "engine/QuarnVoiceImpl.h"
#include "model/content/PackFile.h"
#include "model/ResourcePath.h"
#include "model/Sample.h"
#include "network/FileDownload.h"

#include <gtest/gtest.h>

#include "audio/AudioFileReaderFixtures.h"
#include "support/TestHelpers.h"

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <memory>
#include <thread>
#include <vector>

namespace
{
constexpr double rate = 48000.0;

// Serves as the root that owns the pads. A pad's position among its children matters, because the
// default choke key is derived from it.
struct Kit : data::DataGroup
{
    Kit() : DataGroup ("DrumKit", data::DataGroup::firstSchemaVersion) {}
};

// Returns the raw bytes of a whole WAV file, header included, for use as a download body or pack
// entry. The file goes through disk, so scratch stays behind in the test folder. 4800 frames at
// 48000 Hz are 0.1 seconds.
juce::MemoryBlock wavBytes (const juce::File& scratch, float level = 0.5f)
{
    audio_test_files::writeWav (scratch, rate, 2, 4800, audio_test_files::constant (level));
    juce::MemoryBlock bytes;
    scratch.loadFileAsData (bytes);
    return bytes;
}

/** Answers every connection with one fixed HTTP response; with hold set it sends the
    headers and part of the body, then waits for the client to go away. */
class TestServer : private juce::Thread
{
public:
    TestServer() : juce::Thread ("Sample test server")
    {
        // Port 0 lets the system pick a free port, which getPort() reads back, so servers in
        // parallel test runs do not collide. The listener has to exist before the thread starts,
        // as run() waits on it straight away.
        EXPECT_TRUE (listener.createListener (0, "127.0.0.1"));
        startThread();
    }

    ~TestServer() override
    {
        // The order matters. The exit flag comes first so that both loops see it, then closing the
        // listener wakes a thread blocked in waitForNextConnection(), which returns null and ends
        // run(). Only then does stopThread() wait, for at most ten seconds.
        signalThreadShouldExit();
        listener.close();
        stopThread (10000);
    }

    int getPort() const { return listener.getBoundPort(); }
    juce::String getBase() const { return "http://127.0.0.1:" + juce::String (getPort()); }

    void setBody (const juce::MemoryBlock& newBody, bool holdBody = false)
    {
        // Body and hold change under one lock, so a request sees a matching pair and not the new
        // body with the old flag.
        const juce::ScopedLock guard (lock);
        body = newBody;
        hold = holdBody;
    }

    std::atomic<int> requests { 0 };
    std::atomic<bool> bodyStarted { false };
    std::atomic<bool> clientLeft { false };
    juce::String lastRequestLine;

private:
    void run() override
    {
        while (! threadShouldExit())
        {
            std::unique_ptr<juce::StreamingSocket> client (listener.waitForNextConnection());
            if (client == nullptr)
                return;
            serve (*client);
        }
    }

    // Handles one connection to its end before run() accepts the next, so a held response also
    // keeps later clients waiting.
    void serve (juce::StreamingSocket& client)
    {
        // The array starts zeroed and the read leaves its last byte alone, so the text is
        // terminated however much arrives. If nothing comes within five seconds, the request line
        // is empty but the request still counts.
        char request[4096] = {};
        if (client.waitUntilReady (true, 5000) == 1)
            client.read (request, sizeof (request) - 1, false);
        {
            const juce::ScopedLock guard (lock);
            lastRequestLine = juce::String (request).upToFirstOccurrenceOf ("\r\n", false, false);
        }
        // Counted before the response goes out, so a client that has received its reply is already
        // included.
        ++requests;

        juce::MemoryBlock toSend;
        bool holdBody = false;
        {
            // Works on a copy so that the lock is not held while sending. Otherwise setBody()
            // could block for as long as a client is slow.
            const juce::ScopedLock guard (lock);
            toSend = body;
            holdBody = hold;
        }

        // When holding, the header promises a thousand times the bytes that follow: a 20-byte body
        // is announced as 20000. The client therefore keeps waiting for the rest and its download
        // stays in progress.
        const auto length = holdBody ? toSend.getSize() * 1000 : toSend.getSize();
        const auto header = "HTTP/1.1 200 OK\r\nContent-Type: application/octet-stream\r\nContent-Length: "
                            + juce::String ((juce::int64) length) + "\r\nConnection: close\r\n\r\n";
        client.write (header.toRawUTF8(), (int) header.getNumBytesAsUTF8());
        client.write (toSend.getData(), (int) toSend.getSize());
        bodyStarted = true;

        if (! holdBody)
            return;

        char scratch[256];
        while (! threadShouldExit())
        {
            // Waits in slices of 50 ms so that a shutdown is noticed quickly. A negative result is
            // a socket error, and a socket that is ready but yields no bytes means that the other
            // end has closed. Bytes that do arrive are dropped.
            const auto ready = client.waitUntilReady (true, 50);
            if (ready < 0 || (ready == 1 && client.read (scratch, sizeof (scratch), false) <= 0))
            {
                clientLeft = true;
                return;
            }
        }
    }

    juce::StreamingSocket listener;
    juce::CriticalSection lock;
    juce::MemoryBlock body;
    bool hold = false;
};

class SampleControllerTest : public ::testing::Test
{
protected:
    // Each voice the sampler asks for gets its own implementation object from this factory.
    SampleControllerTest()
        : sampler ([] { return new audio::Voice (new engine::QuarnVoiceImpl()); })
    {
        // Keeps loopback requests from being sent to a proxy that the environment may configure.
        // The variable is set for the whole process.
        setenv ("no_proxy", "127.0.0.1,localhost", 1);
        manager.prepareToPlay (64, rate);
        sampler.prepareToPlay (64, rate);
        content = folder.getChildFile ("Content");
        content.createDirectory();
        // The settings are global, not part of the fixture: allowed hosts first, then the folder
        // that downloads may be written to. Each test begins with the loopback host allowed.
        network::setDownloadSettings ({ { "127.0.0.1" }, content });
    }

    ~SampleControllerTest() override
    {
        // The first drain runs work that may still refer to the controllers, the second runs what
        // their destruction queued. Resetting the global settings last keeps them from leaking
        // into the next test.
        drain();
        controllers.clear();
        drain();
        network::setDownloadSettings ({});
    }

    // The kit owns the new pad, so the returned pointer stays good for as long as the pad remains
    // in the kit.
    model::Sample* addPad()
    {
        return kit.addChildGroup (std::make_unique<model::Sample>(), nullptr);
    }

    // Controllers live on the heap, so a returned reference survives growth of the vector. It ends
    // when that entry is popped or retired.
    engine::QuarnSampleController& control (model::Sample* sample)
    {
        controllers.push_back (std::make_unique<engine::QuarnSampleController> (&manager, sample, &sampler));
        return *controllers.back();
    }

    // Runs on the calling thread the work that is queued for the audio thread. Do not call it
    // while another thread processes the same queue.
    void drain() { manager.processAudioThreadQueue(); }

    /** Delivers loader results by hand until the condition holds (a generous limit, not a timing check). */
    bool deliverUntil (const std::function<bool()>& condition)
    {
        // The condition is tested before the first delivery, so one that already holds costs only
        // the final drain. On timeout the function returns false without draining.
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds (30);
        while (! condition())
        {
            if (std::chrono::steady_clock::now() > deadline)
                return false;
            // The pause gives the loader's background work time to finish. The timer callback is
            // then called directly, because the test does not rely on a running message loop to
            // fire it.
            std::this_thread::sleep_for (std::chrono::milliseconds (2));
            manager.getSampleBufferLoader().timerCallback();
        }
        // Delivered results only queue their engine side, so this drain is what lets callers look
        // at the sampler right after a true return.
        drain();
        return true;
    }

    static double progressOf (const model::Sample* sample) { return static_cast<double> (sample->loadProgress.getValue()); }

    // Success (1.0) and failure (-1.0) both end the wait, so a true result does not mean that the
    // sample loaded; tests check progressOf() afterwards. For a second load on the same pad, this
    // waits only because the path change has already moved progress off its old final value.
    bool loadSettles (const model::Sample* sample)
    {
        return deliverUntil ([sample] { const auto p = progressOf (sample); return p == 1.0 || p == -1.0; });
    }

    juce::File writeSampleFile (const juce::String& name, float level = 0.5f)
    {
        return audio_test_files::writeWav (folder.getChildFile (name), rate, 2, 4800, audio_test_files::constant (level));
    }

    // Members are destroyed from the bottom up. Controllers go first because they were given plain
    // pointers to the manager, the sampler and the kit's samples. The folder goes last, after
    // everything that might use its files.
    quarn_test::TemporaryFolder folder;
    juce::File content;
    audio::ControllerManager manager { juce::Thread::getCurrentThreadId(), false };
    audio::Sampler sampler;
    Kit kit;
    std::vector<std::unique_ptr<engine::QuarnSampleController>> controllers;
};

//==============================================================================
TEST_F (SampleControllerTest, ModelValuesReachTheEngineSampleConverted)
{
    auto* pad = addPad();
    auto& controller = control (pad);
    // A sample is loaded first because the loop below reads getCurrent(), which is null until the
    // pad has one.
    pad->samplePath.setValue (writeSampleFile ("a.wav").getFullPathName(), nullptr);
    ASSERT_TRUE (loadSettles (pad));
    auto& audio = controller.getAudio();
    ASSERT_NE (audio.getPlaying(), nullptr);

    // Pairs a model value and its input, in model units, with the engine parameter's index and the
    // number expected there.
    struct Case
    {
        data::DataValue& value;
        juce::var input;
        int id;
        double expected;
    };
    // Most values pass through unchanged and true becomes 1.0. The randomize amounts are
    // percentages, so 50 becomes 0.5 and 10 becomes 0.1, except randomizeTime, where 50 stays 50.
    // Values written as float are expected after float rounding, though the tolerance of 1.0e-6 is
    // far wider than that error, about 1.5e-9 for 0.1.
    const std::vector<Case> cases {
        { pad->gain, 0.7, engine::QuarnSample::gain, 0.7 },
        { pad->pan, 0.2, engine::QuarnSample::pan, 0.2 },
        { pad->pitch, 0.3, engine::QuarnSample::pitch, 0.3 },
        { pad->pitchFine, 0.6, engine::QuarnSample::pitchFine, 0.6 },
        { pad->filterResonance, 0.4, engine::QuarnSample::filterResonance, 0.4 },
        { pad->shape, 0.35, engine::QuarnSample::shape, 0.35 },
        { pad->shapeCurve, 0.65, engine::QuarnSample::shapeCurve, 0.65 },
        { pad->fixedVelocity, true, engine::QuarnSample::fixedVelocity, 1.0 },
        { pad->phaseFlip, true, engine::QuarnSample::phaseFlip, 1.0 },
        { pad->noteResponse, 1, engine::QuarnSample::gateMode, 1.0 },
        { pad->release, 0.1, engine::QuarnSample::release, (double) 0.1f },
        { pad->sampleStart, 0.1, engine::QuarnSample::sampleStart, (double) 0.1f },
        { pad->fadeInEnd, 0.2, engine::QuarnSample::fadeInEnd, (double) 0.2f },
        { pad->fadeOutStart, 0.7, engine::QuarnSample::fadeOutStart, (double) 0.7f },
        { pad->sampleEnd, 0.9, engine::QuarnSample::sampleEnd, (double) 0.9f },
        { pad->reverse, true, engine::QuarnSample::reverse, 1.0 },
        { pad->randomizeVelocity, 50, engine::QuarnSample::randomVelocity, 0.5 },
        { pad->randomizeShape, 20, engine::QuarnSample::randomShape, 0.2 },
        { pad->randomizePitch, 30, engine::QuarnSample::randomPitch, 0.3 },
        { pad->randomizeFilter, 40, engine::QuarnSample::randomFilter, 0.4 },
        { pad->randomizeTime, 50, engine::QuarnSample::randomTime, 50.0 },
        { pad->randomizePan, 10, engine::QuarnSample::randomPan, 0.1 },
        { pad->randomizePanMirrorStereo, true, engine::QuarnSample::randomPanMirror, 1.0 },
        { pad->velocityModGain, 0.25, engine::QuarnSample::velocityToGain, 0.25 },
        { pad->velocityModPan, 0.3, engine::QuarnSample::velocityToPan, 0.3 },
        { pad->velocityModShape, 0.4, engine::QuarnSample::velocityToShape, 0.4 },
        { pad->velocityModFilter, 0.5, engine::QuarnSample::velocityToFilter, 0.5 },
        { pad->velocityModPitch, 0.6, engine::QuarnSample::velocityToPitch, 0.6 },
        { pad->velocityModPitchSnap, true, engine::QuarnSample::velocityPitchSnap, 1.0 },
        { pad->velocityModTime, 0.7, engine::QuarnSample::velocityToTime, 0.7 },
    };

    for (const auto& c : cases)
    {
        c.value.setValue (c.input, nullptr);
        drain();
        // Two places must agree: the values the audio half stores for samples still to come, and
        // the parameters of the sample it holds now.
        EXPECT_NEAR (audio.getParameterValues()[(size_t) c.id], c.expected, 1.0e-6) << c.value.getName();
        EXPECT_NEAR (audio.getCurrent()->getParameters()[(size_t) c.id], c.expected, 1.0e-6) << c.value.getName();
    }

    // Note response 2 switches the gate on just as 1 does; the engine parameter must not become
    // 2.0.
    pad->noteResponse.setValue (2, nullptr);
    drain();
    EXPECT_EQ (audio.getParameterValues()[engine::QuarnSample::gateMode], 1.0);
}

// One knob position drives two filters. From 0 to 0.5 the low pass climbs from 20 to 22000 Hz
// while the high pass rests at 20; from 0.5 to 1 the high pass makes the same climb with the low
// pass fully open. The sweep is logarithmic, so position 0.25 gives the geometric mean, sqrt(20 *
// 22000), about 663 Hz, and not 11010 Hz.
TEST_F (SampleControllerTest, FilterPositionSetsBothCutoffs)
{
    struct Case { double position; double lowPass; double highPass; };
    const std::vector<Case> cases { { 0.0, 20.0, 20.0 }, { 0.25, std::sqrt (20.0 * 22000.0), 20.0 },
                                    { 0.5, 22000.0, 20.0 }, { 0.75, 22000.0, std::sqrt (20.0 * 22000.0) },
                                    { 1.0, 22000.0, 22000.0 } };
    auto* pad = addPad();
    auto& audio = control (pad).getAudio();

    for (const auto& c : cases)
    {
        pad->filter.setValue (c.position, nullptr);
        drain();
        // The tolerance is relative, 0.01 percent: 2.2 Hz at 22000 but only 0.002 Hz at 20.
        EXPECT_NEAR (audio.getParameterValues()[engine::QuarnSample::lowPassCutoff], c.lowPass, c.lowPass * 1.0e-4) << c.position;
        EXPECT_NEAR (audio.getParameterValues()[engine::QuarnSample::highPassCutoff], c.highPass, c.highPass * 1.0e-4) << c.position;
    }
}

TEST_F (SampleControllerTest, ValuesSetBeforeAnySampleApplyToTheNextOne)
{
    auto* pad = addPad();
    auto& audio = control (pad).getAudio();
    pad->randomizeVelocity.setValue (50, nullptr);
    pad->gain.setValue (0.3, nullptr);
    drain();
    // With no sample there is nothing to write the parameters to, so the values have to be kept
    // until one arrives.
    EXPECT_EQ (audio.getCurrent(), nullptr);

    pad->samplePath.setValue (writeSampleFile ("a.wav").getFullPathName(), nullptr);
    ASSERT_TRUE (loadSettles (pad));
    ASSERT_NE (audio.getPlaying(), nullptr);
    EXPECT_DOUBLE_EQ (audio.getPlaying()->getParameters()[engine::QuarnSample::randomVelocity], 0.5);
    EXPECT_DOUBLE_EQ (audio.getPlaying()->getParameters()[engine::QuarnSample::gain], 0.3);
}

TEST_F (SampleControllerTest, ChokeKeyFollowsPadPositionOrGroup)
{
    addPad();
    addPad();
    auto* third = addPad();
    auto& controller = control (third);
    // Group -1 means no group, and the key is then the pad's index, 2 for the third pad. A real
    // group is moved up by 1000, so group 4 gives 1004 and does not clash with the pad at index 4.
    third->chokeGroup.setValue (-1, nullptr);
    EXPECT_EQ (controller.getMain().getChokeKey(), 2);
    third->chokeGroup.setValue (4, nullptr);
    EXPECT_EQ (controller.getMain().getChokeKey(), 1004);

    // A sample outside any kit has no index, so its key is -1.
    model::Sample loose;
    EXPECT_EQ (control (&loose).getMain().getChokeKey(), -1);
    drain();
    // The loose sample dies at the end of this test body, before the fixture clears its
    // controllers. Its controller therefore has to go first, or it would be left with a dangling
    // pointer.
    controllers.pop_back();
}

//==============================================================================
TEST_F (SampleControllerTest, AbsolutePathLoadsAndPlays)
{
    auto* pad = addPad();
    // With this set, the finished load must start the sound by itself; the test never calls
    // trigger(), yet expects the sampler to be playing.
    pad->playSelectedSoundOnChange.setValue (true, nullptr);
    auto& audio = control (pad).getAudio();
    pad->samplePath.setValue (writeSampleFile ("kick.wav").getFullPathName(), nullptr);
    ASSERT_TRUE (loadSettles (pad));

    EXPECT_EQ (progressOf (pad), 1.0);
    ASSERT_NE (pad->loadedBuffer, nullptr);
    ASSERT_NE (audio.getPlaying(), nullptr);
    // Compares pointers: the engine plays the very buffer the model holds, not a copy of it.
    EXPECT_EQ (audio.getPlaying()->getBuffer(), pad->loadedBuffer);
    EXPECT_EQ (sampler.getNumSamples(), 1);
    EXPECT_TRUE (sampler.isPlaying());
}

TEST_F (SampleControllerTest, TwoPadsWithOneFileShareOneBuffer)
{
    const auto path = writeSampleFile ("shared.wav").getFullPathName();
    auto* first = addPad();
    auto* second = addPad();
    control (first);
    control (second);
    // Both paths are set before any result is delivered, so the second request arrives while the
    // first has not yet been handed over. The pads must still end up with the same buffer object.
    first->samplePath.setValue (path, nullptr);
    second->samplePath.setValue (path, nullptr);
    ASSERT_TRUE (loadSettles (first));
    ASSERT_TRUE (loadSettles (second));
    ASSERT_NE (first->loadedBuffer, nullptr);
    EXPECT_EQ (first->loadedBuffer, second->loadedBuffer);
}

TEST_F (SampleControllerTest, UnresolvableReferencesFailAndClearThePad)
{
    std::unique_ptr<model::PackFile> pack;
    const auto packFile = folder.getChildFile ("kit.qdkp");
    ASSERT_TRUE (model::PackFile::create (packFile, "DrumKit", pack).wasOk());
    // Lets go of the pack before any controller opens the file by its path.
    pack.reset();

    // Unresolvable references clear the pad; references that resolve but give no audio keep
    // the previous sample playing.
    struct Case { juce::String reference; bool clears; };
    // In order: a relative path with nothing to resolve it against, a pack that does not exist, a
    // pack reference without an entry, an entry missing from an existing pack, and an absolute
    // path to a missing file. The first three cannot be resolved; the last two can, but yield no
    // audio.
    const std::vector<Case> cases {
        { "Samples/relative.wav", true },
        { "PACK|" + folder.getChildFile ("missing.qdkp").getFullPathName() + "|kick.wav", true },
        { "PACK|" + packFile.getFullPathName(), true },
        { "PACK|" + packFile.getFullPathName() + "|no-such-entry.wav", false },
        { folder.getChildFile ("missing.wav").getFullPathName(), false },
    };

    for (const auto& c : cases)
    {
        // Each case gets its own pad with a working sample, so that clearing and keeping can be
        // told apart.
        auto* pad = addPad();
        auto& audio = control (pad).getAudio();
        pad->samplePath.setValue (writeSampleFile ("first.wav").getFullPathName(), nullptr);
        ASSERT_TRUE (loadSettles (pad));
        // Kept for comparison only. In the clearing cases the object may be gone by the time the
        // pointer is compared, so it must not be dereferenced.
        auto* previous = audio.getPlaying();
        ASSERT_NE (previous, nullptr);

        pad->samplePath.setValue (c.reference, nullptr);
        ASSERT_TRUE (loadSettles (pad)) << c.reference;
        drain();
        EXPECT_EQ (progressOf (pad), -1.0) << c.reference;
        // The model's buffer is dropped in every case, even where the engine goes on playing the
        // old sample.
        EXPECT_EQ (pad->loadedBuffer, nullptr) << c.reference;
        EXPECT_EQ (audio.getPlaying(), c.clears ? nullptr : previous) << c.reference;
    }
}

TEST_F (SampleControllerTest, PackEntryLoads)
{
    const auto packFile = folder.getChildFile ("kit.qdkp");
    {
        // The inner scope closes the pack before the controller reads it.
        std::unique_ptr<model::PackFile> pack;
        ASSERT_TRUE (model::PackFile::create (packFile, "DrumKit", pack).wasOk());
        // Sample audio is stored unscrambled, as kit files hold it.
        const auto audio = wavBytes (folder.getChildFile ("scratch.wav"));
        ASSERT_TRUE (pack->setData ("Kit/kick.wav", audio.getData(), audio.getSize(), false).wasOk());
    }

    auto* pad = addPad();
    auto& audio = control (pad).getAudio();
    pad->samplePath.setValue (model::ResourcePath::createPackPath (packFile.getFullPathName(), "Kit/kick.wav"), nullptr);
    ASSERT_TRUE (loadSettles (pad));
    EXPECT_EQ (progressOf (pad), 1.0);
    ASSERT_NE (audio.getPlaying(), nullptr);
    EXPECT_GT (audio.getPlaying()->getLengthInSamples(), 0);
}

TEST_F (SampleControllerTest, DecodeFailureKeepsThePreviousSamplePlaying)
{
    auto* pad = addPad();
    auto& audio = control (pad).getAudio();
    pad->samplePath.setValue (writeSampleFile ("good.wav").getFullPathName(), nullptr);
    ASSERT_TRUE (loadSettles (pad));
    auto* previous = audio.getPlaying();
    ASSERT_NE (previous, nullptr);

    const auto broken = folder.getChildFile ("broken.wav");
    // The file exists, so the reference resolves and the failure comes from decoding.
    broken.replaceWithText ("this is no audio");
    pad->samplePath.setValue (broken.getFullPathName(), nullptr);
    ASSERT_TRUE (loadSettles (pad));
    EXPECT_EQ (progressOf (pad), -1.0);
    EXPECT_EQ (audio.getPlaying(), previous);
    // The sampler must hold exactly the old sample: neither removed, nor joined by a second entry
    // for the failed one.
    EXPECT_EQ (sampler.getNumSamples(), 1);
    EXPECT_EQ (sampler.getSample (0), previous);
}

TEST_F (SampleControllerTest, ReplacingASoundingSampleFadesTheOldVoices)
{
    auto* pad = addPad();
    auto& audio = control (pad).getAudio();
    // 96000 frames are two seconds, so the voice cannot end by itself during the test and hide a
    // missing fade.
    const auto longFile = audio_test_files::writeWav (folder.getChildFile ("long.wav"), rate, 2, 96000,
                                                      audio_test_files::constant (0.5f));
    pad->samplePath.setValue (longFile.getFullPathName(), nullptr);
    ASSERT_TRUE (loadSettles (pad));
    ASSERT_TRUE (sampler.trigger (0, 1.0));

    juce::AudioBuffer<float> out (2, 64);
    sampler.process ({ &out, 0, 64 }, nullptr);
    ASSERT_EQ (sampler.getActiveVoices().size(), 1u);

    pad->samplePath.setValue (writeSampleFile ("other.wav").getFullPathName(), nullptr);
    ASSERT_TRUE (loadSettles (pad));
    ASSERT_EQ (audio.getPlaying()->getBuffer(), pad->loadedBuffer);

    // Nothing has been rendered since the swap, so the old voice must have moved from the active
    // to the releasing list, where it is caught before its fade runs out.
    EXPECT_TRUE (sampler.getActiveVoices().empty()) << "the old sample's voice no longer plays on";
    EXPECT_EQ (sampler.getReleasingVoices().size(), 1u);

    // The voice fade is a few milliseconds; the old sample would ring for two seconds.
    for (int block = 0; block < (int) (0.01 * rate) / 64 && sampler.isPlaying(); ++block)
        sampler.process ({ &out, 0, 64 }, nullptr);
    // The loop allows 480 / 64 = 7 whole blocks, which is 448 samples or about 9.3 ms.
    EXPECT_FALSE (sampler.isPlaying());
}

TEST_F (SampleControllerTest, ARetiredHalfWhoseClearWasDiscardedLeavesTheSamplerToTheAudioThread)
{
    auto* pad = addPad();
    control (pad);
    pad->samplePath.setValue (writeSampleFile ("kick.wav").getFullPathName(), nullptr);
    ASSERT_TRUE (loadSettles (pad));
    ASSERT_EQ (sampler.getNumSamples(), 1);

    // Retiring moves the controller out of the vector and leaves a null entry, which pop_back()
    // then removes.
    engine::QuarnSampleController::retire (std::move (controllers.back()));
    controllers.pop_back();
    // Throws away the queued work, including the message that would have taken the sample out of
    // the sampler. The cleanup now depends on what happens when the retired half is destroyed.
    manager.flushAllQueues();

    // The retired half goes after two drains, on this (the message) thread.
    for (int i = 0; i < 2; ++i)
    {
        drain();
        manager.collectRetiredObjects();
    }
    ASSERT_EQ (manager.getNumRetiredObjects(), 0);
    EXPECT_EQ (sampler.getNumSamples(), 1) << "the message thread must not change the sampler's list";

    // The removal arrives with the next run of the queue, so it is the audio side that changes the
    // list.
    drain();
    EXPECT_EQ (sampler.getNumSamples(), 0);
}

TEST_F (SampleControllerTest, RetiringWhileTheAudioThreadPlaysNeverSharesTheSampler)
{
    auto* pad = addPad();
    control (pad);
    pad->samplePath.setValue (writeSampleFile ("kick.wav").getFullPathName(), nullptr);
    ASSERT_TRUE (loadSettles (pad));

    std::atomic<bool> stop { false };
    // From here until join() the second thread owns the sampler and the queue: it processes
    // messages, triggers and renders without pause. The test thread must neither drain nor look at
    // the sampler meanwhile.
    std::thread audioThread ([&]
                             {
                                 juce::AudioBuffer<float> out (2, 64);
                                 while (! stop.load())
                                 {
                                     manager.processAudioThreadQueue();
                                     sampler.trigger (0, 1.0);
                                     sampler.process ({ &out, 0, 64 }, nullptr);
                                 }
                             });

    engine::QuarnSampleController::retire (std::move (controllers.back()));
    controllers.pop_back();
    manager.flushAllQueues();

    // Collects on the test thread while the queue runs on the other one. The result is stored and
    // checked after the join, because leaving early would destroy a joinable thread and terminate
    // the program.
    const auto gone = quarn_test::pumpUntil ([&] { manager.collectRetiredObjects(); return manager.getNumRetiredObjects() == 0; });
    stop = true;
    // Joining before the drain keeps two threads from processing the queue at once.
    audioThread.join();
    drain();

    EXPECT_TRUE (gone);
    EXPECT_EQ (sampler.getNumSamples(), 0);
}

TEST_F (SampleControllerTest, EmptyPathClearsThePadAndKeepsProgress)
{
    auto* pad = addPad();
    auto& audio = control (pad).getAudio();
    pad->samplePath.setValue (writeSampleFile ("a.wav").getFullPathName(), nullptr);
    ASSERT_TRUE (loadSettles (pad));
    // No loader delivery is needed here: an empty path starts no load, so one drain is enough to
    // clear the pad. The earlier load had finished, so its progress stays at 1.0.
    pad->samplePath.setValue ("", nullptr);
    drain();
    EXPECT_EQ (audio.getPlaying(), nullptr);
    EXPECT_EQ (sampler.getNumSamples(), 0);
    EXPECT_EQ (pad->loadedBuffer, nullptr);
    EXPECT_EQ (progressOf (pad), 1.0);
}

//==============================================================================
TEST_F (SampleControllerTest, PreviewIsUpgradedWhenTheFullFileIsThere)
{
    const auto mapBase = content.getChildFile ("QuarnMaps/Map");
    // The samples of a map lie next to it, in a folder named after the map with "_Samples" added.
    const auto full = mapBase.getSiblingFile ("Map_Samples").getChildFile ("kick.wav");
    full.getParentDirectory().createDirectory();
    audio_test_files::writeWav (full, rate, 2, 4800, audio_test_files::constant (0.5f));

    auto* pad = addPad();
    // Set before the controller exists; finding the full file must bring it back to 0.
    pad->quality.setValue (1, nullptr);
    control (pad);
    // Names under .invalid are reserved never to resolve, so this load can succeed only from the
    // local file.
    pad->samplePath.setValue (model::ResourcePath::createUrlPath ("https://example.invalid/map", mapBase.getFullPathName(), "kick", "wav,ogg"), nullptr);
    ASSERT_TRUE (loadSettles (pad));
    EXPECT_EQ (progressOf (pad), 1.0);
    EXPECT_EQ (static_cast<int> (pad->quality.getValue()), 0);
}

TEST_F (SampleControllerTest, DownloadsOnlyAudioFromAllowedHostsIntoTheContentFolder)
{
    TestServer server;
    const auto audioBytes = wavBytes (folder.getChildFile ("scratch.wav"));
    const auto mapBase = content.getChildFile ("QuarnMaps/Map");
    const auto local = content.getChildFile ("QuarnMaps/Map_Samples/kick.wav");
    // The remote and local names differ in case, "map" and "Map", which shows that the request is
    // built from the URL and the file from the local base.
    const auto reference = model::ResourcePath::createUrlPath (server.getBase() + "/map", mapBase.getFullPathName(), "kick", "wav");

    struct Case { juce::String name; juce::MemoryBlock body; juce::StringArray hosts; bool loads; };
    // The successful case has to stay last: it leaves kick.wav in the content folder, where later
    // cases would find it without downloading. The sizes 20 and 29 count the text without its
    // terminator.
    const std::vector<Case> cases {
        { "not audio", juce::MemoryBlock ("plain text, no audio", 20), { "127.0.0.1" }, false },
        { "error document", juce::MemoryBlock ("<?xml version=\"1.0\"?><Error/>", 29), { "127.0.0.1" }, false },
        { "host not allowed", audioBytes, { "example.com" }, false },
        { "audio", audioBytes, { "127.0.0.1" }, true },
    };

    for (const auto& c : cases)
    {
        server.setBody (c.body);
        network::setDownloadSettings ({ c.hosts, content });
        // The counter runs on across cases, so a refused host is checked against its value before
        // this one.
        const auto requestsBefore = server.requests.load();

        auto* pad = addPad();
        auto& audio = control (pad).getAudio();
        pad->samplePath.setValue (reference, nullptr);
        ASSERT_TRUE (loadSettles (pad)) << c.name;

        EXPECT_EQ (progressOf (pad), c.loads ? 1.0 : -1.0) << c.name;
        // A rejected download must leave no file behind, or the next load would take it for a
        // finished one.
        EXPECT_EQ (local.existsAsFile(), c.loads) << c.name;
        EXPECT_EQ (audio.getPlaying() != nullptr, c.loads) << c.name;
        // An allowed host is asked for the expected path, and the trailing space in the comparison
        // marks where that path ends. A host that is not allowed must be turned down before any
        // connection is made.
        if (c.hosts.contains ("127.0.0.1"))
            EXPECT_TRUE (server.lastRequestLine.startsWith ("GET /map_Samples/kick.wav ")) << server.lastRequestLine;
        else
            EXPECT_EQ (server.requests.load(), requestsBefore) << c.name;

        // Lets go of the request, so that the next case is not answered from this entry.
        pad->samplePath.setValue ("", nullptr);
        manager.getSampleBufferLoader().timerCallback();
    }
}

TEST_F (SampleControllerTest, DownloadsNeverWriteOutsideTheContentFolder)
{
    TestServer server;
    server.setBody (wavBytes (folder.getChildFile ("scratch.wav")));
    // Lies beside the content folder. Host and body are both acceptable, so the target location
    // alone must cause the failure.
    const auto outside = folder.getChildFile ("Elsewhere/Map");

    auto* pad = addPad();
    control (pad);
    pad->samplePath.setValue (model::ResourcePath::createUrlPath (server.getBase() + "/map", outside.getFullPathName(), "kick", "wav"), nullptr);
    ASSERT_TRUE (loadSettles (pad));
    EXPECT_EQ (progressOf (pad), -1.0);
    // Not even the parent folder may be created, and no request sent, so the target has to be
    // checked before the download begins.
    EXPECT_FALSE (folder.getChildFile ("Elsewhere").exists());
    EXPECT_EQ (server.requests.load(), 0);
}

TEST_F (SampleControllerTest, PathChangeCancelsARunningDownload)
{
    TestServer server;
    server.setBody (wavBytes (folder.getChildFile ("scratch.wav")), true);
    const auto mapBase = content.getChildFile ("QuarnMaps/Map");

    auto* pad = addPad();
    control (pad);
    pad->samplePath.setValue (model::ResourcePath::createUrlPath (server.getBase() + "/map", mapBase.getFullPathName(), "kick", "wav"), nullptr);
    // Waits until part of the body has been sent, so that the path change meets a transfer that is
    // really under way.
    ASSERT_TRUE (deliverUntil ([&] { return server.bodyStarted.load(); }));
    EXPECT_GE (progressOf (pad), 0.0);

    pad->samplePath.setValue ("", nullptr);
    // Progress must change within setValue() itself, since nothing has been drained or delivered
    // in between. Unlike a finished load, an interrupted one reports -1.0.
    EXPECT_EQ (progressOf (pad), -1.0);
    // The server sees the connection close, which proves that the transfer stopped and was not
    // merely ignored.
    EXPECT_TRUE (deliverUntil ([&] { return server.clientLeft.load(); }));
    EXPECT_FALSE (content.getChildFile ("QuarnMaps/Map_Samples/kick.wav").exists());
}

//==============================================================================
TEST_F (SampleControllerTest, BurstOfControllersAllReachTheAudioSide)
{
    constexpr int numPads = 65;
    std::vector<model::Sample*> pads;
    for (int i = 0; i < numPads; ++i)
    {
        // File, gain and time are set before any controller exists, so each controller has to pick
        // up the state it finds. The values depend on i, so a mix-up between pads shows: pad 10
        // has gain 0.51 and time 10.
        auto* pad = addPad();
        pad->samplePath.setValue (writeSampleFile ("pad" + juce::String (i) + ".wav", 0.1f + 0.01f * (float) i).getFullPathName(), nullptr);
        pad->gain.setValue (0.5 + 0.001 * i, nullptr);
        pad->randomizeTime.setValue (i, nullptr);
        pads.push_back (pad);
    }

    // No drain happens between these, so the messages of all 65 controllers pile up and none may
    // be lost.
    for (auto* pad : pads)
        control (pad);

    ASSERT_TRUE (deliverUntil ([&]
    {
        // Accepts only success. A pad that fails never reaches 1.0, so the wait runs into its
        // limit and the test fails.
        for (auto* pad : pads)
            if (progressOf (pad) != 1.0)
                return false;
        return true;
    }));

    EXPECT_EQ (sampler.getNumSamples(), numPads);
    for (int i = 0; i < numPads; ++i)
    {
        auto* playing = controllers[(size_t) i]->getAudio().getPlaying();
        ASSERT_NE (playing, nullptr) << i;
        EXPECT_EQ (playing->getBuffer(), pads[(size_t) i]->loadedBuffer) << i;
        EXPECT_EQ (playing->getPadRange().lowest, i);
        EXPECT_DOUBLE_EQ (playing->getParameters()[engine::QuarnSample::gain], 0.5 + 0.001 * i);
        EXPECT_DOUBLE_EQ (playing->getParameters()[engine::QuarnSample::randomTime], (double) i);
    }
}
} // namespace
