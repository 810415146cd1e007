#pragma once

#include "ModelIds.h"
#include "data/DataGroup.h"
#include "data/UndoManager.h"


namespace model
{
/** The persisted state of one plug-in instance, stored in the host project: panel
    visibility, window size, master gain and the standalone channel layout, with the drum
    kit, the clip player and the open map as children. Owns the instance's undo manager. */
class Application : public data::DataGroup
{
public:
    static constexpr int currentSchemaVersion = 2021030200;

    /** The framework's wrapper type number of the standalone build. */
    static constexpr int standaloneWrapperType = 6;

    Application();
    ~Application() override;

    juce::String getDescription() const override;
    void updateSchema (juce::String& message, juce::ValueTree& stored) override;

    data::UndoManager& getInstanceUndoManager() noexcept { return instanceUndoManager; }

    int getWrapperType() const noexcept { return wrapperType; }
    void setWrapperType (int newWrapperType) noexcept { wrapperType = newWrapperType; }
    bool isStandalone() const noexcept { return wrapperType == standaloneWrapperType; }

    data::DataValue showSampleDetailsPanel;
    data::DataValue showDrumsPanel;
    data::DataValue showMapBrowserPanel;
    data::DataValue showExportPanel;
    data::DataValue showSearchPanel;
    data::DataValue showSettingsPanel;
    data::DataValue showMidiClipsPanel;
    data::DataValue showDrumkitBrowserPanel;
    data::DataValue showAdvancedSamplePanel;
    data::DataValue advancedSamplePanelTab;
    data::DataValue showSequencerPanel;
    data::DataValue maximiseSequencerPanel;
    data::DataValue showBrowserPanel;
    data::DataValue pinBrowserPanel;
    data::DataValue showUserManagementPanel;
    data::DataValue showNotificationPanel;
    data::DataValue showSequenceExportPanel;
    data::DataValue showSampleCategoryCorrectionPanel;
    data::DataValue showSimilarSamplesPanel;
    data::DataValue showExpansionBrowser;
    data::DataValue showAlternateControls;
    data::DataValue uiScale;
    data::DataValue windowWidth;
    data::DataValue windowHeight;
    data::DataValue masterGain;
    data::DataValue standaloneAudioChannelLayout;

private:
    data::UndoManager instanceUndoManager;
    int wrapperType = standaloneWrapperType;
};

/** Appends the default clip player when the stored application tree has none; false only
    when the default cannot be made. */
bool ensureDefaultClipPlayer (juce::ValueTree& application);
} // namespace model
