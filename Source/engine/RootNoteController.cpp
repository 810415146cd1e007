/*
 * Renumbers note messages on their way in and out of the engine, and turns pads hit from outside
 * into the kit's selection. Main subscribes to the current kit and pushes its root note and layout
 * type to Audio, which points translator at one of its own members or at nothing. For each block,
 * both translate methods go through rewriteNotes, which builds the result in scratch and swaps it
 * in. Hits travel the other way, as queued calls to selectTriggeredPad.
 */
#include "RootNoteController.h"

#include "audio/ControllerManager.h"
#include "model/DrumKit.h"

namespace engine
{
namespace
{
bool isNoteOnOrOff (const juce::MidiMessageMetadata& event) noexcept
{
    // Has to come first: rewriteNotes reads three bytes of whatever passes this test.
    if (event.numBytes < 3)
        return false;

    const auto status = event.data[0] & 0xf0;
    return status == 0x80 || status == 0x90;
}

bool isNoteOnWithVelocity (const juce::uint8* data) noexcept
{
    // In MIDI a note-on with velocity 0 means note-off, so it must not count as a hit. The caller
    // guarantees three bytes.
    return (data[0] & 0xf0) == 0x90 && data[2] != 0;
}
} // namespace

RootNoteController::RootNoteController (audio::ControllerManager& manager, data::DataGroup& modelRoot)
    : main (*this, manager, modelRoot), audio (*this, manager)
{
}

//==============================================================================
RootNoteController::Main::Main (RootNoteController& ownerToUse, audio::ControllerManager& managerToUse,
                                data::DataGroup& modelRoot)
    : owner (ownerToUse), manager (managerToUse), root (modelRoot)
{
    kitWatcher = std::make_unique<data::DataGroupPathWatcher<model::DrumKit>> (
        root, "Application.DrumKit",
        [this] (model::DrumKit& found) { setDrumKit (found); },
        [this] (model::DrumKit& lost)
        {
            // If another kit was bound before this one is reported lost, clearing here would drop
            // the new kit's subscriptions.
            if (&lost == kit)
                clearDrumKit();
        });
}

RootNoteController::Main::~Main()
{
    // The watcher's handlers fill kitSubscriptions, which is declared later and would otherwise be
    // destroyed first.
    kitWatcher.reset();
    kitSubscriptions.clear();
}

void RootNoteController::Main::setDrumKit (model::DrumKit& newKit)
{
    if (kit != nullptr)
        clearDrumKit();

    // Set before subscribing, because updateTranslationType reads kit when a callback runs.
    kit = &newKit;
    auto& queue = manager.getMessageToAudioQueue();
    auto* audioHalf = &owner.audio;

    kit->midiRootNote.addCallback (kitSubscriptions,
                                   [&queue, audioHalf] (juce::var& value)
                                   { queue.push (audioHalf, &Audio::setRootNote, static_cast<int> (value)); },
                                   &ownerTag);
    kit->newKitCategoryConfig.addCallback (kitSubscriptions, [this] (juce::var&) { updateTranslationType(); }, &ownerTag);
    kit->activeDrumLayout.addCallback (kitSubscriptions, [this] (juce::var&) { updateTranslationType(); }, &ownerTag);
    kit->selectOnTrigger.addCallback (kitSubscriptions,
                                      [this] (juce::var& value) { selectOnTrigger = static_cast<bool> (value); },
                                      &ownerTag);
    kit->selectedDrums.addCallback (kitSubscriptions,
                                    [this] (juce::var& value)
                                    {
                                        // The newest entry counts: a selection of 3, 7 gives 7. An
                                        // empty selection, or a value that is no array, gives -1.
                                        const auto* selection = value.getArray();
                                        lastSelectedPad = selection != nullptr && ! selection->isEmpty()
                                                              ? static_cast<int> (selection->getLast())
                                                              : -1;
                                    },
                                    &ownerTag);
}

void RootNoteController::Main::clearDrumKit()
{
    if (kit == nullptr)
        return;

    // A selection still waiting in the queue finds no kit in selectTriggeredPad and is dropped.
    kit = nullptr;
    kitSubscriptions.clear();
}

void RootNoteController::Main::updateTranslationType()
{
    const auto type = kit != nullptr ? midi_drum_translation::DrumkitModelToTranslation::getTranslationType (*kit)
                                     : TranslationType::none;
    manager.getMessageToAudioQueue().push (&owner.audio, &Audio::setTranslationType, static_cast<int> (type));
}

void RootNoteController::Main::selectTriggeredPad (int pad)
{
    // The audio half checks only for negative pads, so the upper bound is enforced here. Repeated
    // hits on the selected pad stop here as well and leave the model alone.
    if (kit == nullptr || ! selectOnTrigger || pad < 0 || pad > model::DrumKit::mapSelectPad || pad == lastSelectedPad)
        return;

    // Replaces a multiple selection with this one pad. The write carries Main's own tag, so the
    // selectedDrums callback is not told, and lastSelectedPad has to be set by hand below.
    kit->selectedDrums.setValue (juce::Array<juce::var> { pad }, &ownerTag);
    kit->onSelectedByTrigger.call (&ownerTag);
    lastSelectedPad = pad;
}

//==============================================================================
RootNoteController::Audio::Audio (RootNoteController& ownerToUse, audio::ControllerManager& managerToUse)
    : owner (ownerToUse), manager (managerToUse)
{
    // Reserved up front so that small blocks can be copied on the audio thread without allocating.
    scratch.ensureSize (scratchBytes);
}

void RootNoteController::Audio::setRootNote (int rootNote)
{
    // Kept up to date even while another layout is active, so switching to the relative one needs
    // no further call.
    relativeRootNote.setRootNote (rootNote);
}

void RootNoteController::Audio::setTranslationType (int type)
{
    translationType = type;

    // The translators are members, so the pointer stays valid as long as this object. Null means
    // that note numbers pass unchanged.
    switch (type)
    {
        case TranslationType::relativeRootNote:    translator = &relativeRootNote; break;
        case TranslationType::generalMIDI:         translator = &generalMidi; break;
        case TranslationType::launchpadAbleton:    translator = &launchpadAbleton; break;
        case TranslationType::launchpadStandalone: translator = &launchpadStandalone; break;
        default:                                   translator = nullptr; break;
    }
}

template <typename Rewrite>
void RootNoteController::Audio::rewriteNotes (juce::MidiBuffer& midi, Rewrite&& rewrite)
{
    if (midi.isEmpty())
        return;

    scratch.clear();

    for (const auto event : midi)
    {
        if (! isNoteOnOrOff (event))
        {
            // Controllers, pitch bend, SysEx and the like are copied as they are; leaving them out
            // would lose them in the swap.
            scratch.addEvent (event.data, event.numBytes, event.samplePosition);
            continue;
        }

        // Notes are three bytes: the copy lives on the stack, never on the heap.
        juce::uint8 bytes[3] = { event.data[0], event.data[1], event.data[2] };
        rewrite (bytes);
        scratch.addEvent (bytes, 3, event.samplePosition);
    }

    // Exchanges storage instead of copying events back. Scratch now holds the caller's old events,
    // which the next call clears.
    midi.swapWith (scratch);
}

void RootNoteController::Audio::translateIncoming (juce::MidiBuffer& midi)
{
    rewriteNotes (midi,
                  [this] (juce::uint8* bytes)
                  {
                      int pad = 0;

                      if (translator != nullptr)
                      {
                          pad = translator->noteToPad (bytes[1]);
                          // Pad 2 becomes note 38, pad 100 would be 136 and is held at 127. The
                          // unclamped pad is what the selection below uses.
                          bytes[1] = (juce::uint8) juce::jlimit (0, 127, pad + kitBaseNote);
                      }
                      else
                      {
                          // The note already has the kit's numbering and stays as it is; the pad
                          // is worked out only for the selection, so note 38 is pad 2.
                          pad = bytes[1] - kitBaseNote;
                      }

                      // Offline renders must not change the model: selecting is a live gesture.
                      if (isNoteOnWithVelocity (bytes) && pad >= 0 && ! manager.isNonRealtime())
                          manager.getAudioToMessageQueue().push (&owner.main, &Main::selectTriggeredPad, pad);

                      // Everything after this point sees a silent note-on as what it means.
                      if ((bytes[0] & 0xf0) == 0x90 && bytes[2] == 0)
                          bytes[0] = (juce::uint8) (0x80 | (bytes[0] & 0x0f));
                  });
}

void RootNoteController::Audio::translateOutgoing (juce::MidiBuffer& midi)
{
    // Without a translator the incoming notes were not renumbered either, so there is nothing to
    // turn back.
    if (translator == nullptr)
        return;

    rewriteNotes (midi,
                  [this] (juce::uint8* bytes)
                  {
                      // The inverse of the incoming step: note 38 is pad 2. Notes below 36 would
                      // give a negative pad and are treated as pad 0.
                      const auto pad = juce::jlimit (0, 127, bytes[1] - kitBaseNote);
                      // The mask keeps the result a valid MIDI data byte, whose top bit must be
                      // clear.
                      bytes[1] = (juce::uint8) (translator->padToNote (pad) & 0x7f);
                  });
}
} // namespace engine
