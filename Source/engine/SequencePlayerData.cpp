/*
 * Keeps timed MIDI events for sixteen slots and plays them in a loop. Each slot links nodes from a
 * fixed pool into a circular list sorted by tick, with a sentinel as both start and end. Playing
 * walks on from a cursor, the last event emitted, so a jump in position needs seekTo before the
 * next emitSegment. Edits must keep three things in agreement: the tick order, the cursor and the
 * remembered last edited node. Edits of whole notes first pair note-ons with note-offs through a
 * sorted scratch index, then change the list.
 */
#include "SequencePlayerData.h"

#include "model/Shuffle.h"

#include <algorithm>
#include <cmath>
#include <utility>

namespace engine
{
namespace
{
    constexpr double shuffleCellBeats = 0.5;

    // The play position is a sum of inexact block lengths: an event that falls on a whole
    // sample must not slip to the one before it by that rounding error alone.
    constexpr double sampleRoundingTolerance = 1.0e-6;
    // Far more replays of a channel loop than one block holds at any tempo a sequence may set.
    constexpr double maxPassesPerSegment = 4096.0;

    int toSamplePosition (double sample) noexcept
    {
        // Also catches NaN, which no comparison lets through.
        if (! (sample > 0.0))
            return 0;

        // Converting a double beyond the range of int is undefined, so the value is limited first.
        return (int) std::min (sample, (double) std::numeric_limits<int>::max());
    }

    bool isNoteOnStatus (const juce::MidiMessage& message) noexcept
    {
        // A note-on status with velocity 0 still counts as a note-on here, so a note whose
        // velocity was set to 0 keeps its pairing with its note-off.
        return message.isNoteOn (true);
    }

    bool isNoteOffStatus (const juce::MidiMessage& message) noexcept
    {
        return message.isNoteOff (false);
    }

