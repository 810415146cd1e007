#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

namespace model
{
class Settings;
}

namespace view
{
class PluginAudioProcessorEditor;

/** The window content the host shows: resizable, holding the main editor, which it deletes
    with itself only when it owns it (an editor kept between openings outlives it). */
class PluginAudioProcessorEditorContainer : public juce::AudioProcessorEditor
{
public:
    PluginAudioProcessorEditorContainer (juce::AudioProcessor& processor, PluginAudioProcessorEditor* editor,
                                         model::Settings& settings, bool ownsEditor);
    ~PluginAudioProcessorEditorContainer() override;

    void resized() override;

    PluginAudioProcessorEditor* getEditor() const noexcept { return editor; }

private:
    PluginAudioProcessorEditor* editor;
    model::Settings& settings;
    const bool ownsEditor;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PluginAudioProcessorEditorContainer)
};
} // namespace view
