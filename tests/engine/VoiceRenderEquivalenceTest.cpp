/*
 * Renders the same notes through two voice implementations and compares the resulting buffers
 * sample by sample. The checks narrow in three steps: one voice driven alone by renderCase, a
 * whole sampler playing a pattern in playPattern, and the resampler alone in readThrough. The
 * first two compare the voice with the reference within a tolerance; the last compares two ways of
 * feeding one reader and wants exact equality. Test sounds come from makeNoise, whose fixed seed
 * gives both sides equal input. The voices are seeded alike too, so random parameters draw
 * matching values.
 */
#include "audio/Sampler.h"
#include "engine/QuarnSample.h"
#include "engine/QuarnVoiceImpl.h"
#include "engine/VoiceResampler.h"

#include <gtest/gtest.h>

#include "support/ReferenceVoiceImpl.h"

#include <map>
#include <vector>

// The voice renders straight from the sample's buffer; these tests hold it to the sound of the
// voice that rendered through juce::ResamplingAudioSource, kept as ReferenceVoiceImpl.
namespace
{
using P = engine::QuarnSample;

constexpr double rate = 48000.0;
// Absolute difference allowed per sample, about 100 dB below a full scale of 1.0. The reader test
// does not use it, as it asks for equal values.
constexpr float tolerance = 1.0e-5f;

// One row of the table in cases(). Rows are initialised by position, so a field added anywhere but
// at the end shifts the values of existing rows; trailing fields may be left out and take their
// defaults.
struct Case
{
    const char* name;
    // Set on the sample before the note starts. Being a map, it is applied in ascending id order,
    // not in the order a row lists it.
    std::map<int, double> parameters;
    double velocity = 0.8;
    // Block sizes, used in turn and repeated. The list must not be empty, since the index is taken
    // modulo its size, and no entry should exceed the 512 frames renderCase prepares the voice
    // for.
    std::vector<int> blocks { 512 };
    // Output frame of the note-off; -1 never matches a block, so the note is not released.
    int noteOffAt = -1;
    int sampleChannels = 2;
    double sampleRate = rate;
    // 12000 frames last 0.25 s at 48 kHz, which is why a sampleStart of 0.5 lies past the end.
    int sampleLength = 12000;
    int outputChannels = 2;
    int length = 16384;
    std::vector<std::pair<int, std::pair<int, double>>> changes {}; // at a block start: { id, value }
};

// Builds a new sample with the same contents for the same arguments, so two renders can each own
// one and still be comparable. The noise differs per channel and the tone doubles in frequency on
// the second, so swapped channels would show up. Peaks stay within 0.6 + 0.4 = 1.0 before the
// envelope, which falls to about 0.05 at the end.
engine::QuarnSample::Ptr makeNoise (int channels, int length, double sampleRate)
{
    engine::QuarnSample::Ptr sample = new engine::QuarnSample ("noise");
    audio::ReferenceCountedBuffer::Ptr buffer = new audio::ReferenceCountedBuffer ("noise", channels, length, sampleRate);
    juce::Random random (11);

    // Noise under a decaying envelope with a tone in it, so both ends of the spectrum and
    // every amplitude down to silence pass through the filters.
    for (int channel = 0; channel < channels; ++channel)
        for (int i = 0; i < length; ++i)
            buffer->getAudio().setSample (channel, i,
                                          (0.6f * (random.nextFloat() * 2.0f - 1.0f)
                                           + 0.4f * std::sin ((float) i * 0.05f * (float) (channel + 1)))
                                              * std::exp (-3.0f * (float) i / (float) length));

    sample->setBuffer (buffer);
    return sample;
}

struct Rendered
{
    juce::AudioBuffer<float> audio;
    // End of the block in which the voice reported itself finished, so it is only as fine as the
    // block size; -1 if the voice was still playing at the end of the render.
    int finishedAt = -1;
};

/** Drives one voice as the sampler does and returns what it rendered. */
Rendered renderCase (audio::Voice::Impl& voice, audio::SampleBase::ParameterListener& listener, const Case& c)
{
    auto sample = makeNoise (c.sampleChannels, c.sampleLength, c.sampleRate);

    for (const auto& [id, value] : c.parameters)
        sample->setParameter (id, value);

    voice.prepareToPlay (512, rate);
    voice.setSample (sample.get());
    // Added after the starting values are set but before the note starts, so the setParameter
    // calls in the loop below can reach the playing voice. Callers pass the same object as voice
    // and as listener.
    sample->addParameterListener (&listener);
    voice.start (36, c.velocity);

    Rendered result { juce::AudioBuffer<float> (c.outputChannels, c.length) };
    auto& out = result.audio;
    // JUCE leaves a newly sized buffer uninitialised. The tests compare the full length, including
    // what follows an early finish, so that part has to be zero on both sides.
    out.clear();
    int done = 0;
    size_t next = 0;

    while (done < c.length)
    {
        // A change is applied only if its frame is exactly a block start; one that falls inside a
        // block is skipped without notice. The table keeps to multiples of 512 for this reason.
        for (const auto& [at, change] : c.changes)
            if (at == done)
                sample->setParameter (change.first, change.second);

        // The last block is trimmed to fit. With blocks of 512 and 17, thirty rounds fill 15870 of
        // 16384 frames, then come 512 and a final 2.
        auto size = std::min (c.blocks[next++ % c.blocks.size()], c.length - done);

        // Puts the note-off on its exact frame by cutting the block short there and releasing at
        // the start of the next pass. For 3000 with blocks of 256, the block at 2816 shrinks to
        // 184 frames; the next pass starts at 3000 and calls noteOff before rendering. Once done
        // has moved past the frame the test is false, so it is sent once.
        if (c.noteOffAt >= done && c.noteOffAt < done + size)
        {
            if (c.noteOffAt > done)
                size = c.noteOffAt - done;
            else
                voice.noteOff (36);
        }

        voice.process ({ &out, done, size }, nullptr);
        done += size;

        if (voice.isFinished())
        {
            result.finishedAt = done;
            break;
        }
    }

    // The voice is reset while the sample is still held here; the local reference goes away on
    // return.
    voice.reset();
    return result;
}

const std::vector<Case>& cases()
{
    // Built once and shared by both filter passes. Pitch is in semitones and pitchFine in cents:
    // 11 and 35 give 2^(11.35/12), about 1.926, just under 27/14 at about 1.929. The row that
    // moves the pitch uses a 24000-frame sample because its changes read roughly 12288 frames by
    // the last one, leaving enough sound for that change to be heard.
    static const std::vector<Case> table {
        { "defaults", {} },
        { "defaults in odd blocks", {}, 0.5, { 1, 37, 100, 511 } },
        { "sample at 44.1 kHz", {}, 0.8, { 512 }, -1, 2, 44100.0 },
        { "mono sample at 44.1 kHz", {}, 0.8, { 256 }, -1, 1, 44100.0 },
        { "mono sample pitched up with filters in odd blocks",
          { { P::pitch, 9.0 }, { P::pitchFine, 37.0 }, { P::lowPassCutoff, 7000.0 }, { P::highPassCutoff, 90.0 },
            { P::shape, 0.3 } },
          0.8, { 5, 64, 13, 512 }, -1, 1 },
        { "mono output", { { P::pan, 0.2 } }, 0.8, { 512 }, -1, 2, rate, 12000, 1 },
        { "two octaves down", { { P::pitch, -24.0 } }, 0.8, { 333 } },
        { "an octave down and a bit", { { P::pitch, -12.0 }, { P::pitchFine, -31.0 } } },
        { "a fifth up", { { P::pitch, 7.0 } }, 0.8, { 64 } },
        { "two octaves up", { { P::pitch, 24.0 } }, 0.8, { 512, 17 } },
        { "up by just under 27/14", { { P::pitch, 11.0 }, { P::pitchFine, 35.0 } }, 0.8, { 512, 29 } },
        { "up by just over an octave", { { P::pitch, 12.0 }, { P::pitchFine, 84.0 } }, 0.8, { 512, 29 } },
        { "just off the original pitch", { { P::pitchFine, 0.1 } } },
        { "random and velocity pitch", { { P::randomPitch, 3.0 }, { P::velocityToPitch, 5.0 }, { P::velocityPitchSnap, 0.0 } } },
        { "reverse", { { P::reverse, 1.0 } } },
        { "reverse pitched with an end", { { P::reverse, 1.0 }, { P::pitch, 5.0 }, { P::sampleEnd, 0.2 } }, 0.8, { 100 } },
        { "start, end and fades",
          { { P::sampleStart, 0.01 }, { P::fadeInEnd, 0.03 }, { P::fadeOutStart, 0.12 }, { P::sampleEnd, 0.2 } } },
        { "start past the end", { { P::sampleStart, 0.5 } } },
        { "filters and shape",
          { { P::lowPassCutoff, 3000.0 }, { P::highPassCutoff, 300.0 }, { P::filterResonance, 2.0 }, { P::shape, 0.2 },
            { P::shapeCurve, -0.4 } },
          0.6, { 128, 50 } },
        { "filters in odd blocks, pitched up",
          { { P::lowPassCutoff, 2500.0 }, { P::highPassCutoff, 40.0 }, { P::filterResonance, 3.0 }, { P::pitch, 5.0 } },
          0.7, { 1, 37, 100, 511 } },
        { "low-pass alone in odd blocks, pitched down", { { P::lowPassCutoff, 900.0 }, { P::pitch, -7.0 } }, 0.7, { 3, 250 } },
        { "high-pass alone on a mono output, pitched up",
          { { P::highPassCutoff, 2000.0 }, { P::pitch, 14.0 }, { P::pan, 0.3 } },
          0.7, { 7, 64 }, -1, 2, rate, 12000, 1 },
        { "both filters on a mono output, pitched up, in odd blocks",
          { { P::lowPassCutoff, 4000.0 }, { P::highPassCutoff, 200.0 }, { P::filterResonance, 1.7 }, { P::pitch, 4.0 },
            { P::pan, 0.35 } },
          0.7, { 3, 130, 512, 9 }, -1, 2, rate, 12000, 1 },
        { "attack shape, random filter and pan",
          { { P::shape, 0.8 }, { P::randomFilter, 0.2 }, { P::velocityToFilter, -0.3 }, { P::randomPan, 0.7 },
            { P::randomPanMirror, 1.0 }, { P::velocityToPan, 0.4 }, { P::velocityToShape, 0.1 } } },
        { "gate release", { { P::gateMode, 1.0 }, { P::release, 0.05 }, { P::pitch, -5.0 } }, 0.9, { 256 }, 3000 },
        { "phase flip, gain and velocity", { { P::phaseFlip, 1.0 }, { P::gain, 0.7 }, { P::randomVelocity, 0.3 } }, 0.3 },
        { "start delay", { { P::randomTime, 20.0 }, { P::velocityToTime, 4.0 }, { P::pitch, 3.0 } }, 0.8, { 200 } },
        { "every stage pitched",
          { { P::pitch, 3.0 }, { P::pitchFine, 12.0 }, { P::lowPassCutoff, 6000.0 }, { P::highPassCutoff, 120.0 },
            { P::filterResonance, 1.2 }, { P::shape, 0.45 }, { P::phaseFlip, 1.0 }, { P::gateMode, 1.0 },
            { P::release, 0.1 }, { P::sampleStart, 0.01 }, { P::fadeInEnd, 0.05 }, { P::fadeOutStart, 0.1 },
            { P::sampleEnd, 0.24 }, { P::randomVelocity, 0.1 }, { P::randomShape, 0.05 }, { P::randomPitch, 0.5 },
            { P::randomFilter, 0.05 }, { P::randomTime, 1.0 }, { P::randomPan, 0.2 }, { P::velocityToPitch, 0.5 },
            { P::velocityPitchSnap, 0.0 } },
          0.7, { 512 }, 4000 },
        { "every stage at the original pitch in odd blocks",
          { { P::lowPassCutoff, 5000.0 }, { P::highPassCutoff, 150.0 }, { P::filterResonance, 1.5 }, { P::shape, 0.4 },
            { P::gateMode, 1.0 }, { P::release, 0.08 }, { P::sampleStart, 0.005 }, { P::fadeInEnd, 0.02 },
            { P::fadeOutStart, 0.15 }, { P::sampleEnd, 0.23 }, { P::randomFilter, 0.1 }, { P::pan, 0.7 } },
          0.9, { 1, 37, 300, 2, 511 }, 5000 },
        { "pitch moved while playing", { { P::pitch, 0.0 } }, 0.8, { 512 }, -1, 2, rate, 24000, 2, 20000,
          { { 2048, { P::pitch, 12.0 } }, { 4096, { P::pitch, -12.0 } }, { 6144, { P::pitchFine, 0.5 } },
            { 8192, { P::pitch, 0.0 } }, { 10240, { P::pitchFine, 0.0 } }, { 12288, { P::pitch, 19.0 } } } },
        { "end moved while playing", { { P::sampleEnd, 0.2 } }, 0.8, { 512 }, -1, 2, rate, 12000, 2, 16384,
          { { 1024, { P::sampleEnd, 0.1 } } } },
    };
    return table;
}
} // namespace

