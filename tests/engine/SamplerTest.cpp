/*
 * Exercises the sampler directly, without model, loader or a second thread. Samples are hand-made
 * buffers of one constant value, so the output at a given position can be calculated. A trigger
 * takes a voice from a fixed pool of 48 and makes it active; stealing, choking or stopping moves
 * it to the releasing list for a 3 ms fade, and then it is free again. Fades and sample ends
 * advance only through process(), so tests can set up exact voice counts by triggering and
 * stopping before they render.
 */
#include "audio/Sampler.h"
#include "engine/QuarnSample.h"
#include "engine/QuarnVoiceImpl.h"

#include <gtest/gtest.h>

#include "support/AllocationCounter.h"

#include <atomic>
#include <cstdlib>
#include <new>
#include <vector>


namespace
{
constexpr double rate = 48000.0;
constexpr int blockSize = 64;

// Fills both channels with one value, so that output level depends only on gain, pan and fades.
// The range runs from pad to pad, so only that number triggers the sample.
engine::QuarnSample::Ptr makeSample (int pad, int length, float value = 1.0f)
{
    engine::QuarnSample::Ptr sample = new engine::QuarnSample ("pad " + juce::String (pad));
    audio::ReferenceCountedBuffer::Ptr buffer = new audio::ReferenceCountedBuffer ("pad", 2, length, rate);
    for (int channel = 0; channel < 2; ++channel)
        juce::FloatVectorOperations::fill (buffer->getAudio().getWritePointer (channel), value, length);
    sample->setBuffer (buffer);
    sample->setPadRange (pad, pad, pad);
    return sample;
}

audio::Sampler::VoiceFactory seededFactory()
{
    // The counter lives in the lambda, so voices get seeds 1, 2, 3 and so on in the order they are
    // made. A fresh factory starts over, which gives two samplers the same seeds.
    return [seed = juce::int64 { 0 }]() mutable
    {
        auto* impl = new engine::QuarnVoiceImpl();
        impl->setRandomSeed (++seed);
        return new audio::Voice (impl);
    };
}

class SamplerTest : public ::testing::Test
{
protected:
    SamplerTest() : sampler (seededFactory()) {}

    void SetUp() override { sampler.prepareToPlay (blockSize, rate); }

    // The fixture keeps its own reference in samples, so the returned pointer stays usable after
    // the sampler has let go of the sample. The default length is one second.
    engine::QuarnSample* addPad (int pad, int length = 48000, float value = 1.0f)
    {
        samples.push_back (makeSample (pad, length, value));
        EXPECT_TRUE (sampler.addSample (samples.back()));
        return samples.back().get();
    }

    // Renders consecutive blocks into one buffer, so an index in the result counts samples since
    // this call. The buffer is cleared first because process() adds to what is there.
    juce::AudioBuffer<float> renderBlocks (int count, int channels = 2)
    {
        juce::AudioBuffer<float> out (channels, blockSize * count);
        out.clear();
        for (int i = 0; i < count; ++i)
            sampler.process ({ &out, i * blockSize, blockSize }, nullptr);
        return out;
    }

    int countVoicesOf (const audio::SampleBase* sample, const std::vector<audio::Voice*>& list) const
    {
        int count = 0;
        for (auto* voice : list)
            count += voice->getSample() == sample ? 1 : 0;
        return count;
    }

    // A voice that was lost, or left in an old list after moving, would change the sum of the
    // three sizes.
    void expectEveryVoiceInOneList() const
    {
        EXPECT_EQ (sampler.getFreeVoices().size() + sampler.getActiveVoices().size() + sampler.getReleasingVoices().size(),
                   (size_t) audio::Sampler::numVoices);
    }

    std::vector<engine::QuarnSample::Ptr> samples;
    audio::Sampler sampler;
};
} // namespace

