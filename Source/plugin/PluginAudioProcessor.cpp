/*
 * Runs the instrument as a JUCE processor. The constructor creates the host parameters, then the
 * engine controllers, then the model tree under core, and callbacks on core store pointers to the
 * model groups as they arrive, so those callbacks must be registered before the tree is filled. An
 * audio block reads the transport, drains the queue and the parameter changes, passes MIDI through
 * the note controllers and the sequencer, and then renders the kit and the browser into the
 * buffer. Model settings reach the audio thread through atomics or the controller manager's
 * message-to-audio queue. Teardown removes the controllers while the model groups they work on
 * still exist.
 */
#include "PluginAudioProcessor.h"
#include "StandaloneDeviceSettings.h"

#include "audio/ControllerManager.h"
#include "data/BackgroundJob.h"
#include "data/DataGroupFactory.h"
#include "engine/ApplicationController.h"
#include "engine/BrowserController.h"
#include "engine/DrumKitController.h"
#include "engine/DrumKitEventController.h"
#include "engine/MIDINoteToCategoryController.h"
#include "engine/RootNoteController.h"
#include "engine/SequencePlayer.h"
#include "engine/SequencePlayerBinding.h"
#include "model/map/MapWrite.h"
#include "model/Application.h"
#include "model/content/BrowserModel.h"
#include "model/content/BrowserSettings.h"
#include "model/content/EmbeddedContentInstaller.h"
#include "model/ClipPlayer.h"
#include "model/DrumKit.h"
#include "model/online/ExpansionManagerModel.h"
#include "model/content/ContentObject.h"
#include "model/map/Library.h"
#include "model/map/LibraryElement.h"
#include "model/map/Map.h"
#include "model/online/NotificationsApiClient.h"
#include "model/online/NotificationsModel.h"
#include "model/ResourcePath.h"
#include "model/Sample.h"
#include "model/SequenceChannel.h"
#include "model/SequenceClip.h"
#include "model/SequenceTypes.h"
#include "model/Settings.h"
#include "model/SettingsFile.h"
#include "network/HttpRequest.h"
#include "online/ServiceAvailability.h"
#include "model/content/UnsplashClient.h"
#include "online/UserAccount.h"
#include "view/PluginAudioProcessorEditor.h"
#include "view/PluginAudioProcessorEditorContainer.h"
#include "view/Style.h"
#include "platform/AppDataFolders.h"
#include "platform/FaultReport.h"

#include <optional>

namespace
{
// Counts the finished processors in this process. It rises at the end of the constructor and falls
// in the destructor, which is how the first and the last instance are recognised.
std::atomic<int> instanceCount { 0 };

// The kit gets 65 samples, while the parameter manager covers pads 0 to 15 only, so samples from
// index 16 on have no host parameter.
constexpr int numPadSamples = 65;
constexpr int numSequenceChannels = 16;
// Reserved in the constructor, so that recording MIDI into the spare buffer need not allocate on
// the audio thread while the events fit.
constexpr int spareMidiBytes = 600;
constexpr int offlineLoadPollMilliseconds = 2;
} // namespace

int PluginAudioProcessor::getNumInstances() noexcept { return instanceCount.load(); }

// Must run before the destructor lowers instanceCount: a count of 1 here means this is the last
// instance, which gets the process-wide time limit. With two instances alive the count is 2 and
// the limit for a single instance applies.
void PluginAudioProcessor::MapWritesAtEnd::beginTeardown()
{
    deadline.emplace (instanceCount.load() == 1 ? data::StopDeadline::processMilliseconds : data::StopDeadline::instanceMilliseconds);
}

// Runs as a member's destructor, after the processor's destructor body has lowered the count, so
// zero here means that the last instance is going. Only then are the threads shared by the process
// ended.
PluginAudioProcessor::MapWritesAtEnd::~MapWritesAtEnd()
{
    if (instanceCount.load() == 0)
    {
        // A map write of tens of thousands of samples takes about a second; one cut short by
        // the process's end is rolled back from its journal when the map is next opened.
        model::MapWrite::waitForAll (data::StopDeadline::limit (data::StopDeadline::processMilliseconds));
        // The job threads go only after the wait for map writes, and the keeper of abandoned
        // threads after them.
        data::JobThreads::deleteInstance();
        data::AbandonedThreads::endKeeper (data::StopDeadline::limit (data::StopDeadline::processMilliseconds));
    }
    // Dropped last, so that the deadline is in force during the waits above.
    deadline.reset();
}