TEST (VoiceRenderEquivalenceTest, EveryCaseSoundsAsThroughTheJuceResampler)
{
    // The filters have a path for wider vector instructions where the processor has them,
    // and the portable one; both must sound the same.
    for (const auto wide : { true, false })
    {
        // Counts the cases that make a sound, so that two silent renders cannot pass as a match
        // unnoticed.
        int sounding = 0;

        for (const auto& c : cases())
        {
            // New voices for each case keep filter, resampler and random state from carrying over
            // from the one before.
            engine::QuarnVoiceImpl voice;
            quarn_test::ReferenceVoiceImpl reference;
            voice.setWideFiltersAllowed (wide);
            voice.setRandomSeed (5);
            reference.setRandomSeed (5);

            const auto expected = renderCase (reference, reference, c);
            const auto actual = renderCase (voice, voice, c);
            // A differing finish is reported and the comparison goes on, whereas the ASSERT below
            // leaves the whole test at the first differing sample.
            EXPECT_EQ (actual.finishedAt, expected.finishedAt) << c.name;
            // Looks at the reference's first channel only. A new case that is silent there changes
            // the expected count below, which allows for exactly one.
            sounding += expected.audio.getMagnitude (0, 0, c.length) > 0.0f ? 1 : 0;

            for (int channel = 0; channel < c.outputChannels; ++channel)
                for (int i = 0; i < c.length; ++i)
                    ASSERT_NEAR (actual.audio.getSample (channel, i), expected.audio.getSample (channel, i), tolerance)
                        << c.name << (wide ? " (wide)" : " (portable)") << ", channel " << channel << ", sample " << i;
        }

        // All but the one that starts past the sample's end make a sound.
        EXPECT_EQ (sounding, (int) cases().size() - 1);
    }
}

