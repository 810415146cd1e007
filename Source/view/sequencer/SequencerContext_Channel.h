#pragma once

#include "SequencerContextBase.h"
#include "SequencerRecordPulse.h"
#include "data/CallbackList.h"
#include "data/UndoManager.h"
#include "model/SequenceReads.h"
#include "view/toolkit/Button.h"
#include "view/toolkit/DropDownSelect.h"
#include "view/toolkit/HelpItem.h"
#include "view/toolkit/IconButton.h"
#include "view/toolkit/ProgressBar.h"
#include "view/toolkit/QuarnKnob.h"
#include "view/toolkit/QuarnMultiKnob.h"

namespace data
{
class UndoManager;
}

namespace model
{
class BrowserModel;
class DrumKit;
class Sample;
class SequenceChannel;
class SequenceClip;
} // namespace model

namespace view
{
/** The context band while channels are selected: generate, clear, cut, copy, paste, nudge
    and rotate the selected channels, titled with the category of the first one's pad and
    tinted with its colour. */
class SequencerContext_Channel final : public SequencerContextBase, public HelpItemSource
{
public:
    SequencerContext_Channel (model::SequenceClip& clip, model::DrumKit* drumKit, model::BrowserModel* browser,
                              data::UndoManager* undoManager);
    ~SequencerContext_Channel() override;

    void resized() override;
    void paint (juce::Graphics& g) override;
    std::vector<std::unique_ptr<HelpItem_Base>> getHelpItems() override;

    /** The value times 100 with one decimal and "%". */
    static juce::String nudgeText (float value);

    const std::vector<model::SequenceChannel*>& getSelectedChannels() const noexcept { return selectedChannels; }
    model::Sample* getFollowedPad() const noexcept { return followedPad; }

    Button& getNewChannelButton() noexcept { return newChannelButton; }
    IconButton& getClearButton() noexcept { return clearButton; }
    IconButton& getBackButton() noexcept { return backButton; }
    IconButton& getCutButton() noexcept { return cutButton; }
    IconButton& getCopyButton() noexcept { return copyButton; }
    IconButton& getPasteButton() noexcept { return pasteButton; }
    DropDownSelect& getGenerationTypeSelect() noexcept { return generationType; }
    QuarnKnob& getNudgeKnob() noexcept { return nudgeKnob; }
    QuarnMultiKnob& getNudgeMultiKnob() noexcept { return nudgeMultiKnob; }
    Button& getRotateLeftButton() noexcept { return rotateLeft; }
    Button& getRotateRightButton() noexcept { return rotateRight; }
    const SequencerRecordPulse& getPulse() const noexcept { return pulse; }

    /** With the browser option, the picked files are read on a job; true from the pick (while the
        browser lists its channels, too) until they are applied. */
    bool isReadingPicks() const noexcept;
    /** Shown under the generation controls while the picks are read long enough to report. */
    const ProgressBar& getPickProgress() const noexcept { return pickProgress; }

    void newChannel();
    void clearChannels();
    void rotate (bool towardsRight);
    void back();
    void cut();
    void copy();
    void paste();
    void chooseGenerationType (int id);

private:
    void selectionChanged (const juce::var& ids);
    void rebuildForSelection();
    void followPad (model::Sample* pad);
    void updateNewChannelButton();
    void pickRandomChannelsFromBrowser();
    void updateAccent();

    model::SequenceClip& clip;
    model::DrumKit* drumKit;
    model::BrowserModel* browser;
    data::UndoManager* undoManager;

    std::vector<model::SequenceChannel*> selectedChannels;
    juce::String currentCategory;
    model::Sample* followedPad = nullptr;

    SequencerRecordPulse pulse;
    juce::Colour accentBase { 0xffffffff };

    IconButton backButton;
    IconButton cutButton, copyButton, pasteButton;
    Button newChannelButton { "New Channel", false, "Generate a new channel sequence or modify the existing one." };
    IconButton clearButton;
    DropDownSelect generationType { 1, 0, "Generation type" };
    QuarnKnob nudgeKnob { 32, "Nudge the Channel notes forward or backwards in time" };
    QuarnMultiKnob nudgeMultiKnob;
    juce::Label rotateLabel;
    Button rotateLeft { {}, false, "Rotate channel notes to the LEFT." };
    Button rotateRight { {}, false, "Rotate channel notes to the RIGHT." };

    juce::Rectangle<int> generationSection, clipboardSection, nudgeSection;

    data::CallbackHandles panelHandles, selectionHandles, padHandles, contentStateHandles;
    /** A pick waiting for the browser to list its channels; it counts as begun. */
    data::CallbackHandles channelsListedHandles;
    bool waitingForChannels = false;
    const char ownerTag = 0;
    ProgressBar pickProgress;
    /** The picks read wait here while another gesture holds its undo step open. */
    std::unique_ptr<data::WhenNoStepOpen> pickApply;
    /** Last, so that it is cancelled before anything its delivery would touch goes. */
    model::SequenceChannelReader channelReader { "Pick random Sequence Channels" };

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (SequencerContext_Channel)
};
} // namespace view
