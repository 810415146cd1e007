#pragma once

#include "ExportTargetPanel_Base.h"
#include "ExportTargetPanel_PathSettings.h"

namespace model
{
class DrumKit;
class ExportPathConfigModel;
class ExportSequenceModel;
class SequenceClip;
} // namespace model

namespace midi_drum_translation
{
class Translator_Base;
}

namespace view
{
/** The export dialog's MIDI target: mixdown or stems, shuffle, the file name, and the render
    row that starts the render and offers its files. */
class ExportTargetPanel_Midi : public ExportTargetPanel_Base
{
public:
    ExportTargetPanel_Midi (model::ExportSequenceModel& exportModel, model::ExportPathConfigModel& pathConfig,
                            model::SequenceClip& clip, model::DrumKit& drumKit);
    ~ExportTargetPanel_Midi() override;

    /** The note translator a MIDI render of the kit uses; null for none. */
    static std::unique_ptr<midi_drum_translation::Translator_Base> makeTranslator (const model::DrumKit& kit);

    void onRenderPressed();
    void onRenderStateChanged (const juce::var& state);
    void onOpenPressed();
    /** Render stays off while no channel is selected: such a render would write nothing. */
    void updateRenderEnabled();

    IconButton& getMixdownToggle() noexcept { return *mixdownToggle; }
    IconButton& getStemsToggle() noexcept { return *stemsToggle; }
    IconButton& getShuffleToggle() noexcept { return *shuffleToggle; }
    ExportTargetPanel_PathSettings& getPathSettings() noexcept { return *pathSettings; }

    std::vector<std::unique_ptr<HelpItem_Base>> getHelpItems() override;
    void paint (juce::Graphics& g) override;
    void resized() override;

private:
    model::ExportSequenceModel& exportModel;
    model::ExportPathConfigModel& pathConfig;
    model::SequenceClip& clip;
    model::DrumKit& drumKit;

    std::unique_ptr<juce::Label> titleLabel;
    std::unique_ptr<IconButton> mixdownToggle;
    std::unique_ptr<LabelButton> mixdownLabel;
    std::unique_ptr<IconButton> stemsToggle;
    std::unique_ptr<LabelButton> stemsLabel;
    ExclusiveButtonGroup<IconButton> choiceGroup;
    std::unique_ptr<juce::Label> optionsLabel;
    std::unique_ptr<IconButton> shuffleToggle;
    std::unique_ptr<LabelButton> shuffleLabel;
    std::unique_ptr<ExportTargetPanel_PathSettings> pathSettings;
    bool anyChannelSelected = false;
    const char ownerTag = 0;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ExportTargetPanel_Midi)
};
} // namespace view