TEST_F (SamplerTest, TriggerStartsOneVoicePerSampleInRange)
{
    auto* a = addPad (3);
    auto* wide = addPad (0);
    // Widened to 0 to 10, so number 3 falls into both samples' ranges and one trigger has to start
    // two voices.
    wide->setPadRange (0, 10, 0);

    EXPECT_TRUE (sampler.trigger (3, 1.0));
    EXPECT_EQ (sampler.getActiveVoices().size(), 2u);
    EXPECT_EQ (countVoicesOf (a, sampler.getActiveVoices()), 1);
    EXPECT_EQ (countVoicesOf (wide, sampler.getActiveVoices()), 1);
    EXPECT_EQ (sampler.getActiveVoices()[0]->getNote(), 3);
    EXPECT_EQ (sampler.getActiveVoices()[0]->getState(), audio::Voice::playing);
    EXPECT_EQ (sampler.getActiveVoices()[0]->getElapsedTime(), 0.0);
    EXPECT_TRUE (sampler.isPlaying());
    expectEveryVoiceInOneList();
}

TEST_F (SamplerTest, NothingRendersWhileUnprepared)
{
    addPad (0);
    sampler.releaseResources();
    EXPECT_EQ (sampler.getBlockSize(), -1);
    EXPECT_EQ (sampler.getSampleRate(), -1.0);

    sampler.trigger (0, 1.0);
    juce::AudioBuffer<float> out (2, blockSize);
    out.clear();
    sampler.process ({ &out, 0, blockSize }, nullptr);
    EXPECT_EQ (out.getMagnitude (0, blockSize), 0.0f);

    // No new trigger follows, so the sound after preparing comes from the voice that was started
    // while the sampler was unprepared.
    sampler.prepareToPlay (blockSize, rate);
    EXPECT_GT (renderBlocks (1).getMagnitude (0, blockSize), 0.0f);
}

TEST_F (SamplerTest, LongerBlocksThanPreparedRenderInPieces)
{
    addPad (0, 48000, 0.5f);
    sampler.trigger (0, 1.0);
    // 5 * 64 + 7 = 327 samples: five full pieces and a remainder. Checking the first and the last
    // sample shows that the remainder is rendered too.
    juce::AudioBuffer<float> out (2, blockSize * 5 + 7);
    out.clear();
    sampler.process ({ &out, 0, out.getNumSamples() }, nullptr);
    // The value 0.5 times a gain of -7.5 dB (0.4217) times cos(pi/4) (0.7071) gives about 0.149
    // per channel.
    const auto level = 0.5f * std::pow (10.0f, -0.375f) * std::cos (juce::MathConstants<float>::pi / 4.0f);
    EXPECT_NEAR (out.getSample (0, 0), level, 1e-5f);
    EXPECT_NEAR (out.getSample (1, out.getNumSamples() - 1), level, 1e-5f);
}

TEST_F (SamplerTest, OutOfRangeTriggersAreRefused)
{
    EXPECT_FALSE (sampler.trigger (3, 1.0)); // no samples at all
    addPad (3);

    // Covers a negative number, both neighbours of the only pad, and numbers far past the pads in
    // use.
    for (int number : { -1, 2, 4, 64, 128, 100000 })
    {
        EXPECT_FALSE (sampler.trigger (number, 1.0)) << number;
        EXPECT_TRUE (sampler.getActiveVoices().empty());
    }

    EXPECT_FALSE (sampler.isPlaying());
}

TEST_F (SamplerTest, TheThirtyThirdTriggerStealsTheOldestWithAShortFade)
{
    for (int pad = 0; pad < 33; ++pad)
        addPad (pad);

    // Fills the active list to its limit of 32. Nothing is rendered, so all of these voices are
    // still at their start.
    for (int pad = 0; pad < 32; ++pad)
        ASSERT_TRUE (sampler.trigger (pad, 1.0));

    // The active list is ordered by age, oldest first, so this is pad 0's voice, the one the next
    // trigger must take.
    auto* oldest = sampler.getActiveVoices().front();
    ASSERT_TRUE (sampler.trigger (32, 1.0));

    EXPECT_EQ (sampler.getActiveVoices().size(), 32u);
    ASSERT_EQ (sampler.getReleasingVoices().size(), 1u);
    EXPECT_EQ (sampler.getReleasingVoices().front(), oldest);
    EXPECT_EQ (oldest->getState(), audio::Voice::releasing);
    EXPECT_EQ (oldest->getNote(), 0);
    EXPECT_EQ (sampler.getActiveVoices().back()->getNote(), 32);
    expectEveryVoiceInOneList();

    // Alone on pad 0's bus, the stolen voice fades linearly over 3 ms (144 samples).
    samples[0]->setOutputChannel (1);
    // Four channels make room for bus 1 on channels 2 and 3. The routing changes after the trigger
    // and must still apply to the voice already sounding. Four blocks are 256 samples, longer than
    // the fade.
    const auto out = renderBlocks (4, 4);
    EXPECT_GT (out.getSample (2, 0), out.getSample (2, 72));
    // Sample 72 is halfway through the 144, so a linear fade has to be at half level there.
    EXPECT_NEAR (out.getSample (2, 72), 0.5f * out.getSample (2, 0), 0.01f);
    EXPECT_EQ (out.getMagnitude (2, 144, 4 * blockSize - 144), 0.0f);
    EXPECT_EQ (oldest->getState(), audio::Voice::idle);
    EXPECT_EQ (sampler.getReleasingVoices().size(), 0u);
    // 48 voices minus the 32 still active leaves 16.
    EXPECT_EQ (sampler.getFreeVoices().size(), 16u);
}

