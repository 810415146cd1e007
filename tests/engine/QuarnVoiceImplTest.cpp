/*
 * Renders notes through a sampler voice and compares the output with levels worked out by hand. A
 * test describes a note by its parameters, block sizes and optional note-off; renderNote applies
 * that to a sample and a voice and returns the audio with the time at which the voice finished.
 * Constant samples are the usual input, because the output is then the gain curve itself; noise, a
 * ramp and an alternating signal are used where resampling, start position or filtering has to
 * show. A voice must be prepared before it makes sound, and the tests prepare it for at least the
 * longest block they pass.
 */
#include "engine/QuarnSample.h"
#include "engine/QuarnVoiceImpl.h"

#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <vector>

namespace
{
constexpr double rate = 48000.0;
constexpr int blockSize = 64;
// This is -7.5 dB, since 20 * -0.375 = -7.5, or about 0.4217. The expected levels below are built
// as headroom * centre, about 0.298 for a full-scale sample.
const float headroom = std::pow (10.0f, -0.375f);
// Equal-power pan: at the centre both channels get cos(45 degrees), about 0.7071, so the two
// squared gains add up to 1.
const float centre = std::cos (juce::MathConstants<float>::pi / 4.0f);

// Both channels hold the same value throughout, so any change over time in the output comes from
// the voice and not from the sample. A sampleRate other than rate makes the voice resample.
engine::QuarnSample::Ptr makeConstantSample (int length, float value = 1.0f, double sampleRate = rate)
{
    engine::QuarnSample::Ptr sample = new engine::QuarnSample ("constant");
    audio::ReferenceCountedBuffer::Ptr buffer = new audio::ReferenceCountedBuffer ("constant", 2, length, sampleRate);
    for (int channel = 0; channel < 2; ++channel)
        juce::FloatVectorOperations::fill (buffer->getAudio().getWritePointer (channel), value, length);
    sample->setBuffer (buffer);
    return sample;
}

struct Note
{
    // Written to the sample before the voice starts. Parameters left out keep the defaults of the
    // sample.
    std::map<int, double> parameters;
    double velocity = 1.0;
    int length = 4800;
    // Block sizes used in turn and repeated until the note's length is reached. The list must not
    // be empty, as its size is a divisor, and the sizes must be positive or the render loop would
    // not advance.
    std::vector<int> blocks { blockSize };
    // Counted in samples from the start of the render; a negative value means that no note-off is
    // sent.
    int noteOffAt = -1;   // block start at which the note-off arrives
    // Fixed by default, so that two renders of the same note draw the same random variation and
    // can be compared.
    juce::int64 seed = 1;
};

struct Rendered
{
    juce::AudioBuffer<float> audio;
    // Stays at -1 if the voice is still playing when the render ends. It is a block end, so it can
    // lie up to one block after the true end of the sound.
    int finishedAt = -1;  // end of the block after which the voice reported finished
};

/** Drives one voice as the sampler does: set the sample, replay its parameters, start, then
    render block by block until the length is reached. */
Rendered renderNote (engine::QuarnSample& sample, engine::QuarnVoiceImpl& voice, const Note& note)
{
    // The values are written before the voice listens to the sample, so the voice has to pick up
    // the current values when it is attached; it gets no change notice for them.
    for (const auto& [id, value] : note.parameters)
        sample.setParameter (id, value);

    // Seeded before start, so that whatever start draws at random is repeatable.
    voice.setRandomSeed (note.seed);
    voice.setSample (&sample);
    sample.addParameterListener (&voice);
    voice.start (0, note.velocity);

    Rendered result { juce::AudioBuffer<float> (2, note.length), -1 };
    // A new AudioBuffer is not zeroed for its contents, and samples that the voice leaves
    // untouched must read as silence.
    result.audio.clear();
    int done = 0;
    size_t next = 0;

    while (done < note.length)
    {
        // Takes the next size from the cycle and shortens the last block to fit. The index also
        // moves on for a piece cut short by the note-off, so the sizes after it follow on from
        // there.
        const auto size = std::min (note.blocks[next++ % note.blocks.size()], note.length - done);

        // True for the block that contains the note-off. Once the block starting at noteOffAt is
        // rendered, done has passed it and the condition cannot hold again, so the note-off is
        // sent once.
        if (note.noteOffAt >= 0 && done <= note.noteOffAt && note.noteOffAt < done + size)
        {
            // Split so the note-off lands exactly at its sample.
            if (note.noteOffAt > done)
            {
                // With 64-sample blocks and a note-off at 1000, the block starting at 960 is cut
                // to 40 samples. The next pass starts at 1000, sends the note-off and then
                // renders.
                voice.process ({ &result.audio, done, note.noteOffAt - done }, nullptr);
                done = note.noteOffAt;
                continue;
            }

            voice.noteOff (0);
        }

        voice.process ({ &result.audio, done, size }, nullptr);
        done += size;

        // Keeps the first block end at which the voice was finished; later blocks are still
        // rendered, which lets tests check that silence follows.
        if (result.finishedAt < 0 && voice.isFinished())
            result.finishedAt = done;
    }

    // Tests read getters such as isShapeActive and getResamplingRatio after this call, so reset
    // has to leave those derived values in place.
    voice.reset();
    return result;
}

class QuarnVoiceImplTest : public ::testing::Test
{
protected:
    void SetUp() override { voice.prepareToPlay (blockSize, rate); }

