/*
 * Checks a sample's parameters, play length and rendering, mostly with a ramp buffer whose values
 * reveal which frame was read. Parameters are set by id and reported to listeners, and a new
 * listener is first told all current values. The sampleEnd parameter is in seconds and needs a
 * buffer's rate to become a number of samples, so it can be set before or after setBuffer.
 * Rendering then fills a region of an output buffer from a given position, forwards or backwards,
 * with silence outside the playable part.
 */
#include "engine/QuarnSample.h"

#include <gtest/gtest.h>

#include <vector>

namespace
{
/** A buffer whose frame i holds i + 1 on the left and -(i + 1) on the right. */
audio::ReferenceCountedBuffer::Ptr makeRampBuffer (int length, double rate)
{
    audio::ReferenceCountedBuffer::Ptr buffer = new audio::ReferenceCountedBuffer ("ramp", 2, length, rate);

    for (int i = 0; i < length; ++i)
    {
        // Starting at 1 keeps frame 0 distinct from silence, and the opposite sign on the right
        // exposes swapped channels.
        buffer->getAudio().setSample (0, i, (float) (i + 1));
        buffer->getAudio().setSample (1, i, (float) -(i + 1));
    }

    return buffer;
}

struct RecordingListener : audio::SampleBase::ParameterListener
{
    void parameterChanged (int id, double value) override { calls.emplace_back (id, value); }
    std::vector<std::pair<int, double>> calls;
};

std::vector<float> renderLeft (engine::QuarnSample& sample, int position, int count)
{
    juce::AudioBuffer<float> out (2, count);
    out.clear();
    sample.render (position, { &out, 0, count });
    // The two pointers form a range, so the samples are copied into the vector before the local
    // buffer goes.
    return { out.getReadPointer (0), out.getReadPointer (0) + count };
}
} // namespace

TEST (QuarnSampleParameters, DefaultsAndIdsOutsideTheTableAreIgnored)
{
    engine::QuarnSample::Ptr sample = new engine::QuarnSample ("kick.wav");
    EXPECT_EQ (sample->getNumParameters(), 33);
    ASSERT_EQ (sample->getParameters().size(), 33u);
    EXPECT_EQ (sample->getName(), "kick.wav");
    EXPECT_DOUBLE_EQ (sample->getParameters()[engine::QuarnSample::lowPassCutoff], 22000.0);
    EXPECT_DOUBLE_EQ (sample->getParameters()[engine::QuarnSample::filterResonance], 0.7071067811865475);
    EXPECT_DOUBLE_EQ (sample->getParameters()[engine::QuarnSample::shapeCurve], 0.6665999889373779);
    EXPECT_DOUBLE_EQ (sample->getParameters()[engine::QuarnSample::velocityPitchSnap], 1.0);
    EXPECT_EQ (sample->getChokeKey(), -1);
    EXPECT_EQ (sample->getOutputChannel(), 0);
    EXPECT_EQ (sample->getPadRange().lowest, 0);
    EXPECT_EQ (sample->getPadRange().highest, 127);
    EXPECT_EQ (sample->getIndex(), -1);

    RecordingListener listener;
    sample->addParameterListener (&listener);
    // Adding the listener has already delivered all 33 values; clearing them leaves only what the
    // calls below cause.
    listener.calls.clear();

    const auto before = sample->getParameters();
    // Valid ids run from 0 to 32, so 33 and -1 are the nearest ones outside.
    sample->setParameter (33, 5.0);
    sample->setParameter (-1, 5.0);
    EXPECT_TRUE (listener.calls.empty());
    EXPECT_EQ (sample->getParameters(), before);

    sample->setParameter (engine::QuarnSample::pan, 0.25);
    ASSERT_EQ (listener.calls.size(), 1u);
    EXPECT_EQ (listener.calls[0], std::make_pair (2, 0.25));
    sample->removeParameterListener (&listener);
}

