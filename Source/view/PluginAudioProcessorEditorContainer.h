#pragma once

#include "data/CallbackList.h"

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
class PluginAudioProcessorEditorContainer : public juce::AudioProcessorEditor,
                                            private juce::ComponentListener
{
public:
    PluginAudioProcessorEditorContainer (juce::AudioProcessor& processor, PluginAudioProcessorEditor* editor,
                                         model::Settings& settings, bool ownsEditor);
    ~PluginAudioProcessorEditorContainer() override;

    void paint (juce::Graphics&) override {}
    void resized() override;

    static constexpr int minimumWidth = 1000;
    static constexpr int minimumHeight = 650;
    static constexpr int borderThickness = 4;

    PluginAudioProcessorEditor* getEditor() const noexcept { return editor; }

private:
    PluginAudioProcessorEditor* editor;
    model::Settings& settings;
    const bool ownsEditor;
    bool layoutGuard = false;
    juce::ComponentBoundsConstrainer constrainer;
    std::unique_ptr<juce::LookAndFeel> borderLookAndFeel;
    std::unique_ptr<juce::ResizableBorderComponent> border;
    data::CallbackHandles handles;

    void componentMovedOrResized (juce::Component& component, bool wasMoved, bool wasResized) override;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PluginAudioProcessorEditorContainer)
};
} // namespace view