    Rendered render (const Note& note, int sampleLength = 48000)
    {
        // A new sample for each render, so parameters set for an earlier note do not carry over to
        // the next one.
        sample = makeConstantSample (sampleLength);
        return renderNote (*sample, voice, note);
    }

    // Keeps the sample alive after render returns, since the voice was given a raw pointer to it.
    // Being declared before the voice, it is also destroyed after it.
    engine::QuarnSample::Ptr sample;
    engine::QuarnVoiceImpl voice;
};
} // namespace

TEST_F (QuarnVoiceImplTest, DefaultsPlayTheSampleAtHeadroomLevelInTheCentre)
{
    const auto out = render ({});
    EXPECT_FALSE (voice.isShapeActive());
    EXPECT_FALSE (voice.isFadeActive());
    EXPECT_FALSE (voice.isLowPassActive());
    EXPECT_FALSE (voice.isHighPassActive());
    EXPECT_NEAR (voice.getLeftGain(), centre, 1e-6f);
    EXPECT_NEAR (voice.getRightGain(), centre, 1e-6f);
    // Compared exactly: equal sample rates and no pitch change must give precisely 1, not a value
    // close to it.
    EXPECT_EQ (voice.getResamplingRatio(), 1.0);

    // Sample 0 is included because no fade or attack may soften the start by default, and 4799
    // because it is the last sample of the note.
    for (int i : { 0, 1, 100, 4799 })
        for (int channel = 0; channel < 2; ++channel)
            EXPECT_NEAR (out.audio.getSample (channel, i), headroom * centre, 1e-6f) << i;
}

TEST_F (QuarnVoiceImplTest, VelocityLevelTable)
{
    struct Case
    {
        std::map<int, double> parameters;
        double velocity;
        float expected;
    };

    // The level at velocity 0 is -24 dB, about 0.063, so the softest note is quiet but not silent.
    // Above it the level rises with the square of the velocity: 0.5 gives 0.063 + 0.937 * 0.25,
    // about 0.297.
    const auto floor = std::pow (10.0f, -1.2f);
    // Halving velocityToGain at velocity 0 is expected to give the same level as velocity 0.5 at
    // the default amount. An amount of 0, or a fixed velocity, takes the velocity out of the level
    // altogether.
    const std::vector<Case> cases {
        { {}, 0.0, floor },
        { {}, 1.0, 1.0f },
        { {}, 0.5, floor + (1.0f - floor) * 0.25f },
        { { { engine::QuarnSample::velocityToGain, 0.5 } }, 0.0, floor + (1.0f - floor) * 0.25f },
        { { { engine::QuarnSample::velocityToGain, 0.0 } }, 0.0, 1.0f },
        { { { engine::QuarnSample::fixedVelocity, 1.0 } }, 0.0, 1.0f },
    };

    for (const auto& c : cases)
    {
        Note note;
        note.parameters = c.parameters;
        note.velocity = c.velocity;
        note.length = 64;
        const auto out = render (note);
        EXPECT_NEAR (voice.getVelocityLevel(), c.expected, 1e-6f) << c.velocity;
        EXPECT_NEAR (out.audio.getSample (0, 10), c.expected * headroom * centre, 1e-6f);
    }
}

