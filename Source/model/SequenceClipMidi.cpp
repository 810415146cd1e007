/*
 * Moves sequences between the clip and Standard MIDI Files. An import has two halves: readMidiData
 * walks the bytes once and fills a MidiImport without touching the clip, then applyMidiFile clears
 * the clip and spreads the notes over its channels by key. Times stay in the file's ticks until
 * the second half converts them, which needs a positive division. Export works the other way,
 * unrolling each channel's loop over a common length into one track, with optional groove.
 */
#include "SequenceClip.h"

#include "Shuffle.h"
#include "StepGrid.h"
#include "data/BackgroundJob.h"
#include "data/InputGuard.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <array>
#include <cmath>
#include <limits>

namespace model
{
namespace
{
// Added on export to a channel's target and a note's own number: target 3 with note 0 becomes key
// 39.
constexpr int noteOffsetOfFirstPad = 36;

/** A note's velocity (0 to 1) as a MIDI velocity byte; the value may come from a file, so it is
    limited before it is converted. */
juce::uint8 toVelocityByte (const juce::var& velocity)
{
    const auto normalised = static_cast<float> (data::InputGuard::clamped (velocity, 0.0, 1.0, 1.0));
    // Rounded to the nearest byte instead of cut off: 0.5 gives 63.5 and is stored as 64, and 1.0
    // gives 127.
    return static_cast<juce::uint8> (std::nearbyint (normalised * 127.0f));
}

/** A power of two of at most 16 beats covering the file; no length for an empty file. */
double chooseImportLength (double beats)
{
    if (! (beats > 0.0))
        return 0.0;

    // 5 beats have a logarithm of about 2.32, raised to 3, giving 8 beats. 4 beats stay 4, and 20
    // beats would give 32 but are held at 16, so notes beyond that lie outside the clip's length.
    return std::min (16.0, std::pow (2.0, std::ceil (std::log2 (beats))));
}

int detectRootNote (const SequenceClip::MidiImport& file)
{
    if (file.lowestNote < 0)
        return 36;

    // The lowest key is brought down to a multiple of 12, so 38 gives 36 and lands on channel 2.
    // Key 35 is its own root: rounding it to 24 would put it on channel 11 instead of the first.
    return file.lowestNote == 35 ? 35 : file.lowestNote / 12 * 12;
}

/** Ticks beyond the longest clip are clamped there: the file's own may be far out of int's range. */
int toClipTicks (double fileTicks, int division)
{
    // At a division of 480, file tick 240 is half a beat and becomes half of defaultTicksPerBeat.
    // The division must not be 0; applyMidiFile checks that before it gets here.
    const auto ticks = fileTicks * defaultTicksPerBeat / division;
    const auto limit = static_cast<double> (maxStoredLengthBeats) * defaultTicksPerBeat;
    return static_cast<int> (std::isfinite (ticks) ? juce::jlimit (0.0, limit, ticks) : limit);
}

/** Reads the big-endian number of Integral's size, false when fewer bytes remain. */
template <typename Integral>
bool readBigEndian (const juce::uint8*& data, size_t& remaining, Integral& value)
{
    // Pointer and count move only after a full read, so a failed one leaves both where they were.
    if (remaining < sizeof (Integral))
        return false;

    value = 0;
    // The first byte is the highest: 0x01 followed by 0xE0 gives 480.
    for (size_t i = 0; i < sizeof (Integral); ++i)
        value = (Integral) ((value << 8) | data[i]);

    data += sizeof (Integral);
    remaining -= sizeof (Integral);
    return true;
}

/** The file's header as the framework's reader takes it: "MThd" (or a RIFF wrapper holding
    it within its first words), the type, the number of tracks and the time format. */
bool readHeader (const juce::uint8*& data, size_t& remaining, int& numTracks, int& division)
{
    juce::uint32 id = 0;
    if (! readBigEndian (data, remaining, id))
        return false;

    constexpr juce::uint32 headerId = 0x4d546864; // "MThd"
    if (id != headerId)
    {
        if (id != 0x52494646) // "RIFF"
            return false;

        auto found = false;
        // At most eight four-byte words are tried after the RIFF id, so a file that is no MIDI
        // file is given up quickly.
        for (int i = 0; i < 8 && ! found; ++i)
        {
            if (! readBigEndian (data, remaining, id))
                return false;
            found = id == headerId;
        }
        if (! found)
            return false;
    }

    juce::uint32 length = 0;
    juce::uint16 type = 0, tracks = 0, format = 0;
    if (! readBigEndian (data, remaining, length) || length > remaining || ! readBigEndian (data, remaining, type) || type > 2
        || ! readBigEndian (data, remaining, tracks) || (type == 0 && tracks != 1) || ! readBigEndian (data, remaining, format))
        return false;

    // Both numbers are taken as signed. A time format with its top bit set, which counts in SMPTE
    // frames, turns negative and is refused by readMidiData's division check.
    numTracks = (short) tracks;
    division = (short) format;
    return true;
}

/** Pairs note-ons with the note-offs that end them in one pass over a track, as the
    framework's matching pairs them (the next note-off, or next note-on, of the same key and
    channel ends a note), without its search from every note-on to the track's end. Events of
    one time are taken note-offs first. */
class TrackNotes
{
public:
    // The table starts at -1 because 0 is a valid index into the notes.
    TrackNotes (SequenceClip::MidiImport& import, size_t maxNotes) : result (import), limit (maxNotes) { open.fill (-1); }

