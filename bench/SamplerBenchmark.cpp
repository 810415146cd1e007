// 32 voices with every processing stage active, rendered at 48 kHz in 512-sample blocks.
// The "realtime_factor" counter is seconds of audio rendered per second of one core.
// Argument 1 shifts the pitch (the resampler and its anti-aliasing filter run); argument 0
// keeps every other stage but plays at the original pitch.

#include "audio/Sampler.h"
#include "engine/QuarnSample.h"
#include "engine/QuarnVoiceImpl.h"

#include <benchmark/benchmark.h>

#include <vector>

namespace
{
constexpr double rate = 48000.0;
constexpr int blockSize = 512;
constexpr int numPads = 32;
constexpr int retriggerBlocks = 90; // under the 1.2 s that the gate release lets a voice sound

engine::QuarnSample::Ptr makePad (int pad, bool shiftPitch)
{
    const auto length = (int) (3.0 * rate);
    engine::QuarnSample::Ptr sample = new engine::QuarnSample ("pad " + juce::String (pad));
    audio::ReferenceCountedBuffer::Ptr buffer = new audio::ReferenceCountedBuffer ("noise", 2, length, rate);
    juce::Random random (pad + 1);

    for (int channel = 0; channel < 2; ++channel)
        for (int i = 0; i < length; ++i)
            buffer->getAudio().setSample (channel, i, random.nextFloat() * 2.0f - 1.0f);

    sample->setBuffer (buffer);
    sample->setPadRange (pad, pad, pad);
    sample->setOutputChannel (pad % 8);

    using P = engine::QuarnSample;
    const std::vector<std::pair<int, double>> parameters {
        { P::gain, 0.8 },           { P::pan, 0.3 },               { P::pitch, shiftPitch ? 3.0 : 0.0 },
        { P::pitchFine, shiftPitch ? 12.0 : 0.0 }, { P::lowPassCutoff, 6000.0 }, { P::highPassCutoff, 120.0 },
        { P::filterResonance, 1.2 }, { P::shape, 0.45 },           { P::phaseFlip, 1.0 },
        { P::gateMode, 1.0 },       { P::release, 1.5 },           { P::sampleStart, 0.01 },
        { P::fadeInEnd, 0.05 },     { P::fadeOutStart, 0.1 },      { P::sampleEnd, 2.5 },
        { P::randomVelocity, 0.1 }, { P::randomShape, 0.05 },      { P::randomPitch, shiftPitch ? 0.5 : 0.0 },
        { P::randomFilter, 0.05 },  { P::randomTime, 1.0 },        { P::randomPan, 0.2 },
        { P::velocityToPan, 0.1 },  { P::velocityToShape, 0.05 },  { P::velocityToFilter, 0.05 },
        { P::velocityToPitch, shiftPitch ? 0.5 : 0.0 }, { P::velocityPitchSnap, 0.0 }, { P::velocityToTime, 1.0 },
    };

    for (const auto& [id, value] : parameters)
        sample->setParameter (id, value);

    return sample;
}

void triggerAll (audio::Sampler& sampler)
{
    sampler.stopAllVoices();

    for (int pad = 0; pad < numPads; ++pad)
        sampler.trigger (pad, 0.5 + 0.5 * pad / numPads);

    // Gate release from the start, so the release envelope runs too.
    for (int pad = 0; pad < numPads; ++pad)
        sampler.noteOff (pad);
}

void BM_Sampler32Voices (benchmark::State& state)
{
    juce::ScopedNoDenormals noDenormals;
    audio::Sampler sampler ([] { return new audio::Voice (new engine::QuarnVoiceImpl()); });
    sampler.prepareToPlay (blockSize, rate);

    std::vector<engine::QuarnSample::Ptr> pads;
    for (int pad = 0; pad < numPads; ++pad)
    {
        pads.push_back (makePad (pad, state.range (0) != 0));
        sampler.addSample (pads.back());
    }

    juce::AudioBuffer<float> output (16, blockSize);
    int blocksSinceTrigger = retriggerBlocks;
    std::int64_t sounding = 0;

    for (auto _ : state)
    {
        if (blocksSinceTrigger++ == retriggerBlocks)
        {
            triggerAll (sampler);
            blocksSinceTrigger = 1;
        }

        output.clear();
        sampler.process ({ &output, 0, blockSize }, nullptr);
        sounding += (std::int64_t) sampler.getActiveVoices().size();
        benchmark::DoNotOptimize (output.getReadPointer (0));
    }

    state.counters["realtime_factor"] = benchmark::Counter ((double) state.iterations() * blockSize / rate,
                                                            benchmark::Counter::kIsRate);
    state.counters["voices_sounding"] = (double) sounding / (double) state.iterations();
}
} // namespace

BENCHMARK (BM_Sampler32Voices)->Arg (1)->Arg (0)->Unit (benchmark::kMicrosecond)->MinTime (3.0);
