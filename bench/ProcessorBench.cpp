// The whole processor as a host drives it: sixteen pads with their own samples, played by
// the sequencer with a note on every 16th step of all sixteen channels, and all 128 host
// parameters changed before every block. Each iteration renders 10 s of audio at 48 kHz in
// blocks of the given size. Counters: "realtime_factor" is seconds of audio rendered per
// second of one core; "worst_block_ms" the slowest block seen, against "block_budget_ms".
// On a shared machine the slowest block in wall time is mostly one in which the scheduler gave
// the core to another process (a host's audio thread runs at a real-time priority that no
// build job preempts): beside it, "worst_own_block_ms" is the slowest block that was not
// preempted (no involuntary context switch during it), the figure the budget is for, and
// "worst_block_cpu_ms" the most processor time one block took. On a virtual machine the host
// can also take the core away without the system inside seeing a switch: a block that spent
// more than a tenth of its budget off the processor with no switch of either kind is counted
// as "stolen_blocks" and left out of the worst own block like a preempted one (a block that
// waited on anything of ours shows a voluntary switch and stays in). Reference in the same
// run: the median block ("median_block_ms").

#include "model/Application.h"
#include "model/ClipPlayer.h"
#include "model/DrumKit.h"
#include "model/Sample.h"
#include "model/SequenceChannel.h"
#include "model/SequenceClip.h"
#include "platform/Folders.h"
#include "plugin/PluginAudioProcessor.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <benchmark/benchmark.h>

#include <sys/resource.h>

#include <algorithm>
#include <cstdio>
#include <ctime>
#include <vector>

