/*
 * Keeps the audio side's copy of a sequence in step with the model, and writes recorded notes and
 * host state back into it. Binding a clip fills one SequenceData table through the same handlers
 * that later queue single edits; whether tableBeingBuilt is set decides which path they take.
 * Events are addressed by slot, source and id, so that channels sharing a slot can be edited
 * apart. Main's own model writes carry ownerToken and are not echoed to its subscriptions. If the
 * queue overflows, a timer binds everything again.
 */
#include "SequencePlayer.h"

#include "audio/ControllerManager.h"
#include "data/UndoManager.h"
#include "model/Note.h"
#include "model/SequenceChannel.h"
#include "model/SequenceClip.h"

#include <algorithm>
#include <cmath>

namespace engine
{
namespace
{
    constexpr int firstPadNote = SequencePlayer::Audio::firstPadNote;

    int velocityByte (const model::Note& note)
    {
        // A velocity of 0.5 gives 63.5, which the default rounding mode turns into 64; 1.2 gives
        // 152, which is then held at 127.
        const auto scaled = std::nearbyint ((double) (float) note.velocity.getValue() * 127.0);
        return (int) std::clamp (scaled, 0.0, 127.0);
    }

    // The target is the table slot a channel plays into. Several channels may name the same slot,
    // which is why events also carry a source.
    int targetOf (const model::SequenceChannel& channel)
    {
        return (int) channel.target.getValue();
    }

