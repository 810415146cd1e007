#include "SequencePlayer.h"

#include "audio/ControllerManager.h"

#include <algorithm>
#include <cmath>

namespace engine
{
namespace
{
    using SeekStart = SequenceData::SequenceChannel::SeekStart;

    constexpr float velocityByteToFloat = 0.007874016f;
    constexpr double reportQueueFillLimit = 0.8;
    // Far more wraps of the cycle than a block at the highest tempo takes with the shortest clip.
    constexpr double maxCyclesPerBlock = 4096.0;
    constexpr int numPads = SequenceData::numChannels;

    /** fmod for a loop that may not be set yet: a position is only wrapped into a loop of
        positive length, and is left as it is otherwise (never NaN). */
    double wrapInto (double position, double loopLength) noexcept
    {
        return loopLength > 0.0 ? std::fmod (position, loopLength) : position;
    }
} // namespace

SequencePlayer::Audio::Audio (audio::ControllerManager& manager, SequencePlayer& owner)
    : controllerManager (manager),
      player (owner),
      sequenceData (new SequenceData())
{
    recordSources.fill (-1);
    controllerManager.getGarbageCollector().add (sequenceData.get());
    output.ensureSize (outputBufferBytes);
}

SequencePlayer::Audio::~Audio() = default;

void SequencePlayer::Audio::prepareToPlay (int newBlockSize, double newSampleRate)
{
    AudioProcessorBase::prepareToPlay (newBlockSize, newSampleRate);
    samplesSinceReport = 0;
    reportInterval = (int) ((float) newSampleRate * reportPeriod);
}

void SequencePlayer::Audio::releaseResources()
{
    AudioProcessorBase::releaseResources();
    reportInterval = -1;
}

template <typename... Args, typename... Values>
void SequencePlayer::Audio::report (void (Main::*function) (Args...), Values&&... values)
{
    controllerManager.getAudioToMessageQueue().push (&player.getMain(), function, std::forward<Values> (values)...);
}

//==============================================================================
juce::MidiBuffer& SequencePlayer::Audio::renderEvents (const TransportSnapshot& transport)
{
    synchroniseWithHost (transport);
    flushPendingNoteOffs();
    advance (transport);
    return output;
}

void SequencePlayer::Audio::synchroniseWithHost (const TransportSnapshot& transport)
{
    if (hostSync && transport.jumped)
        relocate (transport);

    if (transport.tempo != lastHostTempo)
    {
        lastHostTempo = transport.tempo;
        effectiveHostTempo = lastHostTempo * tempoMultiplier;
        report (&Main::onHostBpm, lastHostTempo);
    }

    const auto hostPlayState = transport.playing ? model::ClipPlayer::playing : model::ClipPlayer::stopped;

    if (hostPlayState == lastHostPlayState)
        return;

    const auto stateWasKnown = lastHostPlayState != unknownHostPlayState;
    lastHostPlayState = hostPlayState;
    report (&Main::onHostPlayState, hostPlayState);

    // The first block only learns the host's state: a stopped host then is no stop, and must
    // not end a play the user started before it. A synced player joins a host that already plays.
    if (! stateWasKnown)
    {
        if (hostSync && hostPlayState == model::ClipPlayer::playing)
            playing = true;

        return;
    }

    // A host stop leaves the notes to the host: no note-offs are sent for it.
    if (hostSync)
        playing = hostPlayState == model::ClipPlayer::playing;
    else if (hostPlayState == model::ClipPlayer::stopped)
        playing = false;
}

void SequencePlayer::Audio::relocate (const TransportSnapshot& transport)
{
    const auto resetLength = polyrhythmResetLength;
    auto beats = 0.0;

    if (hostSyncType == HostSyncType::SongPosition)
    {
        // One fmod instead of adding the cycle until the position is positive: a far negative
        // position (or no cycle yet) must not keep the audio thread looping.
        beats = wrapInto (transport.songPosition * tempoMultiplier, resetLength);

        if (beats < 0.0 && resetLength > 0.0)
            beats = wrapInto (beats + resetLength, resetLength);
    }
    else if (hostSyncType == HostSyncType::AudioPosition)
    {
        beats = wrapInto ((double) transport.timeInSamples / sampleRate / 60.0 * transport.tempo, resetLength);
    }

    if (! std::isfinite (beats))
        beats = 0.0;

    const auto beatsInClip = wrapInto (beats, (double) clipLength);
    clipPosition = (double) ticksPerBeat * beatsInClip;
    clipPositionSamples = beatsInClip / effectiveHostTempo * 60.0 * sampleRate;

    if (! std::isfinite (clipPositionSamples))
        clipPositionSamples = 0.0;

    const auto beatsInCycle = wrapInto (beats, resetLength);
    cyclePosition = beatsInCycle * (double) ticksPerBeat;
    seekAll (cyclePosition, SeekStart::firstEvent);
    report (&Main::onPlayheadBeats, beatsInCycle);
}

void SequencePlayer::Audio::flushPendingNoteOffs()
{
    output.clear();

    if (! notesOffPending)
        return;

    for (int slot = 0; slot < numPads; ++slot)
        sequenceData->getChannel (slot)->flushHeldNotes (output);

    notesOffPending = false;
}

double SequencePlayer::Audio::getPlayTempo() const noexcept
{
    return hostSync ? effectiveHostTempo : tempo;
}

double SequencePlayer::Audio::getCycleTicks() const noexcept
{
    return (double) ticksPerBeat * polyrhythmResetLength;
}

void SequencePlayer::Audio::advance (const TransportSnapshot& transport)
{
    const auto playTempo = getPlayTempo();
    const auto cycleTicks = getCycleTicks();

    // Until the model has sent a tempo, the ticks per beat and both lengths, there is nothing to
    // play and no loop to wrap in. A cycle shorter than one tick would make a block wrap it
    // without bound, so it counts as no cycle.
    if (! playing || ! (sampleRate > 0.0) || clipLength <= 0 || sequenceData == nullptr || ticksPerBeat <= 0
        || ! (playTempo > 0.0) || ! (cycleTicks >= 1.0) || ! std::isfinite (cycleTicks) || transport.blockLength <= 0)
        return;

    const auto preRoll = hostSync && transport.songPosition < 0.0
                             ? -(transport.songPosition * tempoMultiplier) * (double) ticksPerBeat
                             : 0.0;
    const auto blockTicks = (double) transport.blockLength / sampleRate / 60.0 * playTempo * (double) ticksPerBeat;
    const auto samplesPerTick = sampleRate * 60.0 / playTempo / (double) ticksPerBeat;
    const auto clipTicks = (double) clipLength * (double) ticksPerBeat;

    // A tempo so high (or infinite) that one block would wrap the cycle more often than any real
    // sequence does would keep this thread emitting without end: such a block stays silent.
    const auto blockFits = blockTicks < cycleTicks * maxCyclesPerBlock;

    if (! notesMuted && blockFits)
        emitBlock (blockTicks, preRoll, samplesPerTick, cycleTicks);

    cyclePosition = blockFits ? std::fmod (cyclePosition + blockTicks, cycleTicks) : 0.0;
    clipPosition = std::fmod (cyclePosition, clipTicks);

    reportPosition (transport, preRoll > blockTicks);
}

void SequencePlayer::Audio::emitBlock (double blockTicks, double preRoll, double samplesPerTick, double cycleTicks)
{
    auto position = cyclePosition;
    auto offset = 0.0;
    auto remaining = blockTicks;

    if (preRoll > 0.0)
    {
        if (preRoll > blockTicks)
            return;

        remaining = blockTicks - preRoll;
        position = 0.0;
        offset = preRoll;
        seekAll (0.0, SeekStart::firstEvent);

        if (! (remaining > 0.0))
            return;
    }

    for (;;)
    {
        auto end = position + remaining;
        const auto wraps = end > cycleTicks;

        if (wraps)
        {
            remaining = end - cycleTicks;
            end = cycleTicks;
        }

        for (int slot = 0; slot < numPads; ++slot)
        {
            auto* channel = sequenceData->getChannel (slot);
            channel->emitSegment (output, position, end - position, offset, samplesPerTick);

            if (end >= cycleTicks)
                channel->seekTo (0.0, SeekStart::firstEvent);
        }

        if (! wraps)
            return;

        offset += end - position;
        position = 0.0;
    }
}

void SequencePlayer::Audio::reportPosition (const TransportSnapshot& transport, bool wholeBlockPreRoll)
{
    if (controllerManager.isNonRealtime())
        return;

    samplesSinceReport += transport.blockLength;

    // Leave room for the recorded notes and state reports, which matter more.
    const auto& queue = controllerManager.getAudioToMessageQueue();
    if ((double) (queue.getNumReady() + 1) / (double) queue.getCapacity() >= reportQueueFillLimit)
        return;

    if (samplesSinceReport > reportInterval || transport.jumped)
    {
        report (&Main::onPlayheadBeats, wholeBlockPreRoll ? 0.0 : cyclePosition / (double) ticksPerBeat);
        samplesSinceReport = 0;
    }
}

void SequencePlayer::Audio::seekAll (double tick, SeekStart start) noexcept
{
    for (int slot = 0; slot < numPads; ++slot)
        sequenceData->getChannel (slot)->seekTo (tick, start);
}

//==============================================================================
int SequencePlayer::Audio::getRecordGrid() const noexcept
{
    // A resolution below 4 steps per bar would make the divisor 0: it falls back to a grid of a
    // beat, and a grid finer than a tick to one tick.
    const auto stepsPerBeat = std::max (1, stepResolution / 4);
    return std::max (1, ticksPerBeat / stepsPerBeat);
}

bool SequencePlayer::Audio::recordIncomingMidi (const juce::MidiBuffer& incoming, juce::MidiBuffer& passThrough)
{
    if (! recordArmed)
        return false;

    const auto playTempo = getPlayTempo();
    const auto clipTicks = (double) clipLength * (double) ticksPerBeat;
    const auto canQuantise = sampleRate > 0.0 && ticksPerBeat > 0 && clipLength > 0 && playTempo > 0.0;
    const auto grid = (double) getRecordGrid();

    for (const auto metadata : incoming)
    {
        const auto message = metadata.getMessage();

        if (! message.isNoteOn() || message.getNoteNumber() < firstPadNote
            || message.getNoteNumber() >= firstPadNote + numPads)
            continue;

        // Without a tempo or a clip there is no step to put the note on: it only sounds.
        if (! canQuantise)
        {
            passThrough.addEvent (message, metadata.samplePosition);
            continue;
        }

        const auto slot = message.getNoteNumber() - firstPadNote;
        const auto source = recordSources[(size_t) slot];
        auto& channel = *sequenceData->getChannel (slot);

        const auto position = (double) metadata.samplePosition / sampleRate / 60.0 * playTempo * (double) ticksPerBeat
                              + clipPosition;
        auto quantised = std::round (position / grid) * grid;
        const auto relative = quantised - clipPosition;

        if (quantised < 0.0)
            quantised += clipTicks;

        if (quantised >= clipTicks)
            quantised = std::fmod (quantised, clipTicks);

        const auto start = (int) std::trunc (quantised);
        const auto end = (int) std::trunc (quantised + grid - 1.0);
        const auto id = channel.takeNextRecordId();

        channel.clearForRecordedNote (start, end, source);
        channel.insert (id, message, start, source);
        channel.insert (id + 1, juce::MidiMessage::noteOff (message.getChannel(), message.getNoteNumber(), (juce::uint8) 0), end,
                        source);
        channel.seekTo (cyclePosition, SeekStart::cursor);

        report (&Main::onNoteRecorded, slot, source, id, message.getNoteNumber(),
                (float) message.getVelocity() * velocityByteToFloat, start, end);

        if (relative < 0.0)
            passThrough.addEvent (message, metadata.samplePosition);
    }

    return true;
}

//==============================================================================
void SequencePlayer::Audio::setBpm (double newBpm)
{
    tempo = newBpm;
}

void SequencePlayer::Audio::setPlaying (bool shouldPlay)
{
    if (shouldPlay == playing)
        return;

    playing = shouldPlay;

    if (! playing)
        notesOffPending = true;
}

void SequencePlayer::Audio::setHostSync (bool shouldSync)
{
    if (shouldSync == hostSync)
        return;

    hostSync = shouldSync;

    if (! hostSync)
        return;

    const auto hostPlaying = lastHostPlayState == model::ClipPlayer::playing;

    if (playing != hostPlaying)
    {
        playing = hostPlaying;

        if (! playing)
            rewind (true);
    }
}

void SequencePlayer::Audio::setHostSyncType (HostSyncType newType)
{
    hostSyncType = newType;
}

void SequencePlayer::Audio::setTempoMultiplier (double newMultiplier)
{
    tempoMultiplier = newMultiplier;

    if (lastHostTempo != -1.0)
        effectiveHostTempo = lastHostTempo * tempoMultiplier;
}

void SequencePlayer::Audio::rewind (bool shouldReport)
{
    // The cycle counts too: the clip position alone is 0 at every multiple of the clip length.
    if (clipPosition == 0.0 && clipPositionSamples == 0.0 && cyclePosition == 0.0)
        return;

    clipPosition = 0.0;
    clipPositionSamples = 0.0;
    cyclePosition = 0.0;
    seekAll (0.0, SeekStart::firstEvent);

    if (shouldReport)
        report (&Main::onPlayheadBeats, 0.0);
}

void SequencePlayer::Audio::setMuteNotes (bool shouldMute)
{
    if (shouldMute == notesMuted)
        return;

    notesMuted = shouldMute;

    if (notesMuted)
        notesOffPending = true;
    else
        seekAll (cyclePosition, SeekStart::firstEvent);
}

void SequencePlayer::Audio::setTicksPerBeat (int newTicksPerBeat)
{
    if (newTicksPerBeat == ticksPerBeat)
        return;

    ticksPerBeat = newTicksPerBeat;
    clipPosition = wrapInto (clipPosition, (double) clipLength * (double) ticksPerBeat);
    cyclePosition = wrapInto (cyclePosition, getCycleTicks());

    for (int slot = 0; slot < numPads; ++slot)
        sequenceData->getChannel (slot)->setTicksPerBeat (ticksPerBeat);
}

void SequencePlayer::Audio::setClipLength (int newLengthBeats)
{
    clipLength = newLengthBeats;
    clipPosition = wrapInto (clipPosition, (double) ticksPerBeat * (double) clipLength);
}

void SequencePlayer::Audio::setPolyrhythmResetLength (double newLengthBeats)
{
    if (newLengthBeats == polyrhythmResetLength)
        return;

    polyrhythmResetLength = newLengthBeats;
    cyclePosition = wrapInto (cyclePosition, getCycleTicks());
}

void SequencePlayer::Audio::setShuffle (double newShuffle)
{
    for (int slot = 0; slot < numPads; ++slot)
        sequenceData->getChannel (slot)->setShuffle (newShuffle);
}

void SequencePlayer::Audio::setRecordArmed (bool shouldRecord)
{
    recordArmed = shouldRecord;
}

void SequencePlayer::Audio::setStepResolution (int newStepResolution)
{
    stepResolution = newStepResolution;
}

void SequencePlayer::Audio::setChannelLength (int slot, double lengthBeats)
{
    if (auto* channel = sequenceData->getChannel (slot))
        channel->setLength (lengthBeats);
}

void SequencePlayer::Audio::setChannelNudge (int slot, double nudge)
{
    if (auto* channel = sequenceData->getChannel (slot))
        channel->setNudge (nudge);
}

void SequencePlayer::Audio::clearChannel (int slot)
{
    if (auto* channel = sequenceData->getChannel (slot))
        channel->clear();
}

void SequencePlayer::Audio::rotateChannel (int slot, int source, int ticks)
{
    notesOffPending = true;

    if (auto* channel = sequenceData->getChannel (slot))
    {
        // Without a clip there is no loop to wrap in: a wrap length of 0 leaves the events alone.
        const auto wrapLength = clipLength > 0 && ticksPerBeat > 0
                                    ? (int) std::trunc ((double) clipLength * (double) ticksPerBeat)
                                    : 0;
        channel->rotate (ticks, wrapLength, source);
        channel->seekTo (cyclePosition, SeekStart::cursor);
    }
}

void SequencePlayer::Audio::insertEvent (int slot, int source, int id, juce::MidiMessage message, int tick)
{
    if (auto* channel = sequenceData->getChannel (slot))
    {
        channel->insert (id, message, tick, source);
        channel->seekTo (cyclePosition, SeekStart::cursor);
    }
}

void SequencePlayer::Audio::removeEvent (int slot, int source, int id)
{
    if (auto* channel = sequenceData->getChannel (slot))
        channel->removeById (id, source);
}

void SequencePlayer::Audio::setEventVelocity (int slot, int source, int id, float velocity)
{
    if (auto* channel = sequenceData->getChannel (slot))
        channel->setVelocityById (id, velocity, source);
}

void SequencePlayer::Audio::setRecordSource (int slot, int source)
{
    if (juce::isPositiveAndBelow (slot, numPads))
        recordSources[(size_t) slot] = source;
}

void SequencePlayer::Audio::adoptSequenceData (SequenceData::Ptr newData)
{
    if (newData == nullptr || newData == sequenceData)
        return;

    for (int slot = 0; slot < numPads; ++slot)
        newData->getChannel (slot)->takePlayStateFrom (*sequenceData->getChannel (slot));

    // The old table leaves with the argument: the collector's reference keeps its memory
    // alive, so dropping ours here frees nothing.
    std::swap (sequenceData, newData);
    seekAll (cyclePosition, SeekStart::firstEvent);
}
} // namespace engine
