/*
 * Turns dropped audio files into analysed records on a background job, then assigns them to pads
 * on the message thread. Each analysed file carries either a record or an error, and the caller
 * hands the whole vector to place. That method works by category, on a single pad or on
 * consecutive pads, and passes the ready record to assignFile so that no file is analysed twice.
 * The two modes for several files hold one transaction around their loop, while the single mode
 * leaves the undo step to assignFile.
 */
#include "DroppedFileAnalysis.h"

#include "data/UndoManager.h"
#include "model/DrumKit.h"
#include "model/PadAssignment.h"
#include "model/Sample.h"

#include <algorithm>

namespace model
{
DroppedFileAnalysis::DroppedFileAnalysis()
{
    data::assertMessageThread();
}

void DroppedFileAnalysis::start (const juce::StringArray& files, std::function<void (std::vector<DroppedFile>)> onAnalysed)
{
    data::assertMessageThread();
    // The list is captured by value and the object not at all, so the job's thread works on its
    // own copy while the message thread goes on.
    job.start<std::vector<DroppedFile>> ([files] (data::BackgroundJob::Control& control) { return analyse (files, control); },
                                         std::move (onAnalysed));
}

std::vector<DroppedFileAnalysis::DroppedFile> DroppedFileAnalysis::analyse (const juce::StringArray& files,
                                                                             data::BackgroundJob::Control& control)
{
    std::vector<DroppedFile> analysed;
    for (const auto& path : files)
    {
        // Cancelling takes effect between files: the current one is finished, and the result can
        // be shorter than the list.
        if (control.isCancelled())
            break;
        DroppedFile dropped { path, {}, {} };
        dropped.error = PadAssignment::analyseFile (path, dropped.record);
        analysed.push_back (std::move (dropped));
        // Counted after the push, so four files report 0.25, 0.5, 0.75 and 1.
        control.setProgress ((double) analysed.size() / (double) files.size());
    }
    return analysed;
}

int DroppedFileAnalysis::getPadLimit (const DrumKit& kit)
{
    // The smaller count wins: 64 samples under a layout of 16 pads give 16. Callers rely on each
    // pad below the limit having a Sample, as place dereferences it without a null test.
    return std::min ((int) kit.getChildrenOfType<Sample>().size(), (int) kit.getActiveLayout().padCount);
}

int DroppedFileAnalysis::place (DrumKit& kit, int index, const std::vector<DroppedFile>& analysed, Placement placement,
                                data::UndoManager* undoManager, Refusals& refused)
{
    data::assertMessageThread();
    const auto autoGain = placement.autoGain;
    const auto limit = getPadLimit (kit);
    auto* sample = kit.getChildOfTypeAt<Sample> (index);
    int target = -1;

    if (placement.byCategory)
    {
        std::vector<std::pair<Sample*, juce::String>> candidates;
        for (int pad = 0; pad < limit; ++pad)
        {
            auto* candidate = kit.getChildOfTypeAt<Sample> (pad);
            auto category = candidate->sampleCategory.getValue().toString();
            // A pad whose sample has no category takes part under its pad name, which comes from
            // the kit's category layout.
            if (category.isEmpty())
                category = juce::String (kit.getPadName (pad));
            candidates.emplace_back (candidate, category);
        }

        data::ScopedTransaction transaction (undoManager, "Drop multiple sample files");
        for (const auto& dropped : analysed)
        {
            if (candidates.empty())
                break;
            if (dropped.error.isNotEmpty())
            {
                refused.emplace_back (dropped.path, dropped.error);
                continue;
            }

            const auto category = juce::String::fromUTF8 (dropped.record.category.c_str());
            // Candidates stand in pad order, so with two free kick pads the first kick file takes
            // the lower one and the next file the other.
            const auto found = std::find_if (candidates.begin(), candidates.end(), [&] (const auto& c) { return c.second == category; });
            if (found == candidates.end())
                continue;

            // The null manager keeps assignFile from opening a step of its own inside the one
            // opened above.
            if (const auto error = assignFile (dropped.path, *found->first, autoGain, &dropped.record, nullptr); error.isNotEmpty())
                refused.emplace_back (dropped.path, error);
            else
            {
                // Keeps the pad of the first file placed, which follows file order and need not be
                // the lowest pad. It must be read before the erase, which invalidates found.
                if (target < 0)
                    target = kit.indexOfChildOfType<Sample> (found->first);
                // Erased only on success, so a pad whose assignment failed stays free for a later
                // file of its category.
                candidates.erase (found);
            }
        }
    }
    else if (! placement.several)
    {
        if (! analysed.empty() && sample != nullptr)
        {
            const auto& dropped = analysed.front();
            const auto error = dropped.error.isNotEmpty()
                                   ? dropped.error
                                   : assignFile (dropped.path, *sample, autoGain, &dropped.record, undoManager);
            if (error.isEmpty())
                target = index;
            else
                refused.emplace_back (dropped.path, error);
        }
    }
    else
    {
        data::ScopedTransaction transaction (undoManager, "Drop multiple sample files");
        auto pad = index;
        bool anyAssigned = false;
        for (const auto& dropped : analysed)
        {
            if (pad >= limit)
                break;
            const auto error = dropped.error.isNotEmpty()
                                   ? dropped.error
                                   : assignFile (dropped.path, *kit.getChildOfTypeAt<Sample> (pad), autoGain, &dropped.record, nullptr);
            if (error.isEmpty())
                anyAssigned = true;
            else
                refused.emplace_back (dropped.path, error);
            // Advances after a failure too, so each file keeps its offset: three files dropped on
            // pad 4, the second unreadable, fill pads 4 and 6 and leave 5 as it was.
            ++pad;
        }
        if (anyAssigned)
            target = index;
    }

    return target;
}

juce::String DroppedFileAnalysis::assignFile (const juce::String& path, Sample& target, bool autoGain,
                                             const analysis::LibrarySample* record, data::UndoManager* manager)
{
    analysis::LibrarySample analysed;
    if (record != nullptr)
        analysed = *record;
    else if (const auto error = PadAssignment::analyseFile (path, analysed); error.isNotEmpty())
        return error;

    // The index serves only the undo text; a sample outside a kit gets -1 there and is still
    // assigned.
    auto* kitOfTarget = dynamic_cast<DrumKit*> (target.getParentGroup());
    const auto index = kitOfTarget != nullptr ? kitOfTarget->indexOfChildOfType<Sample> (&target) : -1;

    // The text is built before the assignment, so it names the sampleIndex the pad had until now.
    data::ScopedTransaction transaction (manager, "Changed Drum " + juce::String (index) + " from sample "
                                                + target.sampleIndex.getValue().toString() + " to External Sample");
    return PadAssignment::assignFile (path, target, autoGain, analysed);
}
} // namespace model