namespace
{
/** Seeds every voice of a sampler in turn, so two samplers draw the same random values. */
template <typename Impl>
audio::Sampler::VoiceFactory seededVoices()
{
    // The counter lives in the lambda, so the nth voice made gets seed n, starting at 1. Every
    // call to seededVoices starts a new count; the two samplers therefore match as long as they
    // create and use their voices in the same order.
    return [seed = juce::int64 { 0 }]() mutable
    {
        auto* impl = new Impl();
        impl->setRandomSeed (++seed);
        return new audio::Voice (impl);
    };
}

struct SamplerRun
{
    int channelMode = 2;
    int mainBusChannels = 2;
    int outputChannels = 6;
};

/** Plays a busy pattern: chokes, steals past the voice limit, gate releases, other buses. */
juce::AudioBuffer<float> playPattern (const audio::Sampler::VoiceFactory& voices, const SamplerRun& run)
{
    audio::Sampler sampler (voices);
    sampler.prepareToPlay (256, rate);
    sampler.setOutputLayout (run.channelMode, run.mainBusChannels);
    std::vector<engine::QuarnSample::Ptr> pads;

    for (int pad = 0; pad < 6; ++pad)
    {
        // Even pads are mono and odd ones stereo, with lengths from 6000 to 13500 frames; pad 3
        // alone has another sample rate.
        auto sample = makeNoise (pad % 2 + 1, 6000 + 1500 * pad, pad == 3 ? 44100.0 : rate);
        sample->setPadRange (pad, pad, pad);
        sample->setOutputChannel (pad % 3);
        // Pads 4 and 5 share a choke key, and the pattern regularly triggers them in the same
        // block.
        sample->setChokeKey (pad == 4 || pad == 5 ? 1 : -1);
        // Runs from -4 to 8.5 semitones in steps of 2.5 and never hits zero, so every pad is
        // pitched.
        sample->setParameter (P::pitch, pad * 2.5 - 4.0);
        sample->setParameter (P::pan, 0.15 * pad);
        sample->setParameter (P::gateMode, pad == 2 ? 1.0 : 0.0);
        sample->setParameter (P::release, 0.02);
        sample->setParameter (P::randomVelocity, 0.2);
        sample->setParameter (P::lowPassCutoff, pad == 1 ? 2500.0 : 22000.0);
        pads.push_back (sample);
        sampler.addSample (sample);
    }

    juce::AudioBuffer<float> out (run.outputChannels, 256 * 160);
    out.clear();

    // Since 7 leaves 1 when divided by 6, the first pad of a block is block % 6 and each further
    // note takes the next pad. Block 4, for example, triggers pads 4 and 5.
    for (int block = 0; block < 160; ++block)
    {
        // Forty notes at once in one block overrun the voices.
        for (int note = 0; note < (block == 20 ? 40 : 2); ++note)
            sampler.trigger ((block * 7 + note) % 6, 0.3 + 0.1 * (note % 7));

        // Pad 2 is the only gated one. The release falls in turn two blocks after its last trigger
        // (block 4) and in the same block as a trigger (block 13, which plays pads 1 and 2).
        if (block % 9 == 4)
            sampler.noteOff (2);

        // Every fifth block is rendered as 100 and then 156 frames, so voices also have to carry
        // on across an uneven split. The two parts must add up to 256, or the output would have a
        // gap or an overlap.
        sampler.process ({ &out, block * 256, block % 5 == 0 ? 100 : 256 }, nullptr);

        if (block % 5 == 0)
            sampler.process ({ &out, block * 256 + 100, 156 }, nullptr);
    }

    sampler.stopAllVoices();
    return out;
}
} // namespace

