/*
 * Keeps one sample controller for each sample of the watched browser models and renders them all
 * through one sampler. Model changes arrive through the root and browser subscriptions and create
 * or retire controllers in the message-thread half, each being given a pointer to the audio half's
 * sampler. Audio calls go straight to the audio half, and a changed sample rate is sent back
 * through the queue so that the samples are reloaded on the message thread.
 */
#include "BrowserController.h"

#include "audio/ControllerManager.h"
#include "engine/QuarnSampleController.h"
#include "engine/QuarnVoiceImpl.h"
#include "model/content/BrowserModel.h"
#include "model/Sample.h"

#include <algorithm>

namespace engine
{
BrowserController::BrowserController (audio::ControllerManager& managerToUse, data::DataGroup& rootGroup)
    : manager (managerToUse), root (rootGroup), main (managerToUse, *this), audioHalf (managerToUse, *this)
{
    // Watching starts only once both halves are built: a browser model already present creates
    // sample controllers at once, and these need the audio half's sampler.
    root.watchChildrenOfType<model::BrowserModel> (
        rootHandles,
        [this] (model::BrowserModel* browser) { main.setBrowserModel (browser); },
        [this] (model::BrowserModel*) { main.clearBrowserModel(); },
        &ownerTag);
}

BrowserController::~BrowserController()
{
    // The audio half is declared after main and so is destroyed before it. The controllers point
    // to its sampler, so they have to be retired here, while it still exists.
    main.clearBrowserModel();
    rootHandles.clear();
}

void BrowserController::prepareToPlay (int newBlockSize, double newSampleRate)
{
    audioHalf.prepareToPlay (newBlockSize, newSampleRate);

    if (newSampleRate != sampleRate)
        manager.getAudioToMessageQueue().push (&main, &Main::onSampleRateChanged, newSampleRate);

    // Recorded after the comparison, which needs the previous rate: going from 44100 to 48000
    // queues one reload, and preparing again at 48000 queues none.
    blockSize = newBlockSize;
    sampleRate = newSampleRate;
}

void BrowserController::process (const audio::AudioBufferRegion& region, const TransportSnapshot* position)
{
    audioHalf.process (region, position);
}

void BrowserController::releaseResources()
{
    // The last rate seen stays, so that preparing again at the same rate reloads nothing.
    audioHalf.releaseResources();
}

//==============================================================================
BrowserController::Main::Main (audio::ControllerManager& managerToUse, BrowserController& ownerToUse)
    : manager (managerToUse), owner (ownerToUse)
{
}

BrowserController::Main::~Main() = default;

void BrowserController::Main::setBrowserModel (model::BrowserModel* browser)
{
    if (browser == nullptr)
        return;

    browserModel = browser;
    browser->watchChildrenOfType<model::Sample> (
        browserHandles,
        [this] (model::Sample* sample) { sampleAdded (sample); },
        [this] (model::Sample* sample) { sampleRemoved (sample); },
        &ownerTag);
}

void BrowserController::Main::clearBrowserModel()
{
    // The subscriptions go first so that no sample callback can change the map while it is being
    // emptied.
    browserHandles.clear();

    for (auto& entry : sampleControllers)
        QuarnSampleController::retire (std::move (entry.second));

    sampleControllers.clear();
    browserModel = nullptr;
}

void BrowserController::Main::sampleAdded (model::Sample* sample)
{
    if (sample == nullptr)
        return;

    // emplace leaves an existing key untouched, so a sample announced twice must have its old
    // entry retired and erased before the new controller can go in.
    if (const auto found = sampleControllers.find (sample); found != sampleControllers.end())
    {
        QuarnSampleController::retire (std::move (found->second));
        sampleControllers.erase (found);
    }

    sampleControllers.emplace (sample, std::make_unique<QuarnSampleController> (&manager, sample,
                                                                                &owner.getAudio().getSampler()));
}

void BrowserController::Main::sampleRemoved (model::Sample* sample)
{
    const auto found = sampleControllers.find (sample);
    if (found == sampleControllers.end())
        return;

    QuarnSampleController::retire (std::move (found->second));
    sampleControllers.erase (found);
}

void BrowserController::Main::onSampleRateChanged (double)
{
    for (auto& entry : sampleControllers)
        entry.second->reload();
}

// Returns null for a sample without a controller. The map keeps ownership, so the pointer is good
// only until the sample is removed, added again or cleared.
QuarnSampleController* BrowserController::Main::getSampleController (model::Sample* sample) const
{
    const auto found = sampleControllers.find (sample);
    return found != sampleControllers.end() ? found->second.get() : nullptr;
}

//==============================================================================
BrowserController::Audio::Audio (audio::ControllerManager& managerToUse, BrowserController& ownerToUse)
    : manager (managerToUse), owner (ownerToUse),
      sampler (std::make_unique<audio::Sampler> ([] { return new audio::Voice (new QuarnVoiceImpl()); }))
{
}

BrowserController::Audio::~Audio() = default;

void BrowserController::Audio::prepareToPlay (int newBlockSize, double newSampleRate)
{
    AudioProcessorBase::prepareToPlay (newBlockSize, newSampleRate);
    sampler->prepareToPlay (newBlockSize, newSampleRate);
}

void BrowserController::Audio::releaseResources()
{
    sampler->releaseResources();
    AudioProcessorBase::releaseResources();
}

void BrowserController::Audio::process (const audio::AudioBufferRegion& region, const TransportSnapshot* position)
{
    sampler->process (region, position);
}
} // namespace engine