    /** A channel message of the given status and data bytes. */
    void add (double time, juce::uint8 status, juce::uint8 note, juce::uint8 velocity)
    {
        const auto kind = status & 0xf0;
        // By MIDI convention a note-on of velocity 0 is a note-off.
        const auto isOn = kind == 0x90 && velocity > 0;
        if (! isOn && kind != 0x80 && kind != 0x90)
            return;

        // Time within a track never runs backwards, so a new time means the group before it is
        // complete and its waiting note-ons can be entered.
        if (time != groupTime)
            flushGroup (time);

        // A data byte is taken as it stands, above 127 too, as the framework's reader takes it.
        const auto key = (status & 0x0f) * 256 + note;
        if (! isOn)
        {
            // Note-offs act at once while note-ons wait for the flush. An off and an on of one key
            // at the same time therefore end the earlier note and leave the new one sounding,
            // whichever comes first in the file.
            if (auto& held = open[(size_t) key]; held >= 0)
            {
                result.notes[(size_t) held].end = time;
                result.notes[(size_t) held].ended = true;
                held = -1;
            }
            return;
        }

        // Counting goes on after storing has stopped at the limit, which bounds the memory used
        // and still lets readMidiData see that the file holds too many notes.
        ++result.numNoteOns;
        result.lowestNote = result.lowestNote < 0 ? note : std::min (result.lowestNote, (int) note);
        if (result.notes.size() + pendingOns.size() < limit)
            pendingOns.push_back ({ key, note, velocity });
    }

    /** The end of the track: note-ons still held stay without an end. */
    void finish() { flushGroup (groupTime); }

private:
    struct PendingOn
    {
        int key;
        int noteNumber;
        int velocity;
    };

    // Enters the note-ons gathered at groupTime and starts a new group. A key that is still held
    // is ended by its next note-on; of two note-ons of one key at one time, the first gets no
    // length.
    void flushGroup (double nextTime)
    {
        for (const auto& on : pendingOns)
        {
            auto& held = open[(size_t) on.key];
            if (held >= 0)
            {
                result.notes[(size_t) held].end = groupTime;
                result.notes[(size_t) held].ended = true;
            }
            held = (int) result.notes.size();
            result.notes.push_back ({ groupTime, groupTime, on.noteNumber, on.velocity, false });
        }
        pendingOns.clear();
        groupTime = nextTime;
    }

