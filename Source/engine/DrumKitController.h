#pragma once

#include "audio/AudioProcessorBase.h"
#include "audio/Sampler.h"
#include "control_mapping/MIDIMapper.h"
#include "data/CallbackList.h"
#include "data/DataGroupPathWatcher.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <array>
#include <atomic>
#include <memory>
#include <unordered_map>

namespace audio
{
class ControllerManager;
} // namespace audio

namespace model
{
class DrumKit;
class Sample;
class Settings;
} // namespace model

namespace engine
{
class QuarnSampleController;

/** Plays the drum kit. The message half keeps one sample controller per pad sample of the
    bound kit, turns the pads' mute and solo values into a mask for the audio half, keeps
    the kit's MIDI-mappable commands mapped as the settings say, and carries out what the
    audio half asks for. The audio half owns the sampler and plays the block's notes in the
    kit's numbering (pad p is note p + 36). */
class DrumKitController : public audio::AudioProcessorBase
{
public:
    static constexpr int firstPadNote = 36;
    static constexpr int numPlayablePads = 64;
    static constexpr int numMaskedPads = 65;

    class Main
    {
    public:
        Main (DrumKitController& owner, audio::ControllerManager& manager);
        virtual ~Main();

        /** Binds the kit's pad samples and the settings' command mappings; an earlier
            binding is released first. */
        void setDrumKit (model::DrumKit& kit, model::Settings& settings);
        void setSettings (model::Settings& settings);

        /** Releases every sample controller, subscription and mapping. */
        void clearDrumKit();
        void clearSettings();

        // Requests posted by the audio half; each checks its own preconditions.
        void randomizeDrum (int pad, bool playOnChange);
        void clearKit();
        void toggleDrumLock (int pad);
        void notifyPadTriggered (int pad);
        void reloadAllSamples (double sampleRate);

        model::DrumKit* getDrumKit() const noexcept { return kit; }
        model::Settings* getSettings() const noexcept { return settings; }
        int getNumSampleControllers() const noexcept { return static_cast<int> (sampleControllers.size()); }
        QuarnSampleController* getSampleController (const model::Sample* sample) const;
        const juce::BigInteger& getMaskedPads() const noexcept { return maskedPads; }

    private:
        struct SampleSubscriptions
        {
            int pad = -1;
            data::CallbackHandles handles;
        };

        void onSampleAdded (model::Sample* sample);
        void onSampleRemoved (model::Sample* sample);
        void retireSampleController (std::unique_ptr<QuarnSampleController> controller);
        void updatePadMasks();

        audio::ControllerManager& manager;
        DrumKitController& owner;
        model::DrumKit* kit = nullptr;
        model::Settings* settings = nullptr;
        std::unordered_map<const model::Sample*, std::unique_ptr<QuarnSampleController>> sampleControllers;
        std::unordered_map<const model::Sample*, SampleSubscriptions> sampleSubscriptions;
        juce::BigInteger mutedPads, soloedPads, maskedPads;
        std::array<std::unique_ptr<control_mapping::MIDIMapper::MappingHandle>, 4> mappingHandles;
        data::CallbackHandles kitSubscriptions;
        data::CallbackHandles settingsSubscriptions;
        const char ownerTag = 0;

        JUCE_DECLARE_NON_COPYABLE (Main)
    };

    class Audio : public audio::AudioProcessorBase
    {
    public:
        Audio (audio::ControllerManager& manager, DrumKitController& owner);
        ~Audio() override;

        void prepareToPlay (int newBlockSize, double newSampleRate) override;
        void process (const audio::AudioBufferRegion& region, const TransportSnapshot* position) override;
        void releaseResources() override;

        /** Audio thread: one event of the block, in the kit's numbering. */
        void handleMidiMessage (const juce::MidiMessage& message);

        /** Audio thread (queued). */
        void setPadMasked (int pad, bool masked);

        /** Audio thread (the mapped commands' handlers). */
        void setRandomizeSingleDrumMode (bool on) noexcept { randomizeSingleDrumMode = on; }
        void setLockSingleDrumMode (bool on) noexcept { lockSingleDrumMode = on; }

        bool isPadMasked (int pad) const noexcept { return juce::isPositiveAndBelow (pad, numMaskedPads) && padMask[(size_t) pad]; }
        bool isRandomizeSingleDrumMode() const noexcept { return randomizeSingleDrumMode; }
        bool isLockSingleDrumMode() const noexcept { return lockSingleDrumMode; }
        audio::Sampler& getSampler() noexcept { return *sampler; }

    private:
        void noteOn (int note, int velocityByte);
        void noteOff (int note);

        audio::ControllerManager& manager;
        DrumKitController& owner;
        std::unique_ptr<audio::Sampler> sampler;
        std::array<bool, numMaskedPads> padMask {};
        bool randomizeSingleDrumMode = false;
        bool lockSingleDrumMode = false;

        JUCE_DECLARE_NON_COPYABLE (Audio)
    };

    explicit DrumKitController (audio::ControllerManager& manager);
    ~DrumKitController() override;

    /** Prepares the audio half; a new sample rate has every pad reloaded on the message thread. */
    void prepareToPlay (int newBlockSize, double newSampleRate) override;

    /** Any thread: whether the bound kit's pads last asked for their samples at a rate other
        than the prepared one (a kit bound before the rate was known asked for none), so that
        their loads at the prepared rate are still to come. */
    bool isReloadPending() const noexcept
    {
        const auto requested = requestedRate.load();
        const auto prepared = preparedRate.load();
        return prepared > 0.0 && requested != noKitBound && requested != prepared;
    }
    void process (const audio::AudioBufferRegion& region, const TransportSnapshot* position) override;
    void releaseResources() override;

    /** Audio thread: renders the block sample-accurately, handling each event of the MIDI at
        its position; events at or past the block's end count as its last sample. */
    void renderBlock (juce::AudioBuffer<float>& buffer, const juce::MidiBuffer& midi, int numSamples,
                      const TransportSnapshot* position);

    void setDrumKit (model::DrumKit& kit, model::Settings& settings) { main.setDrumKit (kit, settings); }
    void clearDrumKit() { main.clearDrumKit(); }

    Main& getMain() noexcept { return main; }
    Audio& getAudio() noexcept { return audio; }

private:
    static constexpr double noKitBound = 0.0;

    audio::ControllerManager& manager;
    // Before the halves, which use them as long as they live.
    std::atomic<double> preparedRate { 0.0 };
    /** The loader's rate when the bound kit's pads last all asked for their samples. */
    std::atomic<double> requestedRate { noKitBound };
    Main main;
    Audio audio;

    JUCE_DECLARE_NON_COPYABLE (DrumKitController)
};

/** Finds the drum kit and the settings in the model and binds them to the controller while
    both are there. */
class DrumKitControllerBinding
{
public:
    DrumKitControllerBinding (DrumKitController& controller, data::DataGroup& modelRoot);
    ~DrumKitControllerBinding();

private:
    void bindWhenComplete();

    DrumKitController& controller;
    data::DataGroup& root;
    model::DrumKit* kit = nullptr;
    model::Settings* settings = nullptr;
    std::unique_ptr<data::DataGroupPathWatcher<model::DrumKit>> kitWatcher;
    std::unique_ptr<data::DataGroupPathWatcher<model::Settings>> settingsWatcher;

    JUCE_DECLARE_NON_COPYABLE (DrumKitControllerBinding)
};
} // namespace engine