TEST_F (QuarnVoiceImplTest, GainMutePanAndPhaseFlip)
{
    Note note;
    note.length = 64;
    // Gain acts squared, so 0.5 becomes 0.25. Panned hard right, the right channel has a pan gain
    // of 1 and the centre factor drops out, while phaseFlip turns the sign.
    note.parameters = { { engine::QuarnSample::gain, 0.5 }, { engine::QuarnSample::pan, 1.0 }, { engine::QuarnSample::phaseFlip, 1.0 } };
    auto out = render (note);
    EXPECT_NEAR (out.audio.getSample (0, 10), 0.0f, 1e-6f);
    EXPECT_NEAR (out.audio.getSample (1, 10), -0.25f * headroom, 1e-6f);

    note.parameters = { { engine::QuarnSample::mute, 1.0 } };
    out = render (note);
    EXPECT_EQ (out.audio.getMagnitude (0, 64), 0.0f);
}

TEST_F (QuarnVoiceImplTest, ShapeDecayHoldsThenFallsToSilence)
{
    Note note;
    note.parameters = { { engine::QuarnSample::shape, 0.25 } };
    note.length = 40000;
    const auto out = render (note);
    const auto full = headroom * centre;
    EXPECT_TRUE (voice.isShapeActive());

    // 20 ms at 48 kHz is 960 samples, so index 959 is the last one of the hold.
    EXPECT_NEAR (out.audio.getSample (0, 959), full, 1e-6f);     // 20 ms hold
    EXPECT_LT (out.audio.getSample (0, 5000), full);
    EXPECT_GT (out.audio.getSample (0, 5000), out.audio.getSample (0, 20000));
    EXPECT_GT (out.audio.getSample (0, 36000), 0.0f);
    // 0.775 * 48000 = 37200, and the 2800 samples checked from there reach the end of the
    // 40000-sample render. They must be exactly zero, not just very quiet.
    EXPECT_EQ (out.audio.getMagnitude (0, 37200, 2800), 0.0f);  // 0.775 s
}

TEST_F (QuarnVoiceImplTest, ShapeAttackRisesOverATenthOfASecond)
{
    Note note;
    note.parameters = { { engine::QuarnSample::shape, 0.75 } };
    note.length = 6000;
    const auto out = render (note);
    const auto full = headroom * centre;

    EXPECT_EQ (out.audio.getSample (0, 0), 0.0f);
    // 2400 is halfway through the 4800-sample attack, so the curve is 0.5 to the power 2.9998,
    // about 0.125 of full level. Sample 4800 is the first at full level.
    EXPECT_NEAR (out.audio.getSample (0, 2400), full * std::pow (0.5f, 2.9998f), 1e-4f);
    EXPECT_LT (out.audio.getSample (0, 4799), full);
    EXPECT_NEAR (out.audio.getSample (0, 4800), full, 1e-6f);
    EXPECT_NEAR (out.audio.getSample (0, 5999), full, 1e-6f);
}

TEST_F (QuarnVoiceImplTest, GateReleaseLengthFollowsPitch)
{
    struct Case
    {
        double pitch;
        int releaseSamples;
    };

    // The release is 0.25 s, or 12000 samples, at normal pitch. An octave up plays twice as fast
    // and the release shrinks with it to 6000.
    for (const auto& c : { Case { 0.0, 12000 }, Case { 12.0, 6000 } })
    {
        Note note;
        note.parameters = { { engine::QuarnSample::gateMode, 1.0 }, { engine::QuarnSample::release, 0.25 },
                            { engine::QuarnSample::pitch, c.pitch } };
        note.length = 20000;
        note.noteOffAt = 1000;
        // The sample is long enough not to end first: an octave up, 20000 output samples use up
        // about 40000 of its 96000.
        const auto out = render (note, 96000);

        // Reported finished in the block that passes the end of the release.
        EXPECT_GE (out.finishedAt, 1000 + c.releaseSamples) << c.pitch;
        // After the split at 1000 the block ends lie at 1000 + 64k, so the first one past 13000 is
        // 13032, and the first past 7000 is 7016.
        EXPECT_LE (out.finishedAt, 1000 + c.releaseSamples + blockSize) << c.pitch;

        const auto before = out.audio.getSample (0, 999);
        const auto half = out.audio.getSample (0, 1000 + c.releaseSamples / 2);
        // Halfway through the release the gain is 0.5 cubed, or 0.125, relative to the level just
        // before the note-off.
        EXPECT_NEAR (half, before * 0.125f, 2e-3f) << c.pitch;
        EXPECT_EQ (out.audio.getSample (0, 1000 + c.releaseSamples), 0.0f);
    }
}

