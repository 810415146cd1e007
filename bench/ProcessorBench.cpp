// The whole processor as a host drives it: sixteen pads with their own samples, played by
// the sequencer with a note on every 16th step of all sixteen channels, and all 128 host
// parameters changed before every block. Each iteration renders 10 s of audio at 48 kHz in
// blocks of the given size. Counters: "realtime_factor" is seconds of audio rendered per
// second of one core; "worst_block_ms" the slowest block seen, against "block_budget_ms".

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

namespace
{
constexpr double rate = 48000.0;
constexpr double secondsPerIteration = 10.0;
constexpr int numPads = 16;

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
        double worstBlockSeconds = 0.0;
        int soundingBlocks = 0, renderedBlocks = 0;
        float automation = 0.0f;

        for (auto _ : state)
        {
            for (int block = 0; block < blocksPerIteration; ++block)
            {
                automation = automation > 0.99f ? 0.0f : automation + 0.01f;
                for (auto* parameter : parameters)
                    parameter->setValueNotifyingHost (automation);

                const auto start = juce::Time::getHighResolutionTicks();
                processor->processBlock (buffer, midi);
                const auto seconds = juce::Time::highResolutionTicksToSeconds (juce::Time::getHighResolutionTicks() - start);
                worstBlockSeconds = std::max (worstBlockSeconds, seconds);
                midi.clear();

                ++renderedBlocks;
                if (buffer.getMagnitude (0, blockSize) > 0.0f)
                    ++soundingBlocks;
            }
            benchmark::DoNotOptimize (buffer.getReadPointer (0));
        }

        state.counters["realtime_factor"] = benchmark::Counter (secondsPerIteration * static_cast<double> (state.iterations()),
                                                                benchmark::Counter::kIsRate);
        state.counters["worst_block_ms"] = worstBlockSeconds * 1000.0;
        state.counters["block_budget_ms"] = blockSize / rate * 1000.0;
        state.counters["sounding_blocks"] = renderedBlocks > 0 ? (double) soundingBlocks / renderedBlocks : 0.0;

        processor->releaseResources();
        processor->setPlayHead (nullptr);
        processor.reset();
    }
    folder.deleteRecursively();
}
} // namespace

BENCHMARK (BM_ProcessBlock)->Arg (64)->Arg (256)->Arg (1024)->Unit (benchmark::kMillisecond)->UseRealTime();
