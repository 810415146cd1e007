/*
 * Edits the notes of one sequencer row, which are held as child groups: adding, clearing, rotating
 * and repeating them, and reducing their starts to a 32-step mask. Ids for new notes come from the
 * shared counter nextUuid, so code that adds notes with ids of its own must also move that
 * counter. Rotation has two layers: applyRotation writes the new places and announces them once,
 * and rotateNotes wraps it for the user and records an undo action. That action looks the channel
 * up again by id and generation, and it depends on being recorded after the value changes.
 */
#include "SequenceChannel.h"

#include "StepGrid.h"
#include "data/UndoManager.h"

#include <cmath>

namespace model
{
namespace
{
/** Wraps into [0, length) in one step, so that no offset, however large, loops for long. */
std::int64_t wrapTick (std::int64_t tick, std::int64_t length) noexcept
{
    // The remainder takes the sign of the tick, so a negative one needs one length added: with a
    // length of 3840, -240 stays -240 here and becomes 3600.
    const auto wrapped = tick % length;
    return wrapped < 0 ? wrapped + length : wrapped;
}

/** Keeps a stored length at one step or more wherever it comes from: a length of zero would
    make the player's and the editors' loops endless. */
void guardLength (data::DataValue& value, data::CallbackHandles& handles, const void* tag)
{
    // The lambda keeps a reference to the value, so the handles must not outlive it. The channel
    // declares its handles after its values, and they are therefore destroyed first.
    value.addCallback (handles, [&value, tag] (juce::var& announced)
                       {
                           const double beats = announced;
                           const auto clamped = clampLengthToStep (beats, finestStepBeats);

                           if (clamped != beats)
                           {
                               // The announced value is corrected as well as the stored one,
                               // because whoever reads it from this callback on would otherwise
                               // still work with the rejected length.
                               announced = clamped;
                               value.setValue (clamped, tag);
                           }
                       },
                       tag);
}
} // namespace

SequenceChannel::SequenceChannel() : DataGroup (ids::sequenceChannel::type, currentSchemaVersion)
{
    addDataValue (&nextUuid, true);
    addDataValue (&lengthBeats, true);
    addDataValue (&rootNote, true);
    addDataValue (&target, true);
    addDataValue (&targetCategory, true);
    addDataValue (&nudge, true);
    addDataValue (&lock, false);
    addDataValue (&selectedAutomationTarget, false);

    addValueGuards();
}

void SequenceChannel::addValueGuards()
{
    // Dropping the old handles first lets this run again without a second guard piling up on the
    // same value.
    ownCallbacks.clear();
    guardLength (lengthBeats, ownCallbacks, &lengthGuardTag);
}

SequenceChannel::~SequenceChannel() = default;

juce::String SequenceChannel::getDescription() const
{
    return "An individual sequencer channel. This stores notes which are played back.\n\nCHILDREN: Note";
}

Note* SequenceChannel::addNote (int noteNumber, int startTick, int endTick, float noteVelocity, const void* sender)
{
    if (startTick >= endTick)
        return nullptr;

    // The counter moves on by two for each note: with nextUuid at 4 the note gets 4 and the
    // counter goes to 6. The range check comes first, so a refused note uses up no id.
    const int id = nextUuid.getValue();
    nextUuid.setValue (id + 2, sender);
    return addNoteWithUuid (noteNumber, startTick, endTick, noteVelocity, id, sender);
}

Note* SequenceChannel::addNoteWithUuid (int noteNumber, int startTick, int endTick, float noteVelocity, int noteUuid,
                                        const void* sender)
{
    if (startTick >= endTick)
        return nullptr;

    // The note is filled in before it joins the channel, so anything told of the new child finds
    // its times, pitch and id in place. The channel then owns it, and the returned pointer is only
    // a view.
    auto newNote = std::make_unique<Note>();
    newNote->start.setValue (startTick, sender);
    newNote->end.setValue (endTick, sender);
    newNote->note.setValue (noteNumber, sender);
    newNote->velocity.setValue (static_cast<double> (noteVelocity), sender);
    newNote->uuid.setValue (noteUuid, sender);
    return addChildGroup (std::move (newNote), sender);
}

void SequenceChannel::clearNotes (const void* sender)
{
    // Walking from the last child down keeps the indices still to be visited valid after a
    // removal. Children that are not notes stay.
    for (auto index = getNumChildGroups() - 1; index >= 0; --index)
        if (dynamic_cast<Note*> (getChildGroup (index)) != nullptr)
            removeChildGroup (index, sender);

    nextUuid.setValue (0, sender);
}

void SequenceChannel::clearNoteRange (int rangeStart, int rangeEnd, const void* sender, const std::function<void (Note*)>& onRemove)
{
    // getNotes returns a list of its own, so removing children does not disturb this loop. For a
    // range of 960 to 1920, a note from 480 to 1200 is cut to end at 959, one from 1800 to 2400 is
    // removed, and one ending exactly at 960 is left alone.
    for (auto* n : getNotes())
    {
        const int s = n->start.getValue();
        const int e = n->end.getValue();

        if (s < rangeStart && rangeStart < e)
        {
            n->end.setValue (rangeStart - 1, sender);
            continue;
        }

        const auto inside = rangeStart <= s && e <= rangeEnd;
        const auto reachesPast = rangeStart <= s && s < rangeEnd && rangeEnd < e;

        if (inside || reachesPast)
        {
            // The callback runs while the note is still a child of the channel, so its values can
            // be read there.
            if (onRemove)
                onRemove (n);

            removeGivenChildGroup (n, sender);
        }
    }
}

void SequenceChannel::renumberNoteUuids (const void* sender)
{
    const auto notes = getNotes();

    for (size_t i = 0; i < notes.size(); ++i)
        notes[i]->uuid.setValue (static_cast<int> (i * 2), getSenderToken());

    // The counter must end up past the highest id given out: three notes get 0, 2 and 4, and the
    // next one will get 6.
    nextUuid.setValue (static_cast<int> (notes.size() * 2), sender);
}

void SequenceChannel::applyRotation (int offsetTicks, int loopLengthTicks, const void* sender)
{
    if (loopLengthTicks <= 0)
        return;

    // Listeners of the single values are silenced during each write, since between the two writes
    // a note may have its new start and its old end. The guard switches them on again however the
    // write ends.
    const auto write = [sender] (data::DataValue& value, int tick)
    {
        value.setCallbacksEnabled (false);
        const juce::ScopeGuard enableAgain { [&value] { value.setCallbacksEnabled (true); } };
        value.setValue (tick, sender);
    };

    for (auto* n : getNotes())
    {
        // The sum is formed in 64 bits, so a large offset cannot overflow int before it is
        // wrapped.
        const auto newStart = wrapTick (static_cast<int> (n->start.getValue()) + static_cast<std::int64_t> (offsetTicks), loopLengthTicks);
        auto newEnd = wrapTick (static_cast<int> (n->end.getValue()) + static_cast<std::int64_t> (offsetTicks), loopLengthTicks);

        // An end that lies exactly on the loop end wraps to 0. In a loop of 3840, a note from 3600
        // to 3840 moved by 0 gets the end 0, which is set back to 3840 here.
        if (newEnd < newStart)
            newEnd = loopLengthTicks;

        write (n->start, static_cast<int> (newStart));
        write (n->end, static_cast<int> (newEnd));
    }

    onNotesRotated.call (offsetTicks, sender);
}

void SequenceChannel::rotateNotes (float amountBeats, float loopLengthBeats, int ticksPerBeat, const void* sender)
{
    const auto offset = static_cast<int> (static_cast<double> (amountBeats) * ticksPerBeat);
    const auto loopLength = static_cast<int> (static_cast<double> (loopLengthBeats) * ticksPerBeat);

    // This test is repeated here, ahead of applyRotation's own, so that a rotation that does
    // nothing leaves no undo step behind.
    if (loopLength <= 0)
        return;

    applyRotation (offset, loopLength, sender);

    // Recording after the rotation puts this action behind the value changes: undo reaches it
    // first and redo reaches it last, which both of its methods count on.
    if (auto* manager = getUndoManager(); manager != nullptr && getRegistry() != nullptr)
        manager->perform (std::make_unique<UndoAction_RotateNotes> (offset, loopLength, getRegistry(), getID(),
                                                                    getGeneration()));
}

juce::BigInteger SequenceChannel::getNoteStepMask (double beats) const
{
    std::vector<int> starts;
    for (auto* n : getNotes())
        starts.push_back (static_cast<int> (n->start.getValue()));

    return getStepMaskOfStarts (starts, beats);
}

juce::BigInteger SequenceChannel::getStepMaskOfStarts (const std::vector<int>& startTicks, double beats)
{
    juce::BigInteger mask;

    if (! (beats > 0.0))
        return mask;

    for (const auto start : startTicks)
    {
        // Ticks are read at 960 to the beat. Over 4 beats a start at 1920 gives 2 / 4 * 32 = step
        // 16, while a start at 3839 rounds to 32 and sets no bit.
        const auto k = std::round (start / 960.0 / beats * 32.0);

        if (k >= 0.0 && k <= 31.0)
            mask.setBit (static_cast<int> (k));
    }

    return mask;
}

void SequenceChannel::repeatNotes (double oldLength, double newLength, const void* sender)
{
    if (! (oldLength > 0.0))
        return;

    // The count includes the original pattern, so anything below 2 adds nothing. From 3840 to 9600
    // ticks it is 3, and the loop below writes copies 1 and 2.
    const auto copies = std::ceil (newLength / oldLength);
    auto notes = getNotes();

    std::vector<Note*> kept;
    for (auto* n : notes)
    {
        if (static_cast<int> (n->end.getValue()) >= oldLength)
            removeGivenChildGroup (n, sender);
        else
            kept.push_back (n);
    }

    if (copies < 2.0)
        return;

    for (auto* n : kept)
    {
        const int s = n->start.getValue();
        const int e = n->end.getValue();
        const int noteNumber = n->note.getValue();
        const auto noteVelocity = static_cast<float> (static_cast<double> (n->velocity.getValue()));

        for (int i = 1; i < static_cast<int> (copies); ++i)
        {
            const auto f = i * oldLength + s;

            if (f >= newLength)
                continue;

            // A copy keeps the note's length but stops at the new end. With the lengths above, a
            // note from 1800 to 2000 starts its second copy at 9480 and is cut from 9680 to 9600.
            const auto newEnd = static_cast<int> (std::min (newLength, e - s + f));

            if (newEnd > f)
                addNote (noteNumber, static_cast<int> (f), newEnd, noteVelocity, sender);
        }
    }
}

UndoAction_RotateNotes::UndoAction_RotateNotes (int offsetTicks, int loopLengthTicks, data::DataIDRegistry* idRegistry,
                                                std::uint64_t id, std::uint64_t generation)
    : offset (offsetTicks), loopLength (loopLengthTicks), registry (idRegistry), channelId (id), channelGeneration (generation)
{
    description = "Rotate Notes";
}

SequenceChannel* UndoAction_RotateNotes::findChannel() const
{
    // A reused id belongs to another channel: the generation tells them apart.
    return registry != nullptr ? registry->find<SequenceChannel> (channelId, channelGeneration) : nullptr;
}

void UndoAction_RotateNotes::undo (const void* sender)
{
    // The recorded value changes, undone after this, put every note back exactly, cut
    // notes included.
    if (auto* channel = findChannel())
        channel->applyRotation (-offset, loopLength, sender);
}

void UndoAction_RotateNotes::redo (const void* sender)
{
    // The recorded value changes, redone before this, have already moved the notes.
    if (auto* channel = findChannel())
        channel->onNotesRotated.call (offset, sender);
}
} // namespace model