TEST (VoiceRenderEquivalenceTest, TheSamplerMixesAsWithTheReferenceVoices)
{
    // The pads are set to output channels 0 to 2, while the last layout has two channels in all,
    // with no room beyond the main bus.
    for (const auto& run : { SamplerRun {}, SamplerRun { 1, 2, 6 }, SamplerRun { 2, 1, 5 }, SamplerRun { 2, 2, 2 } })
    {
        const auto expected = playPattern (seededVoices<quarn_test::ReferenceVoiceImpl>(), run);
        const auto actual = playPattern (seededVoices<engine::QuarnVoiceImpl>(), run);
        // Guards against comparing silence with silence.
        ASSERT_GT (expected.getMagnitude (0, 0, expected.getNumSamples()), 0.01f);

        for (int channel = 0; channel < run.outputChannels; ++channel)
            for (int i = 0; i < expected.getNumSamples(); ++i)
                ASSERT_NEAR (actual.getSample (channel, i), expected.getSample (channel, i), tolerance)
                    << "mode " << run.channelMode << ", channel " << channel << ", sample " << i;
    }
}

namespace
{
/** Hands the voice's reader only what the sample renders: the reader then takes every frame
    through a copy, the way it always could. */
class RenderedOnly final : public audio::SampleBase
{
public:
    // Keeps a plain reference, so the wrapped sample must outlive this object.
    explicit RenderedOnly (engine::QuarnSample& s) : audio::SampleBase ({}, "rendered only"), sample (s) {}

