/*
 * Declares the panel that ties the audio export controls to the model. The controls live in
 * unique_ptrs that the constructor fills, and the getters dereference them unchecked, which works
 * because a finished panel has them all. Render state comes in from the model through
 * onRenderStateChanged(), while the press handlers carry requests out.
 */
#pragma once

#include "AudioRenderLoopSection.h"
#include "ExportTargetPanel_Base.h"
#include "ExportTargetPanel_PathSettings.h"

namespace audio
{
class SampleBufferLoader;
}

namespace model
{
class DrumKit;
class ExportPathConfigModel;
class ExportSequenceModel;
class SequenceClip;
} // namespace model

namespace view
{
/** The export dialog's audio target: mixdown or stems, normalising, the loop sections to
    render, the file name, and the render row. */
class ExportTargetPanel_Audio : public ExportTargetPanel_Base
{
public:
    ExportTargetPanel_Audio (model::ExportSequenceModel& exportModel, model::ExportPathConfigModel& pathConfig,
                             model::DrumKit& drumKit, model::SequenceClip& clip, audio::SampleBufferLoader* sampleLoader);
    ~ExportTargetPanel_Audio() override;

    void onRenderPressed();
    void onRenderStateChanged (const juce::var& state);
    void onOpenPressed();
    void updateRenderEnabled();
    void updateSectionSummary();

    IconButton& getMixdownToggle() noexcept { return *mixdownToggle; }
    IconButton& getStemsToggle() noexcept { return *stemsToggle; }
    IconButton& getNormalizeToggle() noexcept { return *normalizeToggle; }
    // Takes a LoopSection value from 0 to 2; the index is not checked.
    AudioRenderLoopSection& getTile (int section) noexcept { return *tiles[(size_t) section]; }
    juce::Label& getSummaryLabel() noexcept { return *summaryLabel; }
    ExportTargetPanel_PathSettings& getPathSettings() noexcept { return *pathSettings; }

    std::vector<std::unique_ptr<HelpItem_Base>> getHelpItems() override;
    void paint (juce::Graphics& g) override;
    void resized() override;

private:
    data::DataValue& sectionValue (int section) const;

    model::ExportSequenceModel& exportModel;
    model::ExportPathConfigModel& pathConfig;
    model::DrumKit& drumKit;
    model::SequenceClip& clip;
    // Not owned; handed on to the model when a render starts.
    audio::SampleBufferLoader* sampleLoader;

    std::unique_ptr<juce::Label> titleLabel;
    // Each label is built on a reference to its toggle, so it is declared after it and destroyed
    // before it.
    std::unique_ptr<IconButton> mixdownToggle;
    std::unique_ptr<LabelButton> mixdownLabel;
    std::unique_ptr<IconButton> stemsToggle;
    std::unique_ptr<LabelButton> stemsLabel;
    ExclusiveButtonGroup<IconButton> choiceGroup;
    std::unique_ptr<juce::Label> optionsLabel;
    std::unique_ptr<IconButton> normalizeToggle;
    std::unique_ptr<LabelButton> normalizeLabel;
    std::array<std::unique_ptr<AudioRenderLoopSection>, 3> tiles;
    std::unique_ptr<juce::Label> summaryLabel;
    std::unique_ptr<ExportTargetPanel_PathSettings> pathSettings;
    // Starts false, so Render stays disabled until the channel callback reports a selected
    // channel.
    bool anyChannelSelected = false;
    // Only the addresses of these two tags matter: they tell senders apart, and each panel
    // instance has its own pair.
    const char ownerTag = 0;
    const char toggleSender = 0;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ExportTargetPanel_Audio)
};
} // namespace view
