/*
 * Watches a data tree and keeps a sequence player in step with it. A clip player that appears goes
 * straight to the player's main half, and is cleared there when it leaves. A settings group gets
 * two value callbacks: one sends the sync type through the message-to-audio queue, the other makes
 * or drops a MIDI mapping. The callbacks capture this object, so their handles are members,
 * cleared when the settings go and in the destructor.
 */
#include "SequencePlayerBinding.h"

#include "control_mapping/MidiMappingValue.h"
#include "audio/ControllerManager.h"
#include "data/BackgroundJob.h"
#include "data/UndoManager.h"
#include "engine/SequencePlayer.h"
#include "model/Application.h"
#include "model/Settings.h"

namespace engine
{

SequencePlayerBinding::SequencePlayerBinding (audio::ControllerManager& manager, SequencePlayer& sequencePlayer,
                                              data::DataGroup& root)
    : controllerManager (manager),
      player (sequencePlayer)
{
    data::assertMessageThread();
    watcher = std::make_unique<data::DataGroupPathWatcher<model::ClipPlayer>> (
        root, clipPlayerPath, [this] (model::ClipPlayer& found) { clipPlayerFound (found); },
        [this] (model::ClipPlayer& lost) { clipPlayerLost (lost); });

    root.watchChildrenOfType<model::Settings> (
        settingsWatchHandles, [this] (model::Settings* added) { settingsAdded (*added); },
        [this] (model::Settings*) { settingsRemoved(); }, &ownerToken);
}

SequencePlayerBinding::~SequencePlayerBinding()
{
    // The value callbacks can fill newSequenceMapping again, so they go before the mapping is
    // reset.
    settingsValueHandles.clear();
    settingsWatchHandles.clear();
    newSequenceMapping.reset();
    watcher.reset();
}

int SequencePlayerBinding::readHostSyncType (const juce::var& stored)
{
    if (stored.isString())
    {
        // Text of digits only is converted, so "2" gives 2, while "-1", "1.5" and an empty text
        // give 0.
        const auto text = stored.toString();
        return text.isNotEmpty() && text.containsOnly ("0123456789") ? text.getIntValue() : 0;
    }

    if (stored.isInt() || stored.isInt64() || stored.isDouble() || stored.isBool())
        return (int) stored;

    return 0;
}

void SequencePlayerBinding::clipPlayerFound (model::ClipPlayer& found)
{
    // The first clip player found stays bound and another is ignored meanwhile, which is why
    // clipPlayerLost compares addresses.
    if (clipPlayer != nullptr)
        return;

    clipPlayer = &found;

    // A standalone program has no host to follow, whatever the stored project says.
    if (auto* application = found.findParentOfType<model::Application>(); application != nullptr && application->isStandalone())
    {
        // Undo is suspended so that this forced change leaves no undo step, and it comes before
        // setClipPlayer so that the player receives the model with host sync already off.
        const data::ScopedUndoSuspend noUndo (found.hostBpmSync.getUndoManager());
        found.hostBpmSync.setValue (false, &ownerToken);
    }

    player.getMain().setClipPlayer (found);
}

void SequencePlayerBinding::clipPlayerLost (model::ClipPlayer& lost)
{
    if (&lost != clipPlayer)
        return;

    clipPlayer = nullptr;
    player.getMain().clearClipPlayer();
}

void SequencePlayerBinding::settingsAdded (model::Settings& settings)
{
    settingsValueHandles.clear();

    settings.sequencerHostSyncType.addCallback (
        settingsValueHandles,
        [this] (juce::var& value)
        {
            // Every number other than that of AudioPosition selects SongPosition, so a stray
            // stored value cannot reach the audio half.
            const auto type = readHostSyncType (value) == static_cast<int> (SequencePlayer::HostSyncType::AudioPosition)
                                  ? SequencePlayer::HostSyncType::AudioPosition
                                  : SequencePlayer::HostSyncType::SongPosition;
            controllerManager.getMessageToAudioQueue().push (&player.getAudio(), &SequencePlayer::Audio::setHostSyncType,
                                                             type);
        },
        &ownerToken);

    settings.midiMapNewSequence.addCallback (
        settingsValueHandles,
        [this] (juce::var& value)
        {
            juce::MidiMessage message;

            if (control_mapping::midiMessageFromVar (value, message))
                controllerManager.getMIDIMapper().addMapping (SequencePlayer::newSequenceCommand, message,
                                                              newSequenceMapping);
            else
                newSequenceMapping.reset();
        },
        &ownerToken);
}

void SequencePlayerBinding::settingsRemoved()
{
    newSequenceMapping.reset();
    settingsValueHandles.clear();
}
} // namespace engine
