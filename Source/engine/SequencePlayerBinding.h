#pragma once

#include "control_mapping/MIDIMapper.h"
#include "data/CallbackList.h"
#include "data/DataGroupPathWatcher.h"
#include "model/ClipPlayer.h"

#include <memory>

namespace audio
{
class ControllerManager;
} // namespace audio

namespace model
{
class Settings;
}

namespace engine
{
class SequencePlayer;

/** Connects the sequence player to the model: hands the clip player found under
    "Application.ClipPlayer" to the player's message half, feeds the host sync type setting
    to its audio half, and maps the learned MIDI message of "midi_map_new_sequence" to the
    new-sequence command. Message thread only; made after the player and destroyed before it. */
class SequencePlayerBinding
{
public:
    static constexpr const char* clipPlayerPath = "Application.ClipPlayer";

    SequencePlayerBinding (audio::ControllerManager& manager, SequencePlayer& player, data::DataGroup& root);
    ~SequencePlayerBinding();

    model::ClipPlayer* getClipPlayer() const noexcept { return clipPlayer; }

    /** "sequencer_host_sync_type" as stored: digits only or a number; anything else counts as 0. */
    static int readHostSyncType (const juce::var& stored);

private:
    void clipPlayerFound (model::ClipPlayer& found);
    void clipPlayerLost (model::ClipPlayer& lost);
    void settingsAdded (model::Settings& settings);
    void settingsRemoved();

    audio::ControllerManager& controllerManager;
    SequencePlayer& player;
    std::unique_ptr<data::DataGroupPathWatcher<model::ClipPlayer>> watcher;
    model::ClipPlayer* clipPlayer = nullptr;
    std::unique_ptr<control_mapping::MIDIMapper::MappingHandle> newSequenceMapping;
    data::CallbackHandles settingsWatchHandles;
    data::CallbackHandles settingsValueHandles;
    const char ownerToken = 0;

    JUCE_DECLARE_NON_COPYABLE (SequencePlayerBinding)
};
} // namespace engine
