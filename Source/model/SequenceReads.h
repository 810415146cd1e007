#pragma once

#include "data/BackgroundJob.h"
#include "model/ResourcePath.h"
#include "model/SequenceClip.h"

#include <functional>
#include <memory>
#include <vector>

namespace model
{
/** Reads a MIDI file dropped on a clip away from the message thread: at most the size a MIDI
    file may have, then checked and parsed, so that the clip only takes the notes. Owned by
    whoever asked for the read: its end cancels the read and drops the result, and a new read
    replaces one still going. Message thread only; the reading runs on JobThreads. */
class MidiFileReader
{
public:
    struct Read
    {
        SequenceClip::MidiImport file;
        /** Why the file was refused; empty when it was read. */
        juce::String message;
        /** False when the file could not be opened at all. */
        bool opened = false;
    };

    /** The result reaches onRead on the message thread. */
    void read (const juce::File& file, std::function<void (std::shared_ptr<Read>)> onRead);
    /** How far the read has got, while it goes on (see data::BackgroundJob::onProgress). */
    void onProgress (std::function<void (double)> callback) { job.onProgress (std::move (callback)); }
    void cancel() { job.cancel(); }
    bool isRunning() const noexcept { return job.isRunning(); }

    /** What one read takes of the file before the progress is reported again. */
    static constexpr int chunkBytes = 64 * 1024;

private:
    data::BackgroundJob job { "Read midi file" };
};

/** Reads the sequence files that picked channels come from, away from the message thread, and
    shapes each pattern for the clip it goes to there, so that the message thread only moves
    notes over. Owned by whoever asked for the picks: its end cancels the reads and drops what
    was read, and new picks replace those still being read. Message thread only; the reading
    runs on JobThreads. */
class SequenceChannelReader
{
public:
    struct Pick
    {
        ResourcePath sequence;
        int channelIndex = -1;
        /** Null when the file could not be read: its channel is left as it is. */
        std::unique_ptr<SequenceClip> loaded;
    };
    using Picks = std::vector<Pick>;

    /** What is done to each read pattern on the reading thread. */
    struct Shaping
    {
        /** Drops every channel of the read sequence but the picked one (which becomes the first),
            so that the message thread frees no more than it uses. */
        bool onlyPickedChannel = false;
        /** A pattern shorter than this is repeated up to it, as loading a channel into a clip
            of this length would; 0 leaves each as read. */
        double clipLengthBeats = 0.0;
    };

    explicit SequenceChannelReader (juce::String jobName) : job (std::move (jobName)) {}

    /** Reads the picks in their order; the result reaches onRead on the message thread. */
    void read (Picks picks, Shaping shaping, std::function<void (std::shared_ptr<Picks>)> onRead);
    void onProgress (std::function<void (double)> callback) { job.onProgress (std::move (callback)); }
    void cancel() { job.cancel(); }
    bool isRunning() const noexcept { return job.isRunning(); }

private:
    data::BackgroundJob job;
};
} // namespace model
