/*
 * Works out which sequencer channels would be heard, without changing the model. find() looks up
 * the solo state once for the whole kit, because one soloed pad silences the others, and then
 * combines the remaining tests for each channel.
 */
#include "AudibleChannels.h"

#include "model/DrumKit.h"
#include "model/Note.h"
#include "model/Sample.h"
#include "model/SequenceChannel.h"
#include "model/SequenceClip.h"

namespace model
{
bool AudibleChannels::isAnyPadSoloed (const DrumKit& kit)
{
    for (const auto* pad : kit.getChildrenOfType<Sample>())
        if (static_cast<int> (pad->soloState.getValue()) == Sample::soloed)
            return true;
    return false;
}

bool AudibleChannels::isSilenced (const Sample& pad, bool anyPadSoloed)
{
    // A solo overrides the pad's own mute: a pad that is both soloed and muted still sounds.
    return anyPadSoloed ? static_cast<int> (pad.soloState.getValue()) != Sample::soloed : static_cast<bool> (pad.mute.getValue());
}

bool AudibleChannels::hasNotesWithinLength (const SequenceClip& clip, const SequenceChannel& channel)
{
    // The length is in ticks: 960 ppq and 8 beats give 7680, so a note starting at 7679 counts and
    // one at 7680 does not.
    const auto length = static_cast<double> (clip.ppq.getValue()) * static_cast<double> (channel.lengthBeats.getValue());
    for (const auto* note : channel.getNotes())
        if (static_cast<double> (note->start.getValue()) < length)
            return true;
    return false;
}

Sample* AudibleChannels::findPad (const DrumKit& kit, const SequenceChannel* channel)
{
    if (channel == nullptr)
        return nullptr;
    return kit.getChildOfTypeAt<Sample> (static_cast<int> (channel->target.getValue()));
}

juce::BigInteger AudibleChannels::find (const SequenceClip& clip, const DrumKit& kit, int count)
{
    const auto channels = clip.getChannels();
    const auto anySolo = isAnyPadSoloed (kit);
    juce::BigInteger bits;
    for (int i = 0; i < count && i < (int) channels.size(); ++i)
    {
        // A null channel yields a null pad, which ends the condition below before the channel is
        // dereferenced.
        const auto* pad = findPad (kit, channels[(size_t) i]);
        // A pad without a sample cannot be chosen for the export, so its bit stays clear.
        if (pad != nullptr && pad->samplePath.getValue().toString().isNotEmpty() && ! isSilenced (*pad, anySolo)
            && hasNotesWithinLength (clip, *channels[(size_t) i]))
            bits.setBit (i);
    }
    return bits;
}
} // namespace model
