#pragma once

#include "data/CallbackList.h"
#include "data/DataGroupPathWatcher.h"
#include "midi_drum_translation/DrumkitModelToTranslation.h"
#include "midi_drum_translation/Translators.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <memory>

namespace audio
{
class ControllerManager;
} // namespace audio

namespace model
{
class DrumKit;
}

namespace engine
{
/** Puts the host's MIDI into the kit's own numbering (pad p is note p + 36) through the
    translator the kit's values choose, and the block's notes back for MIDI output. A pad
    played from incoming MIDI can become the kit's selection ("select_on_trigger").

    The message half follows the kit; the audio half rewrites the MIDI. They share nothing:
    the kit's values reach the audio half through the message-to-audio queue, selections
    travel back through the audio-to-message queue. */
class RootNoteController
{
public:
    using TranslationType = midi_drum_translation::DrumkitModelToTranslation::TranslationType;

    /** The note of pad 0 inside the engine. */
    static constexpr int kitBaseNote = 36;

    class Main
    {
    public:
        Main (RootNoteController& owner, audio::ControllerManager& manager, data::DataGroup& modelRoot);
        ~Main();

        void setDrumKit (model::DrumKit& kit);
        void clearDrumKit();
        void updateTranslationType();

        /** Message thread, posted by the audio half for a note-on that arrived from the host. */
        void selectTriggeredPad (int pad);

        model::DrumKit* getDrumKit() const noexcept { return kit; }

    private:
        RootNoteController& owner;
        audio::ControllerManager& manager;
        data::DataGroup& root;
        model::DrumKit* kit = nullptr;
        bool selectOnTrigger = false;
        int lastSelectedPad = -1;
        std::unique_ptr<data::DataGroupPathWatcher<model::DrumKit>> kitWatcher;
        data::CallbackHandles kitSubscriptions;
        const char ownerTag = 0;

        JUCE_DECLARE_NON_COPYABLE (Main)
    };

    class Audio
    {
    public:
        static constexpr int scratchBytes = 456;

        Audio (RootNoteController& owner, audio::ControllerManager& manager);

        /** Audio thread (queued): the root note of the relative layout. */
        void setRootNote (int rootNote);

        /** Audio thread (queued): chooses the active translator; none for unknown types. */
        void setTranslationType (int type);

        /** Audio thread, on the host's MIDI before anything else reads it. A note-on with
            velocity 0 leaves as a note-off. */
        void translateIncoming (juce::MidiBuffer& midi);

        /** Audio thread, on the block's final MIDI when MIDI output is on. */
        void translateOutgoing (juce::MidiBuffer& midi);

        int getTranslationType() const noexcept { return translationType; }
        int getRootNote() const noexcept { return relativeRootNote.getRootNote(); }

    private:
        template <typename Rewrite>
        void rewriteNotes (juce::MidiBuffer& midi, Rewrite&& rewrite);

        RootNoteController& owner;
        audio::ControllerManager& manager;
        juce::MidiBuffer scratch;
        int translationType = TranslationType::none;
        midi_drum_translation::RelativeRootNote relativeRootNote;
        midi_drum_translation::GeneralMIDI generalMidi;
        midi_drum_translation::LaunchpadAbleton launchpadAbleton;
        midi_drum_translation::LaunchpadStandalone launchpadStandalone;
        const midi_drum_translation::Translator_Base* translator = nullptr;

        JUCE_DECLARE_NON_COPYABLE (Audio)
    };

    /** A kit already in the model is bound at once. Message thread. */
    RootNoteController (audio::ControllerManager& manager, data::DataGroup& modelRoot);

    Main& getMain() noexcept { return main; }
    Audio& getAudio() noexcept { return audio; }

private:
    Main main;
    Audio audio;

    JUCE_DECLARE_NON_COPYABLE (RootNoteController)
};
} // namespace engine
