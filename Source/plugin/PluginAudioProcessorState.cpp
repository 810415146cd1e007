#include "PluginAudioProcessor.h"

#include "audio/ControllerManager.h"
#include "audio/SampleCache.h"
#include "data/DataGroupFactory.h"
#include "data/InputGuard.h"
#include "model/Application.h"
#include "model/map/Library.h"
#include "model/map/LibraryElement.h"
#include "model/map/Map.h"
#include "model/Settings.h"

#include <iostream>
#include <thread>

namespace
{
/** A host thread's request for the state, answered by the message thread. The host thread
    may give up waiting; the answer then goes nowhere. */
struct StateRequest
{
    juce::WaitableEvent answered;
    juce::CriticalSection lock;
    juce::MemoryBlock state;
    bool written = false;
    bool abandoned = false;
};

bool isMessageThread()
{
    const auto* messageManager = juce::MessageManager::getInstanceWithoutCreating();
    return messageManager == nullptr || messageManager->isThisTheMessageThread()
           || messageManager->currentThreadHasLockedMessageManager();
}
} // namespace

bool plugin::runWithMessageThreadHeld (int timeoutMilliseconds, const std::function<void()>& work)
{
    juce::MessageManager::Lock lock;
    juce::WaitableEvent settled;
    std::thread watchdog ([&]
                          {
                              if (! settled.wait (timeoutMilliseconds))
                                  lock.abort();
                          });
    const auto held = lock.tryEnter();
    settled.signal();
    watchdog.join();
    if (! held)
        return false;

    work();
    lock.exit();
    return true;
}

void PluginAudioProcessor::writeState (juce::MemoryBlock& destination)
{
    if (application == nullptr)
        return;

    const auto embedAudio = settings != nullptr && static_cast<bool> (settings->embedAudioInSave.getValue());
    auto tree = application->getValueTree();

    if (embedAudio)
    {
        // The cache joins a copy: the live tree is never changed for a save.
        tree = tree.createCopy();
        auto cache = controllerManager->getSampleBufferLoader().writeCache();
        tree.appendChild (cache, nullptr);
    }

    juce::MemoryOutputStream out (destination, false);
    tree.writeToStream (out);
    out.flush();
    destination.setSize (out.getDataSize());

    const juce::ScopedLock sl (lastStateLock);
    lastState = destination;
}

void PluginAudioProcessor::getStateInformation (juce::MemoryBlock& destData)
{
    if (isMessageThread())
    {
        writeState (destData);
        return;
    }

    // A host thread never walks the live model: the message thread writes the state and
    // this thread waits for it, for a bounded time.
    auto request = std::make_shared<StateRequest>();
    juce::MessageManager::callAsync ([this, request, guard = lifetimeGuard.getWeakPtr()]
                                     {
                                         if (guard.expired())
                                             return;

                                         {
                                             const juce::ScopedLock sl (request->lock);
                                             if (request->abandoned)
                                                 return;
                                         }

                                         juce::MemoryBlock state;
                                         writeState (state);

                                         const juce::ScopedLock sl (request->lock);
                                         request->state = std::move (state);
                                         request->written = true;
                                         request->answered.signal();
                                     });

    const auto answered = request->answered.wait (stateRequestTimeout);
    const juce::ScopedLock sl (request->lock);

    // replaceAll, not assignment: assigning an empty block hands memcpy a null pointer.
    if (answered && request->written)
    {
        destData.replaceAll (request->state.getData(), request->state.getSize());
        return;
    }

    // The message thread is busy (perhaps waiting for this very thread): the last state it
    // wrote is a consistent copy; without one the host keeps what it has.
    request->abandoned = true;
    const juce::ScopedLock lastLock (lastStateLock);
    if (lastState.getSize() > 0)
        destData = lastState;

    juce::Logger::writeToLog ("Saving project data: the message thread did not answer within "
                              + juce::String (stateRequestTimeout) + " ms; "
                              + (lastState.getSize() > 0 ? "the last state written was saved instead."
                                                         : "nothing was saved."));
}

