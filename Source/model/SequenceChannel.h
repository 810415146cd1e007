#pragma once

#include "Note.h"
#include "data/UndoAction.h"

#include <juce_core/juce_core.h>

namespace model
{
/** Upper bounds on what a stored sequence may ask of the engine: every length is walked tick
    by tick, and generators grow and repeat notes across it. */
inline constexpr float maxStoredLengthBeats = 1024.0f;
inline constexpr float maxStoredTicksPerBeat = 15360.0f;
inline constexpr float minStoredTempo = 1.0f;
inline constexpr float maxStoredTempo = 999.0f;

class SequenceRandom;

/** One sequencer row: the notes it plays, its loop length and the pad or drum category it
    plays. Message thread only. */
class SequenceChannel : public data::DataGroup
{
public:
    static constexpr int currentSchemaVersion = 2021030200;

    SequenceChannel();
    ~SequenceChannel() override;

    juce::String getDescription() const override;

    /** A new last note with the next id, or null when start is not before end. */
    Note* addNote (int noteNumber, int startTick, int endTick, float noteVelocity, const void* sender);
    /** As addNote, with the uuid given; the caller moves nextUuid past it. A generated pattern
        writes nextUuid once instead of once a note, which is one undo action a note less. */
    Note* addNoteWithUuid (int noteNumber, int startTick, int endTick, float noteVelocity, int noteUuid, const void* sender);

    /** Removes every note and starts the ids again at 0. */
    void clearNotes (const void* sender);

    /** Cuts the notes that begin before the range at rangeStart - 1 and removes those that
        begin inside it; onRemove hears of each note before it goes. */
    void clearNoteRange (int rangeStart, int rangeEnd, const void* sender, const std::function<void (Note*)>& onRemove);

    /** Ids 0, 2, 4, ... in child order. */
    void renumberNoteUuids (const void* sender);

    /** Rotates the notes in time, wrapping at the loop length, as one undo step. */
    void rotateNotes (float amountBeats, float loopLengthBeats, int ticksPerBeat, const void* sender);

    /** Moves every note by the offset, wrapping at the loop length; a note whose wrapped end
        falls before its start is cut at the loop end. Nothing happens for a loop of no length. */
    void applyRotation (int offsetTicks, int loopLengthTicks, const void* sender);

    /** Bit k set when a note starts on step k of 32 spread over the length. */
    juce::BigInteger getNoteStepMask (double lengthBeats) const;

    /** The step mask of notes starting at these ticks. */
    static juce::BigInteger getStepMaskOfStarts (const std::vector<int>& startTicks, double lengthBeats);

    /** Repeats the pattern of the old length up to the new length, cutting copies at it. */
    void repeatNotes (double oldLengthTicks, double newLengthTicks, const void* sender);

    /** Clears the channel and writes random one-step notes on a share of the steps; with a
        period (in beats) the same steps repeat in every whole period. */
    void generateRandomPattern (int stepResolution, int ticksPerBeat, float density, float velocityFloor,
                                int periodBeats, const void* sender);
    void generateRandomPattern (int stepResolution, int ticksPerBeat, float density, float velocityFloor,
                                int periodBeats, const void* sender, SequenceRandom& random);

    /** Regenerates the channel with about the density, softest velocity and repeat period of its notes. */
    void generateVariation (int stepResolution, int ticksPerBeat);
    void generateVariation (int stepResolution, int ticksPerBeat, SequenceRandom& random);

    /** 1, 2 or 4 when the notes repeat with that period in beats, else 0. */
    static int detectRepeatPeriod (std::vector<Note*> notes, double channelLengthBeats);

    std::vector<Note*> getNotes() const { return getChildrenOfType<Note>(); }

    data::DataValue nextUuid { ids::sequenceChannel::nextUuid, 0, 1 };
    data::DataValue lengthBeats { ids::sequenceChannel::lengthBeats, 8.0, 0,
                                  std::make_unique<data::Limits> (0.0f, maxStoredLengthBeats, 0.0f) };
    data::DataValue rootNote { ids::sequenceChannel::rootNote, 0 };
    data::DataValue target { ids::sequenceChannel::target, -1 };
    data::DataValue targetCategory { ids::sequenceChannel::targetCategory, "NONE", 1 };
    data::DataValue nudge { ids::sequenceChannel::nudge, 0.0, 0, std::make_unique<data::Limits> (-0.99f, 0.99f, 0.001f) };
    data::DataValue lock { ids::sequenceChannel::lock, false };
    data::DataValue selectedAutomationTarget { ids::sequenceChannel::selectedAutomationTarget, 0, 1 };

    data::CallbackList<int> onNotesRotated;

protected:
    void addValueGuards() override;

private:
    data::CallbackHandles ownCallbacks;
    const char lengthGuardTag = 0;
};

/** Undo step of a rotation. It finds its channel by id and generation, so it does nothing once the channel
    is gone. The rotated places are restored by the value changes the first rotation
    recorded, so redo only announces the rotation again instead of moving the notes twice. */
class UndoAction_RotateNotes : public data::UndoAction
{
public:
    UndoAction_RotateNotes (int offsetTicks, int loopLengthTicks, data::DataIDRegistry* registry, std::uint64_t channelId,
                            std::uint64_t channelGeneration);

    void undo (const void* sender) override;
    void redo (const void* sender) override;
    bool mergeWith (data::UndoAction*) override { return false; }

private:
    SequenceChannel* findChannel() const;

    int offset;
    int loopLength;
    data::DataIDRegistry* registry;
    std::uint64_t channelId;
    std::uint64_t channelGeneration;
};
} // namespace model
