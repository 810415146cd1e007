#pragma once

#include "data/BackgroundJob.h"
#include "model/ResourcePath.h"

#include <atomic>
#include <functional>
#include <memory>
#include <vector>

namespace data
{
class UndoManager;
}

namespace model
{
class DrumKit;

/** A pad's sample whose file is missing; in a walk's found list, fileName holds the full path
    of the file found instead. */
struct MissingSample
{
    juce::String fileName;
    ResourcePath location;
    int padIndex = -1;

    /** Fills the entry and gives true when the location names a missing file or pack. */
    static bool makeEntry (const ResourcePath& location, int padIndex, MissingSample& entry);
};

/** The walk of a folder for the missing files, with its results. */
struct MissingSampleWalk
{
    juce::String searchFolder;
    std::vector<MissingSample> foundSamples;
    std::vector<MissingSample> missingSamples;
    /** A walk lasts at least this long, so that the busy notice of a quick one does not flash. */
    int minimumDurationMs = 1000;

    /** The patterns of the missing files' extensions, lower case, each once: "*.wav;*.aif". */
    juce::String makePatterns() const;
    /** Any thread: walks the folder for files named exactly as the missing ones; stops within
        one directory entry of the cancel flag being raised. */
    void run (const std::atomic<bool>& cancelled);
};

/** The search of a folder for the missing files of a kit's pads, walked on a background job
    since a folder may hold a whole disk. Whoever asks holds it; its going, or a cancel, drops
    the walk unanswered. Message thread only. */
class MissingSampleSearch
{
public:
    MissingSampleSearch();

    /** Walks the folder for the entries' files, cancelling a walk under way (which keeps its
        own state), and hands the finished walk to onFinished on the message thread. */
    void start (const juce::File& folder, std::vector<MissingSample> entries, std::function<void (const MissingSampleWalk&)> onFinished);
    void cancel();
    bool isRunning() const noexcept { return job.isRunning(); }
    /** The running walk's state; null while none runs. */
    MissingSampleWalk* getWalk() const noexcept { return walk.get(); }

    /** The entries of the kit's playable pads whose files are missing, the given pad's left out. */
    static std::vector<MissingSample> findMissingPads (const DrumKit& kit, int exceptPad);

    /** Writes the files found into their pads as one undo step of the manager; a pad given
        another sample since its entry was made is left as it is. */
    static void relocateFound (DrumKit& kit, data::UndoManager& undoManager, const std::vector<MissingSample>& found);

private:
    std::shared_ptr<MissingSampleWalk> walk;
    data::BackgroundJob job { "Search for missing samples" };

    JUCE_DECLARE_NON_COPYABLE (MissingSampleSearch)
};
} // namespace model
