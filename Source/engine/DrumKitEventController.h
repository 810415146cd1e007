#pragma once

#include "data/CallbackList.h"
#include "data/DataGroupPathWatcher.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <array>
#include <memory>
#include <unordered_map>

namespace audio
{
class ControllerManager;
} // namespace audio

namespace model
{
class Sample;
}

namespace engine
{
/** Audio half: turns queued pad presses into a note-on at the start of the next block and
    its note-off half a second later, merged into the block's MIDI in the kit's numbering. */
class DrumKitEventControllerAudio
{
public:
    static constexpr int pendingBytes = 2312;
    static constexpr int firstPadNote = 36;
    static constexpr int lengthWithoutSampleRate = 22050;
    static constexpr int shortestLength = 100;

    explicit DrumKitEventControllerAudio (audio::ControllerManager& manager);

    /** Audio thread (queued from a pad press). */
    void triggerPad (int pad);

    /** Audio thread, once per block after the host's MIDI has been translated: counts the
        sounding notes down and adds the due note-offs and pending note-ons to the block. */
    void renderNoteOffs (int numSamples, juce::MidiBuffer& blockMidi);

    int getNumSoundingNotes() const noexcept { return numSoundingNotes; }

private:
    int getNoteLength() const noexcept;
    void addNote (bool on, int note);

    audio::ControllerManager& manager;
    juce::MidiBuffer pendingEvents;
    int midiChannel = 1;
    float velocity = 1.0f;
    std::array<int, 128> noteOffCountdowns {};
    int numSoundingNotes = 0;

    JUCE_DECLARE_NON_COPYABLE (DrumKitEventControllerAudio)
};

/** Message half: follows every pad sample of the kit and answers its trigger requests (a
    press in the kit view) by queuing the pad for the audio half. */
class DrumKitEventControllerMain
{
public:
    /** Pad samples already in the model are followed at once. Message thread. */
    DrumKitEventControllerMain (audio::ControllerManager& manager, data::DataGroup& modelRoot);
    ~DrumKitEventControllerMain();

    void onSampleAdded (model::Sample& sample);
    void onSampleRemoved (model::Sample& sample);

    DrumKitEventControllerAudio& getAudio() noexcept { return *audio; }
    std::shared_ptr<DrumKitEventControllerAudio> getSharedAudio() const noexcept { return audio; }
    int getNumFollowedSamples() const noexcept { return static_cast<int> (sampleSubscriptions.size()); }

private:
    audio::ControllerManager& manager;
    data::DataGroup& root;
    std::unordered_map<const model::Sample*, data::CallbackHandles> sampleSubscriptions;
    std::shared_ptr<DrumKitEventControllerAudio> audio;
    std::unique_ptr<data::DataGroupPathWatcher<model::Sample>> sampleWatcher;
    const char ownerTag = 0;

    JUCE_DECLARE_NON_COPYABLE (DrumKitEventControllerMain)
};
} // namespace engine
