#pragma once

#include "MidiImportDropOverlay.h"
#include "RadioButtonGroup.h"
#include "SequenceChannel.h"
#include "SequencerContextArea.h"
#include "SequencerTransportView.h"
#include "data/UndoManager.h"
#include "model/SequenceReads.h"
#include "view/toolkit/HelpSection.h"
#include "view/toolkit/HelpSubSection.h"
#include "view/toolkit/ProgressBar.h"

#include <optional>

namespace model
{
class Application;
}

namespace view
{
/** The sequencer panel: transport, the context band, one row per channel of the clip and the
    step-size and mirror selectors. It owns the row selection and mirrors it into the clip's
    "selected_channels" and the kit's "selected_drums". */
class SequenceView final : public juce::Component,
                           public SequenceChannel::Owner,
                           public juce::ChangeListener,
                           public juce::FileDragAndDropTarget,
                           public HelpSectionSource
{
public:
    SequenceView (model::Application& application, model::ClipPlayer& clipPlayer, model::SequenceClip& clip,
                  model::DrumKit& drumKit, model::BrowserModel& browser, data::UndoManager& undoManager);
    ~SequenceView() override;

    void channelClicked (SequenceChannel& row, juce::ModifierKeys modifiers) override;
    void setChannelsLocked (bool locked, bool includeSelection, model::SequenceChannel& channel) override;
    void clearChannelNotes (bool includeSelection, model::SequenceChannel& channel) override;
    /** Picks a stored channel pattern for each channel at once, reads their files on a thread of
        its own and replaces the channels in one undo step when they are read. A second call while
        one is loading does nothing. */
    void loadRandomSequence (bool includeSelection, model::SequenceChannel& channel) override;
    bool isLoadingRandomSequence() const noexcept { return pendingRandomLoad.has_value() || waitingForChannels; }
    /** Shown in the bottom strip while a random load or a dropped file's read runs long
        enough to report. */
    const ProgressBar& getJobProgress() const noexcept { return jobProgress; }

    void resized() override;
    void paint (juce::Graphics& g) override;
    bool keyPressed (const juce::KeyPress& key) override;
    void changeListenerCallback (juce::ChangeBroadcaster* source) override;

    bool isInterestedInFileDrag (const juce::StringArray& files) override;
    void fileDragEnter (const juce::StringArray& files, int x, int y) override;
    void fileDragMove (const juce::StringArray&, int, int) override {}
    void fileDragExit (const juce::StringArray& files) override;
    /** Reads a dropped MIDI file on a worker; the clip takes it, as one undo step, once read. */
    void filesDropped (const juce::StringArray& files, int x, int y) override;
    /** True while a dropped file is still being read. */
    bool isReadingDroppedFile() const noexcept;

    std::unique_ptr<HelpSection> getHelpSection() override;

    /** Where a drop reads the Shift key; the real modifier state unless a test sets another. */
    std::function<bool()> isShiftDown;

    int getNumRows() const noexcept { return (int) controllers.size(); }
    /** Rows in list order: 0 is the bottom row, the lowest target pad. */
    SequenceChannel& getRow (int index) const { return *controllers[(size_t) index]->row; }
    SequenceChannel* findRow (const model::SequenceChannel& channel) const;
    std::vector<SequenceChannel*> getSelectedRows() const;
    SequencerTransportView& getTransport() noexcept { return *transport; }
    SequencerContextArea& getContextArea() noexcept { return *contextArea; }
    RadioButtonGroup<int>& getStepSelector() noexcept { return *stepSelector; }
    RadioButtonGroup<int>& getMirrorSelector() noexcept { return *mirrorSelector; }
    MidiImportDropOverlay& getDropOverlay() noexcept { return dropOverlay; }
    juce::Rectangle<int> getChannelArea() const noexcept { return channelArea; }

    /** A row's weight in the stack: 1 plus the emphasis times its expansion. */
    static float rowEmphasis (float channelAreaHeight, int numRows) noexcept;

private:
    struct ChannelController final : public juce::ChangeBroadcaster
    {
        ChannelController (model::SequenceChannel& channelToFollow, std::unique_ptr<SequenceChannel> rowToOwn);
        ~ChannelController() override;

        model::SequenceChannel* channel;
        std::unique_ptr<SequenceChannel> row;
        int target = -1;
        data::CallbackHandles handles;
    };

    class SelectedRows final : public juce::SelectedItemSet<SequenceChannel*>
    {
    public:
        void itemSelected (SequenceChannel* row) override;
        void itemDeselected (SequenceChannel* row) override;
    };

    /** A "Load Random Sequence" whose files are being read: the channels its picks go to, in
        the same order. A channel that goes away meanwhile is forgotten here. */
    struct PendingRandomLoad
    {
        int id = 0;
        juce::String transactionName;
        std::vector<model::SequenceChannel*> targets;
    };

    void sayRandomLoadRefused (const juce::String& reason);
    void applyRandomLoad (int id, const std::shared_ptr<model::SequenceChannelReader::Picks>& picks);
    void abandonRandomLoad();
    void showRandomLoadBusy (bool busy);
    void showJobProgress (double fraction);
    void hideJobProgressUnlessBusy();

    void addChannel (model::SequenceChannel& channel);
    void removeChannel (model::SequenceChannel& channel);
    void sortChannels (bool unassignedLast);
    void layOutRows();
    void publishSelection();
    std::set<model::SequenceChannel*> collectChannels (bool includeSelection, model::SequenceChannel& channel,
                                                       bool includeLocked) const;
    int indexOfRow (const SequenceChannel* row) const;

    model::Application& application;
    model::ClipPlayer& clipPlayer;
    model::SequenceClip& clip;
    model::DrumKit& drumKit;
    data::UndoManager& undoManager;
    data::DataValue* velocitySetting = nullptr;

    std::unique_ptr<SequencerTransportView> transport;
    std::unique_ptr<SequencerContextArea> contextArea;
    std::vector<std::unique_ptr<ChannelController>> controllers;
    juce::Rectangle<int> channelArea;
    SelectedRows selection;
    juce::Rectangle<int> bottomStrip, stepGroup;
    juce::Label stepLabel;
    std::unique_ptr<RadioButtonGroup<int>> stepSelector;
    juce::Rectangle<int> mirrorGroup;
    juce::Label mirrorLabel;
    std::unique_ptr<RadioButtonGroup<int>> mirrorSelector;
    MidiImportDropOverlay dropOverlay;

    std::optional<PendingRandomLoad> pendingRandomLoad;
    int lastRandomLoadId = 0;
    /** A pick waiting for the browser to list its channels. */
    data::CallbackHandles channelsListedHandles;
    bool waitingForChannels = false;

    data::CallbackHandles handles;
    const char ownerTag = 0;
    ProgressBar jobProgress;
    /** What was read waits here while another gesture holds its undo step open. */
    data::WhenNoStepOpen randomLoadApply { undoManager }, midiFileApply { undoManager };
    /** Reads the picked files; closing the view drops what it reads. */
    model::SequenceChannelReader randomLoader { "Load Random Sequence" };
    /** Reads and checks a dropped MIDI file; the clip takes it on the message thread. */
    model::MidiFileReader midiReader;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (SequenceView)
};
} // namespace view
