/*
 * Plays a drum kit from MIDI notes while following the kit's model. renderBlock splits the audio
 * at the notes, and the audio half turns these into sampler triggers, or into queued lock and
 * randomise requests when such a mode is on. The message-thread half keeps a controller and
 * subscriptions per sample, reduces mute and solo to one mask per pad and queues the changes to
 * the audio half. The binding class joins kit and settings to the controller once both have been
 * found, and clears the controller when either one in use goes.
 */
#include "DrumKitController.h"

#include "control_mapping/MidiMappingValue.h"
#include "audio/ControllerManager.h"
#include "data/UndoManager.h"
#include "engine/QuarnSampleController.h"
#include "engine/QuarnVoiceImpl.h"
#include "model/Application.h"
#include "model/DrumKit.h"
#include "model/Sample.h"
#include "model/Settings.h"

#include <cmath>

namespace engine
{
namespace
{
// These names are used twice, when the commands are registered and when the settings' notes are
// bound to them, and both uses must give the same string.
constexpr const char* newKitCommand = "Application.DrumKit.new_kit";
constexpr const char* clearKitCommand = "Application.DrumKit.clear_kit";
constexpr const char* randomizeSingleDrumCommand = "Application.DrumKit.randomize_single_drum";
constexpr const char* lockSingleDrumCommand = "Application.DrumKit.lock_single_drum";

// The values index mappingHandles, so they have to run from 0 without gaps and stay within its
// size.
enum MappingSlot
{
    newKitSlot,
    clearKitSlot,
    randomizeSingleDrumSlot,
    lockSingleDrumSlot
};

/** Only the soloed state solos the pad; one silenced by another pad's solo is muted by that solo. */
bool isSoloed (const juce::var& state)
{
    return static_cast<int> (state) == model::Sample::soloed;
}
} // namespace

//==============================================================================
DrumKitController::DrumKitController (audio::ControllerManager& managerToUse)
    : manager (managerToUse), main (*this, managerToUse), audio (managerToUse, *this)
{
    auto& mapper = manager.getMIDIMapper();
    auto& toMessage = manager.getAudioToMessageQueue();

    // New kit and clear kit work on the model, so their handlers only queue a call for the
    // message-thread half.
    mapper.registerCommand (newKitCommand, control_mapping::CommandKind::trigger,
                            [this, &toMessage] (float) { toMessage.push (&main, &Main::randomizeDrum, -1, false); });
    mapper.registerCommand (clearKitCommand, control_mapping::CommandKind::trigger,
                            [this, &toMessage] (float) { toMessage.push (&main, &Main::clearKit); });
    // The two toggles set modes that noteOn reads in the audio half, so they are applied directly
    // without a queue. A value of exactly 0.5 counts as on, 0.49 as off.
    mapper.registerCommand (randomizeSingleDrumCommand, control_mapping::CommandKind::toggle,
                            [this] (float value) { audio.setRandomizeSingleDrumMode (value >= 0.5f); });
    mapper.registerCommand (lockSingleDrumCommand, control_mapping::CommandKind::toggle,
                            [this] (float value) { audio.setLockSingleDrumMode (value >= 0.5f); });
}

DrumKitController::~DrumKitController()
{
    // Retires the sample controllers while the audio half, whose sampler they point to, still
    // exists.
    main.clearDrumKit();
}

void DrumKitController::prepareToPlay (int newBlockSize, double newSampleRate)
{
    audio.prepareToPlay (newBlockSize, newSampleRate);

    const auto rateChanged = newSampleRate != sampleRate || std::isnan (newSampleRate) || std::isnan (sampleRate);
    // preparedRate changes here at once, while requestedRate is written by the message-thread
    // half, so the two can differ until the queued reload has run.
    preparedRate.store (newSampleRate);
    if (rateChanged)
        manager.getAudioToMessageQueue().push (&main, &Main::reloadAllSamples, newSampleRate);

    blockSize = newBlockSize;
    sampleRate = newSampleRate;
}

void DrumKitController::process (const audio::AudioBufferRegion& region, const TransportSnapshot* position)
{
    audio.process (region, position);
}

void DrumKitController::releaseResources()
{
    audio.releaseResources();
}

void DrumKitController::renderBlock (juce::AudioBuffer<float>& buffer, const juce::MidiBuffer& midi, int numSamples,
                                     const TransportSnapshot* position)
{
    // An oversized or negative count is brought into the buffer's range. With 0 samples nothing is
    // rendered, but the notes are still handled.
    numSamples = juce::jlimit (0, buffer.getNumSamples(), numSamples);
    const auto lastSample = std::max (0, numSamples - 1);
    int rendered = 0;

    for (const auto event : midi)
    {
        // Only notes matter here; longer messages are skipped before they could be copied.
        if (event.numBytes > 3)
            continue;

        // In a block of 512 samples, a note at 100 has samples 0 to 99 rendered first and the
        // remaining 412 after it. A position of 600 becomes 511, which leaves the note one sample
        // in this block.
        const auto at = juce::jlimit (0, lastSample, event.samplePosition);
        // A second event at the same position renders nothing in between, so a chord starts on one
        // sample. This also avoids passing on empty regions.
        if (at > rendered)
        {
            process ({ &buffer, rendered, at - rendered }, position);
            rendered = at;
        }

        // Handled only after the audio before it has been rendered, so the note takes effect from
        // its own position and not from the start of the block.
        audio.handleMidiMessage (event.getMessage());
    }

    if (rendered < numSamples)
        process ({ &buffer, rendered, numSamples - rendered }, position);
}

//==============================================================================
DrumKitController::Main::Main (DrumKitController& ownerToUse, audio::ControllerManager& managerToUse)
    : manager (managerToUse), owner (ownerToUse)
{
}

DrumKitController::Main::~Main() = default;

QuarnSampleController* DrumKitController::Main::getSampleController (const model::Sample* sample) const
{
    const auto found = sampleControllers.find (sample);
    return found != sampleControllers.end() ? found->second.get() : nullptr;
}

void DrumKitController::Main::setDrumKit (model::DrumKit& newKit, model::Settings& newSettings)
{
    // A second binding on top of the first would leave the first one's subscriptions running.
    if (kit != nullptr)
        clearDrumKit();

    // Set before watching, because onSampleAdded asks the kit for the sample's index; with no kit
    // every pad would come out as -1.
    kit = &newKit;
    kit->watchChildrenOfType<model::Sample> (
        kitSubscriptions, [this] (model::Sample* sample) { onSampleAdded (sample); },
        [this] (model::Sample* sample) { onSampleRemoved (sample); }, &ownerTag);
    // Stored after the watch, which creates the controllers for the samples already in the kit.
    owner.requestedRate.store (manager.getSampleBufferLoader().getSampleRate());

    setSettings (newSettings);
}

void DrumKitController::Main::setSettings (model::Settings& newSettings)
{
    // Ends the previous settings' subscriptions first, as the new ones are bound to the same
    // mapping slots.
    if (settings != nullptr)
        clearSettings();

    settings = &newSettings;
    auto& mapper = manager.getMIDIMapper();

    control_mapping::bindMidiMappingValue (mapper, newKitCommand, settings->newKitMidiNote, mappingHandles[newKitSlot],
                                           settingsSubscriptions, &ownerTag);
    control_mapping::bindMidiMappingValue (mapper, clearKitCommand, settings->clearAllMidiNote,
                                           mappingHandles[clearKitSlot], settingsSubscriptions, &ownerTag);
    control_mapping::bindMidiMappingValue (mapper, randomizeSingleDrumCommand, settings->randomizeDrumMidiNote,
                                           mappingHandles[randomizeSingleDrumSlot], settingsSubscriptions, &ownerTag);
    control_mapping::bindMidiMappingValue (mapper, lockSingleDrumCommand, settings->lockDrumMidiNote,
                                           mappingHandles[lockSingleDrumSlot], settingsSubscriptions, &ownerTag);
}

void DrumKitController::Main::clearDrumKit()
{
    // No sample may be added or removed by a callback while the maps below are being emptied.
    kitSubscriptions.clear();

    for (auto& entry : sampleControllers)
        QuarnSampleController::retire (std::move (entry.second));

    sampleControllers.clear();
    sampleSubscriptions.clear();

    // A pad soloed in the old kit must not silence the next one.
    mutedPads.clear();
    // maskedPads is not reset with these two: it mirrors what the audio half was last told, and
    // updatePadMasks compares against it to find what to send.
    soloedPads.clear();

    kit = nullptr;
    owner.requestedRate.store (noKitBound);
    clearSettings();
}

void DrumKitController::Main::clearSettings()
{
    if (settings == nullptr)
        return;

    settings = nullptr;
    // Both steps are needed: resetting the handles drops the present mappings, and clearing the
    // subscriptions stops later changes of the stored notes from making new ones.
    for (auto& handle : mappingHandles)
        handle.reset();
    settingsSubscriptions.clear();
}

void DrumKitController::Main::retireSampleController (std::unique_ptr<QuarnSampleController> controller)
{
    // onSampleAdded passes an empty pointer here when the sample had no controller before.
    if (controller == nullptr)
        return;

    // The sampler belongs to the audio thread: the engine sample leaves it there, and the
    // audio half goes only once no queued call can still reach it.
    QuarnSampleController::retire (std::move (controller));
}

void DrumKitController::Main::onSampleAdded (model::Sample* sample)
{
    // The index is taken once and captured by value in the callbacks below, so they keep to this
    // pad number for as long as the subscription lasts.
    const auto pad = kit != nullptr ? kit->indexOfChildOfType<model::Sample> (sample) : -1;

    auto controller = std::make_unique<QuarnSampleController> (&manager, sample, &owner.audio.getSampler());
    // A new sample gets an empty slot here. After the swap the map holds the new controller and
    // the local variable the old one or null, so lookups find the new one before the old one is
    // retired.
    auto& slot = sampleControllers[sample];
    std::swap (slot, controller);
    retireSampleController (std::move (controller));

    SampleSubscriptions subscriptions;
    subscriptions.pad = pad;

    sample->mute.addCallback (subscriptions.handles,
                              [this, pad] (juce::var& value)
                              {
                                  if (pad >= 0)
                                      mutedPads.setBit (pad, static_cast<bool> (value));
                                  updatePadMasks();
                              },
                              &ownerTag);
    sample->soloState.addCallback (subscriptions.handles,
                                   [this, pad] (juce::var& value)
                                   {
                                       // Solo is limited to the playable pads, unlike mute: a
                                       // single solo bit silences all pads without one, so a pad
                                       // that no note can reach must not set it.
                                       if (pad >= 0 && pad < numPlayablePads)
                                           soloedPads.setBit (pad, isSoloed (value));
                                       updatePadMasks();
                                   },
                                   &ownerTag);

    // The pad number is stored with the handles so that onSampleRemoved can clear the same bits
    // the callbacks set without asking the kit again.
    sampleSubscriptions[sample] = std::move (subscriptions);
}

void DrumKitController::Main::onSampleRemoved (model::Sample* sample)
{
    if (const auto found = sampleControllers.find (sample); found != sampleControllers.end())
    {
        // Taken out of the map before it is retired, so that getSampleController no longer hands
        // it out meanwhile.
        auto controller = std::move (found->second);
        sampleControllers.erase (found);
        retireSampleController (std::move (controller));
    }

    if (const auto found = sampleSubscriptions.find (sample); found != sampleSubscriptions.end())
    {
        // A removed pad's solo would otherwise keep every other pad silent.
        if (const auto pad = found->second.pad; pad >= 0)
        {
            mutedPads.clearBit (pad);
            soloedPads.clearBit (pad);
        }

        sampleSubscriptions.erase (found);
        updatePadMasks();
    }
}

void DrumKitController::Main::updatePadMasks()
{
    // The highest bit is -1 when no pad is soloed, and then mute alone decides. Any solo overrides
    // mute: with pad 0 both muted and soloed and pad 1 neither, pad 0 sounds and pad 1 is masked.
    const auto topSoloed = soloedPads.getHighestBit();
    // Pads are counted from 0 up to the number of subscribed samples, capped at numMaskedPads, the
    // same bound that setPadMasked checks.
    const auto numObserved = std::min (static_cast<int> (sampleSubscriptions.size()), numMaskedPads);

    for (int pad = 0; pad < numObserved; ++pad)
    {
        const auto masked = topSoloed == -1 ? mutedPads[pad] : ! soloedPads[pad];
        // Only differences are queued: muting one pad of sixteen sends one call, not sixteen.
        if (masked == maskedPads[pad])
            continue;

        // Recorded together with the push, so that the mirror stays equal to the state the audio
        // half reaches once its queue has run.
        maskedPads.setBit (pad, masked);
        manager.getMessageToAudioQueue().push (&owner.audio, &Audio::setPadMasked, pad, masked);
    }
}

void DrumKitController::Main::randomizeDrum (int, bool)
{
    // Pads are randomised with samples of the application's open map. There is no map
    // library in this build yet, so no application ever has a map and nothing changes.
}

void DrumKitController::Main::clearKit()
{
    if (kit != nullptr)
        kit->clearAllDrums (true);
}

void DrumKitController::Main::toggleDrumLock (int pad)
{
    // Without an undo manager the lock is left as it is, since the change has to be undoable.
    if (kit == nullptr || kit->getUndoManager() == nullptr || pad < 0)
        return;

    auto* sample = kit->getChildOfTypeAt<model::Sample> (pad);
    if (sample == nullptr)
        return;

    // The transaction lasts to the end of the function and so covers the change below as one undo
    // step. Its label counts from 1: pad 0 reads "Toggle lock on drum 1".
    const data::ScopedTransaction step (kit->getUndoManager(), "Toggle lock on drum " + juce::String (pad + 1));
    sample->isLockedFromRandom.setValue (! static_cast<bool> (sample->isLockedFromRandom.getValue()), &ownerTag);
}

void DrumKitController::Main::notifyPadTriggered (int pad)
{
    if (kit == nullptr || pad < 0 || pad >= numPlayablePads)
        return;

    if (auto* sample = kit->getChildOfTypeAt<model::Sample> (pad))
        sample->onPlayed.call (&ownerTag);
}

void DrumKitController::Main::reloadAllSamples (double)
{
    // The rate passed in is not used: reload takes no argument, and the rate stored below comes
    // from the loader.
    for (auto& entry : sampleControllers)
        entry.second->reload();

    // Stored only now, so that the loads just asked for are seen before the reload is seen done.
    if (kit != nullptr)
        owner.requestedRate.store (manager.getSampleBufferLoader().getSampleRate());
}

//==============================================================================
DrumKitController::Audio::Audio (audio::ControllerManager& managerToUse, DrumKitController& ownerToUse)
    : manager (managerToUse),
      owner (ownerToUse),
      sampler (std::make_unique<audio::Sampler> ([] { return new audio::Voice (new QuarnVoiceImpl()); }))
{
}

DrumKitController::Audio::~Audio() = default;

void DrumKitController::Audio::prepareToPlay (int newBlockSize, double newSampleRate)
{
    AudioProcessorBase::prepareToPlay (newBlockSize, newSampleRate);
    sampler->prepareToPlay (newBlockSize, newSampleRate);
}

void DrumKitController::Audio::process (const audio::AudioBufferRegion& region, const TransportSnapshot* position)
{
    if (region.buffer == nullptr)
        return;

    // Never past the buffer, whatever region the caller computed.
    const auto length = region.buffer->getNumSamples();
    // With a buffer of 512 samples, a region of 50 starting at 500 is cut to 12. One starting at
    // 600 is moved to 512 with a count of 0 and is skipped.
    const auto start = juce::jlimit (0, length, (int) region.startSample);
    const auto count = juce::jlimit (0, length - start, (int) region.numSamples);

    if (count > 0)
        sampler->process ({ region.buffer, start, count }, position);
}

void DrumKitController::Audio::releaseResources()
{
    sampler->releaseResources();
    AudioProcessorBase::releaseResources();
}

// Reached through the message-to-audio queue, so the mask is written on the same side that reads
// it in noteOn and noteOff and needs no lock.
void DrumKitController::Audio::setPadMasked (int pad, bool masked)
{
    if (juce::isPositiveAndBelow (pad, numMaskedPads))
        padMask[(size_t) pad] = masked;
}

void DrumKitController::Audio::handleMidiMessage (const juce::MidiMessage& message)
{
    const auto* data = message.getRawData();
    if (message.getRawDataSize() < 3)
        return;

    // Drops the channel in the low four bits, so notes on all channels play the same pads: 0x93
    // becomes 0x90.
    const auto status = data[0] & 0xf0;

    // By MIDI convention a note-on with velocity 0 is a note-off, so it fails this test and is
    // caught by the second branch.
    if (status == 0x90 && data[2] != 0)
        noteOn (data[1], data[2]);
    else if (status == 0x80 || status == 0x90)
        noteOff (data[1]);
}

void DrumKitController::Audio::noteOn (int note, int velocityByte)
{
    // firstPadNote itself gives pad 0. Lower notes give a negative number, which the range check
    // rejects along with notes above the last playable pad.
    const auto pad = note - firstPadNote;
    if (! juce::isPositiveAndBelow (pad, numPlayablePads))
        return;

    auto& toMessage = manager.getAudioToMessageQueue();

    // Randomising comes before locking when both modes are on. In either mode the note is used up
    // as a pad selection and makes no sound.
    if (randomizeSingleDrumMode)
    {
        toMessage.push (&owner.main, &Main::randomizeDrum, pad, true);
        return;
    }

    if (lockSingleDrumMode)
    {
        toMessage.push (&owner.main, &Main::toggleDrumLock, pad);
        return;
    }

    // Scales 1 to 127 up to full level: 127 gives 1.0 and 64 about 0.504. Zero never arrives here,
    // as handleMidiMessage treats it as a note-off.
    const auto velocity = static_cast<double> (static_cast<float> (velocityByte) / 127.0f);

    if (! padMask[(size_t) pad])
        sampler->trigger (pad, velocity);

    // Masked pads still flash in the views.
    if (! manager.isNonRealtime())
        toMessage.push (&owner.main, &Main::notifyPadTriggered, pad);
}

// The randomise and lock modes are not checked here, so a pad already held when a mode is switched
// on is still released.
void DrumKitController::Audio::noteOff (int note)
{
    const auto pad = note - firstPadNote;

    // A pad masked while sounding keeps its started voices until they end.
    if (juce::isPositiveAndBelow (pad, numPlayablePads) && padMask[(size_t) pad])
        return;

    sampler->noteOff (pad);
}

//==============================================================================
DrumKitControllerBinding::DrumKitControllerBinding (DrumKitController& controllerToBind, data::DataGroup& modelRoot)
    : controller (controllerToBind), root (modelRoot)
{
    kitWatcher = std::make_unique<data::DataGroupPathWatcher<model::DrumKit>> (
        root, "Application.DrumKit",
        [this] (model::DrumKit& found)
        {
            // Kit and settings may be found in either order; the first is only remembered, and the
            // second completes the pair and binds it.
            kit = &found;
            bindWhenComplete();
        },
        [this] (model::DrumKit& lost)
        {
            // Losing a kit that has already been replaced must not clear the one now in use.
            if (&lost != kit)
                return;
            controller.getMain().clearDrumKit();
            kit = nullptr;
        });

    settingsWatcher = std::make_unique<data::DataGroupPathWatcher<model::Settings>> (
        root, "Settings",
        [this] (model::Settings& found)
        {
            settings = &found;
            bindWhenComplete();
        },
        [this] (model::Settings& lost)
        {
            if (&lost != settings)
                return;
            // Kit and settings are bound as a pair, so losing the settings unbinds the kit too.
            // The kit pointer stays, so settings found later bind the same kit again.
            controller.getMain().clearDrumKit();
            settings = nullptr;
        });
}

DrumKitControllerBinding::~DrumKitControllerBinding()
{
    kitWatcher.reset();
    settingsWatcher.reset();
}

void DrumKitControllerBinding::bindWhenComplete()
{
    // This also runs when one of the two is replaced; Main::setDrumKit clears an earlier binding
    // before it makes the new one.
    if (kit != nullptr && settings != nullptr)
        controller.setDrumKit (*kit, *settings);
}
} // namespace engine
