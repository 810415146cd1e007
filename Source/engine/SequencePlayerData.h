#pragma once

#include "data/GarbageCollector.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <array>
#include <cstdint>
#include <limits>
#include <memory>
#include <vector>

namespace engine
{
/** The note events of the sequencer's sixteen channel slots, kept by the audio half of the
    sequence player. The player exposes this type as its nested SequenceData
    (`using SequenceData = engine::SequenceData;` inside engine::SequencePlayer).

    A whole table can be built on the message thread and handed to the audio half in one
    queued call; tables are released through the garbage collector, so the audio thread only
    ever drops a reference. Once handed over, everything runs on the audio thread. */
class SequenceData : public data::GarbageCollector::CollectedObject
{
public:
    class SequenceChannel;

    using Ptr = juce::ReferenceCountedObjectPtr<SequenceData>;

    static constexpr int numChannels = 16;

    SequenceData();

    /** The slot for a pad target 0 to 15; null for any other number. */
    SequenceChannel* getChannel (int slot) const noexcept;

private:
    std::array<std::shared_ptr<SequenceChannel>, numChannels> channels;

    JUCE_DECLARE_NON_COPYABLE (SequenceData)
};

/** One channel's events in tick order, with a play cursor.

    The events live in list nodes taken from a pool that is reserved when the slot is made, so
    nothing here allocates or frees on the audio thread: an insert that finds the pool empty is
    dropped and counted, and removed or cleared events go back to the pool.

    The notes of the model arrive as pairs: a note-on (status 0x9n) with id n and its note-off
    (status 0x8n) with id n + 1. The overlap edit of recording and the rotation treat such a
    pair as one note, so that they change the slot exactly as the model changes its notes.

    Several channels of the model may play one slot, and their note ids are only unique per
    channel: every event also carries its source (the model channel it came from), and an
    event is found by source and id together, never by id alone. */
class SequenceData::SequenceChannel
{
public:
    /** How many events a slot can hold at once. */
    static constexpr int initialListLength = 2048;

    /** Recorded notes take ids from here, far above the ids of the model's notes. */
    static constexpr int firstRecordId = 1073741823;

    /** Longer messages would need storage of their own; a slot refuses them. */
    static constexpr int maxMessageSize = 8;

    enum class SeekStart
    {
        firstEvent,
        cursor
    };

    /** Cleared and never-used events carry id -1 and the largest tick. */
    struct Event
    {
        int id = -1;
        int source = 0;
        juce::MidiMessage message;
        int tick = std::numeric_limits<int>::max();
    };

    /** Reserves the nodes for `capacity` events; call it off the audio thread. */
    explicit SequenceChannel (int index, int capacity = initialListLength);

    /** Adds the events of a stretch of ticks to `output`, with sample offsets, and moves the
        cursor to the last event emitted. Emits nothing until the ticks per beat and a positive
        loop length have been set. */
    void emitSegment (juce::MidiBuffer& output, double startTick, double lengthTicks,
                      double offsetTicks, double samplesPerTick) noexcept;

    /** Places the cursor just before the first event at or after `tick` (taken modulo the loop),
        searching from the first event or from the cursor. */
    void seekTo (double tick, SeekStart start) noexcept;

    /** Links the event in after every event of the same or an earlier tick. Returns false, and
        counts the drop, when the slot is full or the message is longer than maxMessageSize. */
    bool insert (int id, const juce::MidiMessage& message, int tick, int source = 0) noexcept;

    /** Removes the first event of the source with this id; an unknown id changes nothing. */
    void removeById (int id, int source = 0) noexcept;

    /** Removes every event; the cursor returns to the start. */
    void clear() noexcept;

    /** Sets the velocity of the source's event with this id (note messages only). */
    void setVelocityById (int id, float velocity, int source = 0) noexcept;

    /** Moves every event of the source by `ticks` around a loop of `wrapLength` ticks. */
    void rotate (int ticks, int wrapLength, int source = 0) noexcept;