    bool sortsBefore (const auto& a, const auto& b) noexcept
    {
        if (a.group != b.group)
            return a.group < b.group;

        // The order is unique within one sort, so no two entries tie and std::sort gives one
        // definite result.
        return a.key != b.key ? a.key < b.key : a.order < b.order;
    }
} // namespace

//==============================================================================
SequenceData::SequenceData() : CollectedObject ("SequenceData")
{
    for (int slot = 0; slot < numChannels; ++slot)
        channels[(size_t) slot] = std::make_shared<SequenceChannel> (slot);
}

SequenceData::SequenceChannel* SequenceData::getChannel (int slot) const noexcept
{
    if (slot < 0 || slot >= numChannels)
        return nullptr;

    return channels[(size_t) slot].get();
}

//==============================================================================
SequenceData::SequenceChannel::SequenceChannel (int slotIndex, int eventCapacity)
    : capacity (std::max (0, eventCapacity)),
      pool (std::make_unique<Node[]> ((size_t) capacity)),
      index (slotIndex)
{
    scratch.reserve ((size_t) capacity);
    // An edit takes one note-on and one note-off, and no note-off is handed out twice, so half the
    // capacity is enough and push_back never reallocates.
    pendingEdits.reserve ((size_t) capacity / 2 + 1);

    head.previous = head.next = &head;

    // Recycling backwards leaves pool[0] at the front of the free list, so nodes are first handed
    // out in memory order.
    for (int i = capacity; --i >= 0;)
        recycle (pool[(size_t) i]);
}

void SequenceData::SequenceChannel::emitSegment (juce::MidiBuffer& output, double startTick, double lengthTicks,
                                                 double offsetTicks, double samplesPerTick) noexcept
{
    const auto loopTicks = getLoopTicks();

    if (activeCount == 0 || ! (loopTicks > 0.0))
        return;

    // With a loop of 384 ticks, a start of 764 and a length of 10, the segment runs from 380 to
    // 390. That gives two passes: the first ends at 384, the second at 6.
    const auto segmentStart = std::fmod (startTick, loopTicks);
    const auto segmentEnd = segmentStart + lengthTicks;

    if (! std::isfinite (segmentStart) || ! std::isfinite (segmentEnd))
        return;

    // The number of times the segment crosses the loop end; each crossing replays the loop.
    const auto lastPass = (std::int64_t) std::min (std::floor (segmentEnd / loopTicks), maxPassesPerSegment);

    if (segmentStart == 0.0)
        cursor = &head;

    for (std::int64_t pass = 0; pass <= lastPass; ++pass)
    {
        if (pass > 0)
            cursor = &head;

        const auto passEnd = pass == lastPass ? std::fmod (segmentEnd, loopTicks) : loopTicks;

        for (auto* node = cursor->next; node != &head; node = node->next)
        {
            const auto playTick = getPlayTick (*node);

            if (playTick >= passEnd)
                break;

            // In the second pass of a segment from 380 to 390, an event at 2 lies 384 + 2 - 380 =
            // 6 ticks in. At 50 samples per tick and no offset that is sample 300.
            const auto sample = std::trunc (((double) pass * loopTicks + playTick - segmentStart + offsetTicks)
                                                * samplesPerTick
                                            + sampleRoundingTolerance);
            output.addEvent (node->message, toSamplePosition (sample));
            trackHeldNote (node->message);
            cursor = node;
        }
    }
}

void SequenceData::SequenceChannel::seekTo (double tick, SeekStart start) noexcept
{
    const auto loopTicks = getLoopTicks();

    if (! (loopTicks > 0.0))
    {
        cursor = &head;
        return;
    }

    // The search compares stored ticks, without shuffle or nudge. With events at 0, 96 and 192 in
    // a loop of 384, tick 480 becomes 96, and the cursor rests on the event at 0 so that 96 plays
    // next.
    const auto target = std::fmod (tick, loopTicks);
    // Searching from the cursor only suits moving forward: a target before it gets no further back
    // than the event just ahead of the cursor.
    auto* from = start == SeekStart::cursor && cursor != &head ? cursor : head.next;

    // Past every event this lands on the sentinel, whose previous node is the last event.
    cursor = partitionPoint (from, [target] (const Node& node) { return (double) node.tick < target; })->previous;
}

bool SequenceData::SequenceChannel::insert (int id, const juce::MidiMessage& message, int tick, int source) noexcept
{
    if (freeList == nullptr || message.getRawDataSize() > maxMessageSize)
    {
        ++droppedInserts;
        return false;
    }

    auto& node = *freeList;
    freeList = node.next;

    node.id = id;
    node.source = source;
    node.message = message;
    node.tick = tick;

    linkBefore (node, *partitionPoint (head.next, [tick] (const Node& other) { return other.tick <= tick; }));
    ++activeCount;
    return true;
}

void SequenceData::SequenceChannel::removeById (int id, int source) noexcept
{
    // The remembered node may be a different event with the same id and source than the first
    // match below, so it is forgotten either way.
    if (lastEdited != nullptr && isEvent (*lastEdited, id, source))
        lastEdited = nullptr;

    for (auto* node = head.next; node != &head; node = node->next)
    {
        if (isEvent (*node, id, source))
        {
            removeNode (*node);
            return;
        }
    }
}

void SequenceData::SequenceChannel::clear() noexcept
{
    lastEdited = nullptr;

    for (auto* node = head.next; node != &head;)
    {
        // The next node is read first because recycle overwrites the link with the free list's.
        // The held notes are left as they are, so flushHeldNotes can still end them.
        auto* next = node->next;
        recycle (*node);
        node = next;
    }

    head.previous = head.next = &head;
    activeCount = 0;
    cursor = &head;
}

void SequenceData::SequenceChannel::setVelocityById (int id, float velocity, int source) noexcept
{
    // Repeated changes to one event skip the walk through the list. This relies on removeNode and
    // clear forgetting a node before it is reused.
    if (lastEdited != nullptr && isEvent (*lastEdited, id, source))
    {
        lastEdited->message.setVelocity (velocity);
        return;
    }

    lastEdited = nullptr;

    for (auto* node = head.next; node != &head; node = node->next)
    {
        if (isEvent (*node, id, source))
        {
            node->message.setVelocity (velocity);
            lastEdited = node;
            return;
        }
    }
}

void SequenceData::SequenceChannel::rotate (int ticks, int wrapLength, int source) noexcept
{
    if (activeCount == 0 || wrapLength <= 0)
        return;

    const auto wrap = (std::int64_t) wrapLength;
    // The shift is brought into 0 to wrap - 1: -10 in a loop of 384 becomes 374, so an event at 5
    // moves to 379. The 64-bit sums cannot overflow.
    const auto shift = (wrap + (std::int64_t) ticks % wrap) % wrap;

    // Wrapped all the way into the loop, as the model wraps its notes, so that events lying
    // beyond the loop end land where the model puts them too.
    for (auto* node = head.next; node != &head; node = node->next)
        if (node->source == source)
            node->tick = (int) ((((std::int64_t) node->tick + shift) % wrap + wrap) % wrap);

    // The model lets a note whose end wrapped before its start run to the loop end instead.
    const auto numIndexed = indexNoteOffsets();

    // A note from 300 to 380 rotated by 10 in a loop of 384 becomes 310 to 6, and its note-off is
    // then set to 384.
    for (auto* node = head.next; node != &head; node = node->next)
        if (node->source == source && isNoteOnStatus (node->message))
            if (auto* noteOff = takeNoteOffFor (*node, numIndexed); noteOff != nullptr && noteOff->tick < node->tick)
                noteOff->tick = wrapLength;

    // The ticks were changed in place, so the list is out of order until here and must not be
    // searched before. Pairing has to be finished too, as the sort reuses the scratch index.
    sortByTick();

    // Every event has moved, so the last one emitted no longer marks a place in the list.
    cursor = &head;
}

void SequenceData::SequenceChannel::flushHeldNotes (juce::MidiBuffer& output) noexcept
{
    for (int noteNumber = 0; noteNumber < (int) heldNotes.size(); ++noteNumber)
    {
        if (heldNotes[(size_t) noteNumber])
        {
            output.addEvent (juce::MidiMessage::noteOff (1, noteNumber, (juce::uint8) 0), 0);
            heldNotes[(size_t) noteNumber] = false;
        }
    }
}

void SequenceData::SequenceChannel::clearForRecordedNote (int startTick, int endTick, int source) noexcept
{
    if (activeCount == 0)
        return;

    // Decide for every note first, as the model does note by note, then change the list.
    const auto numIndexed = indexNoteOffsets();
    pendingEdits.clear();

    for (auto* node = head.next; node != &head; node = node->next)
    {
        if (node->source != source || ! isNoteOnStatus (node->message))
            continue;

        auto* noteOff = takeNoteOffFor (*node, numIndexed);

        // A note-on without its note-off has no known end and is left alone.
        if (noteOff == nullptr)
            continue;

        const auto start = node->tick;
        const auto end = noteOff->tick;

        // For a recorded range of 100 to 200, a note from 50 to 150 is cut to end at 99, and notes
        // from 120 to 180 or 150 to 250 are removed. Notes from 80 to 100 and 200 to 250 only
        // touch the range and stay.
        if (start < startTick && startTick < end)
            pendingEdits.push_back ({ node, noteOff, false });
        else if (startTick <= start && (end <= endTick || (start < endTick && endTick < end)))
            pendingEdits.push_back ({ node, noteOff, true });
    }

    // The stored pointers stay valid through these changes because nodes never leave the pool, and
    // no node belongs to two edits.
    for (const auto& edit : pendingEdits)
    {
        if (edit.remove)
        {
            removeNode (*edit.noteOn);
            removeNode (*edit.noteOff);
        }
        else
        {
            moveToTick (*edit.noteOff, startTick - 1);
        }
    }

    pendingEdits.clear();
}

void SequenceData::SequenceChannel::takePlayStateFrom (const SequenceChannel& previous) noexcept
{
    for (size_t noteNumber = 0; noteNumber < heldNotes.size(); ++noteNumber)
        heldNotes[noteNumber] = heldNotes[noteNumber] || previous.heldNotes[noteNumber];

    nextRecordId = std::max (nextRecordId, previous.nextRecordId);
}

int SequenceData::SequenceChannel::takeNextRecordId() noexcept
{
    const auto id = nextRecordId;
    nextRecordId += 2;
    return id;
}

bool SequenceData::SequenceChannel::isNoteHeld (int noteNumber) const noexcept
{
    return juce::isPositiveAndBelow (noteNumber, (int) heldNotes.size()) && heldNotes[(size_t) noteNumber];
}

const SequenceData::SequenceChannel::Event* SequenceData::SequenceChannel::getCursorEvent() const noexcept
{
    return cursor == &head ? nullptr : cursor;
}

//==============================================================================
double SequenceData::SequenceChannel::getLoopTicks() const noexcept
{
    // The initial values of -1 end up here, as does a NaN length; callers take 0 as no loop.
    if (ticksPerBeat <= 0 || ! (lengthBeats > 0.0))
        return 0.0;

    return (double) ticksPerBeat * lengthBeats;
}

double SequenceData::SequenceChannel::getPlayTick (const Node& node) const noexcept
{
    // Only the time of playing shifts, never the stored tick. At 96 ticks per beat a nudge of 1.0
    // adds 12 ticks and one of -0.5 takes off 6.
    return (double) model::applyShuffle (node.tick, ticksPerBeat, shuffleCellBeats, shuffle)
           + std::trunc (0.125 * (double) ticksPerBeat * nudge);
}

void SequenceData::SequenceChannel::trackHeldNote (const juce::MidiMessage& message) noexcept
{
    // Unlike in the pairing, a note-on with velocity 0 counts as a note-off here, since it ends
    // the sounding note.
    if (message.isNoteOn())
        heldNotes[(size_t) message.getNoteNumber()] = true;
    else if (message.isNoteOff())
        heldNotes[(size_t) message.getNoteNumber()] = false;
}

// The list has no random access: count once, then halve the range by walking.
template <typename IsBefore>
SequenceData::SequenceChannel::Node* SequenceData::SequenceChannel::partitionPoint (Node* from,
                                                                                      IsBefore isBefore) noexcept
{
    std::size_t count = 0;

    for (auto* node = from; node != &head; node = node->next)
        ++count;

    auto* first = from;

    // The nodes before first all pass isBefore, which must hold for a leading run of the list
    // only. For ticks 0, 96 and 192 and a limit of 100, 96 passes, 192 fails, and 192 is returned.
    while (count > 0)
    {
        const auto step = count / 2;
        auto* middle = first;

        for (std::size_t i = 0; i < step; ++i)
            middle = middle->next;

        if (isBefore (*middle))
        {
            first = middle->next;
            count -= step + 1;
        }
        else
        {
            count = step;
        }
    }

    return first;
}

void SequenceData::SequenceChannel::linkBefore (Node& node, Node& position) noexcept
{
    node.previous = position.previous;
    node.next = &position;
    // The old neighbour is reached through position.previous, so that link is replaced last. With
    // the sentinel as position the node is appended.
    position.previous->next = &node;
    position.previous = &node;
}

void SequenceData::SequenceChannel::unlink (Node& node) noexcept
{
    node.previous->next = node.next;
    node.next->previous = node.previous;
    node.previous = node.next = nullptr;
}

void SequenceData::SequenceChannel::recycle (Node& node) noexcept
{
    // Only the node's own link is set here, so it must already be out of the list, or the whole
    // list be about to be reset as in clear.
    node.id = -1;
    node.tick = std::numeric_limits<int>::max();
    node.previous = nullptr;
    node.next = freeList;
    freeList = &node;
}

void SequenceData::SequenceChannel::removeNode (Node& node) noexcept
{
    // Stepping back keeps the same event next to play, and must happen before unlink clears the
    // links.
    if (cursor == &node)
        cursor = node.previous;

    if (lastEdited == &node)
        lastEdited = nullptr;

    unlink (node);
    recycle (node);
    --activeCount;
}

void SequenceData::SequenceChannel::moveToTick (Node& node, int tick) noexcept
{
    if (cursor == &node)
        cursor = node.previous;

    // Unlinked first, the node cannot be found as its own insert position, and its new tick cannot
    // disturb the search.
    unlink (node);
    node.tick = tick;
    linkBefore (node, *partitionPoint (head.next, [tick] (const Node& other) { return other.tick <= tick; }));
}

int SequenceData::SequenceChannel::indexNoteOffsets() noexcept
{
    scratch.clear();
    int order = 0;

    for (auto* node = head.next; node != &head; node = node->next)
        if (isNoteOffStatus (node->message))
            scratch.push_back ({ node->source, node->id, order++, node });

    std::sort (scratch.begin(), scratch.end(), [] (const auto& a, const auto& b) { return sortsBefore (a, b); });
    return (int) scratch.size();
}

SequenceData::SequenceChannel::Node* SequenceData::SequenceChannel::takeNoteOffFor (const Node& noteOn,
                                                                                      int numIndexed) noexcept
{
    // The id + 1 below would overflow for the largest int.
    if (noteOn.id == std::numeric_limits<int>::max())
        return nullptr;

    const auto end = scratch.begin() + numIndexed;
    const auto offId = noteOn.id + 1;
    const auto source = noteOn.source;
    // The comparison follows the order of sortsBefore by source and id, leaving out the list
    // order, so it finds the first of several equal ids. Taken entries lose only their node and
    // keep their keys, so the index stays sorted.
    auto entry = std::lower_bound (scratch.begin(), end, offId,
                                   [source] (const SortEntry& e, int id)
                                   { return e.group != source ? e.group < source : e.key < id; });

    // Each note-off ends one note only, even when ids repeat.
    for (; entry != end && entry->group == source && entry->key == offId; ++entry)
        if (auto* noteOff = std::exchange (entry->node, nullptr))
            return noteOff;

    return nullptr;
}

void SequenceData::SequenceChannel::sortByTick() noexcept
{
    scratch.clear();
    int order = 0;

    for (auto* node = head.next; node != &head; node = node->next)
        scratch.push_back ({ 0, node->tick, order++, node });

    // Ties keep their list order, so the sort is stable without a buffer of its own.
    std::sort (scratch.begin(), scratch.end(), [] (const auto& a, const auto& b) { return sortsBefore (a, b); });

    // The scratch entries now hold the only way to the nodes. Linking each before the sentinel
    // appends it and overwrites both of its old links.
    head.previous = head.next = &head;

    for (const auto& entry : scratch)
        linkBefore (*entry.node, head);
}
} // namespace engine
