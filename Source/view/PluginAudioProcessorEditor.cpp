#include "PluginAudioProcessorEditor.h"

#include "view/Style.h"

namespace view
{
PluginAudioProcessorEditor::PluginAudioProcessorEditor (juce::AudioProcessor& processorToUse, model::Core& coreToUse,
                                                        model::Library& libraryToUse, model::Settings& settingsToUse,
                                                        model::BrowserModel& browserToUse,
                                                        online::UserAccount& userAccountToUse,
                                                        data::ControllerManager& controllerManagerToUse,
                                                        bool& editorOpened)
    : processor (processorToUse), core (coreToUse), library (libraryToUse), settings (settingsToUse),
      browser (browserToUse), userAccount (userAccountToUse), controllerManager (controllerManagerToUse)
{
    if (! editorOpened)
    {
        const auto host = juce::File::getSpecialLocation (juce::File::hostApplicationPath).getFileName();
        if (countsAsOpened (host))
            editorOpened = true;
    }

    setSize (defaultWidth, defaultHeight);
}

PluginAudioProcessorEditor::~PluginAudioProcessorEditor()
{
    deleteAllChildren();
}

bool PluginAudioProcessorEditor::countsAsOpened (const juce::String& hostExecutableName)
{
    return ! hostExecutableName.toLowerCase().contains ("maschine");
}

void PluginAudioProcessorEditor::paint (juce::Graphics& g)
{
    const auto* style = Style::getInstance();
    g.fillAll (style != nullptr ? style->backgroundColour : juce::Colours::black);
}
} // namespace view
