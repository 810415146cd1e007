#pragma once

#include "data/CallbackList.h"
#include "data/DataGroupPathWatcher.h"
#include "midi_drum_translation/Translators.h"

#include <juce_core/juce_core.h>

#include <memory>
#include <unordered_map>
#include <vector>

namespace model
{
class DrumKit;
class Sample;
} // namespace model

namespace engine
{
/** Names the MIDI notes of the host's note layout after the drum category of the pad each
    plays, for hosts that show note names. Follows the kit's pad categories, root note, pad
    configuration and grid layout on the message thread.

    Hosts ask from threads of their own, so the table they read is never the one being
    changed: every change publishes a new immutable table, swapped in under a spin lock.
    A query looks its note up while holding that lock and never keeps a reference, so a
    replaced table is always freed by the message thread, never by a reader. */
class MIDINoteToCategoryController
{
public:
    struct NoteName
    {
        juce::String displayName;
        bool inLayout = false;
    };

    using NoteNameTable = std::unordered_map<int, NoteName>;

    /** Binds a kit already at "Application.DrumKit" below the root at once. */
    explicit MIDINoteToCategoryController (data::DataGroup& root);
    ~MIDINoteToCategoryController();

    void setDrumKit (model::DrumKit& kit);
    void clearDrumKit();

    /** Any thread. True, with the name in out, when the note has a name and its pad lies
        in the active grid layout; otherwise out is left as it was. */
    bool getNoteName (int note, juce::String& out) const;

    /** Any thread: the table hosts currently read. The caller shares ownership of it, so
        hosts' queries go through getNoteName instead. */
    std::shared_ptr<const NoteNameTable> getNoteNameTable() const;

    model::DrumKit* getDrumKit() const noexcept { return kit; }
    int getTranslationType() const noexcept { return translationType; }

    /** The number of full rebuilds so far. */
    int getNumRebuilds() const noexcept { return numRebuilds; }

private:
    void setRootNote (int rootNote);
    void updateTranslator();
    void rebuildNoteNames();
    void applyEntryRule (const model::Sample& sample, int pad, int note);
    void onSampleAdded (model::Sample* sample);
    void onSampleRemoved (model::Sample* sample);
    void publish();
    midi_drum_translation::Translator_Base* selectTranslator (int type) noexcept;

    data::DataGroup& root;
    model::DrumKit* kit = nullptr;
    int translationType = 0;
    midi_drum_translation::RelativeRootNote relativeRootNote;
    midi_drum_translation::GeneralMIDI generalMIDI;
    midi_drum_translation::LaunchpadAbleton launchpadAbleton;
    midi_drum_translation::LaunchpadStandalone launchpadStandalone;
    midi_drum_translation::Translator_Base* activeTranslator = nullptr;

    /** The message thread's working table; hosts read published copies of it. */
    NoteNameTable noteNames;

    /** What the last full rebuild named the pads by: rebuilding is due when they change
        even though the translator stays. */
    int builtCategoryConfig = -1;
    int builtPadCount = -1;
    int numRebuilds = 0;

    mutable juce::SpinLock publishedLock;
    std::shared_ptr<const NoteNameTable> published;

    std::unique_ptr<data::DataGroupPathWatcher<model::DrumKit>> watcher;
    data::CallbackHandles kitHandles;
    std::unordered_map<model::Sample*, data::CallbackHandles> sampleHandles;
    const char ownerTag = 0;

    JUCE_DECLARE_NON_COPYABLE (MIDINoteToCategoryController)
};
} // namespace engine