void PluginAudioProcessor::setStateInformation (const void* data, int sizeInBytes)
{
    if (data == nullptr || sizeInBytes <= 0)
    {
        std::cout << "Failed to load project data: The data is empty." << std::endl;
        return;
    }

    loadStateFromMemoryBlock (juce::MemoryBlock (data, static_cast<size_t> (sizeInBytes)));
}

juce::String PluginAudioProcessor::loadStateFromMemoryBlock (const juce::MemoryBlock& block)
{
    if (! isMessageThread())
    {
        // A VST3 host on Linux restores the state on its own thread while the plug-in's message
        // thread runs. Loaded here, inside the host's call, the framework still knows it is
        // restoring and keeps the new values' echoes from the host; loaded later on the message
        // thread, they raced the host's next calls into the same controller.
        juce::String problem;
        if (plugin::runWithMessageThreadHeld (stateRequestTimeout, [&] { problem = loadStateFromMemoryBlock (block); }))
            return problem;

        // The message thread is busy, perhaps waiting for this very thread: it loads the state
        // when it comes back. Until then an offline render knows the state's samples are still
        // to come.
        ++queuedStateLoads;
        const auto queued = juce::MessageManager::callAsync ([this, copy = block, guard = lifetimeGuard.getWeakPtr()]
                                                             {
                                                                 if (guard.expired())
                                                                     return;
                                                                 loadStateFromMemoryBlock (copy);
                                                                 --queuedStateLoads;
                                                             });
        if (! queued)
            --queuedStateLoads;
        return {};
    }

    const auto fail = [] (const juce::String& message)
    {
        std::cout << "Failed to load project data: " << message << std::endl;
        return message;
    };

    juce::String problem;
    auto stored = data::InputGuard::readValueTree (block, data::inputLimits::hostState, problem);
    if (problem.isNotEmpty())
        return fail (problem);

    if (auto cache = stored.getChildWithName (audio::SampleCache::cacheType); cache.isValid())
    {
        stored.removeChild (cache, nullptr);
        controllerManager->getSampleBufferLoader().readCache (cache);
    }

    juce::String message;
    std::unique_ptr<data::DataGroup> created;
    data::createFromValueTree (message, registry.getFactory(), stored, getSenderToken(), created);

    if (message.isNotEmpty())
        return fail (message);

    auto* loaded = dynamic_cast<model::Application*> (created.get());
    if (loaded == nullptr)
        return {};

    std::unique_ptr<model::Application> newApplication (loaded);
    created.release();

    if (application != nullptr)
    {
        if (auto* map = application->getChildOfType<model::Map>())
            if (auto* element = map->getLibraryElement())
            {
                element->unloadLibraryData();
                element->isLoaded.setValue (false, getSenderToken());
            }

        controllerManager->flushAllQueues();

        for (int index = core.getNumChildGroups(); --index >= 0;)
            if (dynamic_cast<model::Application*> (core.getChildGroup (index)) != nullptr)
                core.removeChildGroup (index, getSenderToken());
    }

    auto restoredMapId = juce::String();
    if (auto* map = newApplication->getChildOfType<model::Map>(); map != nullptr && library != nullptr)
    {
        restoredMapId = map->library.getValue().toString();
        if (restoredMapId.isNotEmpty())
            library->openMapWhenContentReady (restoredMapId, newApplication.get(), settings);
    }

    newApplication->setWrapperType (static_cast<int> (wrapperType));
    auto* added = core.addChildGroup (std::move (newApplication), getSenderToken());
    added->setUndoManager (&added->getInstanceUndoManager());

    // A state whose map is unknown here (none named, or not in the content found so far) shows
    // the startup map rather than an empty map area; a map found later still takes its place.
    if (library != nullptr && (restoredMapId.isEmpty() || library->getElementByUuid (restoredMapId) == nullptr))
        openStartupMap (*library, added, settings);
    return {};
}
