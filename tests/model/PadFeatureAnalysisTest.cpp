// The analysis of a pad's loaded sound for its features, as the model runs it beside the
// message thread.
#include "audio/ReferenceCountedBuffer.h"
#include "model/PadFeatureAnalysis.h"
#include "model/Sample.h"
#include "support/TestHelpers.h"

#include <gtest/gtest.h>

#include <cmath>
#include <optional>

namespace
{
/** A pad holding half a second of decaying noise. */
struct LoadedPad
{
    LoadedPad()
    {
        constexpr int length = 22050;
        // The Ptr shares ownership with loadedBuffer, so the sound outlives this constructor.
        audio::ReferenceCountedBuffer::Ptr hit = new audio::ReferenceCountedBuffer ("hit", 1, length, 44100.0);
        // A fixed seed gives the same noise in every run.
        juce::Random random (7);
        // nextFloat() lies in 0 to 1, so the samples span -1 to 1 before the decay, which falls
        // from 1 to about 0.0003 (e to the power -8) at the end.
        for (int i = 0; i < length; ++i)
            hit->getAudio().setSample (0, i, (random.nextFloat() * 2.0f - 1.0f) * std::exp (-8.0f * (float) i / (float) length));
        pad.loadedBuffer = hit;
    }

    // Waits until no job runs, then pumps messages a little longer so that a callback posted by a
    // finished job has its chance to arrive. A failed ASSERT here leaves only this function, not
    // the calling test.
    static void settleJobs()
    {
        ASSERT_TRUE (quarn_test::pumpUntil ([] { return data::JobThreads::getInstance()->getNumRunning() == 0; }, 20000));
        quarn_test::pumpMessages (30);
    }

    model::Sample pad;
};
} // namespace

TEST (PadFeatureAnalysis, TheFeaturesBecomeThePadsOnALaterTurn)
{
    LoadedPad p;
    model::PadFeatureAnalysis analysis;
    std::vector<bool> results;
    analysis.start (p.pad, [&results] (bool analysed, const juce::String& reason)
    {
        EXPECT_EQ (reason, "");
        results.push_back (analysed);
    });
    // No message has been pumped since start(), so a result delivered on a later turn cannot be
    // here yet.
    EXPECT_TRUE (analysis.isRunning());
    EXPECT_TRUE (p.pad.featureVector.empty()) << "the pad is analysed beside the message thread";

    ASSERT_TRUE (quarn_test::pumpUntil ([&results] { return ! results.empty(); }, 20000));
    EXPECT_EQ (results, std::vector<bool> { true });
    EXPECT_FALSE (p.pad.featureVector.empty());
    EXPECT_FALSE (analysis.isRunning());
}

TEST (PadFeatureAnalysis, APadWithoutSoundSaysWhyAndKeepsNoFeatures)
{
    model::Sample silent;
    model::PadFeatureAnalysis analysis;
    std::optional<std::pair<bool, juce::String>> result;
    analysis.start (silent, [&result] (bool analysed, const juce::String& reason) { result = std::pair (analysed, reason); });
    ASSERT_TRUE (quarn_test::pumpUntil ([&result] { return result.has_value(); }, 20000));
    EXPECT_FALSE (result->first);
    EXPECT_NE (result->second, "");
    EXPECT_TRUE (silent.featureVector.empty());
}

TEST (PadFeatureAnalysis, ACancelledOrDestroyedAnalysisLeavesThePadAlone)
{
    LoadedPad p;
    auto calls = 0;
    {
        // Goes out of scope with its analysis just started, so the destructor has to drop the
        // callback.
        model::PadFeatureAnalysis destroyed;
        destroyed.start (p.pad, [&calls] (bool, const juce::String&) { ++calls; });
    }
    model::PadFeatureAnalysis cancelled;
    cancelled.start (p.pad, [&calls] (bool, const juce::String&) { ++calls; });
    cancelled.cancel();
    EXPECT_FALSE (cancelled.isRunning());

    // A count of zero means something only after the jobs have ended and their messages were
    // pumped.
    p.settleJobs();
    EXPECT_EQ (calls, 0);
    EXPECT_TRUE (p.pad.featureVector.empty());
}
