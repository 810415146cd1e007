#pragma once

#include "ExportChannelPreview.h"
#include "ExportSamplePreview.h"
#include "ExportTargetPanel_Audio.h"
#include "ExportTargetPanel_Midi.h"
#include "data/CallbackList.h"
#include "view/toolkit/Button.h"
#include "view/toolkit/HelpSection.h"
#include "view/toolkit/IconButton.h"
#include "view/toolkit/PanelHeader.h"
#include "view/toolkit/TabBar.h"
#include "view/toolkit/Tween.h"

#include <juce_gui_basics/juce_gui_basics.h>

namespace audio
{
class SampleBufferLoader;
}

namespace data
{
class DataValue;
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
class ExportPathConfigPanel;

/** The modal dialog that exports the current sequence as MIDI or audio: a tab per output
    type with its target panel, the channels to render, and the file-name template editor on
    request. */
class ExportSequenceView : public juce::Component, public HelpSectionSource
{
public:
    static constexpr int numChannels = 16;

    /** One channel position of the selection: its toggle and previews, and what the model
        said about it when the dialog opened. */
    struct ChannelRow
    {
        explicit ChannelRow (juce::Component& owner) : rowTween (owner) {}

        std::unique_ptr<IconButton> toggle;
        std::unique_ptr<export_channel_preview::SamplePreview> samplePreview;
        std::unique_ptr<export_channel_preview::SequenceChannelPreview> channelPreview;
        bool available = false;
        bool silenced = false;
        bool selected = false;
        bool hasNotes = false;
        Tween<float> rowTween;
    };

    /** Takes every click and drag over the channel list, so one press and a drag paint one
        state over many rows. */
    class SelectionOverlay : public juce::Component
    {
    public:
        SelectionOverlay (ExportSequenceView& view, std::vector<std::unique_ptr<ChannelRow>>& rows);

        /** The row at a y position in the overlay, -1 outside; above counts as the top row and
            below as the bottom row when clamped. */
        int rowAt (float y, bool clamp) const;
        int getHoveredRow() const noexcept { return hoveredRow; }

        void mouseMove (const juce::MouseEvent& event) override;
        void mouseExit (const juce::MouseEvent& event) override;
        void mouseDown (const juce::MouseEvent& event) override;
        void mouseDrag (const juce::MouseEvent& event) override;

    private:
        void setHoveredRow (int row, const juce::MouseEvent& event);

        ExportSequenceView& view;
        std::vector<std::unique_ptr<ChannelRow>>& rows;
        int hoveredRow = -1;
        bool dragValue = false;
    };

    ExportSequenceView (data::DataValue& showValue, model::ExportSequenceModel& exportModel, model::DrumKit& drumKit,
                        model::SequenceClip& clip, audio::SampleBufferLoader& sampleLoader);
    ~ExportSequenceView() override;

    std::unique_ptr<HelpSection> getHelpSection() override;

    void selectAudibleChannels();
    void setRowSelected (int row, bool selected, bool instantly, bool notify);
    void setChannelBit (int position, bool on);

    PanelHeader& getHeader() noexcept { return *header; }
    TabBar& getTabBar() noexcept { return *tabBar; }
    ExportTargetPanel_Midi& getMidiTarget() noexcept { return *midiTarget; }
    ExportTargetPanel_Audio& getAudioTarget() noexcept { return *audioTarget; }
    ChannelRow& getRow (int position) noexcept { return *rows[(size_t) position]; }
    Button& getQuickSelectButton (int index) noexcept { return *quickSelectButtons[(size_t) index]; }
    SelectionOverlay& getSelectionOverlay() noexcept { return *selectionOverlay; }
    ExportPathConfigPanel* getPathSettingsEditor() const noexcept { return pathSettingsEditor.get(); }
    juce::Rectangle<int> getChannelListBounds() const noexcept { return channelListBounds; }

    void paint (juce::Graphics& g) override;
    void resized() override;

private:
    void buildChannelSelection();
    void onTabChanged (int index);
    void onShowPathConfigChanged (bool show);
    void applyRowLook (ChannelRow& row, float t);
    void quickSelect (bool all);
    void layoutChannelSelection();
    model::Sample* findPad (const model::SequenceChannel* channel) const;

    data::DataValue& showValue;
    model::ExportSequenceModel& exportModel;
    model::DrumKit& drumKit;
    model::SequenceClip& clip;
    model::ExportPathConfigModel* pathConfig = nullptr;
    audio::SampleBufferLoader& sampleLoader;
    bool constructing = true;
    int viewWidth = 500;
    int viewHeight = 570;
    int targetAreaBottom = 216;
    int selectRowHeight = 30;
    int channelListHeight = 300;
    std::unique_ptr<PanelHeader> header;
    juce::Rectangle<int> contentArea;
    std::unique_ptr<TabBar> tabBar;
    std::unique_ptr<ExportTargetPanel_Midi> midiTarget;
    std::unique_ptr<ExportTargetPanel_Audio> audioTarget;
    juce::Label selectLabel;
    std::vector<std::unique_ptr<Button>> quickSelectButtons;
    std::vector<std::unique_ptr<ChannelRow>> rows;
    juce::Rectangle<int> channelListBounds;
    std::unique_ptr<SelectionOverlay> selectionOverlay;
    std::unique_ptr<ExportPathConfigPanel> pathSettingsEditor;
    data::CallbackHandles handles;
    const char ownerTag = 0;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ExportSequenceView)
};
} // namespace view