TEST_F (SamplerTest, WithEveryVoiceBusyTheOldestReleasingVoiceIsCut)
{
    // 49 pads: 32 to fill the active list, 16 to replace released voices, and one more to ask for
    // a voice when none is free.
    for (int pad = 0; pad < 49; ++pad)
        addPad (pad);

    for (int pad = 0; pad < 32; ++pad)
        sampler.trigger (pad, 1.0);

    // Leaves 16 voices active, 16 releasing and 16 free. The next loop then uses up the free ones,
    // and since no block is rendered, no fade can finish and return a voice.
    for (int pad = 0; pad < 16; ++pad)
        sampler.stopVoicesOfSample (samples[(size_t) pad].get(), false);

    for (int pad = 32; pad < 48; ++pad)
        sampler.trigger (pad, 1.0);

    ASSERT_EQ (sampler.getActiveVoices().size(), 32u);
    ASSERT_EQ (sampler.getReleasingVoices().size(), 16u);
    ASSERT_TRUE (sampler.getFreeVoices().empty());

    auto* oldestReleasing = sampler.getReleasingVoices().front();
    auto* oldestActive = sampler.getActiveVoices().front();
    EXPECT_EQ (oldestReleasing->getNote(), 0);

    // Two things have to happen at once. The oldest active voice, pad 16's, moves to the releasing
    // list to keep the limit of 32, and the new note needs a voice although none is free, so pad
    // 0's fading voice is cut and reused.
    ASSERT_TRUE (sampler.trigger (48, 1.0));
    EXPECT_EQ (oldestReleasing->getState(), audio::Voice::playing);
    EXPECT_EQ (oldestReleasing->getNote(), 48);
    EXPECT_EQ (sampler.getActiveVoices().back(), oldestReleasing);
    EXPECT_EQ (sampler.getReleasingVoices().back(), oldestActive);
    EXPECT_EQ (countVoicesOf (samples[0].get(), sampler.getReleasingVoices()), 0);
    // A cut voice must also stop listening to its old sample, or later parameter changes there
    // would reach a voice that plays something else.
    EXPECT_EQ (samples[0]->getNumParameterListeners(), 0);
    expectEveryVoiceInOneList();
}

TEST_F (SamplerTest, ChokeKeysCutEachOther)
{
    auto* open = addPad (0);
    auto* closed = addPad (1);
    auto* other = addPad (2);
    open->setChokeKey (1005);
    closed->setChokeKey (1005);
    other->setChokeKey (2);

    sampler.trigger (0, 1.0);
    sampler.trigger (2, 1.0);
    // Shares key 1005 with pad 0 and so chokes it, while pad 2, with its own key, plays on.
    sampler.trigger (1, 1.0);

    EXPECT_EQ (countVoicesOf (open, sampler.getReleasingVoices()), 1);
    EXPECT_EQ (countVoicesOf (open, sampler.getActiveVoices()), 0);
    EXPECT_EQ (countVoicesOf (other, sampler.getActiveVoices()), 1);
    EXPECT_EQ (countVoicesOf (closed, sampler.getActiveVoices()), 1);

    // Three blocks are 192 samples, enough for the fade of 144.
    renderBlocks (3);
    EXPECT_TRUE (sampler.getReleasingVoices().empty());
    EXPECT_EQ (sampler.getActiveVoices().size(), 2u);

    // Retriggering a pad chokes its own previous voice.
    sampler.trigger (1, 1.0);
    EXPECT_EQ (countVoicesOf (closed, sampler.getReleasingVoices()), 1);
    EXPECT_EQ (countVoicesOf (closed, sampler.getActiveVoices()), 1);
}

