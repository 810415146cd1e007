// Voice rendering against the voice that rendered through juce::ResamplingAudioSource
// (quarn_test::ReferenceVoiceImpl), both measured in the same run on the same work, so that
// the "speedup" counter is a measured ratio whatever the machine's load.
//
// BM_SixteenPads: sixteen real drum samples (mono 44.1 kHz FLACs from hydrogen-drumkits,
// decoded as the product loads them), every pad on every 16th note at 120 bpm for 60 s at
// 48 kHz in 512-sample blocks, every parameter at its default. Goal: speedup >= 3.
//
// BM_SixteenPadsProcessor: the same sixteen samples and 16th notes through the whole
// processor, played by its sequencer. The processor's voices cannot be swapped for the
// reference, so this one reports the product alone. Goal: product_x >= 300.
//
// BM_NoteStart: one note started on a prepared sampler whose voices are all taken, in
// microseconds of processor time ("CPU").
// Goal: a few microseconds.
//
// Counters "reference_x" and "product_x" are seconds of audio per second of this thread's
// processor time.

#include "audio/AudioFileReader.h"
#include "audio/Sampler.h"
#include "engine/QuarnSample.h"
#include "engine/QuarnVoiceImpl.h"
#include "model/Application.h"
#include "model/ClipPlayer.h"
#include "model/DrumKit.h"
#include "model/Sample.h"
#include "model/SequenceChannel.h"
#include "model/SequenceClip.h"
#include "platform/Folders.h"
#include "plugin/PluginAudioProcessor.h"
#include "support/ReferenceVoiceImpl.h"

#include <benchmark/benchmark.h>

#include <ctime>
#include <vector>