    double getSampleRate() const override { return sample.getSampleRate(); }
    // The wrapped sample does the rendering, so its own end and reverse settings still apply on
    // the copied path.
    void render (int position, const audio::AudioBufferRegion& region) override { sample.render (position, region); }
    bool isFinished (int position) const override { return sample.isFinished (position); }
    int getNumParameters() const override { return 0; }

private:
    engine::QuarnSample& sample;
};

struct ReadCase
{
    const char* name;
    // Source frames read per output frame: 1.4983 is 2^(7/12), a fifth up, and values below 1
    // pitch down.
    double ratio;
    int sampleChannels = 2;
    int firstFrame = 0;
    double sampleEnd = -1.0;
    bool reversed = false;
    std::vector<int> blocks { 512 };
};

// Takes the base class so that one routine can read both the sample itself and its RenderedOnly
// wrapper. Each call uses its own reader, with the filter path chosen in prepare and the ratio set
// before start.
juce::AudioBuffer<float> readThrough (audio::SampleBase& sample, const ReadCase& c, bool wide)
{
    constexpr int length = 8192;
    engine::VoiceResampler reader;
    reader.prepare (wide);
    reader.setRatio (c.ratio);
    reader.start (&sample, c.firstFrame);
    juce::AudioBuffer<float> out (2, length);
    out.clear();

    // Goes on to the full length after the sample has run out, so the ending and what follows are
    // compared too. At a ratio of 1.4983, 8192 output frames need about 12274 source frames, more
    // than the 12000 there are.
    for (int done = 0, next = 0; done < length; ++next)
    {
        const auto count = std::min (c.blocks[(size_t) next % c.blocks.size()], length - done);
        reader.render ({ &out, done, count });
        done += count;
    }
    return out;
}
} // namespace

