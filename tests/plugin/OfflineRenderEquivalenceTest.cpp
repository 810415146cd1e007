/*
 * Renders the same groove offline to files and live through the processor, and compares the
 * results sample by sample. The fixture sets up the pads, tempo and notes, render() runs the
 * offline thread and returns the written files, and renderLive() collects the blocks of the main
 * bus. One test compares the mixdown with the live sound, the other adds the stems and compares
 * the sum with the mixdown. The pass length ties them together, so tempo, note range and frame
 * count have to change together.
 */
#include <gtest/gtest.h>

#include "support/WavFiles.h"
#include "audio/SampleBufferLoader.h"
#include "export/AudioRenderThread.h"
#include "model/ExportPathConfigModel.h"
#include "model/SequenceClip.h"
#include "plugin/ProcessorFixture.h"

using namespace processor_fixture;
using export_::AudioRenderSettings;
using export_::AudioRenderThread;

namespace
{
using quarn_test::readWav;

/** A plug-in instance with a kit of three pads and a two-bar groove on them. The offline
    render works on copies of its kit and clip with a clone of its sample loader. */
class OfflineRenderEquivalenceTest : public ::testing::Test
{
protected:
    static constexpr int ticksPerBeat = 960;
    // A beat at 120 bpm lasts half a second, which is 24000 frames at 48 kHz, so a pass has 192000
    // frames.
    static constexpr int passFrames = 8 * 24000; // 8 beats at 120 bpm, 48 kHz

    void SetUp() override
    {
        host.prepare();
        const float levels[] = { 0.3f, 0.5f, 0.7f };
        for (int pad = 0; pad < 3; ++pad)
            ASSERT_TRUE (host.loadPad (pad, writeLevelWav (host.folder.getChildFile ("pad" + juce::String (pad) + ".wav"), levels[pad], 9000)));

        // With the sync off, the tempo comes from the clip player's own 120 bpm.
        host.clipPlayer().hostBpmSync.setValue (false, nullptr);
        host.clipPlayer().bpm.setValue (120.0, nullptr);
        clip = host.clipPlayer().getChildOfType<model::SequenceClip>();
        clip->name.setValue ("Groove", nullptr);

        // Overlapping hits of different velocities on every pad, off the block grid.
        const auto channels = clip->getChannels();
        for (int step = 0; step < 32; ++step)
        {
            const auto channel = step % 3;
            // Step 4 falls on channel 1 and starts at 4 * 960 / 4 + 37 = 997 ticks. The last step,
            // 31, starts at 7477 and ends at 7677, just inside the 7680 ticks of the pass.
            const auto start = step * ticksPerBeat / 4 + 37 * channel;
            channels[(size_t) channel]->addNote (0, start, start + 200, 0.4f + 0.02f * (float) step, nullptr);
        }
    }

    juce::Result render (bool stems, juce::StringArray& files)
    {
        AudioRenderSettings s;
        s.stems = stems;
        s.sampleRate = sampleRate;
        s.bitsPerSample = 32;
        const auto pathTemplate = stems ? model::ExportPathConfigModel::defaultStemsTemplate
                                        : model::ExportPathConfigModel::defaultMixdownTemplate;

        // Starts as a failure, so a render that never calls back can't pass for a successful one.
        auto result = juce::Result::fail ("not run");
        bool done = false;
        // Declared after result and done, so it is destroyed before the variables its callback
        // writes to.
        auto thread = std::make_unique<AudioRenderThread> (host.kit(), *clip, out.get().getFullPathName(), pathTemplate, s,
                                                           host.processor->getControllerManager().getSampleBufferLoader().clone(),
                                                           std::vector<std::uint64_t> {});
        thread->start ([&] (juce::Result r, const juce::StringArray& written)
                       {
                           result = r;
                           files = written;
                           done = true;
                       });
        EXPECT_TRUE (quarn_test::pumpUntil ([&] { return done; }, 20000));
        return result;
    }

    /** What the plug-in plays of the clip, block by block, on its main bus. */
    juce::AudioBuffer<float> renderLive()
    {
        TestPlayHead head;
        head.info.setBpm (120.0);
        head.info.setIsPlaying (true);
        host.processor->setPlayHead (&head);
        host.clipPlayer().playState.setValue (1, nullptr);

        juce::AudioBuffer<float> live (2, passFrames);
        juce::MidiBuffer midi;
        for (int start = 0; start < passFrames; start += blockSize)
        {
            const auto block = host.render (midi);
            // The final block may reach past the end of the pass, so only the frames that still
            // fit are copied.
            const auto count = std::min (blockSize, passFrames - start);
            for (int channel = 0; channel < 2; ++channel)
                live.copyFrom (channel, start, block, channel, 0, count);
            midi.clear();
        }

        host.clipPlayer().playState.setValue (0, nullptr);
        // The play head is a local variable, so the processor must let go of it before this
        // function returns.
        host.processor->setPlayHead (nullptr);
        return live;
    }

    HeadlessProcessor host;
    quarn_test::TemporaryFolder out;
    // Points into the host's project and is not owned here.
    model::SequenceClip* clip = nullptr;
};

TEST_F (OfflineRenderEquivalenceTest, MixdownEqualsThePlugInsOwnRender)
{
    juce::StringArray files;
    const auto result = render (false, files);
    ASSERT_TRUE (result.wasOk()) << result.getErrorMessage();
    ASSERT_EQ (files.size(), 1);

    const auto offline = readWav (juce::File (files[0]));
    const auto live = renderLive();
    ASSERT_EQ (offline.getNumSamples(), passFrames);
    // Without this, two silent renders would count as equal.
    ASSERT_GT (live.getMagnitude (0, 0, passFrames), 0.1f);

    // The same engine plays the same events: only the float-to-file round trip may differ.
    for (int channel = 0; channel < 2; ++channel)
        for (int i = 0; i < passFrames; ++i)
            ASSERT_NEAR (offline.getSample (channel, i), live.getSample (channel, i), 1.0e-6f) << channel << " " << i;
}

TEST_F (OfflineRenderEquivalenceTest, StemsAddUpToTheMixdown)
{
    juce::StringArray mixdown, stems;
    ASSERT_TRUE (render (false, mixdown).wasOk());
    const auto stemsResult = render (true, stems);
    ASSERT_TRUE (stemsResult.wasOk()) << stemsResult.getErrorMessage();
    // The notes are spread with step % 3, so three channels have something to play and three stems
    // are expected.
    ASSERT_EQ (stems.size(), 3);

    const auto mix = readWav (juce::File (mixdown[0]));
    juce::AudioBuffer<float> sum (2, mix.getNumSamples());
    // A new AudioBuffer holds undefined samples, and addFrom below adds to what is there.
    sum.clear();
    for (const auto& stem : stems)
    {
        const auto audio = readWav (juce::File (stem));
        // Checked before adding, because addFrom needs the range to fit into sum.
        ASSERT_EQ (audio.getNumSamples(), mix.getNumSamples()) << stem;
        for (int channel = 0; channel < 2; ++channel)
            sum.addFrom (channel, 0, audio, channel, 0, audio.getNumSamples());
    }

    // The tolerance is ten times that of the mixdown test, as the rounding of three files adds up
    // in the sum.
    for (int channel = 0; channel < 2; ++channel)
        for (int i = 0; i < mix.getNumSamples(); ++i)
            ASSERT_NEAR (sum.getSample (channel, i), mix.getSample (channel, i), 1.0e-5f) << channel << " " << i;
}
} // namespace
