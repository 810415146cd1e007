#pragma once

#include "audio/SampleBufferLoader.h"
#include "audio/Sampler.h"
#include "data/CallbackList.h"
#include "engine/QuarnSample.h"

#include <juce_core/juce_core.h>

#include <memory>
#include <vector>

namespace audio
{
class ControllerManager;
} // namespace audio

namespace data
{
class DataValue;
} // namespace data

namespace model
{
class Sample;
}

namespace engine
{
/** Connects one model sample (a pad, or the browser's preview) to the engine: resolves and
    loads its reference, and keeps the engine sample's values in step with the model. The
    message-thread half talks to the audio-thread half only through the controller manager's
    message-to-audio queue. The owner drains that queue before destroying a controller. */
class QuarnSampleController
{
public:
    class Audio;

    class Main
    {
    public:
        Main (QuarnSampleController& owner, model::Sample& sample);
        ~Main();

        void loadSample (const juce::String& reference);
        int getChokeKey() const;

        model::Sample& getSample() noexcept { return sample; }

    private:
        friend class QuarnSampleController;

        void subscribe();
        void bindParameter (data::DataValue& value, int parameterId);
        void sendMessageValue (data::DataValue& value, int parameterId, std::function<bool (const juce::var&, double&)> convert);
        bool loadFromFile (const juce::String& reference);
        bool loadFromPack (const juce::String& reference);
        bool loadFromUrl (const juce::String& reference);
        void onLoaded (bool success, audio::ReferenceCountedBuffer::Ptr buffer, bool trigger, juce::int64 token);
        audio::SampleBufferLoader::CompletionCallback makeCompletion (juce::int64 token);
        void setLoadProgress (double progress);

        QuarnSampleController& owner;
        model::Sample& sample;
        int padIndex = -1;
        bool triggerAfterLoad = false;
        std::unique_ptr<audio::SampleBufferLoader::JobHandle> requestHandle;
        data::CallbackHandles handles;
        std::vector<juce::String> boundPaths;
        const char subscriptionOwner = 0;
        // Completions of withdrawn requests may still arrive while this half is going away.
        std::shared_ptr<Main*> alive;
    };

    class Audio
    {
    public:
        Audio (audio::ControllerManager& manager, audio::Sampler& sampler, std::vector<double> defaults);
        ~Audio();

        void setSample (QuarnSample::Ptr sample, juce::int64 requestToken);
        void setBuffer (audio::ReferenceCountedBuffer::Ptr buffer, juce::int64 requestToken);
        void setParameter (int id, double value);
        void setChokeKey (int key);
        void setOutputChannel (int channel);
        void stop (bool immediately);
        void trigger();
        void clear();

        /** Audio thread: the target of the host-parameter bindings. */
        void setBoundParameter (int id, double value);
        void setFilter (double position);

        QuarnSample* getCurrent() const noexcept { return current; }
        QuarnSample* getPlaying() const noexcept { return playing; }
        QuarnSample* getPending() const noexcept { return pending.get(); }
        const std::vector<double>& getParameterValues() const noexcept { return values; }

    private:
        audio::ControllerManager& manager;
        audio::Sampler& sampler;
        QuarnSample* current = nullptr;
        QuarnSample* playing = nullptr;
        QuarnSample::Ptr pending;
        juce::int64 token = 0;
        std::vector<double> values;
    };

    QuarnSampleController (audio::ControllerManager* manager, model::Sample* sample, audio::Sampler* sampler);
    ~QuarnSampleController();

    void reload();

    /** Message thread: lets go of the controller without waiting for the audio thread. Its
        model side ends at once; its audio half first hands its engine sample back to the
        sampler through the queue and is destroyed once that call has run. */
    static void retire (std::unique_ptr<QuarnSampleController> controller);

    Main& getMain() noexcept { return *main; }
    Audio& getAudio() noexcept { return *audioHalf; }
    audio::ControllerManager& getManager() noexcept { return manager; }

    /** The low-pass and high-pass cutoffs of a "filter" position. */
    static float getLowPassCutoff (double position);
    static float getHighPassCutoff (double position);

private:
    /** Ends every subscription, binding and load of the message side. */
    void detachFromModel();

    audio::ControllerManager& manager;
    std::unique_ptr<Audio> audioHalf;
    std::unique_ptr<Main> main;

    JUCE_DECLARE_NON_COPYABLE (QuarnSampleController)
};
} // namespace engine