// Called while the base class is still being constructed, so it may not depend on any member
// state. It declares stereo outputs named from "Ch: 1" upwards, enabled by default, and no input
// bus.
PluginAudioProcessor::BusesProperties PluginAudioProcessor::makeBusesProperties()
{
    BusesProperties buses;
    for (int bus = 0; bus < numOutputBuses; ++bus)
        buses = buses.withOutput ("Ch: " + juce::String (bus + 1), juce::AudioChannelSet::stereo(), true);
    return buses;
}

namespace
{
/** A service named by the environment serves the account and the notifications alike; without
    one, what was set before (by a host of tests, say) stays as it is. */
void adoptServiceAddressFromEnvironment()
{
    const auto address = online::getServiceAddressFromEnvironment();
    if (address.isEmpty())
        return;

    network::setApiBaseAddress (address);
    // Reads the current settings, changes the address alone and writes them back, so that the
    // other notification settings survive.
    auto notifications = model::getNotificationsServiceSettings();
    notifications.baseAddress = address;
    model::setNotificationsServiceSettings (notifications);
}

/** The photo service is set up the same way, each setting by a variable of its own. */
void adoptPhotoServiceSettingsFromEnvironment()
{
    model::setPhotoServiceSettings (model::withPhotoServiceSettingsFromEnvironment (model::getPhotoServiceSettings()));
}
} // namespace

// The order of the steps matters: parameters before their state tree, core callbacks and
// controllers before the model, and the undo manager last.
PluginAudioProcessor::PluginAudioProcessor()
    : juce::AudioProcessor (makeBusesProperties()),
      parameterManager (*this, parameterStateType)
{
    plugin::installStandaloneDeviceSettings();
    platform::getAppDataFolder().createDirectory();
    adoptServiceAddressFromEnvironment();
    adoptPhotoServiceSettingsFromEnvironment();

    {
        // A temporary sample serves as the template, and its values flagged as host parameters
        // decide the layout. The parameters must exist before the state tree is assigned, because
        // the JUCE parameter state connects them to the tree at that point.
        const model::Sample parameterTemplate;
        parameterManager.createParameterLayout ("Application.DrumKit.Sample", parameterTemplate);
        parameterManager.getState().state = juce::ValueTree (parameterStateType);
    }

    core.registerIDs (registry);
    registerGroupTypes();

    // Subscribed under a tag of their own: the processor must hear the groups it adds itself.
    core.addChildAddedCallback (coreHandles, [this] (data::DataGroup* child) { onCoreChildAdded (child); }, &coreHandles);
    core.addChildRemovedCallback (coreHandles, [this] (data::DataGroup* child) { onCoreChildRemoved (child); }, &coreHandles);

    // The message thread's ID is passed explicitly because this constructor may run on another
    // thread, as createPluginFilter allows.
    controllerManager = std::make_unique<audio::ControllerManager> (juce::MessageManager::getInstance()->getCurrentMessageThread(), true);
    controllerManager->setParameterManager (&parameterManager);
    parameterManager.setSender (controllerManager->getSenderToken());

    buildEngine();

    // The tree is filled without an undo manager on core, so building the start-up groups leaves
    // nothing to undo. The application gets its own manager once the tree is complete.
    core.setUndoManager (nullptr);
    buildModel();

    if (application != nullptr)
        application->setUndoManager (&application->getInstanceUndoManager());

    // fetch_add returns the count before the increment, so 0 marks the first instance, which
    // creates the shared style.
    if (instanceCount.fetch_add (1) == 0)
        view::Style::getInstance();

    spareMidi.ensureSize (spareMidiBytes);
}