TEST (QuarnSampleParameters, NewListenerHearsEveryValueInOrder)
{
    engine::QuarnSample::Ptr sample = new engine::QuarnSample ("snare");
    // Changed before the listener joins, to show that it hears current values and not the
    // defaults; pitch is id 3.
    sample->setParameter (engine::QuarnSample::pitch, 3.0);

    RecordingListener listener;
    sample->addParameterListener (&listener);

    ASSERT_EQ (listener.calls.size(), 33u);
    for (int id = 0; id < 33; ++id)
    {
        EXPECT_EQ (listener.calls[(size_t) id].first, id);
        EXPECT_EQ (listener.calls[(size_t) id].second, sample->getParameters()[(size_t) id]);
    }
    EXPECT_EQ (listener.calls[3].second, 3.0);

    sample->removeParameterListener (&listener);
    listener.calls.clear();
    sample->setParameter (engine::QuarnSample::gain, 0.5);
    EXPECT_TRUE (listener.calls.empty());
}

TEST (QuarnSampleParameters, ListenerListHoldsAVoiceOfEverySamplerVoiceAndNoMore)
{
    engine::QuarnSample::Ptr sample = new engine::QuarnSample ("hat");
    // One recorder more than the list can hold. The vector is not resized afterwards, so the
    // addresses handed out stay valid.
    std::vector<RecordingListener> listeners (audio::SampleBase::maxListeners + 1);

    for (int i = 0; i < audio::SampleBase::maxListeners; ++i)
        EXPECT_TRUE (sample->addParameterListener (&listeners[(size_t) i]));

    EXPECT_FALSE (sample->addParameterListener (&listeners.back()));
    EXPECT_TRUE (listeners.back().calls.empty());
    EXPECT_EQ (sample->getNumParameterListeners(), audio::SampleBase::maxListeners);

    // This includes the refused listener, so removing one that is not in the list must be accepted
    // too.
    for (auto& listener : listeners)
        sample->removeParameterListener (&listener);

    EXPECT_EQ (sample->getNumParameterListeners(), 0);
}

TEST (QuarnSamplePlayLength, SecondsBecomeSamplesClampedToTheBuffer)
{
    struct Case
    {
        double seconds;
        int expectedSamples;
    };

    // At 44100 Hz, 0.5 s is 22050 samples, while 2 s would be 88200 and is cut to the buffer's
    // 44100. A value of -1 means no limit and stays -1, which keeps it apart from a length of 0.
    for (const auto& c : { Case { 0.5, 22050 }, Case { -1.0, -1 }, Case { 2.0, 44100 }, Case { 0.0, 0 } })
    {
        engine::QuarnSample::Ptr sample = new engine::QuarnSample ("tom");
        sample->setBuffer (makeRampBuffer (44100, 44100.0));
        sample->setParameter (engine::QuarnSample::sampleEnd, c.seconds);
        EXPECT_EQ (sample->getPlayLengthSamples(), c.expectedSamples) << c.seconds;
    }

    engine::QuarnSample::Ptr sample = new engine::QuarnSample ("tom");
    sample->setBuffer (makeRampBuffer (44100, 44100.0));
    sample->setParameter (engine::QuarnSample::sampleEnd, 0.5);
    // A position equal to the play length does not count as finished yet; the next one does.
    EXPECT_FALSE (sample->isFinished (22050));
    EXPECT_TRUE (sample->isFinished (22051));

    // Rendering stops at the play length.
    const auto tail = renderLeft (*sample, 22040, 20);
    // Output 9 is frame 22040 + 9 = 22049, which holds 22050 and is the last one inside the play
    // length.
    EXPECT_EQ (tail[9], 22050.0f);
    EXPECT_EQ (tail[10], 0.0f);
    EXPECT_EQ (tail[19], 0.0f);

    // Without a limit the buffer's 44100 frames set the end, with the same one-sample margin.
    sample->setParameter (engine::QuarnSample::sampleEnd, -1.0);
    EXPECT_FALSE (sample->isFinished (44100));
    EXPECT_TRUE (sample->isFinished (44101));
}

TEST (QuarnSamplePlayLength, PendingLengthIsAppliedWhenTheBufferArrives)
{
    engine::QuarnSample::Ptr sample = new engine::QuarnSample ("clap");
    // There is no rate yet to convert 0.25 s with, so the length reads -1 until the 48000 Hz
    // buffer turns it into 12000.
    sample->setParameter (engine::QuarnSample::sampleEnd, 0.25);
    EXPECT_TRUE (sample->isPlayLengthPending());
    EXPECT_EQ (sample->getPlayLengthSamples(), -1);
    EXPECT_EQ (sample->getSampleRate(), -1.0);
    EXPECT_EQ (sample->getLengthInSamples(), 0);

    sample->setBuffer (makeRampBuffer (48000, 48000.0));
    EXPECT_FALSE (sample->isPlayLengthPending());
    EXPECT_EQ (sample->getPlayLengthSamples(), 12000);
    EXPECT_EQ (sample->getSampleRate(), 48000.0);
}

