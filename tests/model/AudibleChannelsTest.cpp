// Which channels an export takes by default: those that make sound, given mutes and solos.
#include "SequenceFixtures.h"

#include "model/AudibleChannels.h"
#include "model/DrumKit.h"
#include "model/Sample.h"

#include <gtest/gtest.h>

namespace audible_channels_test
{
/** Six channels playing pads 0 to 5; each pad holds a sample but pad 2; each channel has a
    note at its start but channel 3, whose only note lies past its length, and channel 4. */
struct Kit
{
    // Both members are already built when the body runs. Without further changes, channels 0, 1
    // and 5 are audible: 2 lacks a sample, 3 has no note within its length and 4 has no notes.
    Kit()
    {
        for (int i = 0; i < 6; ++i)
        {
            auto* pad = kit.addChildGroup (std::make_unique<model::Sample>(), nullptr);
            if (i != 2)
                pad->samplePath.setValue ("/samples/" + juce::String (i) + ".wav", nullptr);
        }
        for (int i = 0; i < 6; ++i)
        {
            auto* channel = sequencer.channel (i);
            channel->lengthBeats.setValue (4.0, nullptr);
            // The length is in beats and note positions are in ticks. At 960 ticks a beat, channel
            // 3's note starts at 3840, exactly where its four beats end, which must already count
            // as outside.
            const auto ppq = static_cast<int> (sequencer.clip->ppq.getValue());
            if (i == 3)
                channel->addNote (36, 4 * ppq, 4 * ppq + 10, 1.0f, nullptr);
            else if (i != 4)
                channel->addNote (36, 0, 10, 1.0f, nullptr);
        }
    }

    // Dereferences the lookup unchecked, so the index must be between 0 and 5.
    model::Sample& pad (int index) { return *kit.getChildOfTypeAt<model::Sample> (index); }

    // Writes the channel set in binary with channel 0 rightmost and no leading zeros. Channels 0,
    // 1 and 5 give 1 + 2 + 32 = 35, or "100011"; channel 1 alone gives "10".
    juce::String audible() const { return model::AudibleChannels::find (*sequencer.clip, kit, 6).toString (2); }

    sequence_fixtures::LiveSequencer sequencer { 6 };
    model::DrumKit kit;
};
} // namespace audible_channels_test

TEST (AudibleChannels, OnlyChannelsOfSoundingPadsWithNotesInTheirLengthAreAudible)
{
    using audible_channels_test::Kit;

    struct Case
    {
        const char* name;
        // A plain function pointer suffices because the lambdas capture nothing and work on the
        // kit passed to them.
        void (*change) (Kit&);
        const char* bits; // channel 5 first
    };
    // In the solo row, pad 0 has state 2 and still falls silent, so state 1 alone counts as
    // soloed. In the last row the solo on pad 2 adds nothing, leaving channel 5 as "100000".
    const Case cases[] = {
        { "nothing muted or soloed", [] (Kit&) {}, "100011" },
        { "a muted pad", [] (Kit& k) { k.pad (1).mute.setValue (true, nullptr); }, "100001" },
        { "a soloed pad silences the others, its own mute aside",
          [] (Kit& k)
          {
              k.pad (1).mute.setValue (true, nullptr);
              k.pad (1).soloState.setValue (1, nullptr);
              k.pad (0).soloState.setValue (2, nullptr);
          },
          "10" },
        { "a soloed pad without a sample sounds nothing",
          [] (Kit& k)
          {
              k.pad (2).soloState.setValue (1, nullptr);
              k.pad (5).soloState.setValue (1, nullptr);
          },
          "100000" },
    };

    for (const auto& c : cases)
    {
        // A new kit for each case keeps the mutes and solos of one row out of the next.
        Kit k;
        c.change (k);
        EXPECT_EQ (k.audible(), c.bits) << c.name;
    }
}

// With no pad soloed, the pad's mute decides. Once one is soloed the mute is ignored and a pad is
// silenced unless its own state is 1, so a muted pad with state 1 is heard.
TEST (AudibleChannels, SilencedFollowsTheSoloWhileAnyPadIsSoloed)
{
    struct Case { bool muted; int solo; bool anySoloed; bool silenced; };
    const Case cases[] = { { false, 0, false, false }, { true, 0, false, true },   { true, 1, true, false },
                           { false, 0, true, true },   { false, 2, true, true },   { false, 1, true, false } };
    for (const auto& c : cases)
    {
        model::Sample pad;
        pad.mute.setValue (c.muted, nullptr);
        pad.soloState.setValue (c.solo, nullptr);
        EXPECT_EQ (model::AudibleChannels::isSilenced (pad, c.anySoloed), c.silenced) << c.muted << " " << c.solo << " " << c.anySoloed;
    }

    audible_channels_test::Kit k;
    EXPECT_FALSE (model::AudibleChannels::isAnyPadSoloed (k.kit));
    // State 2 must not count as a solo, or this one pad would silence the rest of the kit.
    k.pad (4).soloState.setValue (2, nullptr);
    EXPECT_FALSE (model::AudibleChannels::isAnyPadSoloed (k.kit));
    k.pad (3).soloState.setValue (1, nullptr);
    EXPECT_TRUE (model::AudibleChannels::isAnyPadSoloed (k.kit));
}