PluginAudioProcessor::~PluginAudioProcessor()
{
    // Comes first because it recognises the last instance by a count that is still 1; after the
    // decrement below it would pick the wrong limit.
    mapWritesAtEnd.beginTeardown();
    // The cached editor holds references to the library, the settings, the browser model, the
    // account and the controller manager, so it must go before any of them.
    cachedEditor.reset();

    // No block runs any more: what the controllers hand back to the audio side while they
    // go is run here at once, before the samplers it refers to are gone.
    controllerManager->releaseResources();

    // Controllers first, the hub they all talk through last: its destructor stops the timer,
    // the garbage collector and the loader, and discards whatever is still queued.
    applicationController.reset();
    browserController.reset();
    drumKitController.reset();
    drumKitEventController.reset();
    sequencePlayerBinding.reset();
    sequencePlayer.reset();
    controllerManager.reset();

    // The groups are still in core here. The library and the expansion manager were given pointers
    // to the browser model in buildModel; cutting these now makes the order in which the tree is
    // later destroyed irrelevant to them.
    if (library != nullptr)
        library->disconnectFromBrowser();

    if (expansionManager != nullptr)
        expansionManager->disconnect();

    // fetch_sub returns the count before the decrement: 1 means no other instance is left to use
    // the style, while 2 leaves it for the other one.
    if (instanceCount.fetch_sub (1) == 1)
        view::Style::deleteInstance();

    // These callbacks capture this. They are removed in the destructor body so that groups
    // destroyed along with core cannot call into a processor whose members are already going.
    coreHandles.clear();
    applicationHandles.clear();
    settingsHandles.clear();
    drumKitControllerBinding.reset();
    midiNoteToCategoryController.reset();
    rootNoteController.reset();
}

void PluginAudioProcessor::registerGroupTypes()
{
    auto& factory = registry.getFactory();
    factory.registerType<model::Application>();
    factory.registerType<model::Library>();
    factory.registerType<model::LibraryElement>();
    factory.registerType<model::Map>();
    factory.registerType<model::DrumKit>();
    factory.registerType<model::Sample>();
    model::registerSequenceTypes (factory);
    factory.registerType<model::BrowserModel>();
    factory.registerType<model::BrowserSettings>();
    factory.registerType<online::UserAccount>();
    factory.registerType<model::NotificationsModel>();
    factory.registerType<model::NotificationModel>();
    factory.registerType<model::ExpansionManagerModel>();
}

// core has no children yet, so a controller's constructor must not count on finding the
// application, the settings or another group there.
void PluginAudioProcessor::buildEngine()
{
    auto& manager = *controllerManager;
    const auto wrapper = static_cast<int> (wrapperType);

    applicationController = std::make_unique<engine::ApplicationController> (manager, core);
    rootNoteController = std::make_unique<engine::RootNoteController> (manager, core);

    // In other formats the pointer stays null, and getNameForMidiNoteNumber then gives the host no
    // names.
    if (wrapper == wrapperType_VST || wrapper == wrapperType_VST3)
        midiNoteToCategoryController = std::make_unique<engine::MIDINoteToCategoryController> (core);

    drumKitController = std::make_unique<engine::DrumKitController> (manager);
    drumKitEventController = std::make_unique<engine::DrumKitEventControllerMain> (manager, core);
    browserController = std::make_unique<engine::BrowserController> (manager, core);
    sequencePlayer = std::make_unique<engine::SequencePlayer> (manager, wrapper != wrapperType_Standalone);
    // The two bindings take references to the kit controller and the sequence player, so both must
    // be built before them.
    drumKitControllerBinding = std::make_unique<engine::DrumKitControllerBinding> (*drumKitController, core);
    sequencePlayerBinding = std::make_unique<engine::SequencePlayerBinding> (manager, *sequencePlayer, core);
}

