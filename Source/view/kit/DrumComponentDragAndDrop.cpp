/*
 * Decides what a pad accepts when something is dragged over it, carries out the drop, and builds
 * the drag that a pad starts itself. Drags between components pass through
 * isInterestedInDragSource, itemDragEnter and itemDropped, which ends in assigning a map sample,
 * assigning a file description, or copying or swapping with another pad. Files from outside pass
 * through fileDragEnter and dropFiles, and their analysis later hands its result to
 * placeDroppedFiles. The assign and copy routes each change the pad inside one undo transaction
 * and write any new selection after it has closed. dropColour and dropHighlight carry the feedback
 * for both kinds of drag.
 */
#include "DrumComponent.h"

#include "DrumComponentShared.h"
#include "SampleDragImage.h"
#include "data/RegularFile.h"
#include "model/analysis/LibraryData.h"
#include "model/DrumKit.h"
#include "model/PadAssignment.h"
#include "model/ResourcePath.h"
#include "model/Sample.h"
#include "model/map/Map.h"
#include "view/toolkit/ConfirmationDialog.h"
#include "view/toolkit/FileDragOut.h"

#include <algorithm>

// What a pad takes from drags and dropped files, and what it hands out when dragged from.
// The samples themselves reach the pads through model::PadAssignment.

