#pragma once

#include "ChannelEditorBase.h"
#include "PianoRollEditor.h"
#include "SequenceLengthHandle.h"
#include "data/CallbackList.h"
#include "data/UndoManager.h"
#include "view/PopupLookAndFeel.h"
#include "view/SharedThumbnailCache.h"
#include "view/toolkit/Button.h"
#include "view/toolkit/HelpItem.h"
#include "view/toolkit/HoverDetector.h"
#include "view/toolkit/IconButton.h"
#include "view/toolkit/MinimiseMaximiseIndicator.h"
#include "view/toolkit/Tween.h"

#include <memory>

namespace data
{
class DataValue;
class UndoManager;
} // namespace data

namespace model
{
class Application;
class Automation;
class ClipPlayer;
class DrumKit;
class Sample;
class SequenceChannel;
class SequenceClip;
} // namespace model

namespace view
{
class DrumComponent;

/** One row of the sequencer: a header with lock, randomize, category, mute and solo, the
    channel's step lane with an optional automation lane below it, and the handle that sets
    the channel's own length. Selection, and actions that may cover several rows, belong to
    the panel, its Owner; the row sends a change message as it expands or collapses. */
class SequenceChannel final : public juce::Component,
                              public juce::ChangeBroadcaster,
                              public juce::DragAndDropTarget,
                              public HelpItemSource
{
public:
    static constexpr int headerWidth = 80;
    static constexpr int padWidth = 60;

    /** The panel that holds the rows: it owns the selection, so a row's clicks and the actions
        that may cover several rows go to it. */
    class Owner
    {
    public:
        virtual ~Owner() = default;
        virtual void channelClicked (SequenceChannel& row, juce::ModifierKeys modifiers) = 0;
        virtual void setChannelsLocked (bool locked, bool includeSelection, model::SequenceChannel& channel) = 0;
        virtual void clearChannelNotes (bool includeSelection, model::SequenceChannel& channel) = 0;
        virtual void loadRandomSequence (bool includeSelection, model::SequenceChannel& channel) = 0;
    };

    SequenceChannel (Owner& panel, model::SequenceChannel& channel, model::ClipPlayer& clipPlayer,
                     model::SequenceClip& clip, model::DrumKit& drumKit, data::DataValue* alwaysVelocityEdit,
                     data::UndoManager* undoManager);
    ~SequenceChannel() override;

    void setSelected (bool selected, bool allowExpand);
    void setHighlighted (bool highlighted);
    model::SequenceChannel& getModelChannel() const noexcept { return channel; }
    float getExpandedAmount() const noexcept { return expansion.getValue(); }
    bool isSelected() const noexcept { return selected; }
    bool isExpanded() const noexcept { return expanded; }

    void mouseDown (const juce::MouseEvent&) override {}
    void mouseDrag (const juce::MouseEvent&) override {}
    void mouseUp (const juce::MouseEvent& event) override;
    void paint (juce::Graphics& g) override;
    void paintOverChildren (juce::Graphics& g) override;
    void resized() override;

    bool isInterestedInDragSource (const SourceDetails& details) override;
    void itemDragEnter (const SourceDetails& details) override;
    void itemDragExit (const SourceDetails& details) override;
    void itemDropped (const SourceDetails& details) override;
    bool shouldDrawDragImageWhenOver() override { return true; }

    std::vector<std::unique_ptr<HelpItem_Base>> getHelpItems() override;

    /** Loads channel `index` of a stored sequence; silent on any failure. */
    void loadChannelFromBrowser (const juce::var& description);
    /** Every channel of the clip back to the clip's length, in one undo step. */
    void resetAllLengths();
    /** While the panel loads random patterns, the randomize icon dims and takes no clicks. */
    void showRandomizeBusy (bool busy);
    /** The handle's snap: the x to place it at for a mouse x, writing the new length. */
    int lengthHandleDragTo (int mouseX);

    PianoRollEditor& getNoteEditor() noexcept { return *noteEditor; }
    SequenceLengthHandle& getLengthHandle() noexcept { return lengthHandle; }
    Button& getMuteButton() noexcept { return muteButton; }
    juce::Label& getCategoryLabel() noexcept { return categoryLabel; }
    Button& getSoloButton() noexcept { return soloButton; }
    IconButton& getLockButton() noexcept { return lockButton; }
    IconButton& getRandomizeButton() noexcept { return randomizeButton; }
    juce::String getLabelText() const { return categoryLabel.getText(); }
    juce::Colour getChannelColour() const noexcept { return channelColour; }
    int getNumLanes() const noexcept { return (int) lanes.size(); }
    ChannelEditorBase* getLane (int index) const { return lanes[(size_t) index].get(); }
    juce::Rectangle<int> getLaneArea() const noexcept { return laneArea; }
    int getChannelSteps() const noexcept { return channelSteps; }
    /** The target pad's compact drum pad; none without a target or outside an application. */
    DrumComponent* getPad() const noexcept { return pad.get(); }
    float getPadReveal() const noexcept { return padReveal.getValue(); }

private:
    // First, so that the pad drawing its thumbnail goes before it.
    juce::SharedResourcePointer<SharedThumbnailCache> thumbnails;

    // Construction, by concern.
    void setUpHeaderButtons();
    void setUpIndicatorAndLabel();
    void setUpMuteAndSolo();
    void setUpNoteEditor();
    void setUpLengthHandle();
    void followPlayer();
    void followHover();
    void followClip();
    void followChannel();
    void followApplication();

    // What the row writes into the models; each of the user's edits is one undo step.
    void writeMute (bool muted);
    void writeSolo (bool soloed);
    void beginLengthStep();
    void endLengthStep();
    void reportHoveredPad (bool hovered);

    void bindTarget (int index);
    void showPlayhead();
    void recomputeColour();
    void placeLengthHandle();
    void layOutLanes();
    void updateHoverVisuals();
    void updateIconAlphas();
    void setAutomation (int id);
    void showModulator (int id);
    void dropAutomationLanes();
    void applyEditMode();
    void showLengthMenu();
    void replacePad();
    void revealPad (bool shouldReveal, bool animate);
    int padOffset() const noexcept;

    Owner& panel;
    model::SequenceChannel& channel;
    model::ClipPlayer& clipPlayer;
    model::SequenceClip& clip;
    model::DrumKit& drumKit;
    data::DataValue* alwaysVelocityEditValue;
    data::UndoManager* undoManager;
    model::Application* application;

    model::Sample* targetSample = nullptr;
    int targetIndex = -2;
    model::Automation* currentAutomation = nullptr;
    juce::uint32 colourValue = 0xffffffff;
    bool hasOwnColour = false, padMuted = false, silencedBySolo = false, notesMuted = false, padHasAudio = false;
    bool alwaysVelocityEdit = false;
    juce::Colour channelColour { 0xffffffff };
    juce::Rectangle<int> laneArea;
    double clipLength = -1.0, stepsPerBeat = -1.0, channelLength = -1.0;
    int channelSteps = 0;
    bool selected = false, expanded = false, highlighted = false, dragOver = false;

    Tween<float> padReveal { *this }, headerHover { *this }, highlight { *this }, selection { *this }, expansion { *this };

    IconButton randomizeButton;
    IconButton lockButton;
    MinimiseMaximiseIndicator indicator { 0 };
    juce::Label categoryLabel;
    Button muteButton { "M", true, "Mute channel" };
    Button soloButton { "S", true, "Solo channel" };
    std::vector<std::unique_ptr<ChannelEditorBase>> lanes;
    PianoRollEditor* noteEditor = nullptr;
    SequenceLengthHandle lengthHandle;
    std::unique_ptr<DrumComponent> pad;
    std::unique_ptr<juce_look_and_feels::PopupLookAndFeel> menuLook;
    HoverDetector hoverDetector { *this };

    data::CallbackHandles ownHandles, targetHandles, automationHandles, settingHandles, buttonHandles, applicationHandles;
    data::ScopedTransaction lengthStep;
    const char ownerTag = 0;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (SequenceChannel)
};
} // namespace view