// Each group is added after those it needs: settings before the kit that takes them, the browser
// before the library that connects to it, the account and the browser before the expansion
// manager. The members browserModel and userAccount used below are set by onCoreChildAdded, so
// this relies on addChildGroup calling back before it returns.
void PluginAudioProcessor::buildModel()
{
    const auto* sender = getSenderToken();

    auto newApplication = std::make_unique<model::Application>();
    newApplication->setWrapperType (static_cast<int> (wrapperType));
    auto* app = core.addChildGroup (std::move (newApplication), sender);

    // The settings join the tree before they are loaded, so the callbacks registered on their
    // arrival are in place when the stored values come in. A failed load does not stop the start;
    // the settings stay as they are.
    auto* newSettings = core.addChildGroup (std::make_unique<model::Settings>(), sender);
    {
        juce::String error;
        newSettings->loadFromFile (error, platform::getAppDataFolder());
    }

    core.addChildGroup (std::make_unique<online::UserAccount>(), sender);

    // The application is already part of core, so the kit is filled with its samples first and
    // joins as a finished group. The clip player below is assembled the same way.
    auto kit = std::make_unique<model::DrumKit> (newSettings);
    for (int pad = 0; pad < numPadSamples; ++pad)
        kit->addChildGroup (std::make_unique<model::Sample>(), sender);
    app->addChildGroup (std::move (kit), sender);

    auto player = std::make_unique<model::ClipPlayer>();
    auto clip = std::make_unique<model::SequenceClip>();
    for (int channelIndex = 0; channelIndex < numSequenceChannels; ++channelIndex)
    {
        auto channel = std::make_unique<model::SequenceChannel>();
        // Channel 0 targets 0 and so on up to channel 15 and target 15.
        channel->target.setValue (channelIndex, sender);
        clip->addChildGroup (std::move (channel), sender);
    }
    player->addChildGroup (std::move (clip), sender);
    app->addChildGroup (std::move (player), sender);

    auto browser = std::make_unique<model::BrowserModel>();
    {
        // Unlike the main settings, these are loaded before they join the tree, so whoever sees
        // the browser arrive finds them already filled.
        auto browserSettings = std::make_unique<model::BrowserSettings>();
        juce::String error;
        browserSettings->loadFromFile (error, platform::getVendorDataFolder());
        browser->addChildGroup (std::move (browserSettings), sender);
    }
    browser->addChildGroup (std::make_unique<model::Sample>(), sender);
    browser->loadContentDatabase();
    core.addChildGroup (std::move (browser), sender);

    auto* newLibrary = core.addChildGroup (std::make_unique<model::Library>(), sender);
    newLibrary->connectToBrowser (browserModel);
    openStartupMap (*newLibrary, app, newSettings);

    auto expansions = std::make_unique<model::ExpansionManagerModel>();
    expansions->setUserAccount (userAccount);
    expansions->setBrowserModel (browserModel);
    core.addChildGroup (std::move (expansions), sender);
}

// Opens the map named in the settings, if there is one. An empty name, an invalid reference or a
// map that does not open leaves the instance running without it.
void PluginAudioProcessor::openStartupMap (model::Library& libraryToUse, model::Application* app, model::Settings* settingsToUse)
{
    if (app == nullptr || settingsToUse == nullptr)
        return;

    const auto startupMap = settingsToUse->mapStartup.getValue().toString();
    if (startupMap.isEmpty())
        return;

    const model::ResourcePath reference (startupMap);
    if (reference.isValid())
    {
        [[maybe_unused]] const auto opened = libraryToUse.openMapFile (reference, app, settingsToUse);
    }
}

// Recognises the group by its type and keeps a plain pointer to it; core remains the owner. The
// pointer holds until onCoreChildRemoved clears it.
void PluginAudioProcessor::onCoreChildAdded (data::DataGroup* child)
{
    if (auto* app = dynamic_cast<model::Application*> (child))
    {
        application = app;
        applicationPresent.store (true);
        parameterManager.setUndoManager (&app->getInstanceUndoManager());
        // Callbacks of an application added earlier are dropped first, so that only the current
        // one drives the gain and the channel layout.
        applicationHandles.clear();
        app->masterGain.addCallback (applicationHandles, [this] (const juce::var& value)
                                     { masterGain.store (static_cast<float> (static_cast<double> (value))); },
                                     &senderToken);
        app->standaloneAudioChannelLayout.addCallback (
            applicationHandles,
            [this] (const juce::var& value)
            {
                // Limited to mono or stereo: 0 becomes 1 and 6 becomes 2. The value is stored
                // before the push, so the queued call reads the new layout.
                channelLayout.store (juce::jlimit (1, 2, static_cast<int> (value)));
                controllerManager->getMessageToAudioQueue().push (this, &PluginAudioProcessor::applyOutputChannelMode);
            },
            &senderToken);
    }
    else if (auto* newSettings = dynamic_cast<model::Settings*> (child))
    {
        settings = newSettings;
        settingsHandles.clear();
        newSettings->fastLoadUi.addCallback (settingsHandles, [this] (const juce::var& value) { fastLoad = static_cast<bool> (value); },
                                             &senderToken);
        newSettings->midiOutput.addCallback (settingsHandles, [this] (const juce::var& value) { midiOutput.store (static_cast<bool> (value)); },
                                             &senderToken);
    }
    else if (auto* newLibrary = dynamic_cast<model::Library*> (child))
        library = newLibrary;
    else if (auto* newBrowser = dynamic_cast<model::BrowserModel*> (child))
        browserModel = newBrowser;
    else if (auto* account = dynamic_cast<online::UserAccount*> (child))
        userAccount = account;
    else if (auto* expansions = dynamic_cast<model::ExpansionManagerModel*> (child))
        expansionManager = expansions;
}