TEST_F (QuarnVoiceImplTest, OneShotIgnoresNoteOffAndEndsWithTheSample)
{
    Note note;
    note.length = 6000;
    note.noteOffAt = 100;
    const auto out = render (note, 3000);
    EXPECT_FALSE (voice.isReleaseActive());
    // The last sample of the data still plays at full level, so the voice adds no fade of its own
    // before the end.
    EXPECT_NEAR (out.audio.getSample (0, 2999), headroom * centre, 1e-6f);
    EXPECT_EQ (out.audio.getSample (0, 3000), 0.0f);
    EXPECT_GT (out.finishedAt, 3000);
    // The note-off splits a block at 100, even though the voice ignores it, so the first block end
    // past 3000 is 100 + 46 * 64 = 3044.
    EXPECT_LE (out.finishedAt, 3000 + blockSize);
}

TEST_F (QuarnVoiceImplTest, PitchUpAnOctavePlaysTwiceAsFast)
{
    Note note;
    note.parameters = { { engine::QuarnSample::pitch, 12.0 } };
    note.length = 4000;
    const auto out = render (note, 4800);
    EXPECT_NEAR (voice.getResamplingRatio(), 2.0, 1e-9);
    EXPECT_GT (out.finishedAt, 2400);
    // 4800 source samples at double speed last 2400 output samples, which falls inside the block
    // that ends at 2432.
    EXPECT_LE (out.finishedAt, 2400 + blockSize);
}

TEST_F (QuarnVoiceImplTest, SampleRateDifferenceSetsTheSpeed)
{
    // The sample is recorded at 96 kHz and the voice runs at 48 kHz, so it must advance two source
    // samples per output sample to keep the pitch.
    sample = makeConstantSample (4800, 1.0f, 96000.0);
    Note note;
    note.length = 64;
    renderNote (*sample, voice, note);
    EXPECT_NEAR (voice.getResamplingRatio(), 2.0, 1e-9);
}

TEST_F (QuarnVoiceImplTest, FadesShapeTheStartAndEnd)
{
    Note note;
    // In samples at 48 kHz: the fade-in runs from 0 to 480, the fade-out from 2400 to 2880, and
    // the sound ends there.
    note.parameters = { { engine::QuarnSample::sampleStart, 0.0 }, { engine::QuarnSample::fadeInEnd, 0.01 },
                        { engine::QuarnSample::fadeOutStart, 0.05 }, { engine::QuarnSample::sampleEnd, 0.06 } };
    note.length = 4000;
    const auto out = render (note);
    const auto full = headroom * centre;
    EXPECT_TRUE (voice.isFadeActive());

    EXPECT_EQ (out.audio.getSample (0, 0), 0.0f);
    // Halfway, the fade-in is at 0.5 and so linear, while the fade-out below is at 0.125, or 0.5
    // cubed.
    EXPECT_NEAR (out.audio.getSample (0, 240), 0.5f * full, 1e-4f);
    EXPECT_NEAR (out.audio.getSample (0, 1000), full, 1e-6f);
    EXPECT_NEAR (out.audio.getSample (0, 2400 + 240), full * 0.125f, 1e-4f);
    EXPECT_EQ (out.audio.getMagnitude (0, 2880, 1120), 0.0f);
    // 2880 is exactly 45 blocks of 64, so finishing on the end itself is accepted here.
    EXPECT_GE (out.finishedAt, 2880);
    EXPECT_LE (out.finishedAt, 2880 + blockSize);
}