    SequenceClip::MidiImport& result;
    const size_t limit;
    // For each channel and key, the index in result.notes of the note now held, or -1. Each
    // channel has 256 places since a data byte may exceed 127: channel nibble 9 with key 36 is
    // place 2340.
    std::array<int, 16 * 256> open {};
    std::vector<PendingOn> pendingOns;
    double groupTime = 0.0;
};
} // namespace

juce::String SequenceClip::readMidiFile (juce::InputStream& input, MidiImport& result, const std::function<bool()>& shouldStop)
{
    const auto& limits = data::inputLimits::midiFile;
    juce::MemoryBlock bytes;
    // One byte more than allowed is requested, so the size check can tell a file that is too large
    // from one exactly at the limit without reading all of it.
    input.readIntoMemoryBlock (bytes, static_cast<ssize_t> (limits.maxBytes) + 1);
    return readMidiData (bytes.getData(), bytes.getSize(), result, shouldStop);
}

juce::String SequenceClip::readMidiData (const void* bytes, size_t size, MidiImport& result, const std::function<bool()>& shouldStop)
{
    const auto& limits = data::inputLimits::midiFile;
    // Whatever the caller had in the result is dropped. On a failure it may be left partly filled,
    // so it should be used only when the returned text is empty.
    result = {};
    if (const auto problem = data::InputGuard::checkSize (size, limits); problem.isNotEmpty())
        return "Not a valid midi file. " + problem;

    const juce::String invalid ("Not a valid midi file.");
    auto* data = static_cast<const juce::uint8*> (bytes);
    auto remaining = size;
    int numTracks = 0;
    if (size == 0 || ! readHeader (data, remaining, numTracks, result.division))
        return invalid;

    // Only the notes, the last tempo and the tracks' ends are kept; the rest of the file is
    // looked at once, in order, as the framework's reader would read it.
    constexpr int eventsBetweenLooks = 1 << 16;
    // Counted across tracks, so many short tracks cannot put off the look at shouldStop: it comes
    // once in 65536 events.
    int untilLook = eventsBetweenLooks;
    // Below any event time, so a tempo at time 0 is accepted.
    auto lastTempoTime = -1.0;
    const auto maxNotes = static_cast<size_t> (limits.maxCount) + 1;

    for (int track = 0; track < numTracks; ++track)
    {
        juce::uint32 chunkType = 0, chunkSize = 0;
        if (! readBigEndian (data, remaining, chunkType) || ! readBigEndian (data, remaining, chunkSize) || remaining < chunkSize)
            return invalid;

        if (chunkType == 0x4d54726b) // "MTrk"
        {
            TrackNotes notes (result, maxNotes);
            // The track is read through a pointer and a count of its own. However early its events
            // break off, data still stands at the chunk's start and can be moved on by the full
            // chunk size.
            const auto* event = data;
            auto left = static_cast<int> (chunkSize);
            double time = 0.0;
            juce::uint8 lastStatus = 0;
            auto hasEvents = false;
            auto lastEventTime = 0.0;

            while (left > 0)
            {
                if (--untilLook == 0)
                {
                    untilLook = eventsBetweenLooks;
                    if (shouldStop != nullptr && shouldStop())
                        return midiReadStoppedMessage;
                }

                // Each event is stored with its distance from the one before, so times add up
                // along the track. An unreadable distance ends this track but keeps the notes
                // found so far.
                const auto delay = juce::MidiMessage::readVariableLengthValue (event, left);
                if (! delay.isValid())
                    break;

                event += delay.bytesUsed;
                left -= delay.bytesUsed;
                time += delay.value;
                if (left <= 0)
                    break;

                // Channel messages, all but a few of any file, are taken as the framework's
                // message reader takes them, without making a message of each.
                const auto first = *event;
                // Running status: a first byte below 0x80 is already data, and the status of the
                // last channel message applies again.
                const auto status = first < 0x80 ? lastStatus : first;
                int used = 0;
                if (status >= 0x80 && status < 0xf0)
                {
                    const auto* body = first < 0x80 ? event : event + 1;
                    const auto bodyBytes = first < 0x80 ? left : left - 1;
                    // Program change (0xC0) and channel pressure (0xD0) carry one data byte, the
                    // other channel messages two.
                    const auto size = (status & 0xe0) == 0xc0 ? 2 : 3;
                    const auto data1 = bodyBytes > 0 ? body[0] : (juce::uint8) 0;
                    const auto data2 = size > 2 && bodyBytes > 1 ? body[1] : (juce::uint8) 0;
                    // Under running status there is no status byte to step over, so a note message
                    // uses 2 bytes instead of 3. At the end of the track the count is held to the
                    // bytes that are left, and missing data bytes count as 0.
                    used = (first < 0x80 ? -1 : 0) + std::min (size, bodyBytes + 1);
                    if (used <= 0)
                        break;

                    notes.add (time, status, data1, data2);
                    lastStatus = status;
                }
                else
                {
                    // Meta and system exclusive events take this path. They leave lastStatus
                    // alone, so running status carries on after them.
                    const juce::MidiMessage message (event, left, used, lastStatus, time);
                    if (used <= 0)
                        break;

                    // The tempo with the latest time wins across all tracks, and at equal times
                    // the one read last. A tempo is three bytes long, hence the length check.
                    if (message.isTempoMetaEvent() && message.getMetaEventLength() >= 3 && time >= lastTempoTime)
                    {
                        lastTempoTime = time;
                        result.secondsPerQuarter = message.getTempoSecondsPerQuarterNote();
                    }
                }

                event += used;
                left -= used;
                hasEvents = true;
                lastEventTime = time;
            }

            notes.finish();
            if (hasEvents)
                result.lastTime = std::max (result.lastTime, lastEventTime);
        }

        // Chunks of another type are passed over here by their size alone.
        data += chunkSize;
        remaining -= chunkSize;
    }

    // The announced tracks must use up the file exactly; bytes left over make it invalid.
    if (remaining != 0)
        return invalid;

    if (result.numNoteOns > limits.maxCount)
        return "The midi file holds more than " + juce::String (limits.maxCount) + " notes.";

    if (result.division <= 0)
        return "Invalid midi file time format.";

    return {};
}

void SequenceClip::importMidiFile (juce::String& message, juce::InputStream& input, const void* sender, int rootNoteToUse)
{
    MidiImport file;
    message = readMidiFile (input, file);
    // The clip is changed only after the whole file has been accepted, so a failed import leaves
    // it as it was.
    if (message.isEmpty())
        applyMidiFile (file, sender, rootNoteToUse);
}

void SequenceClip::applyMidiFile (const MidiImport& file, const void* sender, int rootNoteToUse)
{
    data::assertMessageThread();
    const auto division = file.division;
    // Tested before anything is cleared, so an import that was never filled does not empty the
    // clip.
    if (division <= 0)
        return;

    clearSequence (sender);

    // Half a second per quarter note gives 120 beats per minute. A file without a tempo has 0 here
    // and leaves the clip's tempo as it is.
    if (file.secondsPerQuarter > 0.0)
        bpmOriginal.setValue (juce::jlimit (static_cast<double> (minStoredTempo), static_cast<double> (maxStoredTempo),
                                            60.0 / file.secondsPerQuarter),
                              getSenderToken());

    ppq.setValue (defaultTicksPerBeat, sender);

    // An empty file has no length; a clip of no length would loop endlessly in the player.
    const auto length = clampLengthToStep (static_cast<double> (static_cast<float> (chooseImportLength (file.lastTime / division))),
                                           getStepLengthBeats (getStepResolution()));
    // A file ending at tick 2880 with a division of 480 is 6 beats long and asks for a clip of 8.
    lengthBeats.setValue (length, sender);

    const auto root = rootNoteToUse == -1 ? detectRootNote (file) : rootNoteToUse;
    const auto channels = getChannels();
    int nextId = 0;
    // Each channel's next id is written once at the end rather than once a note.
    std::vector<int> nextIdOfChannel (channels.size(), -1);

    for (const auto& note : file.notes)
    {
        // Notes without an end in the file are left out, having no length to give them.
        if (! note.ended)
            continue;

        // The key selects the channel: with a root of 36, key 38 goes to channel 2. Keys below the
        // root or past the last channel are skipped.
        const auto index = note.noteNumber - root;
        if (! juce::isPositiveAndBelow (index, static_cast<int> (channels.size())))
            continue;

        auto newNote = std::make_unique<Note>();
        newNote->start.setValue (toClipTicks (note.start, division), sender);
        newNote->end.setValue (toClipTicks (note.end, division), sender);
        newNote->velocity.setValue (static_cast<double> (static_cast<float> (note.velocity) * (1.0f / 127.0f)), sender);
        newNote->note.setValue (0, sender);
        newNote->uuid.setValue (nextId, sender);

        // Ids run on across all channels. If three notes go to channels 0, 1 and 0 they get 0, 2
        // and 4, and the counters become 6 for channel 0 and 4 for channel 1, each past its own
        // last id.
        nextIdOfChannel[static_cast<size_t> (index)] = nextId + 2;
        nextId += 2;
        channels[static_cast<size_t> (index)]->addChildGroup (std::move (newNote), nullptr);
    }

    // Channels that received nothing keep the 0 that clearSequence gave their counter.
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
    // Erasing from the back keeps the earlier indices right, so the list must be in ascending
    // order and without duplicates.
    for (auto index = channelsToLeaveOut.rbegin(); index != channelsToLeaveOut.rend(); ++index)
        if (juce::isPositiveAndBelow (*index, static_cast<int> (channels.size())))
            channels.erase (channels.begin() + *index);

    // Returning here also makes sure that a shortest channel exists for the calculation below.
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

    // When the clip is not a whole multiple of the shortest channel, one pass would cut that
    // channel's loop, so the polyrhythm reset length is used. 8 beats against 4 stay 8; 8 against
    // 3 give 2.67 and switch to the reset length.
    if (std::abs (exportBeats - shortest) > 0.0625 && std::abs (ratio - std::round (ratio)) >= 0.000001)
        exportBeats = clampLengthToStep (polyrhythmResetBeats.getValue(), step);

    const auto totalTicks = static_cast<int> (std::min (std::round (exportBeats * ticksPerBeat),
                                                        static_cast<double> (std::numeric_limits<int>::max())));
    const double shuffle = globalShuffle.getValue();

    for (auto* channel : channels)
    {
        const int targetPad = channel->target.getValue();
        // The clamp keeps the length at one step or more, so the division for the repetitions
        // cannot be by zero.
        const auto channelBeats = clampLengthToStep (channel->lengthBeats.getValue(), step);
        const auto channelTicks = channelBeats * ticksPerBeat;
        const double nudgeAmount = channel->nudge.getValue();
        // Rounded up so that the last, incomplete pass is written too: 8 beats over a channel of 3
        // take 3 passes, and the end tick cuts the third.
        const auto repetitions = static_cast<int> (std::ceil (exportBeats / channelBeats));

        auto notes = channel->getNotes();
        // Note-offs are shortened against the next note below, so notes must come in order of
        // start; the stable sort keeps child order among equal starts.
        std::stable_sort (notes.begin(), notes.end(), [] (const Note* a, const Note* b)
                          { return static_cast<int> (a->start.getValue()) < static_cast<int> (b->start.getValue()); });

        // Starts afresh for each channel, so notes of one channel do not cut those of another.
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

                // Groove moves the note by the shuffle and then by the nudge, up to about an
                // eighth of a beat either way: at 960 ticks a nudge of 0.5 makes it 60 ticks
                // later.
                if (applyGroove)
                    shifted = applyShuffle (position, ticksPerBeat, 0.5, shuffle)
                            - static_cast<int> (ticksPerBeat * -0.125 * nudgeAmount);

                if (shifted < 0 || shifted >= totalTicks)
                    continue;

                const auto shift = shifted - position;
                // The end moves by the same shift as the start, so groove keeps the note's length
                // unless the export's end cuts it.
                const auto offTime = std::min (totalTicks, static_cast<int> (n->end.getValue()) + offset + shift);
                // The mask keeps the key in the MIDI range of 0 to 127 by wrapping: a sum of 130
                // becomes 2.
                const auto key = (static_cast<int> (n->note.getValue()) + targetPad + noteOffsetOfFirstPad) & 0x7F;
                const auto velocityByte = toVelocityByte (n->velocity.getValue());

                // One channel sounds one note at a time here, whatever the key. If the last
                // note-off is at 1000 and the next note starts at 960, the note-off moves to 959.
                if (lastNoteOff != nullptr && lastNoteOff->message.getTimeStamp() >= shifted)
                    lastNoteOff->message.setTimeStamp (shifted - 1);

                sequence.addEvent (juce::MidiMessage::noteOn (1, key, velocityByte), shifted);
                lastNoteOff = sequence.addEvent (juce::MidiMessage::noteOff (1, key, velocityByte), offTime);
            }
        }
    }

    sequence.updateMatchedPairs();
    // Note-offs were moved after they had been inserted, so the order by time has to be restored
    // before the observer and the writer see the events.
    sequence.sort();

    // The observer hears the track name and the notes, but not the end-of-track added below.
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
    // Cleared only after a successful write, so an empty message tells the caller that the export
    // worked.
    message = {};
}
} // namespace model
