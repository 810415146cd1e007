#pragma once

#include "data/CallbackList.h"
#include "view/toolkit/HoverDetector.h"
#include "view/toolkit/IconButton.h"

#include <juce_gui_basics/juce_gui_basics.h>

namespace data
{
class DataValue;
class UndoManager;
} // namespace data

namespace model
{
class ExportPathConfigModel;
class ExportSequenceModel;
} // namespace model

namespace view
{
/** The file-name part of an export target: the sequence name, a button that shows the
    export folder, the example file name of the current mode and the template editor's button;
    while the mouse rests on that button the raw template shows instead of the example. */
class ExportTargetPanel_PathSettings : public juce::Component
{
public:
    ExportTargetPanel_PathSettings (model::ExportSequenceModel& exportModel, data::DataValue& channelsTarget,
                                    data::DataValue& sequenceName, data::UndoManager* undoManager,
                                    model::ExportPathConfigModel& pathConfig, const juce::String& fileExtension);
    ~ExportTargetPanel_PathSettings() override;

    static int getPreferredHeight() noexcept { return 68; }

    void setTempoText (const juce::String& text);
    void updateExampleNames();
    void updateTemplateVisibility();

    juce::TextEditor& getNameEditor() noexcept { return nameEditor; }
    juce::Label& getMixdownExample() noexcept { return mixdownExample; }
    juce::Label& getStemsExample() noexcept { return stemsExample; }
    juce::Label& getMixdownTemplate() noexcept { return mixdownTemplate; }
    juce::Label& getStemsTemplate() noexcept { return stemsTemplate; }
    IconButton& getOpenFolderButton() noexcept { return openFolderButton; }
    IconButton& getEditTemplateButton() noexcept { return editTemplateButton; }
    HoverDetector& getHoverDetector() noexcept { return hoverDetector; }

    void resized() override;

private:
    void onNameEdited();
    void onSequenceNameChanged (const juce::var& value);

    model::ExportSequenceModel& exportModel;
    model::ExportPathConfigModel& pathConfig;
    data::DataValue& channelsTarget;
    data::DataValue& sequenceName;
    data::UndoManager* undoManager;
    juce::String fileExtension;
    juce::String currentName { "QuarnSequence" };
    juce::String tempoText { "120" };

    juce::Label pathLabel;
    IconButton openFolderButton;
    juce::TextEditor nameEditor;
    juce::Label mixdownTemplate, stemsTemplate;
    juce::Label mixdownExample, stemsExample;
    IconButton editTemplateButton;
    juce::Component hoverArea;
    HoverDetector hoverDetector { hoverArea };
    data::CallbackHandles handles;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ExportTargetPanel_PathSettings)
};
} // namespace view