// Compares pointers rather than types, so the removal of a group that is not the one currently
// held changes nothing.
void PluginAudioProcessor::onCoreChildRemoved (data::DataGroup* child)
{
    if (child == application)
    {
        applicationHandles.clear();
        // Tells the audio thread to render without pads from its next check on.
        applicationPresent.store (false);
        application = nullptr;
        // The undo manager belongs to the application that is leaving, so the parameter manager
        // must let go of it.
        parameterManager.setUndoManager (nullptr);
    }
    else if (child == settings)
    {
        settings = nullptr;
        settingsHandles.clear();
    }
    else if (child == library)
        library = nullptr;
    else if (child == browserModel)
        browserModel = nullptr;
    else if (child == userAccount)
        userAccount = nullptr;
    else if (child == expansionManager)
        expansionManager = nullptr;
}

// Runs on the audio side, either from the message-to-audio queue or directly in processBlock. The
// smaller of the user's layout and the main bus width decides: layout 2 on a mono bus gives mode
// 1, layout 2 on a stereo bus gives 2, and a missing bus with 0 channels also gives 1.
void PluginAudioProcessor::applyOutputChannelMode()
{
    const auto channels = juce::jmin (channelLayout.load(), mainOutputChannels.load());
    const auto mode = channels <= 1 ? 1 : 2;
    outputChannelMode.store (mode);

    const auto mainChannels = mainOutputChannels.load();

    if (drumKitController != nullptr)
        drumKitController->getAudio().getSampler().setOutputLayout (mode, mainChannels);

    if (browserController != nullptr)
        browserController->setOutputLayout (mode, mainChannels);
}

const juce::String PluginAudioProcessor::getName() const { return "Quarn"; }

// The controller manager is prepared before the parts that work through it. The parameter poll is
// switched on here because host changes may arrive on the audio thread once blocks run, and that
// thread cannot start the poll itself.
void PluginAudioProcessor::prepareToPlay (double sampleRate, int maximumExpectedSamplesPerBlock)
{
    controllerManager->prepareToPlay (maximumExpectedSamplesPerBlock, sampleRate);
    parameterManager.setAudioPrepared (true);
    sequencePlayer->getAudio().prepareToPlay (maximumExpectedSamplesPerBlock, sampleRate);
    drumKitController->prepareToPlay (maximumExpectedSamplesPerBlock, sampleRate);
    browserController->prepareToPlay (maximumExpectedSamplesPerBlock, sampleRate);
    currentSampleRate = sampleRate;
}

// The players are released before the controller manager they depend on, and the poll loses its
// reason to keep running only after that.
void PluginAudioProcessor::releaseResources()
{
    sequencePlayer->getAudio().releaseResources();
    drumKitController->releaseResources();
    browserController->releaseResources();
    controllerManager->releaseResources();
    parameterManager.setAudioPrepared (false);
    // Marks that no sample rate is valid until the next prepareToPlay; readTransport divides by
    // this value.
    currentSampleRate = -1.0;
}

// Refreshes the transport snapshot for this block and returns whether the host supplied a
// position. On false the kit and the browser get a null position, while the sequencer still reads
// the reset snapshot.
bool PluginAudioProcessor::readTransport (int blockLength)
{
    juce::Optional<juce::AudioPlayHead::PositionInfo> position;
    if (auto* head = getPlayHead())
        position = head->getPosition();

    if (! position.hasValue())
    {
        transport = TransportSnapshot {};
        // Far from any usual song position, so the first block with a position again counts as a
        // jump: position 0 is then 1000 beats away from the expected one.
        transport.expectedNextSongPosition = -1000.0;
        return false;
    }

    const auto tempo = position->getBpm().orFallback (120.0);
    const auto songPosition = position->getPpqPosition().orFallback (0.0);

    // The tolerance is half a millisecond expressed in beats: tempo / 60 * 0.0005. At 120 BPM that
    // is 0.001 beats, enough to absorb rounding in the host's position without reporting a jump.
    transport.jumped = std::abs (songPosition - transport.expectedNextSongPosition) > tempo * 8.333333333333334e-6;
    transport.tempo = tempo;
    transport.playing = position->getIsPlaying();
    transport.recording = position->getIsRecording();
    transport.timeInSamples = position->getTimeInSamples().orFallback (0);
    transport.timeInSeconds = position->getTimeInSeconds().orFallback (0.0);
    transport.songPosition = songPosition;
    transport.blockLength = blockLength;
    transport.blockDuration = blockLength / currentSampleRate;
    // While playing, the expected position moves on by the block's length in beats: 480 samples at
    // 48000 Hz last 0.01 s, which at 120 BPM is 0.02 beats, so 4.0 leads to 4.02. While stopped it
    // stays put, so moving the song cursor counts as a jump.
    transport.expectedNextSongPosition = transport.playing ? songPosition + transport.blockDuration / 60.0 * tempo
                                                           : songPosition;
    return true;
}