    /** Adds a note-off at sample 0 for every note this slot left sounding. */
    void flushHeldNotes (juce::MidiBuffer& output) noexcept;

    /** Makes room for a recorded note of the source from `startTick` to `endTick`: its notes
        that begin inside the range are removed, and one that is sounding at `startTick` is cut
        to end just before it, exactly as the model clears a note range of that channel. */
    void clearForRecordedNote (int startTick, int endTick, int source = 0) noexcept;

    /** When a new table replaces this slot's: the notes the old one left sounding, so that
        they still get their note-offs, and its record ids, so that none is used twice. */
    void takePlayStateFrom (const SequenceChannel& previous) noexcept;

    void setTicksPerBeat (int newTicksPerBeat) noexcept { ticksPerBeat = newTicksPerBeat; }
    void setLength (double newLengthBeats) noexcept { lengthBeats = newLengthBeats; }
    void setNudge (double newNudge) noexcept { nudge = newNudge; }
    void setShuffle (double newShuffle) noexcept { shuffle = newShuffle; }

    /** Returns the next record id and advances it by 2 (a recorded note uses id and id + 1). */
    int takeNextRecordId() noexcept;

    int getIndex() const noexcept { return index; }
    int getTicksPerBeat() const noexcept { return ticksPerBeat; }
    double getLength() const noexcept { return lengthBeats; }
    double getNudge() const noexcept { return nudge; }
    double getShuffle() const noexcept { return shuffle; }
    int getCapacity() const noexcept { return capacity; }
    std::uint64_t getNumActiveEvents() const noexcept { return activeCount; }
    std::uint64_t getNumDroppedInserts() const noexcept { return droppedInserts; }
    bool isNoteHeld (int noteNumber) const noexcept;

    /** The event the cursor rests on; null while it stands before the first event. */
    const Event* getCursorEvent() const noexcept;

    /** Calls `visit (const Event&)` for every event in list order. */
    template <typename Visitor>
    void forEachEvent (Visitor&& visit) const
    {
        for (auto* node = head.next; node != &head; node = node->next)
            visit (static_cast<const Event&> (*node));
    }

private:
    struct Node : Event
    {
        Node* previous = nullptr;
        Node* next = nullptr;
    };

    // Scratch space for the rare whole-list edits, reserved with the pool.
    struct SortEntry
    {
        int group;
        int key;
        int order;
        Node* node;
    };

    struct NoteEdit
    {
        Node* noteOn;
        Node* noteOff;
        bool remove;
    };

    double getLoopTicks() const noexcept;
    double getPlayTick (const Node& node) const noexcept;
    void trackHeldNote (const juce::MidiMessage& message) noexcept;

    template <typename IsBefore>
    Node* partitionPoint (Node* from, IsBefore isBefore) noexcept;
    void linkBefore (Node& node, Node& position) noexcept;
    void unlink (Node& node) noexcept;
    void recycle (Node& node) noexcept;
    void removeNode (Node& node) noexcept;
    void moveToTick (Node& node, int tick) noexcept;

    bool isEvent (const Node& node, int id, int source) const noexcept { return node.id == id && node.source == source; }
    int indexNoteOffsets() noexcept;
    Node* takeNoteOffFor (const Node& noteOn, int numIndexed) noexcept;
    void sortByTick() noexcept;

    const int capacity;
    std::unique_ptr<Node[]> pool;
    Node* freeList = nullptr;
    std::vector<SortEntry> scratch;
    std::vector<NoteEdit> pendingEdits;

    // The sentinel of the circular list: it stands for the position before the first event.
    Node head;
    Node* cursor = &head;

    const int index;
    int ticksPerBeat = -1;
    double lengthBeats = -1.0;
    double nudge = 0.0;
    double shuffle = 0.5;
    std::uint64_t activeCount = 0;
    Node* lastEdited = nullptr;
    std::array<bool, 128> heldNotes {};
    int nextRecordId = firstRecordId;
    std::uint64_t droppedInserts = 0;

    JUCE_DECLARE_NON_COPYABLE (SequenceChannel)
};
} // namespace engine