namespace view
{
using namespace drum_pad;

namespace
{
// Both speeds go to animateDropHighlight(). An internal drop clears the highlight four times as
// fast as a drag entering or leaving the pad.
constexpr float dropFadeSpeed = 2.5f;
constexpr float dropDoneSpeed = 10.0f;

// Each kind listed here has its own branch in itemDropped(). A kind added in one place only would
// either be refused or be dropped without effect.
const juce::StringArray& acceptedDragKinds()
{
    static const juce::StringArray kinds { "DrumKitSample", "SimilarSample", "SAMPLE_FILE_DRAG", "MAP_SAMPLE_DRAG" };
    return kinds;
}

/** Names each refused file with its reason, as the dialog shows them. */
juce::String describeRefusedFiles (const std::vector<std::pair<juce::String, juce::String>>& refused)
{
    juce::String text (refused.size() == 1 ? "This file could not be loaded onto the pad:" : "These files could not be loaded onto the pads:");
    for (const auto& [path, reason] : refused)
        text << "\n" << juce::File (path).getFileName() << ": " << reason;
    return text;
}

/** Files dropped from outside show in the colour their pads will have. */
juce::Colour externalSampleColour()
{
    return juce::Colour (juce::String (model::PadAssignment::externalColourText).getHexValue32());
}
} // namespace

// A pad locked from randomizing takes no drags. Otherwise the source is tested in order: another
// pad, a whole number used as a map index, then an object whose content_type is listed in
// acceptedDragKinds().
bool DrumComponent::isInterestedInDragSource (const SourceDetails& details)
{
    if (static_cast<bool> (sample->isLockedFromRandom.getValue()))
        return false;

    // A drag that comes from a pad is settled by its source alone, and a pad refuses its own drag.
    if (auto* pad = dynamic_cast<DrumComponent*> (details.sourceComponent.get()))
        return pad != this;

    const auto& description = details.description;
    if (description.isInt() || description.isInt64())
        return true;

    // getProperty() returns the void default when the description is not an object, so the
    // isString() test also turns away unrelated drags.
    const auto kind = description.getProperty ("content_type", {});
    return kind.isString() && acceptedDragKinds().contains (kind.toString());
}

void DrumComponent::animateDropHighlight (float target, float speed)
{
    // paint() reads dropHighlight, so the repaint in this callback is what makes each step of the
    // fade visible.
    dropHighlight.animateToAtSpeed (target, speed, [this] (float&) { repaint(); });
}

// Picks the colour before the fade starts. If no branch finds one, for example because the source
// pad is empty, the previous dropColour stays in use.
void DrumComponent::itemDragEnter (const SourceDetails& details)
{
    dragOver = true;
    const auto& description = details.description;

    if (auto* pad = dynamic_cast<DrumComponent*> (details.sourceComponent.get()))
    {
        if (pad->sample->samplePath.getValue().toString().isNotEmpty())
            dropColour = juce::Colour (pad->sample->sampleColour.getValue().toString().getHexValue32());
    }
    else if (description.isInt() || description.isInt64())
    {
        // The index comes from the drag, so it is checked against the current map before a colour
        // is looked up.
        const auto index = static_cast<int> (description);
        if (currentMap != nullptr && index >= 0 && index < (int) currentMap->getPoints().size())
            dropColour = juce::Colour (currentMap->getPointColour (index));
    }
    else if (description.getProperty ("content_type", {}).toString() == "SimilarSample")
    {
        // A similar sample without a colour of its own shows in opaque white.
        const auto colour = description.getProperty ("colour", "ffffffff");
        dropColour = juce::Colour (colour.toString().getHexValue32());
    }

    animateDropHighlight (1.0f, dropFadeSpeed);
}

void DrumComponent::itemDragExit (const SourceDetails&)
{
    // itemDragEnter() sets dragOver, so an exit without an enter before it starts no animation.
    if (! dragOver)
        return;
    dragOver = false;
    animateDropHighlight (0.0f, dropFadeSpeed);
}

// Follows the same order of tests as isInterestedInDragSource(), then checks indices and types
// again, so a description with missing or negative values assigns nothing. The highlight fades at
// the end in either case.
void DrumComponent::itemDropped (const SourceDetails& details)
{
    const auto& description = details.description;

    if (auto* pad = dynamic_cast<DrumComponent*> (details.sourceComponent.get()); pad != nullptr && pad != this)
    {
        // Alt is read at the moment of the drop, not when the drag began. Held down it copies the
        // source pad; otherwise the two pads swap.
        copyOrSwapFromPad (pad->sample, juce::ModifierKeys::getCurrentModifiersRealtime().isAltDown());
    }
    else if (description.isInt() || description.isInt64())
    {
        if (const auto index = static_cast<int> (description); index >= 0)
            assignMapSample (index, true);
    }
    else if (const auto kind = description.getProperty ("content_type", {}); kind.isString())
    {
        if (kind == "DrumKitSample")
            assignSampleFileDescription (description);
        else if (kind == "SimilarSample")
        {
            // A missing index becomes -1 and fails the test below. Passing false for select leaves
            // the kit's selection as it was.
            const auto index = static_cast<int> (description.getProperty ("map_sample_index", -1));
            if (index >= 0)
                assignMapSample (index, false);
        }
        else if (kind == "SAMPLE_FILE_DRAG")
        {
            // The source is taken from the kit's current selection, not from the description: its
            // first entry, even if several pads are selected. This route copies whether or not Alt
            // is held.
            const auto selection = selectionFrom (kit->selectedDrums.getValue());
            if (! selection.isEmpty())
                if (auto* source = kit->getChildOfTypeAt<model::Sample> (selection[0]); source != nullptr && source != sample)
                    copyOrSwapFromPad (source, true);
        }
        else if (kind == "MAP_SAMPLE_DRAG")
        {
            // Only the first dragged map sample lands on the pad: with indices 7, 9 and 12, sample
            // 7 is assigned.
            const auto indices = description.getProperty ("map_indices", {});
            if (indices.isArray() && indices.size() > 0 && (indices[0].isInt() || indices[0].isInt64()) && static_cast<int> (indices[0]) >= 0)
                assignMapSample (static_cast<int> (indices[0]), true);
        }
    }

    animateDropHighlight (0.0f, dropDoneSpeed);
}

// Callers may pass an index straight from a drag, so the range is checked here. Without a map, a
// valid index or a library record, the pad keeps what it has.
void DrumComponent::assignMapSample (int mapIndex, bool select)
{
    if (currentMap == nullptr || mapIndex < 0 || mapIndex >= (int) currentMap->getPoints().size())
        return;

    const auto* record = currentMap->getLibrarySample (mapIndex);
    if (record == nullptr)
        return;

    const auto index = getPadIndex();

    {
        // The enclosing braces end the transaction before the selection and the highlight are
        // touched, which keeps this undo step to the change of sample.
        data::ScopedTransaction transaction (undoManager, "Changed Drum " + juce::String (index) + " from sample "
                                                        + sample->sampleIndex.getValue().toString() + " to " + juce::String (mapIndex));
        const auto gain = isAutoGainOn() ? model::PadAssignment::Gain::categoryDefault : model::PadAssignment::Gain::reset;
        model::PadAssignment::assign (*sample, model::PadAssignment::fromMap (*currentMap, *record, mapIndex), { gain, false });
    }

    if (select)
        writeSelection ({ index }, kit->getSenderToken());

    animateDropHighlight (0.0f, dropDoneSpeed);
}

// Needs a file property. A missing category becomes empty text, and a colour that is not a string
// gives way to the colour for external samples.
void DrumComponent::assignSampleFileDescription (const juce::var& description)
{
    if (! description.hasProperty ("file"))
        return;

    const auto file = description.getProperty ("file", {}).toString();
    const auto category = description.getProperty ("category", {}).toString();
    const auto colourProperty = description.getProperty ("colour", {});
    const auto colour = colourProperty.isString() ? colourProperty.toString() : juce::String (model::PadAssignment::externalColourText);

    {
        data::ScopedTransaction transaction (undoManager, "Add Sample to Drum Kit");
        model::PadAssignment::assign (*sample, model::PadAssignment::fromBrowser (file, category, colour), {});
    }

    writeSelection ({ getPadIndex() }, kit->getSenderToken());
    animateDropHighlight (0.0f, dropDoneSpeed);
}

// A null source and the pad itself are ignored. Afterwards this pad is the only one selected,
// whether it was copied to or swapped.
void DrumComponent::copyOrSwapFromPad (model::Sample* source, bool copy)
{
    if (source == nullptr || source == sample)
        return;

    const auto from = kit->indexOfChildOfType<model::Sample> (source);
    const auto to = getPadIndex();
    // Pads count from 0 in the kit but from 1 in this text, so copying index 0 to index 4 reads
    // "Copy Drum 1 to Drum 5".
    const auto names = juce::String (from + 1) + " to Drum " + juce::String (to + 1);

    {
        data::ScopedTransaction transaction (undoManager, (copy ? "Copy Drum " : "Swap Drum ") + names);
        if (copy)
            model::PadAssignment::copyPad (*source, *sample);
        else
            model::PadAssignment::swapPads (*sample, *source);
    }

    writeSelection ({ to }, kit->getSenderToken());
}

//==============================================================================
juce::StringArray DrumComponent::filterAudioFiles (const juce::StringArray& files)
{
    // A path stays if it names a regular file whose extension belongs to a known audio format. The
    // format is judged by the extension alone, and the order and any duplicates of the input are
    // kept.
    juce::StringArray result;
    for (const auto& path : files)
    {
        if (path.isEmpty())
            continue;
        const juce::File file (path);
        if (! data::isRegularFile (file))
            continue;
        if (formatManager.findFormatForFileExtension (file.getFileExtension()) != nullptr)
            result.add (path);
    }
    return result;
}

// Collects what filterAudioFiles() drops although it looks like audio: paths that exist but are
// neither regular files nor folders. dropFiles() needs them to give a reason for each.
juce::StringArray DrumComponent::findUnreadableAudioFiles (const juce::StringArray& files)
{
    juce::StringArray result;
    for (const auto& path : files)
        if (const juce::File file (path); path.isNotEmpty() && file.exists() && ! data::isRegularFile (file) && ! data::isFolder (file)
                                          && formatManager.findFormatForFileExtension (file.getFileExtension()) != nullptr)
            result.add (path);
    return result;
}

bool DrumComponent::isInterestedInFileDrag (const juce::StringArray& files)
{
    // Unreadable files count as well, because the pad must accept the drop before it can explain
    // the refusal.
    return ! filterAudioFiles (files).isEmpty() || ! findUnreadableAudioFiles (files).isEmpty();
}

// The siblings got no fileDragEnter() of their own, so each pad under the same parent is given the
// colour here before it fades. Without a parent, only this pad fades.
void DrumComponent::setDropHighlightOnSiblings (float target)
{
    if (auto* parent = getParentComponent())
    {
        for (auto* child : parent->getChildren())
            if (auto* pad = dynamic_cast<DrumComponent*> (child))
            {
                pad->dropColour = externalSampleColour();
                pad->animateDropHighlight (target, dropFadeSpeed);
            }
        return;
    }
    animateDropHighlight (target, dropFadeSpeed);
}

void DrumComponent::fileDragEnter (const juce::StringArray& files, int, int)
{
    dropColour = externalSampleColour();
    // Two or more usable files can fill several pads, so all the sibling pads light up. For one
    // file, or for unreadable ones only, this pad is enough.
    if (filterAudioFiles (files).size() < 2)
        animateDropHighlight (1.0f, dropFadeSpeed);
    else
        setDropHighlightOnSiblings (1.0f);
}

void DrumComponent::fileDragExit (const juce::StringArray& files)
{
    // Counts by the same rule as fileDragEnter(), so the pads that were lit are the ones that fade
    // out.
    if (filterAudioFiles (files).size() < 2)
        animateDropHighlight (0.0f, dropFadeSpeed);
    else
        setDropHighlightOnSiblings (0.0f);
    repaint();
}

void DrumComponent::filesDropped (const juce::StringArray& files, int, int)
{
    dropFiles (files, juce::ModifierKeys::getCurrentModifiersRealtime());
}

// Works in two stages: the files are checked and the highlight fades at once, while placing waits
// until dropAnalysis calls back. It must run on the message thread.
void DrumComponent::dropFiles (const juce::StringArray& files, juce::ModifierKeys modifiers)
{
    data::assertMessageThread();
    const auto audioFiles = filterAudioFiles (files);
    Refusals refused;
    // These refusals travel with the analysis, so they can be reported together once the usable
    // files have been placed.
    for (const auto& path : findUnreadableAudioFiles (files))
        refused.emplace_back (path, data::checkRegularFile (juce::File (path)));

    if (audioFiles.size() < 2)
        animateDropHighlight (0.0f, dropFadeSpeed);
    else
        setDropHighlightOnSiblings (0.0f);
    repaint();

    if (audioFiles.isEmpty())
    {
        sayRefused (refused);
        return;
    }

    // Files beyond the last pad would never be placed: a plain drop of several stops there.
    const auto byCategory = modifiers.isCtrlDown();
    auto toAnalyse = audioFiles;
    // Keeps one file for each pad from this one up to the limit, and at least one file. With a
    // limit of 16 and pad index 13, six files become three. A Ctrl drop goes by category and keeps
    // the whole list.
    if (! byCategory)
        toAnalyse.removeRange (std::max (1, model::DroppedFileAnalysis::getPadLimit (*kit) - getPadIndex()), toAnalyse.size());

    // several is taken from the list before it was shortened, so two files dropped on the last pad
    // still count as several. refused is captured by value because the local variable may be gone
    // when the callback runs.
    dropAnalysis.start (toAnalyse, [this, byCategory, several = audioFiles.size() > 1, refused] (std::vector<DroppedFile> analysed)
    {
        // A negative dropProgress means no analysis is under way, and paint() then draws no ring
        // for it.
        dropProgress = -1.0f;
        repaint();
        placeDroppedFiles (analysed, byCategory, several, refused);
    });
}

void DrumComponent::placeDroppedFiles (const std::vector<DroppedFile>& analysed, bool byCategory, bool several,
                                      Refusals refused)
{
    const auto target = model::DroppedFileAnalysis::place (*kit, getPadIndex(), analysed, { byCategory, several, isAutoGainOn() },
                                                           undoManager, refused);
    // A negative target means there is no pad to select, so the selection stays as it was.
    if (target >= 0)
        writeSelection ({ target }, kit->getSenderToken());
    sayRefused (refused);
}

void DrumComponent::sayRefused (const Refusals& refused)
{
    // Each file dropped and not placed says why, as a damaged kit dropped elsewhere does.
    if (! refused.empty())
        if (auto* dialog = ConfirmationDialogOwner::findDialog (this))
            dialog->showError (describeRefusedFiles (refused));
}

//==============================================================================
juce::var DrumComponent::createDragDescription() const
{
    // Selected pads without a valid path are skipped, so the drag can hold fewer entries than the
    // selection. Each reference keeps the index of its pad.
    std::vector<std::pair<int, juce::String>> entries;
    for (auto* selectedSample : kit->getSelectedSamples())
    {
        const model::ResourcePath reference (selectedSample->samplePath.getValue().toString());
        if (reference.isValid())
            entries.emplace_back (kit->indexOfChildOfType<model::Sample> (selectedSample), reference.toString());
    }

    // The void result tells startDragOut() that there is nothing to drag.
    if (entries.empty())
        return {};

    return makeSampleFileDragDescription (std::move (entries));
}

void DrumComponent::startDragOut()
{
    const auto description = createDragDescription();
    if (description.isVoid())
        return;

    // Set only once there is something to drag, and before dragging starts. It keeps mouseDrag()
    // from starting a second drag and makes mouseUp() leave the selection alone.
    dragStarted = true;
    const auto image = createSampleDragImage();

    FileDragOut::startDragging (*this, description, juce::ScaledImage (image, 1.0));
}
} // namespace view
