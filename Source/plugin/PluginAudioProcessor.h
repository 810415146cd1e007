#pragma once

#include "audio/AudioProcessorBase.h"
#include "data/CallbackList.h"
#include "data/DataID.h"
#include "data/LifetimeGuard.h"
#include "data/ThreadShutdown.h"
#include "plugin/ParameterManager.h"
#include "model/Core.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <atomic>
#include <memory>
#include <optional>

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
class Application;
class BrowserModel;
class ExpansionManagerModel;
class Library;
class Settings;
} // namespace model

namespace online
{
class UserAccount;
}

namespace view
{
class PluginAudioProcessorEditor;
}

namespace engine
{
class ApplicationController;
class BrowserController;
class DrumKitController;
class DrumKitControllerBinding;
class DrumKitEventControllerMain;
class MIDINoteToCategoryController;
class RootNoteController;
class SequencePlayer;
class SequencePlayerBinding;
} // namespace engine

namespace plugin
{
/** Runs the work on the calling thread with the message thread held, as a MessageManagerLock
    would, but gives up when the message thread does not let go in time: a host thread whose
    own message thread waits for it must not hang. False when it gave up; the work did not run. */
bool runWithMessageThreadHeld (int timeoutMilliseconds, const std::function<void()>& work);
} // namespace plugin

/** The object the host talks to: one per plug-in instance. It owns the instance's whole
    system: the model tree under the Core, the id registry with its group factory, the host
    parameter bridge, the controller manager with its queues and every engine controller.

    The engine is built before the model tree and follows it through the Core's child
    notices, so replacing the Application (host state) rewires everything without the
    processor rebuilding controllers. */
class PluginAudioProcessor : public juce::AudioProcessor
{
public:
    static constexpr int numOutputBuses = 16;
    static constexpr int rootNote = 36;
    static constexpr const char* parameterStateType = "Tessarin_Quarn";

    /** How long a host thread asking for the state waits for the message thread to write
        it before it takes the last state written. */
    static constexpr int stateRequestTimeoutMilliseconds = 5000;

    /** Tests shorten the wait of a host thread asking for the state. */
    void setStateRequestTimeout (int milliseconds) noexcept { stateRequestTimeout = milliseconds; }

    /** How long, all told, the blocks of an offline render wait for the samples their pads are
        still loading before they render without them. */
    static constexpr int offlineLoadPatienceMilliseconds = 20000;
    void setOfflineLoadPatience (int milliseconds) noexcept { offlineLoadPatience = milliseconds; }

    PluginAudioProcessor();
    ~PluginAudioProcessor() override;

    const juce::String getName() const override;

    void prepareToPlay (double sampleRate, int maximumExpectedSamplesPerBlock) override;
    void releaseResources() override;
    void processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midiMessages) override;
    using juce::AudioProcessor::processBlock;

    double getTailLengthSeconds() const override;
    bool acceptsMidi() const override;
    bool producesMidi() const override;
    bool isMidiEffect() const override;

    juce::AudioProcessorEditor* createEditor() override;
    bool hasEditor() const override;

    int getNumPrograms() override;
    int getCurrentProgram() override;
    void setCurrentProgram (int index) override;
    const juce::String getProgramName (int index) override;
    void changeProgramName (int index, const juce::String& newName) override;

    void getStateInformation (juce::MemoryBlock& destData) override;
    void setStateInformation (const void* data, int sizeInBytes) override;

    void processorLayoutsChanged() override;
    /** The kit's name for a note, for hosts that show note names; none outside the layout. */
    juce::Optional<juce::String> getNameForMidiNoteNumber (int note, int midiChannel);
    bool isBusesLayoutSupported (const BusesLayout& layouts) const override;

    /** Replaces the Application with the one stored in the block: at once on the message
        thread, or on another thread with the message thread held; posted to the message thread
        when that does not let go within the state request time-out. Returns the failure text,
        empty on success or when the work was posted. */
    juce::String loadStateFromMemoryBlock (const juce::MemoryBlock& block);

    /** Audio thread (queued), or any thread while no block is being processed. */
    void applyOutputChannelMode();

    model::Core& getCore() noexcept { return core; }
    data::DataIDRegistry& getRegistry() noexcept { return registry; }
    plugin::ParameterManager& getParameterManager() noexcept { return parameterManager; }
    audio::ControllerManager& getControllerManager() noexcept { return *controllerManager; }
    model::Application* getApplication() const noexcept { return application; }
    model::Settings* getSettings() const noexcept { return settings; }
    model::Library* getLibrary() const noexcept { return library; }
    model::BrowserModel* getBrowserModel() const noexcept { return browserModel; }
    online::UserAccount* getUserAccount() const noexcept { return userAccount; }
    model::ExpansionManagerModel* getExpansionManager() const noexcept { return expansionManager; }

    engine::DrumKitController* getDrumKitController() const noexcept { return drumKitController.get(); }
    engine::SequencePlayer* getSequencePlayer() const noexcept { return sequencePlayer.get(); }
    engine::BrowserController* getBrowserController() const noexcept { return browserController.get(); }
    engine::MIDINoteToCategoryController* getMIDINoteToCategoryController() const noexcept
    {
        return midiNoteToCategoryController.get();
    }
    engine::DrumKitEventControllerMain* getDrumKitEventController() const noexcept
    {
        return drumKitEventController.get();
    }

    const TransportSnapshot& getTransportSnapshot() const noexcept { return transport; }
    float getMasterGain() const noexcept { return masterGain.load(); }
    bool isMidiOutputOn() const noexcept { return midiOutput.load(); }
    int getOutputChannelMode() const noexcept { return outputChannelMode.load(); }

    /** Set by the editor the first time it is built in a host that is not Maschine. */
    void setEditorOpened() noexcept { editorOpened = true; }
    bool wasEditorOpened() const noexcept { return editorOpened; }

    /** The sender the processor names when it changes the model itself. */
    const void* getSenderToken() const noexcept { return &senderToken; }

    /** The number of live processors, which share one UI style object. */
    static int getNumInstances() noexcept;

