#pragma once

#include "data/CallbackList.h"
#include "platform/gui/WindowEventPump.h"
#include "view/toolkit/TweenUpdater.h"

#include <juce_audio_processors/juce_audio_processors.h>

namespace audio
{
class ControllerManager;
} // namespace audio

namespace model
{
class Application;
}

namespace model
{
class BrowserModel;
class Core;
class Library;
class Settings;
} // namespace model

namespace online
{
class UserAccount;
}

namespace view
{
class ControlMapWriter;
class MainContentComponent;
class WelcomeScreen;

/** The plug-in's main editor: builds the root view for the processor's Application, scales
    it with the window, keeps the window size in the Application and steps the animations. */
class PluginAudioProcessorEditor : public juce::Component,
                                   public juce::ComponentListener,
                                   public TweenUpdater,
                                   private juce::Timer
{
public:
    static constexpr int defaultWidth = 1200;
    static constexpr int defaultHeight = 750;

    /** editorOpened is the processor's flag: set here, once, unless the host is one that
        must keep asking (its executable name holds "maschine"). */
    PluginAudioProcessorEditor (juce::AudioProcessor& processor, model::Core& core, model::Library& library,
                                model::Settings& settings, model::BrowserModel& browser,
                                online::UserAccount& userAccount, audio::ControllerManager& controllerManager,
                                bool& editorOpened);
    ~PluginAudioProcessorEditor() override;

    /** Whether an editor built in the host of this executable name counts as opened. */
    static bool countsAsOpened (const juce::String& hostExecutableName);

    void paint (juce::Graphics& g) override;
    void resized() override;
    void componentParentHierarchyChanged (juce::Component& component) override;

    /** Rebuilds the root view; nothing while there is no Application. */
    void showMainContent();

    /** Uniform scale of the root view: from the window size, or the "ui_scale" setting. */
    juce::AffineTransform getScaleTransform() const;

    /** The scale factor of a uniform transform. */
    static float getScaleFactor (const juce::AffineTransform& transform);

    MainContentComponent* getMainContent() const noexcept { return mainContent.get(); }

    /** Greets a new user over the whole editor until they continue. */
    void showWelcomeScreen();
    WelcomeScreen* getWelcomeScreen() const noexcept;

private:
    class WelcomeLayer;

    void timerCallback() override;
    void applicationAdded (model::Application* added);
    void applicationRemoved (model::Application* removed);
    /** Shows the Application's stored size, fitted to the display when it is larger. */
    void applyStoredSize();

    juce::AudioProcessor& processor;
    model::Core& core;
    model::Library& library;
    model::Settings& settings;
    model::BrowserModel& browser;
    online::UserAccount& userAccount;
    audio::ControllerManager& controllerManager;
    bool& editorOpened;
    bool isMaschineHost = false;
    model::Application* application = nullptr;
    std::unique_ptr<MainContentComponent> mainContent;
    std::unique_ptr<WelcomeLayer> welcomeLayer;
    data::CallbackHandles dataRootHandles;
    data::CallbackHandles settingsHandles;
    data::CallbackHandles applicationHandles;
    std::unique_ptr<ControlMapWriter> controlMap;
    /** The size shown for a stored size that the display cannot hold: the stored one is the
        user's and stays for a larger screen, so this one is never written back. Empty otherwise. */
    juce::Rectangle<int> sizeFittedToDisplay;
    platform::WindowEventPump windowEventPump { *this };

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PluginAudioProcessorEditor)
};
} // namespace view
