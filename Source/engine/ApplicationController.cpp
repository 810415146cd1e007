/*
 * Connects two MIDI-triggered commands to the undo manager of the application found below the
 * root. The constructor registers the commands, then watches the root: settings that appear have
 * their undo and redo mappings bound, and the mappings are dropped when those settings go. A fired
 * command passes from its handler through the audio-to-message queue to the relay, which calls
 * undoStep or redoStep.
 */
#include "ApplicationController.h"

#include "control_mapping/MidiMappingValue.h"
#include "audio/ControllerManager.h"
#include "data/DataGroup.h"
#include "model/Application.h"
#include "model/Settings.h"

namespace engine
{
ApplicationController::ApplicationController (audio::ControllerManager& manager, data::DataGroup& root)
    : main (manager, *this, root)
{
}

ApplicationController::~ApplicationController() = default;

//==============================================================================
ApplicationController::Main::Main (audio::ControllerManager& managerToUse, ApplicationController& ownerToUse,
                                   data::DataGroup& root)
    : manager (managerToUse), owner (ownerToUse), relay (std::make_shared<CommandRelay>())
{
    relay->main = this;

    // The commands exist before the settings are bound, so that settings already present
    // map at once.
    registerCommands();

    // The application is only borrowed: the removal callback nulls the pointer, so it is not used
    // after the model has left the root.
    root.watchChildrenOfType<model::Application> (
        rootHandles,
        [this] (model::Application* added)
        {
            applicationHandles.clear();
            application = added;
        },
        [this] (model::Application*)
        {
            applicationHandles.clear();
            application = nullptr;
        },
        &ownerTag);

    root.watchChildrenOfType<model::Settings> (
        rootHandles,
        [this] (model::Settings* added) { onSettingsAdded (added); },
        [this] (model::Settings*) { onSettingsRemoved(); },
        &ownerTag);
}

ApplicationController::Main::~Main()
{
    // Subscriptions end before the slots are emptied, so no later settings change can fill a slot
    // again.
    rootHandles.clear();
    applicationHandles.clear();
    settingsHandles.clear();
    undoMapping.reset();
    redoMapping.reset();
    relay->main = nullptr;
}

void ApplicationController::Main::registerCommands()
{
    // The handlers share ownership of the relay and do not capture this. The queued call carries
    // only the raw pointer, which stays valid while the registered handler holds its share.
    auto& mapper = manager.getMIDIMapper();
    auto* queue = &manager.getAudioToMessageQueue();

    // Audio thread: the handlers only queue the step for the message thread.
    mapper.registerCommand (undoCommand, control_mapping::CommandKind::trigger,
                            [queue, target = relay] (float) { queue->push (target.get(), &CommandRelay::undo); });
    mapper.registerCommand (redoCommand, control_mapping::CommandKind::trigger,
                            [queue, target = relay] (float) { queue->push (target.get(), &CommandRelay::redo); });
}

void ApplicationController::Main::onSettingsAdded (model::Settings* newSettings)
{
    // Callbacks on earlier settings must end first, since they refer to the same two slots that
    // are bound again below.
    settingsHandles.clear();
    settings = newSettings;

    bindMapping (undoCommand, settings->undoMidiNote, undoMapping);
    bindMapping (redoCommand, settings->redoMidiNote, redoMapping);
}

void ApplicationController::Main::onSettingsRemoved()
{
    if (settings == nullptr)
        return;

    settingsHandles.clear();
    settings = nullptr;
    undoMapping.reset();
    redoMapping.reset();
}

void ApplicationController::Main::bindMapping (const juce::String& command, data::DataValue& value,
                                               std::unique_ptr<control_mapping::MIDIMapper::MappingHandle>& slot)
{
    control_mapping::bindMidiMappingValue (manager.getMIDIMapper(), command, value, slot, settingsHandles, &ownerTag);
}

void ApplicationController::Main::undoStep()
{
    // The application may have been removed between the queuing of the step and its run.
    if (application != nullptr)
        application->getInstanceUndoManager().undo();
}

void ApplicationController::Main::redoStep()
{
    if (application != nullptr)
        application->getInstanceUndoManager().redo();
}
} // namespace engine