    int noteNumberFor (int slot, const model::Note& note)
    {
        // Wraps instead of clamping: a sum of 130 becomes note 2, and -1 becomes 127. Note-on and
        // note-off both take their number from here, so they match.
        return ((int) note.note.getValue() + slot + firstPadNote) & 127;
    }
} // namespace

//==============================================================================
SequencePlayer::SequencePlayer (audio::ControllerManager& manager, bool isHostSyncAvailable)
    : controllerManager (manager),
      hostSyncAvailable (isHostSyncAvailable),
      main (manager, *this),
      audio (manager, *this)
{
    // The mapper calls this on the audio thread: it only queues the request for the message thread.
    controllerManager.getMIDIMapper().registerCommand (newSequenceCommand, control_mapping::CommandKind::trigger,
                                                       [this] (float)
                                                       {
                                                           controllerManager.getAudioToMessageQueue().push (
                                                               &main, &Main::generateNewSequence);
                                                       });
}

SequencePlayer::~SequencePlayer()
{
    // Ends the model subscriptions while both halves still exist, since their handlers queue calls
    // addressed to the audio half.
    main.clearClipPlayer();
}

void SequencePlayer::prepareToPlay (int newBlockSize, double newSampleRate)
{
    audio.prepareToPlay (newBlockSize, newSampleRate);
}

void SequencePlayer::releaseResources()
{
    audio.releaseResources();
}

//==============================================================================
SequencePlayer::Main::Main (audio::ControllerManager& manager, SequencePlayer& owner)
    : controllerManager (manager),
      player (owner)
{
    // -1 stands for a slot without a channel. updateRecordSources compares against this array and
    // sends only what differs.
    recordSources.fill (-1);
}

SequencePlayer::Main::~Main()
{
    clearClipPlayer();
}

// Every call from Main to the audio half goes through here. A call that finds the queue full is
// lost, and instead of being retried it leads to one complete resend from timerCallback.
template <typename... Args, typename... Values>
void SequencePlayer::Main::queue (void (Audio::*function) (Args...), Values&&... values)
{
    // The push is tried first even while a resend is pending, so later edits still get through
    // when there is room. Further failures then add neither a log line nor another timer start.
    if (controllerManager.getMessageToAudioQueue().push (&player.getAudio(), function, std::forward<Values> (values)...)
        || resyncPending)
        return;

    juce::Logger::writeToLog ("Sequencer: the queue to the audio side is full; the whole sequence is sent again "
                              "once it has room");
    resyncPending = true;
    startTimer (resyncIntervalMilliseconds);
}

void SequencePlayer::Main::timerCallback()
{
    const auto& toAudio = controllerManager.getMessageToAudioQueue();

    // Binding sends many calls itself, so it waits until the queue is at most half full: with a
    // capacity of 1000, 600 waiting calls postpone it and 500 do not.
    if (toAudio.getNumReady() > toAudio.getCapacity() / 2)
        return;

    stopTimer();
    // Reset before binding, so that a push failing during the resend can start the timer again.
    resyncPending = false;

    // Binding again sends every value and a complete table, whatever was dropped before.
    if (clipPlayer != nullptr)
    {
        auto& current = *clipPlayer;
        // The array may claim sources whose calls were dropped. Overwriting it makes the
        // comparison in updateRecordSources fail, so the slots are sent again.
        recordSources.fill (unknownRecordSource);
        setClipPlayer (current);
    }
}

SequenceData::SequenceChannel* SequencePlayer::Main::tableSlot (int slot) const noexcept
{
    // Null outside a build, and possibly for a slot number taken from the model, so the setters
    // below test the result.
    return tableBeingBuilt != nullptr ? tableBeingBuilt->getChannel (slot) : nullptr;
}

void SequencePlayer::Main::setChannelLength (int slot, double lengthBeats)
{
    // The table under construction has not been handed over yet, so it can be written directly
    // without the queue.
    if (tableBeingBuilt != nullptr)
    {
        if (auto* channel = tableSlot (slot))
            channel->setLength (lengthBeats);
        // Also reached when the slot has no channel: the value is then dropped and not queued.
        return;
    }

    queue (&Audio::setChannelLength, slot, lengthBeats);
}

void SequencePlayer::Main::setChannelNudge (int slot, double nudge)
{
    if (tableBeingBuilt != nullptr)
    {
        if (auto* channel = tableSlot (slot))
            channel->setNudge (nudge);
        return;
    }

    queue (&Audio::setChannelNudge, slot, nudge);
}

void SequencePlayer::Main::insertEvent (int slot, int source, int id, const juce::MidiMessage& message, int tick)
{
    if (tableBeingBuilt != nullptr)
    {
        // The table takes id, message, tick, source, while the queued call takes slot, source, id,
        // message, tick. The integers would swap without a compiler error.
        if (auto* channel = tableSlot (slot))
            channel->insert (id, message, tick, source);
        return;
    }

    queue (&Audio::insertEvent, slot, source, id, message, tick);
}

int SequencePlayer::Main::sourceOf (model::SequenceChannel& channel) const
{
    const auto found = channelWatches.find (&channel);
    // -1 means the channel is not watched. noteAdded and noteRemoved depend on the watch existing,
    // or their events would carry the wrong source.
    return found != channelWatches.end() ? found->second->source : -1;
}

void SequencePlayer::Main::updateRecordSources()
{
    // Notes recorded on a pad join the first channel, in clip order, that plays it.
    std::array<int, SequenceData::numChannels> sources;
    sources.fill (-1);

    if (clip != nullptr)
    {
        for (auto* channel : clip->getChannels())
        {
            const auto found = channelWatches.find (channel);

            // Skips channels not watched yet and targets outside the table, and keeps the first
            // match: if sources 4 and 7 both play slot 2, slot 2 records into 4.
            if (found != channelWatches.end() && juce::isPositiveAndBelow (found->second->slot, SequenceData::numChannels)
                && sources[(size_t) found->second->slot] < 0)
                sources[(size_t) found->second->slot] = found->second->source;
        }
    }

    for (int slot = 0; slot < SequenceData::numChannels; ++slot)
    {
        if (sources[(size_t) slot] != recordSources[(size_t) slot])
        {
            // Noted as sent even if the push fails; the resend makes up for that by overwriting
            // the whole array.
            recordSources[(size_t) slot] = sources[(size_t) slot];
            queue (&Audio::setRecordSource, slot, recordSources[(size_t) slot]);
        }
    }
}

void SequencePlayer::Main::setClipPlayer (model::ClipPlayer& newClipPlayer)
{
    // Also makes binding the same clip player twice work, which is how timerCallback resends
    // everything.
    clearClipPlayer();
    clipPlayer = &newClipPlayer;
    auto& handles = clipPlayerHandles;
    const auto* owner = &ownerToken;

    newClipPlayer.bpm.addCallback (handles, [this] (juce::var& value) { queue (&Audio::setBpm, (double) value); }, owner);
    newClipPlayer.playState.addCallback (
        handles, [this] (juce::var& value) { queue (&Audio::setPlaying, (int) value == model::ClipPlayer::playing); },
        owner);
    // Where host sync is not available, the audio half is told false whatever the model holds.
    newClipPlayer.hostBpmSync.addCallback (
        handles, [this] (juce::var& value) { queue (&Audio::setHostSync, player.isHostSyncAvailable() && (bool) value); },
        owner);
    newClipPlayer.hostBpmMultiplier.addCallback (
        handles, [this] (juce::var& value) { queue (&Audio::setTempoMultiplier, (double) value); }, owner);
    // A clip already present is reported on subscribing and bound at once. A further clip replaces
    // the bound one, since bindClip lets go of the old clip first.
    newClipPlayer.watchChildrenOfType<model::SequenceClip> (
        handles, [this] (model::SequenceClip* added) { bindClip (*added); },
        [this] (model::SequenceClip* removed)
        {
            // The removed clip may already have been replaced; unbinding then would cut off its
            // successor.
            if (removed == clip)
                unbindClip();
        },
        owner);
    // Positions reported by onPlayheadBeats are written with Main's token and do not arrive here,
    // so playback passing beat 0 does not trigger a rewind.
    newClipPlayer.playheadBeats.addCallback (handles,
                                             [this] (juce::var& value)
                                             {
                                                 // A view returns to the start by writing 0.
                                                 if ((double) value == 0.0)
                                                     queue (&Audio::rewind, false);
                                             },
                                             owner);
    newClipPlayer.muteNotes.addCallback (handles, [this] (juce::var& value) { queue (&Audio::setMuteNotes, (bool) value); },
                                         owner);
}

// Also works with nothing bound, as when the destructors of SequencePlayer and Main call it one
// after the other.
void SequencePlayer::Main::clearClipPlayer()
{
    unbindClip();
    clipPlayerHandles.clear();
    clipPlayer = nullptr;
}

void SequencePlayer::Main::bindClip (model::SequenceClip& newClip)
{
    unbindClip();
    clip = &newClip;
    auto& handles = clipHandles;
    const auto* owner = &ownerToken;

    // Every event of the clip goes into one table, built here and handed over in one queued
    // call: a call per note would overflow the queue for a dense clip.
    tableBeingBuilt = new SequenceData();

    // While binding, the value goes both ways: the queued call runs before adoptSequenceData and
    // so cannot reach the new table, which needs its own copy. Later changes use only the queue.
    newClip.ppq.addCallback (handles,
                             [this] (juce::var& value)
                             {
                                 if (tableBeingBuilt != nullptr)
                                     for (int slot = 0; slot < SequenceData::numChannels; ++slot)
                                         tableSlot (slot)->setTicksPerBeat ((int) value);

                                 queue (&Audio::setTicksPerBeat, (int) value);
                             },
                             owner);
    // Lengths go over in whole beats: 15.6 is sent as 16.
    newClip.lengthBeats.addCallback (
        handles, [this] (juce::var& value) { queue (&Audio::setClipLength, (int) std::round ((double) value)); }, owner);
    newClip.polyrhythmResetBeats.addCallback (
        handles, [this] (juce::var& value) { queue (&Audio::setPolyrhythmResetLength, (double) value); }, owner);
    newClip.globalShuffle.addCallback (handles,
                                       [this] (juce::var& value)
                                       {
                                           if (tableBeingBuilt != nullptr)
                                               for (int slot = 0; slot < SequenceData::numChannels; ++slot)
                                                   tableSlot (slot)->setShuffle ((double) value);

                                           queue (&Audio::setShuffle, (double) value);
                                       },
                                       owner);
    newClip.record.addCallback (handles, [this] (juce::var& value) { queue (&Audio::setRecordArmed, (bool) value); },
                                owner);
    newClip.stepResolution.addCallback (
        handles, [this] (juce::var& value) { queue (&Audio::setStepResolution, (int) value); }, owner);
    // Existing channels and their notes are reported during this call and land in the table, so it
    // must come before the hand-over below.
    newClip.watchChildrenOfType<model::SequenceChannel> (
        handles, [this] (model::SequenceChannel* added) { watchChannel (*added); },
        [this] (model::SequenceChannel* removed) { dropChannelWatch (*removed); }, owner);

    // Must precede the exchange, which leaves tableBeingBuilt null.
    controllerManager.getGarbageCollector().add (tableBeingBuilt.get());
    // Emptying the pointer in the same step switches the setters and insertEvent to the queue, so
    // Main does not write to a table it has given away.
    queue (&Audio::adoptSequenceData, std::exchange (tableBeingBuilt, nullptr));
    // Queued after the table, and once for the whole clip; watchChannel leaves it out during a
    // build.
    updateRecordSources();
}

void SequencePlayer::Main::unbindClip()
{
    // Goes first because the handlers behind these handles add to and erase from the two maps
    // cleared below.
    clipHandles.clear();

    // Normally the channels and notes were reported removed before their clip; a clip let go
    // while they still exist must not leave subscriptions on them behind.
    channelWatches.clear();
    noteWatches.clear();
    clip = nullptr;
}

void SequencePlayer::Main::watchChannel (model::SequenceChannel& channel)
{
    auto watch = std::make_unique<ChannelWatch>();
    // Stored before subscribing to target, so that the first callback finds no change in retarget
    // and sends nothing.
    watch->slot = targetOf (channel);
    // A fresh number for each watch, even when the same channel is bound again. A recording
    // reported under an earlier number then finds no match in onNoteRecorded.
    watch->source = nextSource++;
    // Moving the unique_ptr into the map does not move the object, so this pointer and the handles
    // reference stay valid until the watch is erased.
    auto* watchPointer = watch.get();
    auto& handles = watch->handles;
    const auto* owner = &ownerToken;
    const auto source = watch->source;

    // Registered before the subscriptions, which send the channel's values and notes at once.
    channelWatches[&channel] = std::move (watch);

    channel.lengthBeats.addCallback (
        handles, [this, &channel] (juce::var& value) { setChannelLength (targetOf (channel), (double) value); }, owner);
    channel.target.addCallback (
        handles, [this, &channel, watchPointer] (juce::var& value) { retarget (channel, *watchPointer, (int) value); },
        owner);
    channel.nudge.addCallback (
        handles, [this, &channel] (juce::var& value) { setChannelNudge (targetOf (channel), (double) value); }, owner);
    channel.onNotesRotated.addToHandleList (
        handles, [this, &channel, source] (int offset) { queue (&Audio::rotateChannel, targetOf (channel), source, offset); },
        owner);
    channel.watchChildrenOfType<model::Note> (
        handles, [this, &channel] (model::Note* note) { noteAdded (channel, *note); },
        [this, &channel] (model::Note* note) { noteRemoved (channel, *note); }, owner);

    if (tableBeingBuilt == nullptr)
        updateRecordSources();
}

void SequencePlayer::Main::dropChannelWatch (model::SequenceChannel& channel)
{
    // Ends the channel's subscriptions with it. From here sourceOf returns -1, so the removal of
    // its notes has to be handled earlier.
    channelWatches.erase (&channel);

    // Notes whose removal was not announced (only Main's own writes go unheard) keep no watch.
    for (auto* note : channel.getNotes())
        noteWatches.erase (note);

    // Another channel on the same slot now takes over its recordings, or the slot goes back to -1.
    updateRecordSources();
}

juce::MidiMessage SequencePlayer::Main::makeNoteOff (int slot, const model::Note& note)
{
    return juce::MidiMessage::noteOff (1, noteNumberFor (slot, note), (juce::uint8) velocityByte (note));
}

void SequencePlayer::Main::sendNoteEvents (int slot, int source, model::Note& note)
{
    // A note occupies two ids: with uuid 10 the note-on is 10 and the note-off 11. The uuids of
    // two notes must therefore differ by at least two.
    const int id = note.uuid.getValue();

    insertEvent (slot, source, id, juce::MidiMessage::noteOn (1, noteNumberFor (slot, note), (juce::uint8) velocityByte (note)),
                 (int) note.start.getValue());
    insertEvent (slot, source, id + 1, makeNoteOff (slot, note), (int) note.end.getValue());
}

void SequencePlayer::Main::noteAdded (model::SequenceChannel& channel, model::Note& note)
{
    const auto slot = targetOf (channel);
    const auto source = sourceOf (channel);
    // Sent before watching, because watchNote suppresses the first callbacks on the assumption
    // that both events are already in place.
    sendNoteEvents (slot, source, note);
    watchNote (note, slot, source);
}

void SequencePlayer::Main::noteRemoved (model::SequenceChannel& channel, model::Note& note)
{
    // Slot and source must be the ones the events were inserted with, so the channel's watch has
    // to exist still.
    const auto slot = targetOf (channel);
    const auto source = sourceOf (channel);
    const int id = note.uuid.getValue();

    queue (&Audio::removeEvent, slot, source, id);
    queue (&Audio::removeEvent, slot, source, id + 1);
    noteWatches.erase (&note);
}

void SequencePlayer::Main::watchNote (model::Note& note, int slot, int source)
{
    // Drops an earlier watch, whose handlers captured the old slot and source; retarget relies on
    // this.
    noteWatches.erase (&note);
    auto& watch = noteWatches[&note];
    // Filled in before subscribing, so the callback made at once with the current velocity counts
    // as unchanged.
    watch.lastVelocity = (float) note.velocity.getValue();
    const int id = note.uuid.getValue();

    // Map nodes keep their address until erased, and erasing ends the subscription.
    note.velocity.addCallback (watch.handles,
                               [this, &watch, slot, source, id] (juce::var& value)
                               {
                                   const auto velocity = (float) value;

                                   if (velocity == watch.lastVelocity)
                                       return;

                                   watch.lastVelocity = velocity;
                                   queue (&Audio::setEventVelocity, slot, source, id, velocity);
                               },
                               &ownerToken);

    // Undoing a recording gives the notes it cut their old end back: the note-off follows.
    note.end.addCallback (watch.handles,
                          [this, &watch, &note, slot, source, id] (juce::var& value)
                          {
                              // Ignores the callback made while subscribing. Otherwise binding a
                              // dense clip would queue two extra calls per note, ahead of the
                              // table they belong to.
                              if (! watch.followsEnd)
                                  return;

                              // The note-off moves by being removed and inserted again under the
                              // same id; in the other order the removal would hit the new event.
                              queue (&Audio::removeEvent, slot, source, id + 1);
                              queue (&Audio::insertEvent, slot, source, id + 1, makeNoteOff (slot, note), (int) value);
                          },
                          &ownerToken);
    // Set only once the subscription is made; from now on changes of the end are passed on.
    watch.followsEnd = true;
}

void SequencePlayer::Main::retarget (model::SequenceChannel& channel, ChannelWatch& watch, int newSlot)
{
    // Also takes care of the callback made on subscribing, which brings the slot the watch already
    // holds.
    if (newSlot == watch.slot)
        return;

    // Another channel may share the old slot: only this channel's own events leave it.
    const auto notes = channel.getNotes();

    for (auto* note : notes)
    {
        const int id = note->uuid.getValue();
        // watch.slot still names the old slot here, so it may only be updated after this loop.
        queue (&Audio::removeEvent, watch.slot, watch.source, id);
        queue (&Audio::removeEvent, watch.slot, watch.source, id + 1);
    }

    setChannelLength (newSlot, (double) channel.lengthBeats.getValue());
    setChannelNudge (newSlot, (double) channel.nudge.getValue());

    for (auto* note : notes)
    {
        // The events are built anew because the slot is part of the note number: moving from slot
        // 3 to 5 raises each note by 2. The source stays the same.
        sendNoteEvents (newSlot, watch.source, *note);
        watchNote (*note, newSlot, watch.source);
    }

    // Must precede the next call, which reads the slot from the watch.
    watch.slot = newSlot;
    updateRecordSources();
}

//==============================================================================
void SequencePlayer::Main::onHostPlayState (model::ClipPlayer::PlayState state)
{
    if (clipPlayer != nullptr)
        clipPlayer->hostPlayState.setValue ((int) state, &ownerToken);
}

void SequencePlayer::Main::onHostBpm (double bpm)
{
    if (clipPlayer != nullptr)
        clipPlayer->hostBpm.setValue (bpm, &ownerToken);
}

void SequencePlayer::Main::onPlayheadBeats (double beats)
{
    // A report can still be in the queue when the clip player has gone, and is then dropped.
    if (clipPlayer != nullptr)
        clipPlayer->playheadBeats.setValue (beats, &ownerToken);
}

void SequencePlayer::Main::onNoteRecorded (int slot, int source, int id, int noteNumber, float velocity, int start,
                                           int end)
{
    // Not needed, because the slot already determines the pad: the note is stored with offset 0,
    // which noteNumberFor turns back into the pad's own note.
    juce::ignoreUnused (noteNumber);

    if (clipPlayer == nullptr || clip == nullptr)
        return;

    // Both must match. A channel moved to another slot since the recording, or bound again under a
    // new source, does not receive the note.
    const auto found = std::find_if (channelWatches.begin(), channelWatches.end(),
                                     [slot, source] (const auto& entry)
                                     { return entry.second->slot == slot && entry.second->source == source; });

    // The audio half keeps the note: it is heard, but no channel of the model plays this pad.
    if (found == channelWatches.end())
        return;

    auto& channel = *found->first;
    const auto* owner = &ownerToken;

    auto note = std::make_unique<model::Note>();
    note->start.setValue (start, owner);
    note->end.setValue (end, owner);
    note->note.setValue (0, owner);
    note->velocity.setValue (velocity, owner);
    // Takes the audio half's id, so that later removals and velocity changes address the events it
    // already holds.
    note->uuid.setValue (id, owner);

    // Lasts until the end of the function, so the notes cut and the note added are undone in one
    // step.
    const data::ScopedTransaction transaction (channel.getUndoManager(), "Add Note");

    // The audio half has made the same edit already, so the removals are not sent to it.
    channel.clearNoteRange (start, end, owner, [this] (model::Note* removed) { noteWatches.erase (removed); });
    // Added after the range was cleared, or it would be cut itself. Main's token keeps noteAdded
    // from sending the events a second time, so the watch is set up by hand.
    auto* added = channel.addChildGroup (std::move (note), owner);
    watchNote (*added, targetOf (channel), source);
}

// Runs some time after the mapped control was triggered, so the clip may have gone by then and the
// request is ignored.
void SequencePlayer::Main::generateNewSequence()
{
    // Sent as the clip's own change, so that Main hears the new notes like any others.
    if (clip != nullptr)
        clip->generateSequence (clip->getSenderToken());
}
} // namespace engine
