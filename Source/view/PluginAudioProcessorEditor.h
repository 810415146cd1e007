#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

namespace data
{
class ControllerManager;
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
/** The plug-in's main editor: the panels over the model of one processor. */
class PluginAudioProcessorEditor : public juce::Component
{
public:
    static constexpr int defaultWidth = 1200;
    static constexpr int defaultHeight = 750;

    /** editorOpened is the processor's flag: set here, once, unless the host is one that
        must keep asking (its executable name holds "maschine"). */
    PluginAudioProcessorEditor (juce::AudioProcessor& processor, model::Core& core, model::Library& library,
                                model::Settings& settings, model::BrowserModel& browser,
                                online::UserAccount& userAccount, data::ControllerManager& controllerManager,
                                bool& editorOpened);
    ~PluginAudioProcessorEditor() override;

    /** Whether an editor built in the host of this executable name counts as opened. */
    static bool countsAsOpened (const juce::String& hostExecutableName);

    void paint (juce::Graphics& g) override;

private:
    juce::AudioProcessor& processor;
    model::Core& core;
    model::Library& library;
    model::Settings& settings;
    model::BrowserModel& browser;
    online::UserAccount& userAccount;
    data::ControllerManager& controllerManager;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PluginAudioProcessorEditor)
};
} // namespace view
