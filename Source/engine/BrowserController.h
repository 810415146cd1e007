#pragma once

#include "audio/AudioProcessorBase.h"
#include "audio/Sampler.h"
#include "data/CallbackList.h"

#include <atomic>
#include <map>
#include <memory>

namespace audio
{
class ControllerManager;
} // namespace audio

namespace data
{
class DataGroup;
} // namespace data

namespace model
{
class BrowserModel;
class Sample;
} // namespace model

namespace engine
{
class QuarnSampleController;

/** Plays the audition (preview) samples of the content browser and the map: one sample
    controller per preview sample of the browser model, all sharing one preview sampler
    that the audio half renders after the drum kit in every block. */
class BrowserController : public audio::AudioProcessorBase
{
public:
    /** The message-thread half: follows the browser model's preview samples. */
    class Main
    {
    public:
        Main (audio::ControllerManager& manager, BrowserController& owner);
        virtual ~Main();

        /** Follows the model's preview samples too (models bound before stay bound). */
        void setBrowserModel (model::BrowserModel* browser);

        /** Lets go of every browser model and destroys every sample controller, once the
            calls queued for their audio halves have run. */
        void clearBrowserModel();

        void sampleAdded (model::Sample* sample);
        void sampleRemoved (model::Sample* sample);

        /** Reloads every preview sample's audio for the new rate. */
        void onSampleRateChanged (double newSampleRate);

        model::BrowserModel* getBrowserModel() const noexcept { return browserModel; }
        int getNumSampleControllers() const noexcept { return static_cast<int> (sampleControllers.size()); }
        QuarnSampleController* getSampleController (model::Sample* sample) const;

    private:
        /** Takes the controller's sample out of the sampler on the audio thread, then lets
            the queue drain, so that nothing of the controller is touched there afterwards. */

        audio::ControllerManager& manager;
        BrowserController& owner;
        model::BrowserModel* browserModel = nullptr;
        std::map<model::Sample*, std::unique_ptr<QuarnSampleController>> sampleControllers;
        data::CallbackHandles browserHandles;
        const char ownerTag = 0;

        JUCE_DECLARE_NON_COPYABLE (Main)
    };

    /** The audio-thread half: owns and renders the preview sampler. */
    class Audio : public audio::AudioProcessorBase
    {
    public:
        Audio (audio::ControllerManager& manager, BrowserController& owner);
        ~Audio() override;

        void prepareToPlay (int newBlockSize, double newSampleRate) override;
        void process (const audio::AudioBufferRegion& region, const TransportSnapshot* position) override;
        void releaseResources() override;


        audio::Sampler& getSampler() noexcept { return *sampler; }

    private:
        audio::ControllerManager& manager;
        BrowserController& owner;
        std::unique_ptr<audio::Sampler> sampler;

        JUCE_DECLARE_NON_COPYABLE (Audio)
    };

    /** Message thread. Binds any browser model already below the root at once. */
    BrowserController (audio::ControllerManager& manager, data::DataGroup& root);
    ~BrowserController() override;

    void prepareToPlay (int newBlockSize, double newSampleRate) override;
    void process (const audio::AudioBufferRegion& region, const TransportSnapshot* position) override;
    void releaseResources() override;

    /** Audio thread: the preview's channel mode (1 mono, 2 stereo) and the first output bus's
        channel count. */
    void setOutputLayout (int channelMode, int mainBusChannels) noexcept
    {
        audioHalf.getSampler().setOutputLayout (channelMode, mainBusChannels);
    }

    Main& getMain() noexcept { return main; }
    Audio& getAudio() noexcept { return audioHalf; }
    audio::Sampler& getSampler() noexcept { return audioHalf.getSampler(); }

private:
    audio::ControllerManager& manager;
    data::DataGroup& root;
    data::CallbackHandles rootHandles;
    const char ownerTag = 0;
    Main main;
    Audio audioHalf;

    JUCE_DECLARE_NON_COPYABLE (BrowserController)
};
} // namespace engine