// On the message thread queuedStateLoads is left out, and the wait ends on the loader and the
// pending reload alone, the two things it drives itself.
bool PluginAudioProcessor::hasSampleLoadsOutstanding (bool onMessageThread) const
{
    return controllerManager->getSampleBufferLoader().hasUndeliveredLoads() || drumKitController->isReloadPending()
           || (! onMessageThread && queuedStateLoads.load() > 0);
}

// The patience is shared by consecutive offline blocks, not granted anew to each. With a patience
// of 10000 ms, a first block that waits 4000 leaves 6000 for the next ones; once it is used up,
// blocks return here at once until a real-time block resets the count. A negative patience counts
// as 0 and never waits.
void PluginAudioProcessor::waitForSampleLoadsOffline()
{
    auto& loader = controllerManager->getSampleBufferLoader();
    const auto patience = static_cast<juce::uint32> (juce::jmax (0, offlineLoadPatience));
    const auto onMessageThread = juce::MessageManager::existsAndIsCurrentThread();
    if (! hasSampleLoadsOutstanding (onMessageThread) || offlineLoadWaited >= patience)
        return;

    // On the message thread nobody else asks for the reloads or delivers the loads: this wait
    // does it.
    const auto started = juce::Time::getMillisecondCounter();
    auto waited = offlineLoadWaited;

    while (hasSampleLoadsOutstanding (onMessageThread) && waited < patience)
    {
        if (onMessageThread)
        {
            controllerManager->processMessageThreadQueue();
            loader.timerCallback();
        }
        // Checked again after the deliveries above, so that a load just completed does not cost
        // another sleep.
        if (hasSampleLoadsOutstanding (onMessageThread))
            juce::Thread::sleep (offlineLoadPollMilliseconds);
        // The difference of the unsigned millisecond counters stays correct when the counter wraps
        // around.
        waited = offlineLoadWaited + (juce::Time::getMillisecondCounter() - started);
    }

    // Stored before the report: after giving up, the used-up patience makes later offline blocks
    // return early, so the message is not repeated for each of them.
    offlineLoadWaited = waited;
    if (hasSampleLoadsOutstanding (onMessageThread))
        juce::Logger::writeToLog ("Offline render: gave up waiting for sample loads after " + juce::String (waited)
                                  + " ms; the blocks render without the samples still loading");
}

