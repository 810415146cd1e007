#pragma once

#include "control_mapping/MIDIMapper.h"
#include "data/CallbackList.h"

#include <memory>

namespace audio
{
class ControllerManager;
} // namespace audio

namespace data
{
class DataGroup;
class DataValue;
} // namespace data

namespace model
{
class Application;
class Settings;
} // namespace model

namespace engine
{
/** Makes undo and redo MIDI-controllable: the commands "Application.undo" and
    "Application.redo" follow the mappings stored in the settings, and a mapped message,
    which fires on the audio thread, has the application's undo manager step on the
    message thread. */
class ApplicationController
{
public:
    static constexpr const char* undoCommand = "Application.undo";
    static constexpr const char* redoCommand = "Application.redo";

    /** The message-thread half; the audio thread only reaches it through the queue. */
    class Main
    {
    public:
        Main (audio::ControllerManager& manager, ApplicationController& owner, data::DataGroup& root);
        ~Main();

        /** Message thread: the steps the mapped commands queue. */
        void undoStep();
        void redoStep();

        model::Application* getApplication() const noexcept { return application; }
        model::Settings* getSettings() const noexcept { return settings; }
        bool isUndoMapped() const noexcept { return undoMapping != nullptr; }
        bool isRedoMapped() const noexcept { return redoMapping != nullptr; }

    private:
        /** What the command handlers queue their steps to. The mapper keeps its commands for
            its whole life, so the handlers hold this relay rather than this half, which
            lets go of it when destroyed: a step queued or mapped afterwards does nothing. */
        struct CommandRelay
        {
            void undo() { if (main != nullptr) main->undoStep(); }
            void redo() { if (main != nullptr) main->redoStep(); }

            Main* main = nullptr;
        };

        void registerCommands();
        void onSettingsAdded (model::Settings* newSettings);
        void onSettingsRemoved();
        void bindMapping (const juce::String& command, data::DataValue& value,
                          std::unique_ptr<control_mapping::MIDIMapper::MappingHandle>& slot);

        audio::ControllerManager& manager;
        ApplicationController& owner;
        model::Application* application = nullptr;
        model::Settings* settings = nullptr;
        std::shared_ptr<CommandRelay> relay;
        std::unique_ptr<control_mapping::MIDIMapper::MappingHandle> undoMapping;
        std::unique_ptr<control_mapping::MIDIMapper::MappingHandle> redoMapping;
        data::CallbackHandles rootHandles;
        data::CallbackHandles applicationHandles;
        data::CallbackHandles settingsHandles;
        const char ownerTag = 0;

        JUCE_DECLARE_NON_COPYABLE (Main)
    };

    /** Message thread; picks up an application and settings already below the root. */
    ApplicationController (audio::ControllerManager& manager, data::DataGroup& root);
    ~ApplicationController();

    Main& getMain() noexcept { return main; }

private:
    Main main;

    JUCE_DECLARE_NON_COPYABLE (ApplicationController)
};
} // namespace engine