TEST_F (QuarnVoiceImplTest, SampleStartSkipsIntoTheSample)
{
    engine::QuarnSample::Ptr ramp = new engine::QuarnSample ("ramp");
    audio::ReferenceCountedBuffer::Ptr buffer = new audio::ReferenceCountedBuffer ("ramp", 2, 4800, rate);
    // Each sample holds its own position as a fraction of the length, so the first output value
    // tells where playback began.
    for (int i = 0; i < 4800; ++i)
        for (int channel = 0; channel < 2; ++channel)
            buffer->getAudio().setSample (channel, i, (float) i / 4800.0f);
    ramp->setBuffer (buffer);

    Note note;
    note.length = 64;
    note.parameters = { { engine::QuarnSample::sampleStart, 0.05 }, { engine::QuarnSample::fixedVelocity, 1.0 } };
    const auto out = renderNote (*ramp, voice, note);
    // 0.05 s is 2400 samples into the data, where the ramp has reached 0.5.
    EXPECT_NEAR (out.audio.getSample (0, 0), 2400.0f / 4800.0f * headroom * centre, 1e-6f);
}

TEST_F (QuarnVoiceImplTest, StartDelayAcrossBlockBoundaries)
{
    Note note;
    // The amount is in milliseconds: 2.0834 * 48 = 100.003, just over 100, so it gives 100 whether
    // rounded or truncated.
    note.parameters = { { engine::QuarnSample::velocityToTime, 2.0834 } }; // 100 samples at full velocity
    note.length = 256;
    const auto out = render (note);
    const auto full = headroom * centre;

    // 64-sample blocks: the first is silent, the second silent for 36 samples, then sound.
    EXPECT_EQ (out.audio.getMagnitude (0, 0, 64), 0.0f);
    EXPECT_EQ (out.audio.getMagnitude (0, 64, 36), 0.0f);
    EXPECT_NEAR (out.audio.getSample (0, 100), full, 1e-6f);
    EXPECT_NEAR (out.audio.getSample (0, 255), full, 1e-6f);

    // A negative amount delays soft notes instead.
    note.parameters = { { engine::QuarnSample::velocityToTime, -2.5 } };
    note.velocity = 1.0;
    render (note);
    // This note has full velocity, so with a negative amount no delay is expected.
    EXPECT_EQ (voice.getStartDelay(), 0);
}

TEST_F (QuarnVoiceImplTest, RandomFilterOpensBothFiltersWithinTenPercent)
{
    // Forty seeds, so that the bounds are tried on many random draws and not on a single lucky
    // one.
    for (juce::int64 seed = 1; seed <= 40; ++seed)
    {
        Note note;
        note.parameters = { { engine::QuarnSample::randomFilter, 0.1 } };
        note.length = 64;
        note.seed = seed;
        sample = makeConstantSample (48000);
        for (const auto& [id, value] : note.parameters)
            sample->setParameter (id, value);

        // The same order as in renderNote but without rendering, because the cutoffs are already
        // set once start returns.
        voice.setRandomSeed (seed);
        voice.setSample (sample.get());
        sample->addParameterListener (&voice);
        voice.start (0, 1.0);

        // The amount 0.1 is a distance on the normalised frequency scale, so the low-pass may fall
        // to 0.9 and the high-pass rise to 0.1. The factors 0.999 and 1.001 leave room for
        // rounding.
        EXPECT_GE (voice.getLowPassCutoff(), engine::QuarnVoiceImpl::denormaliseFrequency (0.9) * 0.999);
        EXPECT_LE (voice.getLowPassCutoff(), 22000.0f);
        EXPECT_GE (voice.getHighPassCutoff(), 20.0f);
        EXPECT_LE (voice.getHighPassCutoff(), engine::QuarnVoiceImpl::denormaliseFrequency (0.1) * 1.001);
        EXPECT_TRUE (voice.isLowPassActive() || voice.isHighPassActive());
        // Ends the note before the next pass replaces the sample that the voice is using.
        voice.reset();
    }
}