TEST_F (SamplerTest, OutputBusRouting)
{
    // One routing setup and the channels that must sound. Channel mode is the number of channels
    // per bus, and the main bus may have a different width.
    struct Case
    {
        int outputChannel;
        int bufferChannels;
        std::vector<int> soundingChannels;
        int channelMode = 2;
        int mainBusChannels = 2;
    };

    // Bus 0 starts at channel 0; a later bus n starts at the main bus width plus (n - 1) times the
    // channel mode. Stereo bus 7 starts at 2 + 6 * 2 = 14. With a mono main bus, stereo bus 2
    // starts at 1 + 2 = 3, which a buffer of 3 channels does not have. Buses that do not fit, and
    // bus -1, fall back to the first bus.
    const std::vector<Case> cases {
        { 0, 4, { 0, 1 } }, { 1, 4, { 2, 3 } }, { 7, 4, { 0, 1 } }, { 7, 16, { 14, 15 } }, { 1, 1, { 0 } },
        { -1, 4, { 0, 1 } },
        // Mono mode: one channel per bus.
        { 1, 4, { 2 }, 1, 2 }, { 0, 4, { 0 }, 1, 2 },
        // A mono first bus moves the stereo buses after it down by one channel.
        { 0, 3, { 0 }, 2, 1 }, { 1, 3, { 1, 2 }, 2, 1 }, { 1, 3, { 1 }, 1, 1 }, { 2, 3, { 0 }, 2, 1 },
    };

    for (const auto& c : cases)
    {
        sampler.setOutputLayout (c.channelMode, c.mainBusChannels);
        sampler.stopAllVoices();
        samples.clear();
        // The list shrinks with each removal, so index 0 is always the next one to go. The voices
        // were stopped before this, so none still plays a sample that is being dropped.
        while (sampler.getNumSamples() > 0)
            sampler.removeSample (sampler.getSample (0));

        addPad (5)->setOutputChannel (c.outputChannel);
        sampler.trigger (5, 1.0);
        const auto out = renderBlocks (1, c.bufferChannels);

        for (int channel = 0; channel < c.bufferChannels; ++channel)
        {
            const auto expected = std::find (c.soundingChannels.begin(), c.soundingChannels.end(), channel) != c.soundingChannels.end();
            // Channels outside the bus must be exactly silent; any stray output counts as an
            // error.
            EXPECT_EQ (out.getMagnitude (channel, 0, blockSize) > 0.0f, expected)
                << "bus " << c.outputChannel << " of " << c.bufferChannels << " channel " << channel << " mode "
                << c.channelMode << " main " << c.mainBusChannels;
        }
    }
}

TEST_F (SamplerTest, VoicesAddIntoTheOutputAtTheRegion)
{
    addPad (0, 48000, 0.5f);
    addPad (1, 48000, 0.25f);
    sampler.trigger (0, 1.0);
    sampler.trigger (1, 1.0);

    juce::AudioBuffer<float> out (2, 200);
    for (int channel = 0; channel < 2; ++channel)
        juce::FloatVectorOperations::fill (out.getWritePointer (channel), 1.0f, 200);

    // Starts at sample 100 for 50 samples in a buffer prefilled with 1.0. Both voices add to that:
    // 1 + (0.5 + 0.25) * 0.298, about 1.224. Samples 99 and 150, just outside the region, must
    // stay untouched.
    sampler.process ({ &out, 100, 50 }, nullptr);
    const auto level = std::pow (10.0f, -0.375f) * std::cos (juce::MathConstants<float>::pi / 4.0f);
    EXPECT_EQ (out.getSample (0, 99), 1.0f);
    EXPECT_NEAR (out.getSample (0, 100), 1.0f + 0.75f * level, 1e-5f);
    EXPECT_NEAR (out.getSample (1, 149), 1.0f + 0.75f * level, 1e-5f);
    EXPECT_EQ (out.getSample (0, 150), 1.0f);
}

