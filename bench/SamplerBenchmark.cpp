// 32 voices with every processing stage active, rendered at 48 kHz in 512-sample blocks, by
// the product's voice and, in the same run on the same work, by the voice that rendered
// through juce::ResamplingAudioSource (quarn_test::ReferenceVoiceImpl).
// Argument 1 shifts the pitch (the resampler and its anti-aliasing filter run); argument 0
// keeps every other stage but plays at the original pitch.
// Counters: "reference_x" and "product_x" are seconds of audio rendered per second of this
// thread's processor time, "speedup" their ratio. Goals: speedup >= 4 at the original pitch,
// >= 5 shifted.

#include "audio/Sampler.h"
#include "engine/QuarnSample.h"
#include "engine/QuarnVoiceImpl.h"
#include "support/ReferenceVoiceImpl.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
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

std::vector<engine::QuarnSample::Ptr> makePads (bool shiftPitch)
{
    std::vector<engine::QuarnSample::Ptr> pads;

    for (int pad = 0; pad < numPads; ++pad)
        pads.push_back (makePad (pad, shiftPitch));

    return pads;
}

/** Renders the given number of trigger cycles; returns the seconds of one core it took. */
double renderCycles (const audio::Sampler::VoiceFactory& voices, const std::vector<engine::QuarnSample::Ptr>& pads,
                     int cycles, double& sounding)
{
    audio::Sampler sampler (voices);
    sampler.prepareToPlay (blockSize, rate);

    for (const auto& pad : pads)
        sampler.addSample (pad);

    juce::AudioBuffer<float> output (16, blockSize);
    std::int64_t soundingSum = 0;
    const auto begin = threadSeconds();

    for (int cycle = 0; cycle < cycles; ++cycle)
    {
        triggerAll (sampler);

        for (int block = 0; block < retriggerBlocks; ++block)
        {
            output.clear();
            sampler.process ({ &output, 0, blockSize }, nullptr);
            soundingSum += (std::int64_t) sampler.getActiveVoices().size();
            benchmark::DoNotOptimize (output.getReadPointer (0));
        }
    }

    const auto elapsed = threadSeconds() - begin;
    sampler.stopAllVoices();
    sounding = (double) soundingSum / (cycles * retriggerBlocks);
    return elapsed;
}

template <typename Impl>
audio::Sampler::VoiceFactory factory()
{
    return [] { return new audio::Voice (new Impl()); };
}

void BM_Sampler32Voices (benchmark::State& state)
{
    juce::ScopedNoDenormals noDenormals;
    const auto pads = makePads (state.range (0) != 0);
    constexpr int cyclesPerIteration = 4;
    double reference = 0.0, product = 0.0, sounding = 0.0;

    for (auto _ : state)
    {
        reference += renderCycles (factory<quarn_test::ReferenceVoiceImpl>(), pads, cyclesPerIteration, sounding);
        product += renderCycles (factory<engine::QuarnVoiceImpl>(), pads, cyclesPerIteration, sounding);
    }

    const auto audioSeconds = (double) state.iterations() * cyclesPerIteration * retriggerBlocks * blockSize / rate;
    state.counters["reference_x"] = audioSeconds / reference;
    state.counters["product_x"] = audioSeconds / product;
    state.counters["speedup"] = reference / product;
    state.counters["voices_sounding"] = sounding;

    const auto shifted = state.range (0) != 0;
    const auto aim = shifted ? 5.0 : 4.0;
    const auto speedup = reference / product;
    double load = -1.0;
    getloadavg (&load, 1);
    std::printf ("%s: product %.1fx real time, reference %.1fx, speedup %.2fx, aim at least %.0fx: %s; load average %.1f\n",
                 shifted ? "shifted pitch" : "original pitch", audioSeconds / product, audioSeconds / reference, speedup, aim,
                 speedup >= aim ? "met" : "NOT met", load);
}
} // namespace

BENCHMARK (BM_Sampler32Voices)->Arg (1)->Arg (0)->Unit (benchmark::kMillisecond)->Iterations (5)->UseRealTime();
