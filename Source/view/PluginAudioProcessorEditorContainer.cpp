#include "PluginAudioProcessorEditorContainer.h"

#include "view/PluginAudioProcessorEditor.h"

namespace view
{
namespace
{
constexpr int minimumWidth = 600;
constexpr int minimumHeight = 375;
constexpr int maximumSize = 8192;
} // namespace

PluginAudioProcessorEditorContainer::PluginAudioProcessorEditorContainer (juce::AudioProcessor& processorToUse,
                                                                          PluginAudioProcessorEditor* editorToShow,
                                                                          model::Settings& settingsToUse,
                                                                          bool shouldOwnEditor)
    : juce::AudioProcessorEditor (processorToUse), editor (editorToShow), settings (settingsToUse),
      ownsEditor (shouldOwnEditor)
{
    jassert (editor != nullptr);

    setResizable (true, true);
    setResizeLimits (minimumWidth, minimumHeight, maximumSize, maximumSize);
    addAndMakeVisible (editor);
    setSize (editor->getWidth() > 0 ? editor->getWidth() : PluginAudioProcessorEditor::defaultWidth,
             editor->getHeight() > 0 ? editor->getHeight() : PluginAudioProcessorEditor::defaultHeight);
}

PluginAudioProcessorEditorContainer::~PluginAudioProcessorEditorContainer()
{
    removeChildComponent (editor);

    if (ownsEditor)
        delete editor;
}

void PluginAudioProcessorEditorContainer::resized()
{
    editor->setBounds (getLocalBounds());
}
} // namespace view
