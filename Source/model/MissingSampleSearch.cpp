/*
 * Finds pads whose sample file is gone, looks for files of the same name under a folder, and
 * points the pads at what was found. findMissingPads makes the entries, start gives them to a walk
 * on a background job, and relocateFound applies the result to the kit. The walk moves each entry
 * from its missing list to its found list. Pads are identified by position, so the last step
 * checks that each pad still holds the path it was searched for.
 */
#include "MissingSampleSearch.h"

#include "data/FileNames.h"
#include "data/UndoManager.h"
#include "model/DrumKit.h"
#include "model/PadAssignment.h"
#include "model/Sample.h"
#include "platform/PathText.h"

namespace model
{
namespace
{
// The longest single sleep, and so the longest delay before a cancel is noticed during the final
// wait.
constexpr int cancelCheckMs = 20;
} // namespace

// Fills the entry only when it returns true. Locations of other kinds, and those that still exist,
// give false.
bool MissingSample::makeEntry (const ResourcePath& location, int padIndex, MissingSample& entry)
{
    const auto kind = location.getKind();
    if (kind != ResourcePath::filePath && kind != ResourcePath::packEntry)
        return false;
    if (location.exists())
        return false;

    // The file's path is field 0 of a plain file location but field 1 of a pack entry, where the
    // file looked for is the pack itself.
    const auto missingFile = location.getField (kind == ResourcePath::filePath ? 0 : 1);
    entry.fileName = platform::PathText::getFileName (missingFile);
    entry.location = location;
    entry.padIndex = padIndex;
    return true;
}

juce::String MissingSampleWalk::makePatterns() const
{
    juce::StringArray patterns;
    for (const auto& entry : missingSamples)
    {
        const auto dot = entry.fileName.lastIndexOfChar ('.');
        // "Kick.WAV" gives "*.wav". A name without a dot, or with its only dot in front, is used
        // whole: "README" gives "*readme".
        const auto extension = dot > 0 ? entry.fileName.substring (dot) : entry.fileName;
        patterns.addIfNotAlreadyThere ("*" + extension.toLowerCase());
    }
    return patterns.joinIntoString (";");
}

void MissingSampleWalk::run (const std::atomic<bool>& cancelled)
{
    const auto start = juce::Time::getMillisecondCounter();
    juce::StringArray extensions;
    // Drops the leading "*", leaving ".wav" or a whole name such as "readme".
    for (const auto& pattern : juce::StringArray::fromTokens (makePatterns(), ";", {}))
        extensions.add (pattern.substring (1));

    // Extensions match in any letter case, on every system; names match exactly.
    const auto passes = [&extensions] (const juce::String& name)
    {
        // A cheap first filter: a dotted entry matches as a suffix, any other must equal the whole
        // name. The exact comparison further down still decides.
        const auto lower = name.toLowerCase();
        return std::any_of (extensions.begin(), extensions.end(), [&lower] (const juce::String& e)
                            { return e.startsWithChar ('.') ? lower.endsWith (e) : lower == e.substring (0); });
    };

    data::FileNames::forEachEntry (juce::File (searchFolder), juce::File::findFiles | juce::File::ignoreHiddenFiles, true, "*",
                                   juce::File::FollowSymlinks::noCycles, [&] (const juce::File& entry, bool)
    {
        // Stops early on a cancel, or once there is nothing left to look for.
        if (cancelled.load() || missingSamples.empty())
            return false;

        const auto name = entry.getFileName();
        if (! passes (name))
            return true;

        // The loop goes on after a match, because several pads may miss the same file name. Each
        // entry leaves the list at its first match, so the first file visited wins.
        for (auto it = missingSamples.begin(); it != missingSamples.end();)
        {
            if (it->fileName != name)
            {
                ++it;
                continue;
            }
            auto found = *it;
            // From here on fileName holds the full path of the file found, no longer the bare
            // name. relocateFound relies on this.
            found.fileName = entry.getFullPathName();
            foundSamples.push_back (std::move (found));
            it = missingSamples.erase (it);
        }
        return true;
    });

    if (cancelled.load())
        return;

    // Short waits, so that Cancel still ends the search at once.
    while (! cancelled.load())
    {
        // The unsigned subtraction stays correct when the millisecond counter wraps round to zero.
        const auto elapsed = (int) (juce::Time::getMillisecondCounter() - start);
        if (elapsed >= minimumDurationMs)
            break;
        // With 5 ms left it sleeps 5, not 20, so the wait does not overshoot by a full step.
        juce::Thread::sleep (juce::jmin (cancelCheckMs, minimumDurationMs - elapsed));
    }
}

MissingSampleSearch::MissingSampleSearch()
{
    data::assertMessageThread();
}

void MissingSampleSearch::start (const juce::File& folder, std::vector<MissingSample> entries,
                                 std::function<void (const MissingSampleWalk&)> onFinished)
{
    data::assertMessageThread();
    // The job's function holds its own shared pointer, so the walk outlives a cancel that resets
    // the member.
    auto state = std::make_shared<MissingSampleWalk>();
    state->searchFolder = folder.getFullPathName();
    state->missingSamples = std::move (entries);
    walk = state;
    job.start<std::shared_ptr<MissingSampleWalk>> (
        [state] (data::BackgroundJob::Control& control)
        {
            state->run (control.getCancelFlag());
            return state;
        },
        [this, onFinished = std::move (onFinished)] (std::shared_ptr<MissingSampleWalk> finished)
        {
            // Cleared first, so the callback already sees no walk in progress.
            walk.reset();
            onFinished (*finished);
        });
}

void MissingSampleSearch::cancel()
{
    job.cancel();
    walk.reset();
}

std::vector<MissingSample> MissingSampleSearch::findMissingPads (const DrumKit& kit, int exceptPad)
{
    std::vector<MissingSample> missing;
    auto padIndex = 0;
    for (const auto* sample : kit.getChildrenOfType<Sample>())
    {
        // Counted before the skips, so the index remains the pad's position in the list that
        // relocateFound looks up.
        const auto index = padIndex++;
        if (index == exceptPad || index == DrumKit::mapSelectPad)
            continue;
        const auto text = sample->samplePath.getValue().toString();
        MissingSample entry;
        if (text.isNotEmpty() && MissingSample::makeEntry (ResourcePath (text), index, entry))
            missing.push_back (entry);
    }
    return missing;
}

void MissingSampleSearch::relocateFound (DrumKit& kit, data::UndoManager& undoManager, const std::vector<MissingSample>& found)
{
    if (found.empty())
        return;

    // Opened after the empty check, so an empty result starts no transaction. All pads moved below
    // share this one.
    const data::ScopedTransaction step (&undoManager, "Relocate samples");
    const auto pads = kit.getChildrenOfType<Sample>();
    for (const auto& entry : found)
    {
        // The kit may hold fewer pads now than when the entries were made.
        if (entry.padIndex < 0 || entry.padIndex >= (int) pads.size())
            continue;
        auto* pad = pads[(size_t) entry.padIndex];
        // The pad may have been given another sample while the search ran.
        if (pad->samplePath.getValue().toString() != entry.location.toString())
            continue;
        // For a pack, only the pack file's path changes and the place inside it is kept from field
        // 2. Backslashes become slashes, as in "D:\Kits\a" to "D:/Kits/a".
        PadAssignment::relocate (*pad, entry.location.getKind() == ResourcePath::packEntry
                                           ? ResourcePath::createPackPath (entry.fileName.replace ("\\", "/"), entry.location.getField (2))
                                           : entry.fileName);
    }
}
} // namespace model