TEST_F (SamplerTest, StoppingVoicesOfASample)
{
    auto* a = addPad (0);
    auto* b = addPad (1);
    sampler.trigger (0, 1.0);
    sampler.trigger (1, 1.0);

    // False lets the voice fade and true cuts it at once. One block of 64 samples is less than the
    // 144 of the fade; two more take it past the end.
    sampler.stopVoicesOfSample (a, false);
    EXPECT_EQ (countVoicesOf (a, sampler.getReleasingVoices()), 1);
    renderBlocks (1);
    EXPECT_EQ (countVoicesOf (a, sampler.getReleasingVoices()), 1);  // still fading
    renderBlocks (2);
    EXPECT_EQ (countVoicesOf (a, sampler.getReleasingVoices()), 0);

    sampler.trigger (0, 1.0);
    sampler.stopVoicesOfSample (a, false);
    // A voice that is already fading must still be found and cut, so the immediate stop has to
    // search the releasing list as well.
    sampler.stopVoicesOfSample (a, true);
    EXPECT_EQ (countVoicesOf (a, sampler.getReleasingVoices()), 0);
    EXPECT_EQ (countVoicesOf (a, sampler.getActiveVoices()), 0);
    EXPECT_EQ (a->getNumParameterListeners(), 0);
    EXPECT_EQ (countVoicesOf (b, sampler.getActiveVoices()), 1);
    expectEveryVoiceInOneList();

    sampler.stopAllVoices();
    EXPECT_FALSE (sampler.isPlaying());
    EXPECT_EQ (b->getNumParameterListeners(), 0);
    EXPECT_EQ (sampler.getFreeVoices().size(), 48u);
}

TEST_F (SamplerTest, AReleasingVoiceIsFadedEvenWhenItsSampleEndsInTheBlock)
{
    // Only 30 samples long, so the buffer ends well before the 144-sample fade does.
    addPad (0, 30);
    sampler.trigger (0, 1.0);
    sampler.stopVoicesOfSample (samples[0].get(), false);

    const auto out = renderBlocks (1);
    const auto full = out.getSample (0, 0);
    EXPECT_GT (full, 0.0f);
    // The last audible sample, 29, is at 1 - 29 / 144 of full level, about 0.799. A voice that
    // reaches the end of its buffer must not skip the fade for its final part.
    EXPECT_NEAR (out.getSample (0, 29), full * (1.0f - 29.0f / 144.0f), 1e-5f);
    EXPECT_EQ (out.getSample (0, 30), 0.0f);
    EXPECT_FALSE (sampler.isPlaying());
}

TEST_F (SamplerTest, AVoiceFinishingMidBlockIsFreeBeforeTheNextBlock)
{
    auto* shortSample = addPad (0, 10);
    sampler.trigger (0, 1.0);
    auto* voice = sampler.getActiveVoices().front();

    const auto out = renderBlocks (1);
    EXPECT_GT (out.getSample (0, 9), 0.0f);
    EXPECT_EQ (out.getSample (0, 10), 0.0f);
    // The voice is returned within the same process() call: idle, without a sample, at the back of
    // the free list, and no longer listening to the sample's parameters.
    EXPECT_EQ (voice->getState(), audio::Voice::idle);
    EXPECT_EQ (voice->getSample(), nullptr);
    EXPECT_EQ (sampler.getFreeVoices().back(), voice);
    EXPECT_FALSE (sampler.isPlaying());
    EXPECT_EQ (shortSample->getNumParameterListeners(), 0);
}

TEST_F (SamplerTest, NoteOffReachesGateVoicesOfThatNumberOnly)
{
    auto* gated = addPad (0, 96000);
    auto* other = addPad (1, 96000);
    // Gate mode is needed for a note off to matter. Both pads have it and both samples last two
    // seconds, so a voice that ends here was ended by the note off.
    gated->setParameter (engine::QuarnSample::gateMode, 1.0);
    gated->setParameter (engine::QuarnSample::release, 0.01);
    other->setParameter (engine::QuarnSample::gateMode, 1.0);
    sampler.trigger (0, 1.0);
    sampler.trigger (1, 1.0);

    sampler.noteOff (0);
    renderBlocks (10); // 640 samples > 480 of release
    EXPECT_EQ (countVoicesOf (gated, sampler.getActiveVoices()), 0);
    EXPECT_EQ (countVoicesOf (other, sampler.getActiveVoices()), 1);
}