// Queued work, a layout request and host parameter changes are applied before any sound is made,
// so they hold for the whole block. MIDI is then mapped, translated and merged with the
// sequencer's events before the kit renders from it.
void PluginAudioProcessor::processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midiMessages)
{
    const juce::ScopedNoDenormals noDenormals;
    const auto blockLength = buffer.getNumSamples();

    const auto* position = readTransport (blockLength) ? &transport : nullptr;

    controllerManager->setNonRealtime (isNonRealtime());

    // A bounce or freeze right after the state was restored renders what the state holds; a
    // real-time block never waits.
    if (isNonRealtime())
        waitForSampleLoadsOffline();
    else
        offlineLoadWaited = 0;

    controllerManager->processAudioThreadQueue();

    // exchange reads and clears the request in one step, so one set by another thread just
    // afterwards stays pending for the next block.
    if (outputModeRequested.exchange (false))
        applyOutputChannelMode();

    parameterManager.processPendingCallbacks();
    controllerManager->getMIDIMapper().processMidi (midiMessages);

    // JUCE does not promise empty output channels beyond the inputs. With no input bus declared,
    // this clears the whole buffer before rendering.
    for (int channel = getTotalNumInputChannels(); channel < buffer.getNumChannels(); ++channel)
        buffer.clear (channel, 0, blockLength);

    spareMidi.clear();
    rootNoteController->getAudio().translateIncoming (midiMessages);
    drumKitEventController->getAudio().renderNoteOffs (blockLength, midiMessages);

    if (sequencePlayer != nullptr)
    {
        auto& sequencer = sequencePlayer->getAudio();
        const auto& events = sequencer.renderEvents (transport);

        // When this returns true, the spare buffer holds the MIDI to go on with. Swapping avoids a
        // copy, and the old content is cleared at the start of the next block.
        if (sequencer.recordIncomingMidi (midiMessages, spareMidi))
            midiMessages.swapWith (spareMidi);

        for (const auto metadata : events)
        {
            // Events before the block are skipped, and the first one at or past its end stops the
            // loop, which relies on ascending positions. In a block of 512 samples, -3 is skipped,
            // 511 is added and 512 ends the loop.
            if (metadata.samplePosition < 0)
                continue;
            if (metadata.samplePosition >= blockLength)
                break;
            midiMessages.addEvent (metadata.data, metadata.numBytes, metadata.samplePosition);
        }
    }

    // Without an application the kit has no pads to play: the block renders in one piece.
    if (applicationPresent.load())
        drumKitController->renderBlock (buffer, midiMessages, blockLength, position);
    else
        drumKitController->process ({ &buffer, 0, blockLength }, position);

    if (browserController != nullptr)
        browserController->process ({ &buffer, 0, blockLength }, position);

    // The gain is stored as an offset from unity: 0 leaves the buffer untouched, -0.5 halves it
    // and -1 silences it.
    if (const auto gain = masterGain.load(); gain != 0.0f)
        buffer.applyGain (0, blockLength, 1.0f + gain);

    // The kit has already used the messages. They are translated back for the host only when MIDI
    // output is enabled; otherwise the buffer is emptied, since what remains in it would be sent
    // out.
    if (midiOutput.load())
        rootNoteController->getAudio().translateOutgoing (midiMessages);
    else
        midiMessages.clear();
}

double PluginAudioProcessor::getTailLengthSeconds() const { return 0.0; }
bool PluginAudioProcessor::acceptsMidi() const { return true; }
bool PluginAudioProcessor::producesMidi() const { return true; }
bool PluginAudioProcessor::isMidiEffect() const { return false; }

// Returns a container that the caller owns. The editor inside belongs either to this processor, as
// the cached one, or to the container, depending on fastLoad.
juce::AudioProcessorEditor* PluginAudioProcessor::createEditor()
{
    // Without a service there is nobody to sign in with; the account stays signed out quietly.
    if (userAccount != nullptr && ! editorOpened && online::isServiceConfigured()
        && ! userAccount->getAuthenticationWorker().isRunning())
        userAccount->startSignInFromStoredAccount (platform::getVendorDataFolder());

    // The editor takes these groups by reference, so without any one of them there is no editor to
    // offer.
    if (library == nullptr || settings == nullptr || browserModel == nullptr || userAccount == nullptr)
        return nullptr;

    // The first time anyone looks, the welcome screen asks where content goes; the built-in map
    // is installed there and opened once the user has said. Until then nothing is written.
    // A user who closed the editor without saying is asked again.
    const auto* browserSettings = browserModel->getChildOfType<model::BrowserSettings>();
    const auto folderChosen = browserSettings != nullptr && browserSettings->getContentFolder().isDirectory();
    // With no start-up map, the first opening shows the welcome screen. A later one shows it again
    // only while the content folder is still not an existing directory.
    const auto firstStart = settings->mapStartup.getValue().toString().isEmpty() && (! welcomeShown || ! folderChosen);

    std::unique_ptr<view::PluginAudioProcessorEditor> owned;
    view::PluginAudioProcessorEditor* editor = nullptr;

    const auto makeEditor = [this]
    {
        return std::make_unique<view::PluginAudioProcessorEditor> (*this, core, *library, *settings, *browserModel,
                                                                    *userAccount, *controllerManager, editorOpened);
    };

    if (fastLoad)
    {
        if (cachedEditor == nullptr)
            cachedEditor = makeEditor();
        editor = cachedEditor.get();
    }
    else
    {
        // If fast loading was switched off while an editor was cached, that editor is handed over
        // and the cache is left empty; otherwise a new one is built.
        owned = cachedEditor != nullptr ? std::move (cachedEditor) : makeEditor();
        editor = owned.get();
    }

    if (firstStart && editor != nullptr)
    {
        welcomeShown = true;
        editor->showWelcomeScreen();
    }

    // The last argument tells the container whether it owns the editor. Ownership is given up
    // below only once the container exists; with the cached editor, owned is empty and the release
    // does nothing.
    auto container = std::make_unique<view::PluginAudioProcessorEditorContainer> (*this, editor, *settings, ! fastLoad);
    owned.release();
    return container.release();
}

