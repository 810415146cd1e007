/*
 * Keeps a sequence's length, grid and channels consistent with each other. Value guards correct a
 * stored length or resolution as it is announced, and the getters for resolution and ticks check
 * again when read. Changes of length are made in two stages, first the clip's and channels'
 * lengths, then the notes, with beats converted to ticks in between. Work on single notes is
 * mostly handed to SequenceChannel.
 */
#include "SequenceClip.h"

#include "StepGrid.h"

#include <limits>

namespace model
{
SequenceClip::SequenceClip() : DataGroup (ids::sequenceClip::type, currentSchemaVersion)
{
    addDataValue (&name, true);
    addDataValue (&lengthBeats, true);
    addDataValue (&stepResolution, true);
    addDataValue (&ppq, true);
    addDataValue (&bpmOriginal, true);
    addDataValue (&mirrorEdit, true);
    addDataValue (&selectedChannels, false);
    addDataValue (&globalShuffle, true);
    addDataValue (&record, false);
    addDataValue (&generateSequenceOption, true);
    addDataValue (&generatePatternOption, true);

    addValueGuards();
}

void SequenceClip::addValueGuards()
{
    // The old handles go first, so that running this again replaces the guards instead of doubling
    // them.
    ownCallbacks.clear();

    // Stored data may carry a resolution the grid does not offer or a length of no steps:
    // both would break the divisions and loops that walk the grid.
    stepResolution.addCallback (ownCallbacks, [this] (juce::var& announced)
                                {
                                    if (! isAllowedStepResolution (static_cast<int> (announced)))
                                    {
                                        // Both the announced and the stored value are replaced, so
                                        // later readers of either see the default resolution.
                                        announced = defaultStepResolution;
                                        stepResolution.setValue (defaultStepResolution, &guardTag);
                                    }
                                },
                                &guardTag);

    lengthBeats.addCallback (ownCallbacks, [this] (juce::var& announced)
                             {
                                 const double beats = announced;
                                 const auto clamped = clampLengthToStep (beats, finestStepBeats);

                                 if (clamped != beats)
                                 {
                                     announced = clamped;
                                     lengthBeats.setValue (clamped, &guardTag);
                                 }
                             },
                             &guardTag);
}

SequenceClip::~SequenceClip() = default;

juce::String SequenceClip::getDescription() const
{
    return "A sequencer made up of multiple channels.\n\nCHILDREN: SequenceChannel";
}

int SequenceClip::getStepResolution() const
{
    const int resolution = stepResolution.getValue();
    // Checked on reading too, so callers that derive a step length from the result do not depend
    // on the guard having run.
    return isAllowedStepResolution (resolution) ? resolution : defaultStepResolution;
}

int SequenceClip::getTicksPerBeat() const
{
    const int ticks = ppq.getValue();
    return ticks > 0 ? ticks : defaultTicksPerBeat;
}

void SequenceClip::rotateNotes (float amountBeats, const void* sender)
{
    const auto ticksPerBeat = getTicksPerBeat();
    const auto clipLength = static_cast<float> (static_cast<double> (lengthBeats.getValue()));
    const auto channels = getChannels();

    // Each channel records an undo action of its own here. The loop they wrap in is the clip's
    // length, not the channel's.
    for (auto channel = channels.rbegin(); channel != channels.rend(); ++channel)
        (*channel)->rotateNotes (amountBeats, clipLength, ticksPerBeat, sender);
}

void SequenceClip::shrinkLength (double newLength, const void* sender)
{
    const double current = lengthBeats.getValue();
    newLength = clampLengthToStep (newLength, getStepLengthBeats (getStepResolution()));

    // Written as a negated comparison so that a NaN length also ends here, as does a length that
    // would not shorten the clip.
    if (! (newLength < current))
        return;

    lengthBeats.setValue (newLength, sender);

    const auto channels = getChannels();

    // Channels that are already shorter keep their length; only those reaching past the new end
    // are pulled in.
    for (auto* channel : channels)
        if (static_cast<double> (channel->lengthBeats.getValue()) > newLength)
            channel->lengthBeats.setValue (newLength, sender);

    // At 960 ticks a beat, 4 beats end at tick 3840. A note from 3600 to 4000 is then cut to 3840,
    // and one starting at 3840 is removed.
    const auto endTick = static_cast<int> (getTicksPerBeat() * newLength);

    for (auto* channel : channels)
    {
        // Indices are collected first and removed afterwards from the highest down; removing
        // inside the loop would shift the children it has yet to look at.
        std::vector<int> marked;

        for (int index = 0; index < channel->getNumChildGroups(); ++index)
        {
            auto* n = dynamic_cast<Note*> (channel->getChildGroup (index));

            if (n == nullptr)
                continue;

            const int s = n->start.getValue();
            const int e = n->end.getValue();

            if (s >= endTick)
                marked.push_back (index);
            else if (s < endTick && endTick < e)
                n->end.setValue (endTick, sender);
        }

        for (auto index = marked.rbegin(); index != marked.rend(); ++index)
            channel->removeChildGroup (*index, nullptr);
    }
}

void SequenceClip::growLength (double newLength, const void* sender)
{
    const double current = lengthBeats.getValue();

    // An infinite length must not pass, as repeatNotes counts its copies from the ratio of the two
    // lengths.
    if (! (newLength > current) || ! std::isfinite (newLength))
        return;

    lengthBeats.setValue (newLength, sender);

    const auto channels = getChannels();

    // Only channels exactly as long as the clip was grow with it, so a channel with a loop length
    // of its own keeps it. The comparison uses the length read before the clip's was changed.
    for (auto* channel : channels)
        if (static_cast<double> (channel->lengthBeats.getValue()) == current)
            channel->lengthBeats.setValue (newLength, sender);

    const double ticksPerBeat = getTicksPerBeat();

    // repeatNotes works in ticks: growing from 4 to 8 beats at 960 ticks passes 3840 and 7680,
    // which makes one further copy.
    for (auto* channel : channels)
        channel->repeatNotes (ticksPerBeat * current, ticksPerBeat * newLength, sender);
}

void SequenceClip::clearSequence (const void* sender)
{
    // The clip's own length survives the clearing and is given to the channels, so they all loop
    // together again afterwards.
    const double clipLength = lengthBeats.getValue();
    const auto channels = getChannels();

    for (auto channel = channels.rbegin(); channel != channels.rend(); ++channel)
    {
        (*channel)->clearNotes (sender);
        (*channel)->lengthBeats.setValue (clipLength, sender);
        (*channel)->targetCategory.setValue ((*channel)->targetCategory.getDefaultValue(), sender);
        (*channel)->nudge.setValue ((*channel)->nudge.getDefaultValue(), sender);
    }

    globalShuffle.setValue (globalShuffle.getDefaultValue(), sender);
}

double SequenceClip::getMinimumChannelLength() const
{
    return getMinimumChannelLength (getChannels());
}

double SequenceClip::getMinimumChannelLength (const std::vector<SequenceChannel*>& channels)
{
    // Without channels the result is the largest double, so callers should make sure there is at
    // least one.
    auto minimum = std::numeric_limits<double>::max();

    for (auto* channel : channels)
        minimum = std::min (minimum, static_cast<double> (channel->lengthBeats.getValue()));

    return minimum;
}
} // namespace model