private:
    static BusesProperties makeBusesProperties();

    void registerGroupTypes();
    void buildEngine();
    void buildModel();
    static void openStartupMap (model::Library& libraryToUse, model::Application* app, model::Settings* settingsToUse);
    void onCoreChildAdded (data::DataGroup* child);
    void onCoreChildRemoved (data::DataGroup* child);
    /** Fills the snapshot; false when the host gives no position for the block. */
    bool readTransport (int blockLength);
    /** Offline only: waits, within what is left of the patience, until the pads have asked
        for the samples the state names and those loads have been handed to the audio side. */
    void waitForSampleLoadsOffline();
    /** Whether a sample the state names may still be on its way to the audio side: a load not
        delivered, pads still to be reloaded at the prepared rate, or (seen off the message
        thread, which alone can load it) a restored state still queued for that thread. */
    bool hasSampleLoadsOutstanding (bool onMessageThread) const;
    void writeState (juce::MemoryBlock& destination);

    bool editorOpened = false;
    bool welcomeShown = false;
    std::unique_ptr<view::PluginAudioProcessorEditor> cachedEditor;
    bool fastLoad = false;
    data::DataIDRegistry registry;
    /** Goes after the model and holds the teardown's one deadline from the destructor's first
        line: every stop on the way shares it, so the instance returns to its host in time. The
        last instance's end also waits, within that deadline, for the map writes its library
        handed over, then ends the job threads and their keeper: nothing of ours runs on but
        work still stuck, which is left to end on its own. */
    struct MapWritesAtEnd
    {
        void beginTeardown();
        ~MapWritesAtEnd();
        std::optional<data::StopDeadline::Scope> deadline;
    } mapWritesAtEnd;
    model::Core core;
    model::Application* application = nullptr;
    model::Library* library = nullptr;
    model::Settings* settings = nullptr;
    model::BrowserModel* browserModel = nullptr;
    online::UserAccount* userAccount = nullptr;
    model::ExpansionManagerModel* expansionManager = nullptr;
    plugin::ParameterManager parameterManager;
    std::unique_ptr<audio::ControllerManager> controllerManager;
    std::unique_ptr<engine::ApplicationController> applicationController;
    std::unique_ptr<engine::RootNoteController> rootNoteController;
    std::unique_ptr<engine::MIDINoteToCategoryController> midiNoteToCategoryController;
    std::unique_ptr<engine::DrumKitControllerBinding> drumKitControllerBinding;
    std::unique_ptr<engine::DrumKitController> drumKitController;
    std::unique_ptr<engine::DrumKitEventControllerMain> drumKitEventController;
    std::unique_ptr<engine::BrowserController> browserController;
    std::unique_ptr<engine::SequencePlayerBinding> sequencePlayerBinding;
    std::unique_ptr<engine::SequencePlayer> sequencePlayer;
    double currentSampleRate = -1.0;
    juce::MidiBuffer spareMidi;
    // What the audio thread reads of the application pointer, which the message thread changes.
    std::atomic<bool> applicationPresent { false };
    std::atomic<bool> midiOutput { false };
    int offlineLoadPatience = offlineLoadPatienceMilliseconds;
    /** What the current offline render has waited so far; a real-time block starts it afresh. */
    juce::uint32 offlineLoadWaited = 0;
    std::atomic<float> masterGain { 0.0f };
    std::atomic<int> mainOutputChannels { 2 };
    std::atomic<int> channelLayout { 2 };
    std::atomic<int> outputChannelMode { 2 };
    // A layout change announced on a thread that may not push into the message-to-audio
    // queue (it has one producer, the message thread) is picked up at the next block.
    std::atomic<bool> outputModeRequested { false };
    TransportSnapshot transport;
    int stateRequestTimeout = stateRequestTimeoutMilliseconds;
    /** Host states handed to the message thread to load because it did not answer in time. */
    std::atomic<int> queuedStateLoads { 0 };
    juce::CriticalSection lastStateLock;
    juce::MemoryBlock lastState;
    data::LifetimeGuardRAII lifetimeGuard;
    data::CallbackHandles coreHandles;
    data::CallbackHandles applicationHandles;
    data::CallbackHandles settingsHandles;
    const char senderToken = 0;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PluginAudioProcessor)
};
