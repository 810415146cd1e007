#include "SequenceClip.h"

#include "Shuffle.h"
#include "StepGrid.h"
#include "data/BackgroundJob.h"
#include "data/InputGuard.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <cmath>
#include <limits>

namespace model
{
namespace
{
constexpr int noteOffsetOfFirstPad = 36;

/** A note's velocity (0 to 1) as a MIDI velocity byte; the value may come from a file, so it is
    limited before it is converted. */
juce::uint8 toVelocityByte (const juce::var& velocity)
{
    const auto normalised = static_cast<float> (data::InputGuard::clamped (velocity, 0.0, 1.0, 1.0));
    return static_cast<juce::uint8> (std::nearbyint (normalised * 127.0f));
}

/** A power of two of at most 16 beats covering the file; no length for an empty file. */
double chooseImportLength (double beats)
{
    if (! (beats > 0.0))
        return 0.0;

    return std::min (16.0, std::pow (2.0, std::ceil (std::log2 (beats))));
}

int detectRootNote (const juce::MidiFile& file)
{
    if (file.getNumTracks() == 0)
        return 36;

    int lowest = std::numeric_limits<int>::max();

    for (int t = 0; t < file.getNumTracks(); ++t)
        for (const auto* event : *file.getTrack (t))
            if (event->message.isNoteOn())
                lowest = std::min (lowest, event->message.getNoteNumber());

    if (lowest == std::numeric_limits<int>::max())
        return 36;

    return lowest == 35 ? 35 : lowest / 12 * 12;
}

/** Ticks beyond the longest clip are clamped there: the file's own may be far out of int's range. */
int toClipTicks (double fileTicks, int division)
{
    const auto ticks = fileTicks * defaultTicksPerBeat / division;
    const auto limit = static_cast<double> (maxStoredLengthBeats) * defaultTicksPerBeat;
    return static_cast<int> (std::isfinite (ticks) ? juce::jlimit (0.0, limit, ticks) : limit);
}

int countNoteOns (const juce::MidiFile& file)
{
    int count = 0;
    for (int t = 0; t < file.getNumTracks(); ++t)
        for (const auto* event : *file.getTrack (t))
            count += event->message.isNoteOn() ? 1 : 0;
    return count;
}
} // namespace

juce::String SequenceClip::readMidiFile (juce::InputStream& input, juce::MidiFile& file)
{
    const auto& limits = data::inputLimits::midiFile;
    juce::MemoryBlock bytes;
    input.readIntoMemoryBlock (bytes, static_cast<ssize_t> (limits.maxBytes) + 1);
    if (const auto problem = data::InputGuard::checkSize (bytes.getSize(), limits); problem.isNotEmpty())
        return "Not a valid midi file. " + problem;

    file.clear();
    juce::MemoryInputStream stream (bytes, false);
    if (! file.readFrom (stream, true))
        return "Not a valid midi file.";

    if (countNoteOns (file) > limits.maxCount)
        return "The midi file holds more than " + juce::String (limits.maxCount) + " notes.";

    if (static_cast<int> (file.getTimeFormat()) <= 0)
        return "Invalid midi file time format.";

    return {};
}

void SequenceClip::importMidiFile (juce::String& message, juce::InputStream& input, const void* sender, int rootNoteToUse)
{
    juce::MidiFile file;
    message = readMidiFile (input, file);
    if (message.isEmpty())
        applyMidiFile (file, sender, rootNoteToUse);
}

void SequenceClip::applyMidiFile (const juce::MidiFile& file, const void* sender, int rootNoteToUse)
{
    data::assertMessageThread();
    const auto division = static_cast<int> (file.getTimeFormat());
    if (division <= 0)
        return;

    clearSequence (sender);

    juce::MidiMessageSequence tempoEvents;
    file.findAllTempoEvents (tempoEvents);
    tempoEvents.sort();

    if (tempoEvents.getNumEvents() > 0)
    {
        const auto secondsPerQuarter = tempoEvents.getEventPointer (tempoEvents.getNumEvents() - 1)->message.getTempoSecondsPerQuarterNote();

        if (secondsPerQuarter > 0.0)
            bpmOriginal.setValue (juce::jlimit (static_cast<double> (minStoredTempo), static_cast<double> (maxStoredTempo),
                                                60.0 / secondsPerQuarter),
                                  getSenderToken());
    }

    ppq.setValue (defaultTicksPerBeat, sender);

    double lastTime = 0.0;
    for (int t = 0; t < file.getNumTracks(); ++t)
        if (file.getTrack (t)->getNumEvents() > 0)
            lastTime = std::max (lastTime, file.getTrack (t)->getEndTime());

    // An empty file has no length; a clip of no length would loop endlessly in the player.
    const auto length = clampLengthToStep (static_cast<double> (static_cast<float> (chooseImportLength (lastTime / division))),
                                           getStepLengthBeats (getStepResolution()));
    lengthBeats.setValue (length, sender);

    const auto root = rootNoteToUse == -1 ? detectRootNote (file) : rootNoteToUse;
    const auto channels = getChannels();
    int nextId = 0;
    // Each channel's next id is written once at the end rather than once a note.
    std::vector<int> nextIdOfChannel (channels.size(), -1);

    for (int t = 0; t < file.getNumTracks(); ++t)
    {
        for (const auto* event : *file.getTrack (t))
        {
            if (! event->message.isNoteOn() || event->noteOffObject == nullptr)
                continue;

            const auto index = event->message.getNoteNumber() - root;
            if (! juce::isPositiveAndBelow (index, static_cast<int> (channels.size())))
                continue;

            auto newNote = std::make_unique<Note>();
            newNote->start.setValue (toClipTicks (event->message.getTimeStamp(), division), sender);
            newNote->end.setValue (toClipTicks (event->noteOffObject->message.getTimeStamp(), division), sender);
            newNote->velocity.setValue (static_cast<double> (event->message.getVelocity() * (1.0f / 127.0f)), sender);
            newNote->note.setValue (0, sender);
            newNote->uuid.setValue (nextId, sender);

            nextIdOfChannel[static_cast<size_t> (index)] = nextId + 2;
            nextId += 2;
            channels[static_cast<size_t> (index)]->addChildGroup (std::move (newNote), nullptr);
        }
    }

    for (size_t c = 0; c < channels.size(); ++c)
        if (nextIdOfChannel[c] >= 0)
            channels[c]->nextUuid.setValue (nextIdOfChannel[c], sender);

    for (auto* channel : channels)
        channel->lengthBeats.setValue (length, getSenderToken());
}

void SequenceClip::exportMidiFile (juce::String& message, juce::OutputStream& output, const juce::String& trackName,
                                   bool applyGroove, const std::vector<int>& channelsToLeaveOut,
                                   const std::function<void (const juce::MidiMessage&)>& observer)
{
    juce::MidiMessageSequence sequence;
    sequence.addEvent (juce::MidiMessage::textMetaEvent (3, trackName), 0.0);

    auto channels = getChannels();
    for (auto index = channelsToLeaveOut.rbegin(); index != channelsToLeaveOut.rend(); ++index)
        if (juce::isPositiveAndBelow (*index, static_cast<int> (channels.size())))
            channels.erase (channels.begin() + *index);

    if (channels.empty())
    {
        message = "All sequence channels are muted. Nothing to export.";
        return;
    }

    const auto ticksPerBeat = getTicksPerBeat();
    const auto step = getStepLengthBeats (getStepResolution());

    auto exportBeats = clampLengthToStep (lengthBeats.getValue(), step);
    const auto shortest = clampLengthToStep (getMinimumChannelLength(), step);
    const auto ratio = exportBeats / shortest;

    if (std::abs (exportBeats - shortest) > 0.0625 && std::abs (ratio - std::round (ratio)) >= 0.000001)
        exportBeats = clampLengthToStep (polyrhythmResetBeats.getValue(), step);

    const auto totalTicks = static_cast<int> (std::min (std::round (exportBeats * ticksPerBeat),
                                                        static_cast<double> (std::numeric_limits<int>::max())));
    const double shuffle = globalShuffle.getValue();

    for (auto* channel : channels)
    {
        const int targetPad = channel->target.getValue();
        const auto channelBeats = clampLengthToStep (channel->lengthBeats.getValue(), step);
        const auto channelTicks = channelBeats * ticksPerBeat;
        const double nudgeAmount = channel->nudge.getValue();
        const auto repetitions = static_cast<int> (std::ceil (exportBeats / channelBeats));

        auto notes = channel->getNotes();
        std::stable_sort (notes.begin(), notes.end(), [] (const Note* a, const Note* b)
                          { return static_cast<int> (a->start.getValue()) < static_cast<int> (b->start.getValue()); });

        juce::MidiMessageSequence::MidiEventHolder* lastNoteOff = nullptr;

        for (int j = 0; j < repetitions; ++j)
        {
            for (const auto* n : notes)
            {
                const int start = n->start.getValue();
                if (start >= channelTicks)
                    continue;

                const auto offset = static_cast<int> (j * channelTicks);
                const auto position = start + offset;
                auto shifted = position;

                if (applyGroove)
                    shifted = applyShuffle (position, ticksPerBeat, 0.5, shuffle)
                            - static_cast<int> (ticksPerBeat * -0.125 * nudgeAmount);

                if (shifted < 0 || shifted >= totalTicks)
                    continue;

                const auto shift = shifted - position;
                const auto offTime = std::min (totalTicks, static_cast<int> (n->end.getValue()) + offset + shift);
                const auto key = (static_cast<int> (n->note.getValue()) + targetPad + noteOffsetOfFirstPad) & 0x7F;
                const auto velocityByte = toVelocityByte (n->velocity.getValue());

                if (lastNoteOff != nullptr && lastNoteOff->message.getTimeStamp() >= shifted)
                    lastNoteOff->message.setTimeStamp (shifted - 1);

                sequence.addEvent (juce::MidiMessage::noteOn (1, key, velocityByte), shifted);
                lastNoteOff = sequence.addEvent (juce::MidiMessage::noteOff (1, key, velocityByte), offTime);
            }
        }
    }

    sequence.updateMatchedPairs();
    sequence.sort();

    if (observer)
        for (const auto* event : sequence)
            observer (event->message);

    // Hosts loop an imported clip by its end-of-track; left to the writer it would sit at the last note-off.
    sequence.addEvent (juce::MidiMessage::endOfTrack(), totalTicks);

    juce::MidiFile file;
    file.setTicksPerQuarterNote (ticksPerBeat);
    file.addTrack (sequence);

    if (! file.writeTo (output, 1))
    {
        message = "Could not write to output";
        return;
    }

    output.flush();
    message = {};
}
} // namespace model
