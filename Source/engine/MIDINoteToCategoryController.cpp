/*
 * Keeps a table from MIDI note to pad category name and publishes copies of it for other threads
 * to read. Binding a kit subscribes to its root note, category configuration, layout and samples.
 * A change of translator, root note or layout rebuilds the whole table, while a change of one
 * sample's category edits only that pad's entry. Both paths share applyEntryRule and end in
 * publish, which swaps the new table in under the lock.
 */
#include "MIDINoteToCategoryController.h"

#include "midi_drum_translation/DrumkitModelToTranslation.h"
#include "model/DrumCategory.h"
#include "model/DrumKit.h"
#include "model/Sample.h"

namespace engine
{
namespace
{
using Translation = midi_drum_translation::DrumkitModelToTranslation;

constexpr int highestNote = 127;
} // namespace

MIDINoteToCategoryController::MIDINoteToCategoryController (data::DataGroup& rootGroup)
    : root (rootGroup), published (std::make_shared<const NoteNameTable>())
{
    // Created in the body because a kit found at once fills the handle lists, which are declared
    // after the watcher and must already exist.
    watcher = std::make_unique<data::DataGroupPathWatcher<model::DrumKit>> (
        root, "Application.DrumKit",
        [this] (model::DrumKit& found) { setDrumKit (found); },
        [this] (model::DrumKit& lost)
        {
            // setDrumKit can also be called directly, so the lost kit need not be the bound one.
            if (&lost == kit)
                clearDrumKit();
        });
}

MIDINoteToCategoryController::~MIDINoteToCategoryController()
{
    // With the watcher gone first, no kit can be bound again while the subscriptions are released.
    watcher.reset();
    kitHandles.clear();
    sampleHandles.clear();
}

void MIDINoteToCategoryController::setDrumKit (model::DrumKit& newKit)
{
    if (kit != nullptr)
        clearDrumKit();

    kit = &newKit;

    // Each subscription answers at once with the kit's current value.
    kit->midiRootNote.addCallback (kitHandles, [this] (juce::var& v) { setRootNote (static_cast<int> (v)); }, &ownerTag);
    kit->newKitCategoryConfig.addCallback (kitHandles, [this] (juce::var&) { updateTranslator(); }, &ownerTag);
    kit->activeDrumLayout.addCallback (kitHandles, [this] (juce::var&) { updateTranslator(); }, &ownerTag);

    kit->watchChildrenOfType<model::Sample> (
        kitHandles,
        [this] (model::Sample* sample) { onSampleAdded (sample); },
        [this] (model::Sample* sample) { onSampleRemoved (sample); },
        &ownerTag);
}

void MIDINoteToCategoryController::clearDrumKit()
{
    if (kit == nullptr)
        return;

    // Cleared before the rebuild, which then skips the naming and publishes an empty table.
    kit = nullptr;
    kitHandles.clear();
    sampleHandles.clear();
    // The translator and its type outlive the kit, so these resets are what make the next kit's
    // updateTranslator rebuild when the type is the same.
    builtCategoryConfig = -1;
    builtPadCount = -1;
    rebuildNoteNames();
}

bool MIDINoteToCategoryController::getNoteName (int note, juce::String& out) const
{
    const juce::SpinLock::ScopedLockType guard (publishedLock);

    const auto found = published->find (note);
    if (found == published->end() || ! found->second.inLayout)
        return false;

    // Copied while the lock is held, since publish could otherwise swap the table out and free it
    // during the read.
    out = found->second.displayName;
    return true;
}

std::shared_ptr<const MIDINoteToCategoryController::NoteNameTable> MIDINoteToCategoryController::getNoteNameTable() const
{
    const juce::SpinLock::ScopedLockType guard (publishedLock);
    return published;
}

void MIDINoteToCategoryController::setRootNote (int rootNote)
{
    if (rootNote == relativeRootNote.getRootNote())
        return;

    // Stored even while another translator is active, so the value is ready when the relative one
    // is selected.
    relativeRootNote.setRootNote (rootNote);
    rebuildNoteNames();
}

void MIDINoteToCategoryController::updateTranslator()
{
    const auto type = kit != nullptr ? static_cast<int> (Translation::getTranslationType (kit->newKitCategoryConfig.getValue(),
                                                                                          kit->activeDrumLayout.getValue()))
                                     : static_cast<int> (Translation::none);

    // The pad names come from the category layout and the in-layout marks from the grid
    // size: a change of either needs a rebuild even when the translator stays.
    const auto namesUnchanged = kit == nullptr
                                || (model::DrumKit::clampCategoryConfig (kit->newKitCategoryConfig.getValue()) == builtCategoryConfig
                                    && kit->getActiveLayout().padCount == builtPadCount);

    if (type == translationType && namesUnchanged)
        return;

    translationType = type;
    activeTranslator = selectTranslator (type);
    rebuildNoteNames();
}

midi_drum_translation::Translator_Base* MIDINoteToCategoryController::selectTranslator (int type) noexcept
{
    switch (type)
    {
        case Translation::relativeRootNote:    return &relativeRootNote;
        case Translation::generalMIDI:         return &generalMIDI;
        case Translation::launchpadAbleton:    return &launchpadAbleton;
        case Translation::launchpadStandalone: return &launchpadStandalone;
        default:                               return nullptr;
    }
}

void MIDINoteToCategoryController::rebuildNoteNames()
{
    noteNames.clear();

    if (activeTranslator != nullptr && kit != nullptr)
    {
        // A pad's number is its index among the kit's samples. If two pads translate to one note,
        // the later pad decides the entry, even by erasing it.
        const auto samples = kit->getChildrenOfType<model::Sample>();

        for (int pad = 0; pad < static_cast<int> (samples.size()); ++pad)
        {
            const auto note = activeTranslator->padToNote (pad);
            if (note >= 0 && note <= highestNote)
                applyEntryRule (*samples[(size_t) pad], pad, note);
        }

        // Recorded only when names were really built, for updateTranslator to compare against.
        builtCategoryConfig = model::DrumKit::clampCategoryConfig (kit->newKitCategoryConfig.getValue());
        builtPadCount = kit->getActiveLayout().padCount;
    }

    ++numRebuilds;
    publish();
}

// The sample's own category wins, and the kit's pad name stands in when it is empty. Without a
// usable name the note's entry is erased, so a stale name cannot remain after a category is reset.
void MIDINoteToCategoryController::applyEntryRule (const model::Sample& sample, int pad, int note)
{
    auto name = sample.sampleCategory.getValue().toString().toStdString();
    if (name.empty())
        name = kit->getPadName (pad);

    if (name.empty() || name == model::DrumCategoryKeys::none)
    {
        noteNames.erase (note);
        return;
    }

    // Pads beyond the grid keep their name but are marked: with a padCount of 16, pad 16 is stored
    // with inLayout false and getNoteName returns false for it.
    noteNames[note] = { juce::String (model::getCategoryDisplayName (name, false)),
                        pad >= 0 && pad < kit->getActiveLayout().padCount };
}

void MIDINoteToCategoryController::onSampleAdded (model::Sample* sample)
{
    const auto pad = kit->indexOfChildOfType<model::Sample> (sample);
    if (pad < 0)
        return;

    auto& handles = sampleHandles[sample];
    // Drops any earlier subscription, so a sample reported twice still has one callback.
    handles.clear();
    sample->sampleCategory.addCallback (handles,
                                        [this, sample, pad] (juce::var&)
                                        {
                                            // Without a translator no pad has a note; a later
                                            // rebuild reads the category afresh.
                                            if (activeTranslator == nullptr)
                                                return;

                                            applyEntryRule (*sample, pad, activeTranslator->padToNote (pad));
                                            publish();
                                        },
                                        &ownerTag);
}

void MIDINoteToCategoryController::onSampleRemoved (model::Sample* sample)
{
    const auto pad = kit->indexOfChildOfType<model::Sample> (sample);

    if (activeTranslator != nullptr && pad >= 0)
    {
        noteNames.erase (activeTranslator->padToNote (pad));
        publish();
    }

    // A removed sample never calls back again, whatever the translator.
    sampleHandles.erase (sample);
}

void MIDINoteToCategoryController::publish()
{
    // The copy is made before locking, so readers spin only for the length of a pointer swap.
    auto next = std::make_shared<const NoteNameTable> (noteNames);

    {
        const juce::SpinLock::ScopedLockType guard (publishedLock);
        std::swap (published, next);
    }

    // next now holds the replaced table, which is freed here, on the message thread.
}
} // namespace engine