TEST_F (QuarnVoiceImplTest, LowPassAtTheTopOfTheRangeStaysFiniteAtLowRates)
{
    engine::QuarnVoiceImpl slowVoice;
    slowVoice.prepareToPlay (blockSize, 22050.0);
    sample = makeConstantSample (4800, 1.0f, 22050.0);
    Note note;
    // 21000 Hz lies above half of the 22050 Hz rate, which is 11025 Hz. A filter computed for such
    // a cutoff without a limit can become unstable and grow without bound.
    note.parameters = { { engine::QuarnSample::lowPassCutoff, 21000.0 } };
    note.length = 2048;
    const auto out = renderNote (*sample, slowVoice, note);
    EXPECT_TRUE (std::isfinite (out.audio.getMagnitude (0, 2048)));
    EXPECT_LT (out.audio.getMagnitude (0, 2048), 2.0f);
}

TEST_F (QuarnVoiceImplTest, EveryStageRendersTheSameInOneBlockOrMany)
{
    Note note;
    note.parameters = { { engine::QuarnSample::pitch, 3.0 },           { engine::QuarnSample::pitchFine, 17.0 },
                        { engine::QuarnSample::lowPassCutoff, 5000.0 }, { engine::QuarnSample::highPassCutoff, 200.0 },
                        { engine::QuarnSample::shape, 0.3 },            { engine::QuarnSample::phaseFlip, 1.0 },
                        { engine::QuarnSample::gateMode, 1.0 },         { engine::QuarnSample::release, 0.02 },
                        { engine::QuarnSample::sampleStart, 0.001 },    { engine::QuarnSample::fadeInEnd, 0.005 },
                        { engine::QuarnSample::fadeOutStart, 0.03 },    { engine::QuarnSample::sampleEnd, 0.05 },
                        { engine::QuarnSample::randomPitch, 0.5 },      { engine::QuarnSample::randomFilter, 0.1 },
                        { engine::QuarnSample::randomTime, 3.0 },       { engine::QuarnSample::randomPan, 0.4 },
                        { engine::QuarnSample::randomVelocity, 0.2 },   { engine::QuarnSample::velocityToPitch, 2.0 } };
    note.velocity = 0.7;
    note.length = 4096;
    // The note-off cuts the single 4096-sample block as well, so the reference render is made of
    // two pieces, 1500 and 2596 samples long.
    note.noteOffAt = 1500;

    // A sample with content, so filters and resampling have something to change.
    auto makeNoise = []
    {
        engine::QuarnSample::Ptr noisy = new engine::QuarnSample ("noise");
        audio::ReferenceCountedBuffer::Ptr buffer = new audio::ReferenceCountedBuffer ("noise", 2, 9600, rate);
        // The fixed seed makes each call return identical noise, so a difference between two
        // renders must come from the block sizes.
        juce::Random random (7);
        for (int channel = 0; channel < 2; ++channel)
            for (int i = 0; i < 9600; ++i)
                buffer->getAudio().setSample (channel, i, random.nextFloat() * 2.0f - 1.0f);
        noisy->setBuffer (buffer);
        return noisy;
    };

    auto noisy = makeNoise();
    voice.prepareToPlay (4096, rate);
    note.blocks = { 4096 };
    const auto whole = renderNote (*noisy, voice, note);
    // Without this check, two silent renders would agree and the comparison below would prove
    // nothing.
    EXPECT_GT (whole.audio.getMagnitude (0, 4096), 0.01f);

    // The uneven sizes 1, 100 and 37 put block edges at ever-changing places, which shows up state
    // that is not carried from one block to the next.
    for (const auto& blocks : { std::vector<int> { 64 }, std::vector<int> { 1, 100, 37 }, std::vector<int> { 512 } })
    {
        engine::QuarnVoiceImpl other;
        other.prepareToPlay (512, rate);
        auto again = makeNoise();
        note.blocks = blocks;
        const auto split = renderNote (*again, other, note);

        for (int channel = 0; channel < 2; ++channel)
            for (int i = 0; i < 4096; ++i)
                ASSERT_NEAR (whole.audio.getSample (channel, i), split.audio.getSample (channel, i), 1e-5f)
                    << "channel " << channel << " sample " << i << " blocks " << blocks[0];
    }
}

