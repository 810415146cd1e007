// Offline render of a 16-channel, 64-bar sequence (120 bpm, 48 kHz, 32-bit WAV) with 16 pads
// holding real drum samples (mono 44.1 kHz FLACs from hydrogen-drumkits), every channel on
// every 16th note: once as a mixdown, once as 16 stems.
//
// Printed per render: the real-time factor (seconds of audio per second of this thread's
// processor time; goal for the mixdown: >= 50 on one core) and its ratio to the reference
// measured in the same run: the same blocks rendered by the same private engine with no file
// written, which is what the engine alone costs on this machine right now. A stem plays one
// pad, so the stems come out cheaper than 16 times that reference.

#include "export/OfflineSequenceRenderer.h"
#include "model/ClipPlayer.h"
#include "model/DrumKit.h"
#include "model/Sample.h"
#include "model/SequenceChannel.h"
#include "model/SequenceClip.h"

#include <ctime>
#include <iostream>

using export_::AudioRenderSettings;
using export_::OfflineSequenceRenderer;

namespace
{
constexpr double rate = 48000.0;
constexpr int numPads = 16;
constexpr int bars = 64;
constexpr int beats = bars * 4;
constexpr int ticksPerBeat = 960;
constexpr double seconds = beats * 0.5; // 120 bpm

const juce::File kitFolder { "/usr/share/hydrogen/data/drumkits/ElectricEmpireKit" };

/** Seconds of this thread's own processor time: wall time would count whatever else runs. */
double threadSeconds()
{
    timespec now {};
    clock_gettime (CLOCK_THREAD_CPUTIME_ID, &now);
    return (double) now.tv_sec + (double) now.tv_nsec * 1.0e-9;
}

struct Session
{
    Session()
    {
        auto files = kitFolder.findChildFiles (juce::File::findFiles, false, "*.flac");
        files.sort();

        for (int pad = 0; pad < model::DrumKit::numPads; ++pad)
        {
            auto* sample = kit.addChildGroup (std::make_unique<model::Sample>(), nullptr);
            if (pad < numPads && pad < files.size())
                sample->samplePath.setValue (files[pad].getFullPathName(), nullptr);
        }

        player.bpm.setValue (120.0, nullptr);
        auto* clip = player.addChildGroup (std::make_unique<model::SequenceClip>(), nullptr);
        clip->lengthBeats.setValue (beats, nullptr);

        for (int channelIndex = 0; channelIndex < numPads; ++channelIndex)
        {
            auto* channel = clip->addChildGroup (std::make_unique<model::SequenceChannel>(), nullptr);
            channel->target.setValue (channelIndex, nullptr);
            channel->lengthBeats.setValue (beats, nullptr);

            for (int step = 0; step < beats * 4; ++step)
                channel->addNote (0, step * ticksPerBeat / 4, step * ticksPerBeat / 4 + 120,
                                  0.5f + 0.5f * (float) ((step + channelIndex) % 4) / 3.0f, nullptr);
        }
    }

    model::DrumKit kit;
    model::ClipPlayer player;
};

void report (const char* name, double audioSeconds, double cpu, double referenceCpu)
{
    std::cout << name << ": " << audioSeconds / cpu << "x real time, " << cpu / referenceCpu
              << "x the engine alone (" << audioSeconds / referenceCpu << "x real time)" << std::endl;
}
} // namespace

int main()
{
    const juce::ScopedJuceInitialiser_GUI juce;
    const juce::ScopedNoDenormals noDenormals;

    if (kitFolder.findChildFiles (juce::File::findFiles, false, "*.flac").size() < numPads)
    {
        std::cerr << "the hydrogen-drumkits samples are missing" << std::endl;
        return 1;
    }

    Session session;
    AudioRenderSettings settings;
    settings.sampleRate = rate;
    settings.bitsPerSample = 32;

    const auto folder = juce::File::getSpecialLocation (juce::File::tempDirectory).getNonexistentChildFile ("quarn-bench", {}, false);
    folder.createDirectory();

    OfflineSequenceRenderer renderer (session.kit, session.player, settings, nullptr);
    auto* clip = session.player.getChildOfType<model::SequenceClip>();
    juce::int64 frames = 0;
    OfflineSequenceRenderer::getPassLength (*clip, 120.0, rate, frames);

    // The reference: the engine plays the same blocks into a buffer nobody writes anywhere.
    juce::AudioBuffer<float> block (2, OfflineSequenceRenderer::blockSize);
    session.player.playState.setValue (model::ClipPlayer::playing, nullptr);
    auto start = threadSeconds();
    for (juce::int64 done = 0; done < frames; done += OfflineSequenceRenderer::blockSize)
    {
        block.clear();
        renderer.renderBlock (block, (int) std::min<juce::int64> (OfflineSequenceRenderer::blockSize, frames - done));
    }
    const auto reference = threadSeconds() - start;
    session.player.playState.setValue (model::ClipPlayer::stopped, nullptr);

    start = threadSeconds();
    const auto mixdown = renderer.renderToFile (folder.getChildFile ("mixdown.wav"));
    const auto mixdownCpu = threadSeconds() - start;

    if (mixdown.failed())
        std::cerr << mixdown.getErrorMessage() << std::endl;

    report ("mixdown", seconds, mixdownCpu, reference);
    std::cout << "mixdown aim at least 50x real time on one core: " << (seconds / mixdownCpu >= 50.0 ? "met" : "missed") << std::endl;

    const auto pads = session.kit.getChildrenOfType<model::Sample>();
    start = threadSeconds();
    for (int stem = 0; stem < numPads; ++stem)
    {
        for (int pad = 0; pad < (int) pads.size(); ++pad)
            pads[(size_t) pad]->soloState.setValue (pad == stem ? 1 : 2, nullptr);

        if (const auto written = renderer.renderToFile (folder.getChildFile ("stem" + juce::String (stem) + ".wav")); written.failed())
            std::cerr << written.getErrorMessage() << std::endl;
    }
    const auto stemsCpu = threadSeconds() - start;
    report ("16 stems", seconds * numPads, stemsCpu, reference * numPads);

    folder.deleteRecursively();
    return 0;
}