TEST_F (SamplerTest, SampleListKeepsItsCapacity)
{
    std::vector<engine::QuarnSample::Ptr> many;
    // One more than the limit, built before counting starts because making samples allocates.
    for (int pad = 0; pad < audio::Sampler::maxSamples + 1; ++pad)
        many.push_back (makeSample (pad, 16));

    quarn_test::ScopedAllocationCount counter;
    for (int pad = 0; pad < audio::Sampler::maxSamples; ++pad)
        ASSERT_TRUE (sampler.addSample (many[(size_t) pad]));
    // A full list must refuse the extra sample rather than grow, which would allocate on the audio
    // thread.
    EXPECT_FALSE (sampler.addSample (many.back()));

    for (int pad = 0; pad < audio::Sampler::maxSamples; ++pad)
        sampler.removeSample (many[(size_t) pad].get());
    // This sample was never added, and removing it must do nothing. The add that follows shows
    // that freed places can be used again.
    sampler.removeSample (many.back().get());
    ASSERT_TRUE (sampler.addSample (many[0]));
    EXPECT_EQ (counter.stop(), 0);
    EXPECT_EQ (sampler.getNumSamples(), 1);
}

TEST_F (SamplerTest, AudioThreadWorkAllocatesNothing)
{
    // One sample played by every voice at once, plus choke groups, stealing, gate releases,
    // every processing stage and extreme pitch.
    auto* crowded = addPad (0, 96000);
    // Answers to every number from 0 to 127, so this sample sounds with each trigger below, along
    // with the pad that has the number.
    crowded->setPadRange (0, 127, 0);
    // The remainder gives two choke groups: odd pads share key 1 and even pads key 0.
    for (int pad = 1; pad < 8; ++pad)
        addPad (pad, 96000)->setChokeKey (pad % 2);

    for (auto& sample : samples)
    {
        sample->setParameter (engine::QuarnSample::pitch, 24.0);
        sample->setParameter (engine::QuarnSample::lowPassCutoff, 3000.0);
        sample->setParameter (engine::QuarnSample::highPassCutoff, 100.0);
        sample->setParameter (engine::QuarnSample::shape, 0.2);
        sample->setParameter (engine::QuarnSample::phaseFlip, 1.0);
        sample->setParameter (engine::QuarnSample::gateMode, 1.0);
        sample->setParameter (engine::QuarnSample::fadeInEnd, 0.01);
        sample->setParameter (engine::QuarnSample::fadeOutStart, 0.5);
        sample->setParameter (engine::QuarnSample::sampleEnd, 1.0);
        sample->setParameter (engine::QuarnSample::randomPitch, 1.0);
        sample->setParameter (engine::QuarnSample::velocityToPitch, 12.0);
        sample->setParameter (engine::QuarnSample::randomTime, 2.0);
        sample->setParameter (engine::QuarnSample::randomFilter, 0.2);
        sample->setParameter (engine::QuarnSample::randomPan, 0.5);
        sample->setParameter (engine::QuarnSample::randomPanMirror, 1.0);
    }

    // Created before the counter, so that its own memory is not counted.
    juce::AudioBuffer<float> out (32, blockSize);
    quarn_test::ScopedAllocationCount counter;

    for (int round = 0; round < 3; ++round)
    {
        // Even steps trigger number 0. Odd steps go through pads 1 to 7, for example i = 9 gives 1
        // + 9 % 7 = 3. Velocities run from 0.0 to 0.9.
        for (int i = 0; i < 48; ++i)
            sampler.trigger (i % 2 == 0 ? 0 : 1 + i % 7, (double) (i % 10) / 10.0);

        for (int block = 0; block < 20; ++block)
        {
            out.clear();
            sampler.process ({ &out, 0, blockSize }, nullptr);

            // Six blocks in, the gates are released, so release and ordinary playback both run
            // under the counter.
            if (block == 5)
                for (int pad = 0; pad < 8; ++pad)
                    sampler.noteOff (pad);
        }

        // Pitch goes to -24, 0 and 24 in turn while voices may still sound, so the change reaches
        // running voices. Only round 1 cuts pad 1's voices at once; the others fade them.
        crowded->setParameter (engine::QuarnSample::pitch, -24.0 + round * 24.0);
        sampler.stopVoicesOfSample (samples[1].get(), round == 1);
    }

    sampler.stopAllVoices();
    EXPECT_EQ (counter.stop(), 0);
    EXPECT_EQ (crowded->getNumParameterListeners(), 0);
}