TEST_F (QuarnVoiceImplTest, FiltersPassAndStopTheRightBands)
{
    // DC through a 1 kHz high-pass dies away; through a 1 kHz low-pass it passes.
    Note note;
    note.length = 4800;
    note.parameters = { { engine::QuarnSample::highPassCutoff, 1000.0 } };
    auto out = render (note);
    EXPECT_TRUE (voice.isHighPassActive());
    EXPECT_LT (std::abs (out.audio.getSample (0, 4799)), 1e-4f);

    note.parameters = { { engine::QuarnSample::lowPassCutoff, 1000.0 } };
    out = render (note);
    EXPECT_TRUE (voice.isLowPassActive());
    EXPECT_NEAR (out.audio.getSample (0, 4799), headroom * centre, 1e-4f);

    // The highest frequency through the low-pass is almost gone.
    engine::QuarnSample::Ptr alternating = new engine::QuarnSample ("nyquist");
    audio::ReferenceCountedBuffer::Ptr buffer = new audio::ReferenceCountedBuffer ("nyquist", 2, 4800, rate);
    // Samples that alternate between 1 and -1 form a tone at half the sample rate, 24 kHz, the
    // highest the data can hold.
    for (int channel = 0; channel < 2; ++channel)
        for (int i = 0; i < 4800; ++i)
            buffer->getAudio().setSample (channel, i, i % 2 == 0 ? 1.0f : -1.0f);
    alternating->setBuffer (buffer);
    out = renderNote (*alternating, voice, note);
    // The first half is left out so that the filter has time to settle after the sudden start.
    EXPECT_LT (out.audio.getMagnitude (1, 2400, 2400), 1e-3f);
}

TEST_F (QuarnVoiceImplTest, AnUnpreparedVoiceRendersSilence)
{
    // Pitches of 0, 7 and -7 give speeds of 1, about 1.5 and about 0.67, so playing unchanged,
    // faster and slower are all covered.
    for (const auto pitch : { 0.0, 7.0, -7.0 })
    {
        engine::QuarnVoiceImpl unprepared;
        sample = makeConstantSample (4800);
        Note note;
        note.parameters = { { engine::QuarnSample::pitch, pitch } };
        note.length = 256;
        const auto out = renderNote (*sample, unprepared, note);
        EXPECT_EQ (out.audio.getMagnitude (0, 256), 0.0f) << pitch;

        // Prepared and released again, the same.
        unprepared.prepareToPlay (blockSize, rate);
        unprepared.releaseResources();
        EXPECT_EQ (renderNote (*sample, unprepared, note).audio.getMagnitude (0, 256), 0.0f) << pitch;
    }
}

TEST_F (QuarnVoiceImplTest, PreparingAgainKeepsTheAntiAliasFilterOfThePitch)
{
    // The same pitched note before and after preparing again sounds the same.
    Note note;
    note.parameters = { { engine::QuarnSample::pitch, 7.0 } };
    note.length = 2048;

    auto makeNoise = []
    {
        engine::QuarnSample::Ptr noisy = new engine::QuarnSample ("noise");
        audio::ReferenceCountedBuffer::Ptr buffer = new audio::ReferenceCountedBuffer ("noise", 2, 4800, rate);
        juce::Random random (3);
        for (int channel = 0; channel < 2; ++channel)
            for (int i = 0; i < 4800; ++i)
                buffer->getAudio().setSample (channel, i, random.nextFloat() * 2.0f - 1.0f);
        noisy->setBuffer (buffer);
        return noisy;
    };

    auto first = makeNoise();
    const auto before = renderNote (*first, voice, note);
    // The pitch is the same before and after. If the voice set up its filter on a change of pitch
    // alone, preparing again could leave the second note without it.
    voice.prepareToPlay (blockSize, rate);
    auto second = makeNoise();
    const auto after = renderNote (*second, voice, note);

    for (int i = 0; i < note.length; ++i)
        ASSERT_EQ (before.audio.getSample (0, i), after.audio.getSample (0, i)) << i;
}