namespace
{
constexpr double rate = 48000.0;
constexpr double secondsPerIteration = 10.0;
constexpr int numPads = 16;

double threadCpuSeconds()
{
    timespec now {};
    clock_gettime (CLOCK_THREAD_CPUTIME_ID, &now);
    return (double) now.tv_sec + (double) now.tv_nsec * 1.0e-9;
}

/** Times this thread lost its core to another before it was done, and times it gave its core
    up itself (it waited: a lock, a sleep, a file). */
struct Switches
{
    long involuntary = 0, voluntary = 0;
};

Switches contextSwitches()
{
    rusage usage {};
    getrusage (RUSAGE_THREAD, &usage);
    return { usage.ru_nivcsw, usage.ru_nvcsw };
}

struct PlayHead : juce::AudioPlayHead
{
    juce::Optional<PositionInfo> getPosition() const override { return info; }
    PositionInfo info;
};

juce::File writeNoise (const juce::File& file, int seed)
{
    juce::WavAudioFormat wav;
    std::unique_ptr<juce::AudioFormatWriter> writer (wav.createWriterFor (file.createOutputStream().release(), rate, 2, 24, {}, 0));
    juce::AudioBuffer<float> audio (2, static_cast<int> (rate / 2));
    juce::Random random (seed);
    for (int channel = 0; channel < 2; ++channel)
        for (int i = 0; i < audio.getNumSamples(); ++i)
            audio.setSample (channel, i, 0.5f * (random.nextFloat() * 2.0f - 1.0f));
    writer->writeFromAudioSampleBuffer (audio, 0, audio.getNumSamples());
    return file;
}

void BM_ProcessBlock (benchmark::State& state)
{
    const auto blockSize = static_cast<int> (state.range (0));
    const juce::ScopedJuceInitialiser_GUI juce;

    const auto folder = juce::File::getSpecialLocation (juce::File::tempDirectory).getNonexistentChildFile ("quarn-bench", {}, false);
    folder.createDirectory();
    {
        const platform::Folders::ScopedOverride folders (folder.getChildFile ("roaming"), folder.getChildFile ("common"));
        juce::AudioProcessor::setTypeOfNextNewPlugin (juce::AudioProcessor::wrapperType_Standalone);
        auto processor = std::make_unique<PluginAudioProcessor>();
        juce::AudioProcessor::setTypeOfNextNewPlugin (juce::AudioProcessor::wrapperType_Undefined);

        PlayHead head;
        head.info.setBpm (120.0);
        processor->setPlayHead (&head);
        processor->setRateAndBufferSizeDetails (rate, blockSize);
        processor->prepareToPlay (rate, blockSize);

        auto& application = *processor->getApplication();
        auto& kit = *application.getChildOfType<model::DrumKit>();
        auto& player = *application.getChildOfType<model::ClipPlayer>();
        const auto channels = player.getChildOfType<model::SequenceClip>()->getChildrenOfType<model::SequenceChannel>();

        for (int pad = 0; pad < numPads; ++pad)
        {
            auto* sample = kit.getChildOfTypeAt<model::Sample> (pad);
            sample->samplePath.setValue (writeNoise (folder.getChildFile ("pad" + juce::String (pad) + ".wav"), pad).getFullPathName(), nullptr);
            sample->audioOutputChannel.setValue (pad, nullptr);

            for (int step = 0; step < 32; ++step)
                channels[static_cast<size_t> (pad)]->addNote (0, step * 240, step * 240 + 200, 0.8f, nullptr);
        }
        juce::AudioBuffer<float> buffer (processor->getTotalNumOutputChannels(), blockSize);
        juce::MidiBuffer midi;

        // Let the loads finish and the model's calls reach the audio side.
        for (int round = 0; round < 200; ++round)
        {
            juce::MessageManager::getInstance()->runDispatchLoopUntil (5);
            processor->processBlock (buffer, midi);
            midi.clear();

            // Pressed after the first blocks, as a user would: the player's first block
            // reads the transport as stopped.
            if (round == 10)
                player.playState.setValue (1, nullptr);
        }

        auto& parameters = processor->getParameters();
        const auto blocksPerIteration = static_cast<int> (secondsPerIteration * rate / blockSize);
        double worstBlockSeconds = 0.0, worstOwnBlockSeconds = 0.0, worstBlockCpuSeconds = 0.0;
        int soundingBlocks = 0, renderedBlocks = 0, preemptedBlocks = 0, waitingBlocks = 0, stolenBlocks = 0;
        const auto blockBudgetSeconds = blockSize / rate;
        std::vector<double> blockSeconds;
        blockSeconds.reserve ((size_t) blocksPerIteration * 8);
        float automation = 0.0f;

        for (auto _ : state)
        {
            for (int block = 0; block < blocksPerIteration; ++block)
            {
                automation = automation > 0.99f ? 0.0f : automation + 0.01f;
                for (auto* parameter : parameters)
                    parameter->setValueNotifyingHost (automation);

                const auto switchesBefore = contextSwitches();
                const auto cpuStart = threadCpuSeconds();
                const auto start = juce::Time::getHighResolutionTicks();
                processor->processBlock (buffer, midi);
                const auto seconds = juce::Time::highResolutionTicksToSeconds (juce::Time::getHighResolutionTicks() - start);
                const auto cpuSeconds = threadCpuSeconds() - cpuStart;
                const auto switchesAfter = contextSwitches();
                const auto preempted = switchesAfter.involuntary != switchesBefore.involuntary;
                const auto waited = switchesAfter.voluntary != switchesBefore.voluntary;
                if (waited)
                    ++waitingBlocks;
                const auto stolen = ! preempted && ! waited && seconds - cpuSeconds > 0.1 * blockBudgetSeconds;
                if (stolen)
                    ++stolenBlocks;
                worstBlockSeconds = std::max (worstBlockSeconds, seconds);
                worstBlockCpuSeconds = std::max (worstBlockCpuSeconds, cpuSeconds);
                if (preempted)
                    ++preemptedBlocks;
                else if (! stolen)
                    worstOwnBlockSeconds = std::max (worstOwnBlockSeconds, seconds);
                if (blockSeconds.size() < blockSeconds.capacity())
                    blockSeconds.push_back (seconds);
                midi.clear();

                ++renderedBlocks;
                if (buffer.getMagnitude (0, blockSize) > 0.0f)
                    ++soundingBlocks;
            }
            benchmark::DoNotOptimize (buffer.getReadPointer (0));
        }

        state.counters["realtime_factor"] = benchmark::Counter (secondsPerIteration * static_cast<double> (state.iterations()),
                                                                benchmark::Counter::kIsRate);
        const auto budgetMs = blockSize / rate * 1000.0;
        std::nth_element (blockSeconds.begin(), blockSeconds.begin() + (std::ptrdiff_t) blockSeconds.size() / 2, blockSeconds.end());
        const auto medianMs = blockSeconds.empty() ? 0.0 : blockSeconds[blockSeconds.size() / 2] * 1000.0;
        state.counters["worst_block_ms"] = worstBlockSeconds * 1000.0;
        state.counters["worst_own_block_ms"] = worstOwnBlockSeconds * 1000.0;
        state.counters["worst_block_cpu_ms"] = worstBlockCpuSeconds * 1000.0;
        state.counters["median_block_ms"] = medianMs;
        state.counters["preempted_blocks"] = (double) preemptedBlocks;
        state.counters["waiting_blocks"] = (double) waitingBlocks;
        state.counters["stolen_blocks"] = (double) stolenBlocks;
        state.counters["block_budget_ms"] = budgetMs;
        std::printf ("%d-frame blocks: worst block not preempted %.3f ms, aim %.3f ms: %s (median block %.3f ms; worst in wall "
                     "time %.3f ms, in processor time %.3f ms; of %d blocks %d preempted, %d waited, %d taken away by the host)\n",
                     blockSize, worstOwnBlockSeconds * 1000.0, budgetMs, worstOwnBlockSeconds * 1000.0 <= budgetMs ? "met" : "NOT met",
                     medianMs, worstBlockSeconds * 1000.0, worstBlockCpuSeconds * 1000.0, renderedBlocks, preemptedBlocks, waitingBlocks,
                     stolenBlocks);
        state.counters["sounding_blocks"] = renderedBlocks > 0 ? (double) soundingBlocks / renderedBlocks : 0.0;

        processor->releaseResources();
        processor->setPlayHead (nullptr);
        processor.reset();
    }
    folder.deleteRecursively();
}
} // namespace

BENCHMARK (BM_ProcessBlock)->Arg (64)->Arg (256)->Arg (1024)->Unit (benchmark::kMillisecond)->UseRealTime();