bool PluginAudioProcessor::hasEditor() const { return true; }

// One nameless program is reported because some hosts do not cope with a count of zero.
int PluginAudioProcessor::getNumPrograms() { return 1; }
int PluginAudioProcessor::getCurrentProgram() { return 0; }
void PluginAudioProcessor::setCurrentProgram (int) {}
const juce::String PluginAudioProcessor::getProgramName (int) { return {}; }
void PluginAudioProcessor::changeProgramName (int, const juce::String&) {}

// May be called on any thread, and before the controller manager exists. The queue is used only
// from the message thread; other callers set a flag that the next processBlock picks up. The bus
// width is stored first, so either route reads the new one.
void PluginAudioProcessor::processorLayoutsChanged()
{
    auto* mainBus = getBus (false, 0);
    mainOutputChannels.store (mainBus != nullptr ? mainBus->getNumberOfChannels() : 0);

    const auto* messageManager = juce::MessageManager::getInstanceWithoutCreating();
    if (controllerManager != nullptr && messageManager != nullptr && messageManager->isThisTheMessageThread())
        controllerManager->getMessageToAudioQueue().push (this, &PluginAudioProcessor::applyOutputChannelMode);
    else
        outputModeRequested.store (true);
}

// An empty result leaves the naming of the note to the host.
juce::Optional<juce::String> PluginAudioProcessor::getNameForMidiNoteNumber (int note, int)
{
    if (midiNoteToCategoryController == nullptr)
        return {};

    juce::String name;
    if (midiNoteToCategoryController->getNoteName (note, name))
        return name;
    return {};
}

// Accepts the main output alone or the full set of outputs, with a mono or stereo main bus. The
// host may therefore not offer some other number of buses, though it may disable the extra ones.
bool PluginAudioProcessor::isBusesLayoutSupported (const BusesLayout& layouts) const
{
    const auto& outputs = layouts.outputBuses;
    if (outputs.isEmpty() || outputs.getReference (0).isDisabled())
        return false;

    if (outputs.size() != 1 && outputs.size() != numOutputBuses)
        return false;

    const auto mainChannels = outputs.getReference (0).size();
    if (mainChannels != 1 && mainChannels != 2)
        return false;

    for (int bus = 1; bus < outputs.size(); ++bus)
    {
        const auto channels = outputs.getReference (bus).size();
        // An extra bus may be disabled, as wide as the main bus, or stereo beside a mono main bus.
        // Main 1 with extra 2 passes; main 2 with extra 1 does not.
        if (channels != 0 && channels != mainChannels && ! (mainChannels == 1 && channels == 2))
            return false;
    }
    return true;
}

juce::AudioProcessor* JUCE_CALLTYPE createPluginFilter()
{
    // A program driven by the end-to-end tests reports where a crash or an assertion happened;
    // inside a host, only the assertions.
    platform::FaultReport::installWhenAsked (juce::JUCEApplicationBase::isStandaloneApp());

    // A VST3 host on Linux makes the instance on a thread of its own while the plug-in's
    // message thread already runs timers and delivers posted work. The model, the engine and
    // everything they start are built with that thread held, as the framework holds it while
    // it destroys the instance, so that nothing the message thread runs meets them half-built.
    // The hold is bounded: a host whose message thread waits for this thread never lets go,
    // and then runs nothing meanwhile, so the instance is built without it.
    if (const auto* messageManager = juce::MessageManager::getInstanceWithoutCreating();
        messageManager != nullptr && ! messageManager->isThisTheMessageThread())
    {
        PluginAudioProcessor* made = nullptr;
        // A false result is taken to mean that the function was not run, so the instance is then
        // made below and not a second time.
        if (plugin::runWithMessageThreadHeld (data::StopDeadline::instanceMilliseconds, [&made] { made = new PluginAudioProcessor(); }))
            return made;

        juce::Logger::writeToLog ("The message thread did not let go within " + juce::String (data::StopDeadline::instanceMilliseconds)
                                  + " ms; the instance is made without holding it");
    }

    return new PluginAudioProcessor();
}
