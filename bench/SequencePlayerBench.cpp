// Sixteen channels with a note on every step (a 16th-note grid over an 8-beat clip), played
// at 120 bpm and 48 kHz, rendered for 60 s of audio in 512-sample blocks per iteration.
// The "realtime_factor" counter is seconds of audio rendered per second of one core.

#include "audio/ControllerManager.h"
#include "engine/SequencePlayer.h"

#include <benchmark/benchmark.h>

namespace
{
constexpr double rate = 48000.0;
constexpr int blockSize = 512;
constexpr int ticksPerBeat = 960;
constexpr int clipBeats = 8;
constexpr int stepTicks = ticksPerBeat / 4;
constexpr double secondsPerIteration = 60.0;

void BM_SequencePlayerSixteenDenseChannels (benchmark::State& state)
{
    const juce::ScopedJuceInitialiser_GUI juce;
    audio::ControllerManager manager (juce::Thread::getCurrentThreadId(), false);
    engine::SequencePlayer player (manager, true);
    auto& audio = player.getAudio();

    player.prepareToPlay (blockSize, rate);
    audio.setBpm (120.0);
    audio.setTicksPerBeat (ticksPerBeat);
    audio.setClipLength (clipBeats);
    audio.setPolyrhythmResetLength (16.0);
    audio.setShuffle (0.6);

    for (int slot = 0; slot < engine::SequenceData::numChannels; ++slot)
    {
        audio.setChannelLength (slot, clipBeats);

        for (int step = 0; step < clipBeats * 4; ++step)
        {
            audio.insertEvent (slot, 0, step * 2, juce::MidiMessage::noteOn (1, 36 + slot, (juce::uint8) 100), step * stepTicks);
            audio.insertEvent (slot, 0, step * 2 + 1, juce::MidiMessage::noteOff (1, 36 + slot, (juce::uint8) 100),
                               step * stepTicks + stepTicks / 2);
        }
    }

    TransportSnapshot transport;
    transport.blockLength = blockSize;
    audio.renderEvents (transport);
    audio.setPlaying (true);

    const auto blocksPerIteration = (int) (secondsPerIteration * rate / blockSize);
    std::int64_t events = 0;

    for (auto _ : state)
    {
        for (int block = 0; block < blocksPerIteration; ++block)
        {
            const auto& output = audio.renderEvents (transport);
            events += output.getNumEvents();
            benchmark::DoNotOptimize (output.data.getRawDataPointer());
        }

        // Nobody reads the position reports here; drop them as the message thread would drain them.
        manager.getAudioToMessageQueue().discardAll();
    }

    state.counters["realtime_factor"] = benchmark::Counter ((double) state.iterations() * secondsPerIteration,
                                                            benchmark::Counter::kIsRate);
    state.counters["events_per_iteration"] = (double) events / (double) state.iterations();
}
} // namespace

BENCHMARK (BM_SequencePlayerSixteenDenseChannels)->Unit (benchmark::kMillisecond)->MinTime (2.0);