namespace
{
/** Seconds of this thread's own processor time: on a shared machine, wall time would count
    whatever else runs. */
double threadSeconds()
{
    timespec now {};
    clock_gettime (CLOCK_THREAD_CPUTIME_ID, &now);
    return (double) now.tv_sec + (double) now.tv_nsec * 1.0e-9;
}

constexpr double rate = 48000.0;
constexpr int blockSize = 512;
constexpr int numPads = 16;
constexpr double seconds = 60.0;
constexpr int samplesPerSixteenth = 6000; // 120 bpm at 48 kHz

const juce::File kitFolder { "/usr/share/hydrogen/data/drumkits/ElectricEmpireKit" };

juce::Array<juce::File> padFiles()
{
    auto files = kitFolder.findChildFiles (juce::File::findFiles, false, "*.flac");
    files.sort();
    files.removeRange (numPads, files.size());
    return files;
}

std::vector<engine::QuarnSample::Ptr> loadPads()
{
    const auto files = padFiles();
    std::vector<engine::QuarnSample::Ptr> pads;

    for (const auto& file : files)
    {
        auto buffer = audio::readAudioFile (file, file.getFileName(), rate, [] { return false; });

        if (buffer == nullptr)
            continue;

        engine::QuarnSample::Ptr sample = new engine::QuarnSample (file.getFileName());
        sample->setBuffer (buffer);
        sample->setPadRange ((int) pads.size(), (int) pads.size(), (int) pads.size());
        pads.push_back (sample);
    }

    return pads;
}

template <typename Impl>
audio::Sampler::VoiceFactory factory()
{
    return [] { return new audio::Voice (new Impl()); };
}

/** Plays the pattern once; returns the seconds of one core it took. */
double playPattern (const audio::Sampler::VoiceFactory& voices, const std::vector<engine::QuarnSample::Ptr>& pads)
{
    audio::Sampler sampler (voices);
    sampler.prepareToPlay (blockSize, rate);

    for (const auto& pad : pads)
        sampler.addSample (pad);

    juce::AudioBuffer<float> output (2, blockSize);
    const auto totalSamples = (std::int64_t) (seconds * rate);
    const auto begin = threadSeconds();

    for (std::int64_t done = 0; done < totalSamples; done += blockSize)
    {
        // A 16th is longer than a block, so at most one note time falls in each.
        output.clear();
        const auto nextNote = (done + samplesPerSixteenth - 1) / samplesPerSixteenth * samplesPerSixteenth;
        const auto split = (int) std::min<std::int64_t> (blockSize, nextNote - done);

        if (split > 0)
            sampler.process ({ &output, 0, split }, nullptr);

        if (split < blockSize)
        {
            for (int pad = 0; pad < (int) pads.size(); ++pad)
                sampler.trigger (pad, 0.8);

            sampler.process ({ &output, split, blockSize - split }, nullptr);
        }

        benchmark::DoNotOptimize (output.getReadPointer (0));
    }

    const auto elapsed = threadSeconds() - begin;
    sampler.stopAllVoices();
    return elapsed;
}

void BM_SixteenPads (benchmark::State& state)
{
    const juce::ScopedJuceInitialiser_GUI juce;
    juce::ScopedNoDenormals noDenormals;
    const auto pads = loadPads();

    if ((int) pads.size() < numPads)
    {
        state.SkipWithError ("the hydrogen-drumkits samples are missing");
        return;
    }

    double reference = 0.0, product = 0.0;

    for (auto _ : state)
    {
        reference += playPattern (factory<quarn_test::ReferenceVoiceImpl>(), pads);
        product += playPattern (factory<engine::QuarnVoiceImpl>(), pads);
    }

    const auto audioSeconds = seconds * (double) state.iterations();
    state.counters["reference_x"] = audioSeconds / reference;
    state.counters["product_x"] = audioSeconds / product;
    state.counters["speedup"] = reference / product;
    // 1 when the aim of a speedup of 3 or more is met, 0 when it is missed.
    state.counters["aim_met"] = reference / product >= 3.0 ? 1.0 : 0.0;
}

struct PlayHead : juce::AudioPlayHead
{
    juce::Optional<PositionInfo> getPosition() const override { return info; }
    PositionInfo info;
};

/** Plays the pattern through the processor's sequencer; returns the seconds of one core the
    60 s took after the samples had loaded, and counts the blocks that sounded. */
double playThroughProcessor (const juce::File& folder, int& soundingBlocks)
{
    const platform::Folders::ScopedOverride folders (folder.getChildFile ("roaming"), folder.getChildFile ("common"));
    juce::AudioProcessor::setTypeOfNextNewPlugin (juce::AudioProcessor::wrapperType_Standalone);
    auto processor = std::make_unique<PluginAudioProcessor>();
    juce::AudioProcessor::setTypeOfNextNewPlugin (juce::AudioProcessor::wrapperType_Undefined);

    PlayHead head;
    head.info.setBpm (120.0);
    head.info.setIsPlaying (true);
    processor->setPlayHead (&head);
    processor->setRateAndBufferSizeDetails (rate, blockSize);
    processor->prepareToPlay (rate, blockSize);

    auto& application = *processor->getApplication();
    auto& kit = *application.getChildOfType<model::DrumKit>();
    auto& player = *application.getChildOfType<model::ClipPlayer>();
    const auto channels = player.getChildOfType<model::SequenceClip>()->getChildrenOfType<model::SequenceChannel>();
    const auto files = padFiles();

    for (int pad = 0; pad < numPads; ++pad)
    {
        kit.getChildOfTypeAt<model::Sample> (pad)->samplePath.setValue (files[pad].getFullPathName(), nullptr);

        for (int step = 0; step < 32; ++step)
            channels[(size_t) pad]->addNote (0, step * 240, step * 240 + 200, 0.8f, nullptr);
    }

    juce::AudioBuffer<float> buffer (processor->getTotalNumOutputChannels(), blockSize);
    juce::MidiBuffer midi;

    // Let the loads finish and the model's calls reach the audio side.
    for (int round = 0; round < 200; ++round)
    {
        juce::MessageManager::getInstance()->runDispatchLoopUntil (5);
        processor->processBlock (buffer, midi);
        midi.clear();

        if (round == 10)
            player.playState.setValue (1, nullptr);
    }

    const auto blocks = (int) (seconds * rate / blockSize);
    auto elapsed = 0.0;

    for (int block = 0; block < blocks; ++block)
    {
        const auto begin = threadSeconds();
        processor->processBlock (buffer, midi);
        elapsed += threadSeconds() - begin;
        midi.clear();
        soundingBlocks += buffer.getMagnitude (0, blockSize) > 0.0f ? 1 : 0;
    }

    processor->releaseResources();
    processor->setPlayHead (nullptr);
    return elapsed;
}

void BM_SixteenPadsProcessor (benchmark::State& state)
{
    const juce::ScopedJuceInitialiser_GUI juce;
    juce::ScopedNoDenormals noDenormals;

    if (padFiles().size() < numPads)
    {
        state.SkipWithError ("the hydrogen-drumkits samples are missing");
        return;
    }

    const auto folder = juce::File::getSpecialLocation (juce::File::tempDirectory).getNonexistentChildFile ("quarn-bench", {}, false);
    folder.createDirectory();
    double processor = 0.0;
    int soundingBlocks = 0;

    for (auto _ : state)
        processor += playThroughProcessor (folder, soundingBlocks);

    folder.deleteRecursively();
    state.counters["product_x"] = seconds * (double) state.iterations() / processor;
    state.counters["aim_met"] = seconds * (double) state.iterations() / processor >= 300.0 ? 1.0 : 0.0;
    state.counters["sounding_blocks"] = soundingBlocks / (seconds * rate / blockSize * (double) state.iterations());
}

template <typename Impl>
void BM_NoteStart (benchmark::State& state)
{
    audio::Sampler sampler (factory<Impl>());
    sampler.prepareToPlay (blockSize, rate);
    engine::QuarnSample::Ptr sample = new engine::QuarnSample ("pad");
    sample->setBuffer (new audio::ReferenceCountedBuffer ("pad", 2, 48000, rate));
    sample->getBuffer()->getAudio().clear();
    sample->setPadRange (0, 0, 0);
    sample->setParameter (engine::QuarnSample::pitch, 0.5);
    sampler.addSample (sample);

    juce::AudioBuffer<float> output (2, 16);

    // Past the first notes every start takes over the oldest voice, as in a fast roll; the
    // voices render a little between the notes, as they would while playing.
    for (auto _ : state)
    {
        state.PauseTiming();
        sampler.process ({ &output, 0, 16 }, nullptr);
        state.ResumeTiming();
        sampler.trigger (0, 0.8);
    }

    sampler.stopAllVoices();
}
} // namespace

BENCHMARK (BM_SixteenPads)->Unit (benchmark::kMillisecond)->Iterations (3)->UseRealTime();
BENCHMARK (BM_SixteenPadsProcessor)->Unit (benchmark::kMillisecond)->Iterations (3)->UseRealTime();
BENCHMARK_TEMPLATE (BM_NoteStart, quarn_test::ReferenceVoiceImpl)->Unit (benchmark::kMicrosecond);
BENCHMARK_TEMPLATE (BM_NoteStart, engine::QuarnVoiceImpl)->Unit (benchmark::kMicrosecond);