TEST (QuarnSampleRender, WithoutBufferSilenceAndFinished)
{
    engine::QuarnSample::Ptr sample = new engine::QuarnSample ("empty");
    juce::AudioBuffer<float> out (2, 16);
    // The output is deliberately not cleared and holds a 7, so a render that returned without
    // writing, or added to the output, would fail.
    out.getWritePointer (0)[3] = 7.0f;
    sample->render (0, { &out, 0, 16 });
    EXPECT_EQ (out.getMagnitude (0, 16), 0.0f);
    EXPECT_TRUE (sample->isFinished (0));
}

TEST (QuarnSampleRender, ReadPositionsTable)
{
    struct Case
    {
        const char* name;
        int position;
        bool reverse;
        double playLength;
        std::vector<std::pair<int, float>> expected; // output index, left value
    };

    // A negative position is a delay: from -10, output 10 plays frame 0 and output 63 plays frame
    // 53, which holds 54. In reverse, position p reads the value 1000 - p, so 900 starts at 100
    // and reaches 1 at output 99.
    const std::vector<Case> cases {
        { "far delay is silent", -100, false, -1.0, { { 0, 0.0f }, { 63, 0.0f } } },
        { "short delay then audio", -10, false, -1.0, { { 9, 0.0f }, { 10, 1.0f }, { 63, 54.0f } } },
        { "forward from the middle", 100, false, -1.0, { { 0, 101.0f }, { 63, 164.0f } } },
        { "reverse starts at the final frame", 0, true, -1.0, { { 0, 1000.0f }, { 1, 999.0f }, { 63, 937.0f } } },
        { "reverse further on", 900, true, -1.0, { { 0, 100.0f }, { 99, 1.0f }, { 100, 0.0f } } },
        // 0.25 s of a 1000-frame, 1000 Hz buffer: the last 250 frames, backwards.
        { "reverse with play length", 200, true, 0.25, { { 0, 800.0f }, { 49, 751.0f }, { 50, 0.0f } } },
        { "forward past the end", 990, false, -1.0, { { 9, 1000.0f }, { 10, 0.0f } } },
    };

    for (const auto& c : cases)
    {
        engine::QuarnSample::Ptr sample = new engine::QuarnSample ("ramp");
        sample->setBuffer (makeRampBuffer (1000, 1000.0));
        sample->setParameter (engine::QuarnSample::reverse, c.reverse ? 1.0 : 0.0);
        sample->setParameter (engine::QuarnSample::sampleEnd, c.playLength);
        EXPECT_EQ (sample->isReversed(), c.reverse);

        // Grows beyond 64 when a case looks further, as with index 100. This relies on the last
        // expected pair having the highest index.
        const auto count = std::max (64, c.expected.back().first + 1);
        juce::AudioBuffer<float> out (2, count);
        out.clear();
        sample->render (c.position, { &out, 0, count });

        for (const auto& [index, value] : c.expected)
        {
            EXPECT_EQ (out.getSample (0, index), value) << c.name << " at " << index;
            // For silence this compares with -0.0f, which equals 0.0f.
            EXPECT_EQ (out.getSample (1, index), -value) << c.name << " at " << index;
        }
    }
}

TEST (QuarnSampleRender, RegionOffsetIsRespected)
{
    engine::QuarnSample::Ptr sample = new engine::QuarnSample ("ramp");
    sample->setBuffer (makeRampBuffer (100, 1000.0));

    juce::AudioBuffer<float> out (2, 32);
    out.clear();
    for (int i = 0; i < 32; ++i)
        out.setSample (0, i, -5.0f);

    // The 16 frames land on outputs 8 to 23 with values 1 to 16; the markers at 7 and 24 show that
    // samples beside the region are left alone.
    sample->render (0, { &out, 8, 16 });
    EXPECT_EQ (out.getSample (0, 7), -5.0f);
    EXPECT_EQ (out.getSample (0, 8), 1.0f);
    EXPECT_EQ (out.getSample (0, 23), 16.0f);
    EXPECT_EQ (out.getSample (0, 24), -5.0f);
}