TEST (VoiceRenderEquivalenceTest, TheReaderSoundsTheSameWhereverItTakesTheFramesFrom)
{
    // Bit for bit: frames read in place and frames copied out first are the same numbers.
    const std::vector<ReadCase> table {
        { "a fifth up", 1.4983 },
        { "two octaves up, mono sample, odd blocks", 3.9, 1, 0, -1.0, false, { 1, 77, 512, 3 } },
        { "up from a later start, through the end", 1.25, 2, 7000 },
        { "up to a shortened end", 1.7, 2, 100, 0.09 },
        { "up, reversed", 1.3, 2, 0, -1.0, true },
        { "down", 0.71 },
        { "barely up", 1.00005, 2, 0, -1.0, false, { 100, 512 } },
    };

    for (const auto wide : { true, false })
        for (const auto& c : table)
        {
            // Both reads use this one sample, with its end and direction set beforehand, so the
            // only difference is how the reader gets its frames.
            auto sample = makeNoise (c.sampleChannels, 12000, rate);
            sample->setParameter (P::sampleEnd, c.sampleEnd);
            sample->setParameter (P::reverse, c.reversed ? 1.0 : 0.0);
            RenderedOnly copied (*sample);
            const auto expected = readThrough (copied, c, wide);
            const auto actual = readThrough (*sample, c, wide);
            ASSERT_GT (expected.getMagnitude (0, 0, expected.getNumSamples()), 0.01f) << c.name;

            for (int channel = 0; channel < 2; ++channel)
                for (int i = 0; i < expected.getNumSamples(); ++i)
                    ASSERT_EQ (actual.getSample (channel, i), expected.getSample (channel, i))
                        << c.name << (wide ? " (wide)" : " (portable)") << ", channel " << channel << ", sample " << i;
        }
}