TEST_F (SamplerTest, SameEventsInOneBlockOrManyGiveTheSameAudio)
{
    // Random amounts stay at zero: which voice (and so which generator) a trigger gets
    // depends on when earlier voices finished, not only on the audio.
    auto renderWith = [] (const std::vector<int>& blocks)
    {
        audio::Sampler local (seededFactory());
        // Prepared for the largest size in the list. Cutting at events only makes blocks shorter.
        local.prepareToPlay (*std::max_element (blocks.begin(), blocks.end()), rate);

        std::vector<engine::QuarnSample::Ptr> pads;
        for (int pad = 0; pad < 3; ++pad)
        {
            pads.push_back (makeSample (pad, 4000, 0.3f + 0.2f * (float) pad));
            pads.back()->setParameter (engine::QuarnSample::pitch, 2.0 * pad);
            pads.back()->setParameter (engine::QuarnSample::shape, 0.2 + 0.3 * pad);
            pads.back()->setParameter (engine::QuarnSample::lowPassCutoff, 4000.0);
            pads.back()->setParameter (engine::QuarnSample::velocityToTime, 1.0 + pad);
            // Pads 0 and 2 go to bus 0 and pad 1 to bus 1, so both pairs of output channels are
            // compared.
            pads.back()->setOutputChannel (pad % 2);
            local.addSample (pads.back());
        }
        // Pads 1 and 2 choke each other, so the event at 301 cuts off the one at 300 a single
        // sample after it began.
        pads[2]->setChokeKey (7);
        pads[1]->setChokeKey (7);

        // Events land on fixed samples; blocks are cut there as a host would.
        const std::vector<std::pair<int, int>> events { { 0, 0 }, { 300, 1 }, { 301, 2 }, { 1000, 0 }, { 2500, 1 } };
        juce::AudioBuffer<float> out (4, 6000);
        out.clear();

        int done = 0;
        size_t next = 0, event = 0;
        while (done < 6000)
        {
            auto size = std::min (blocks[next++ % blocks.size()], 6000 - done);

            // Comparing for equality is enough, because the cut below makes a block start at each
            // event. With blocks of 64, the block at 256 is cut to 44 samples, the event at 300
            // fires, and the next block is one sample long. Triggering first also means the next
            // event lies after done, so size cannot become zero and the loop moves on.
            while (event < events.size() && events[event].first == done)
                local.trigger (events[event++].second, 0.8);

            if (event < events.size() && events[event].first < done + size)
                size = events[event].first - done;

            local.process ({ &out, done, size }, nullptr);
            done += size;
        }

        return out;
    };

    // The reference run is cut only at events, into 300, 1, 699, 1500 and 3500 samples. The two
    // level checks make sure that both buses sound, as comparing silence would prove nothing.
    const auto whole = renderWith ({ 6000 });
    EXPECT_GT (whole.getMagnitude (0, 0, 6000), 0.1f);
    EXPECT_GT (whole.getMagnitude (2, 0, 6000), 0.1f);

    // One size is regular, one mixes very short and odd lengths, and one is long, so state carried
    // between blocks is tested at many different positions.
    for (const auto& blocks : { std::vector<int> { 64 }, std::vector<int> { 1, 511, 33 }, std::vector<int> { 512 } })
    {
        const auto split = renderWith (blocks);
        for (int channel = 0; channel < 4; ++channel)
            for (int i = 0; i < 6000; ++i)
                ASSERT_NEAR (whole.getSample (channel, i), split.getSample (channel, i), 1e-5f)
                    << "channel " << channel << " sample " << i << " blocks " << blocks[0];
    }
}
