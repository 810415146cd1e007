#pragma once

#include <juce_core/juce_core.h>

namespace model
{
class DrumKit;
class Sample;
class SequenceChannel;
class SequenceClip;

/** Which pads and sequencer channels make sound, given the kit's mutes and solos: while any
    pad is soloed only the soloed pads sound, otherwise every pad that is not muted. A channel
    is audible when it plays a pad with a sample that sounds and has a note within its length. */
struct AudibleChannels
{
    static bool isAnyPadSoloed (const DrumKit& kit);

    /** Silenced by a solo elsewhere or by its own mute. */
    static bool isSilenced (const Sample& pad, bool anyPadSoloed);

    static bool hasNotesWithinLength (const SequenceClip& clip, const SequenceChannel& channel);

    /** The pad the channel plays; null without a channel or a pad at its target. */
    static Sample* findPad (const DrumKit& kit, const SequenceChannel* channel);

    /** The audible ones among the clip's first count channels, one bit per channel. */
    static juce::BigInteger find (const SequenceClip& clip, const DrumKit& kit, int count);
};
} // namespace model
