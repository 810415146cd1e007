#pragma once

#include "data/CallbackList.h"
#include "model/DroppedFileAnalysis.h"
#include "model/analysis/LibraryData.h"
#include "view/toolkit/HelpItem.h"
#include "view/toolkit/HoverDetector.h"
#include "view/toolkit/IconButton.h"
#include "view/toolkit/Tween.h"

#include <juce_audio_utils/juce_audio_utils.h>

namespace analysis
{
struct LibrarySample;
}

namespace data
{
class UndoManager;
}

namespace model
{
class Application;
class DrumKit;
class Map;
class Sample;
} // namespace model

namespace view
{
/** One pad of the drum kit: shows the start of its sample as a waveform in the sample's
    colour, selects, plays, mutes and solos with the mouse, clears with Delete, locks and
    randomises through two small buttons, accepts drops of map points, pads, browser samples
    and audio files, and drags the selected pads' samples out. Message thread only. */
class DrumComponent : public juce::Component,
                      public juce::ChangeListener,
                      public juce::DragAndDropTarget,
                      public juce::FileDragAndDropTarget,
                      public HelpItemSource
{
public:
    /** The border of a pad, drawn over its waveform; lets every click through. */
    class Outline : public juce::Component
    {
    public:
        Outline();

        void setColour (juce::Colour newColour);
        void setAlert (bool shouldAlert);
        void setCornerRadius (float radius);
        void setThickness (float newThickness);

        juce::Colour getColour() const noexcept { return colour; }
        bool isAlert() const noexcept { return alert; }
        float getCornerRadius() const noexcept { return cornerRadius; }
        float getThickness() const noexcept { return thickness; }

        void paint (juce::Graphics& g) override;

        Tween<float> selectedAmount { *this };
        Tween<float> hoveredAmount { *this };
        Tween<float> highQualityAmount { *this };

    private:
        juce::Colour colour;
        bool alert = false;
        float cornerRadius = 0.0f;
        float thickness = 4.0f;
    };

    DrumComponent (model::Sample* sample, model::DrumKit* kit, model::Application* application,
                   data::UndoManager* undoManager, juce::AudioThumbnailCache* thumbnailCache);
    ~DrumComponent() override;

    /** The sequencer rows' look: smaller buttons and label, no badges. Only the first call acts. */
    void setCompact();

    void setSelected (bool shouldBeSelected, bool writeToKit);
    void setHovered (bool shouldBeHovered, bool writeToKit);

    /** The pad's position among the kit's samples; -1 when it is not one of them. */
    int getPadIndex() const;

    model::Sample* getSample() const noexcept { return sample; }
    bool isSelected() const noexcept { return selected; }
    bool isHovered() const noexcept { return hovered; }
    bool isMissing() const noexcept { return missing; }
    bool isLowQuality() const noexcept { return lowQuality; }
    bool isCompact() const noexcept { return compact; }
    bool isDragOver() const noexcept { return dragOver; }
    const juce::String& getLabelText() const noexcept { return labelText; }
    juce::Colour getDisplayColour() const noexcept { return displayColour; }
    juce::Colour getDropColour() const noexcept { return dropColour; }
    int getSoloState() const noexcept { return soloState; }
    bool isReversed() const noexcept { return reversed; }
    Outline& getOutline() noexcept { return outline; }
    IconButton& getLockButton() noexcept { return *lockButton; }
    IconButton& getRandomizeButton() noexcept { return *randomizeButton; }
    const juce::AudioThumbnail& getThumbnail() const noexcept { return thumbnail; }
    model::Map* getCurrentMap() const noexcept { return currentMap; }

    Tween<float>& getHoverAmount() noexcept { return hoverAmount; }
    Tween<float>& getDimAmount() noexcept { return dimAmount; }
    Tween<float>& getFlash() noexcept { return flash; }
    Tween<float>& getLoadProgress() noexcept { return loadProgress; }
    Tween<float>& getDropHighlight() noexcept { return dropHighlight; }
    Tween<float>& getClearHighlight() noexcept { return clearHighlight; }

    // Drops, usable without a drag (the drop overrides call them).
    void assignMapSample (int mapIndex, bool select);
    void assignSampleFileDescription (const juce::var& description);
    void copyOrSwapFromPad (model::Sample* source, bool copy);
    /** Drops audio files as a drop with the given modifiers would: they are analysed on a
        worker, then placed as one undo step. */
    void dropFiles (const juce::StringArray& files, juce::ModifierKeys modifiers);
    /** True while dropped files are still being analysed. */
    bool isAnalysingDroppedFiles() const noexcept { return dropAnalysis.isRunning(); }
    /** How far a long analysis of dropped files has got, as the pad's loading ring shows it;
        below zero while none shows. */
    float getDropProgress() const noexcept { return dropProgress; }
    juce::StringArray filterAudioFiles (const juce::StringArray& files);
    /** The paths named as audio that are no regular files (a device, a FIFO): never opened, but
        a drop of them says why nothing came of it. */
    juce::StringArray findUnreadableAudioFiles (const juce::StringArray& files);

    /** The description the pad hands out when the user drags from it; void when there is
        nothing to drag. */
    juce::var createDragDescription() const;

    void mouseDown (const juce::MouseEvent& event) override;
    void mouseDrag (const juce::MouseEvent& event) override;
    void mouseUp (const juce::MouseEvent& event) override;
    void paint (juce::Graphics& g) override;
    bool keyPressed (const juce::KeyPress& key) override;
    void resized() override;

    void changeListenerCallback (juce::ChangeBroadcaster* source) override;
    std::vector<std::unique_ptr<HelpItem_Base>> getHelpItems() override;

    bool isInterestedInDragSource (const SourceDetails& details) override;
    void itemDragEnter (const SourceDetails& details) override;
    void itemDragExit (const SourceDetails& details) override;
    void itemDropped (const SourceDetails& details) override;
    bool shouldDrawDragImageWhenOver() override { return true; }

    bool isInterestedInFileDrag (const juce::StringArray& files) override;
    void fileDragEnter (const juce::StringArray& files, int x, int y) override;
    void fileDragExit (const juce::StringArray& files) override;
    void filesDropped (const juce::StringArray& files, int x, int y) override;

private:
    using DroppedFile = model::DroppedFileAnalysis::DroppedFile;

    using Refusals = model::DroppedFileAnalysis::Refusals;

    void placeDroppedFiles (const std::vector<DroppedFile>& analysed, bool byCategory, bool several, Refusals refused);
    void sayRefused (const Refusals& refused);
    void createButtons();
    void subscribe();
    void onActiveLayout (const juce::var& value);
    void updateLabel();
    void onColour (const juce::var& value);
    void onLoadProgress (const juce::var& value);
    void onSamplePath (const juce::var& value);
    void updateDimming();
    void evaluateSelection (const juce::var& value);
    void applyHover (bool shouldBeHovered);
    void onMouseHover();
    void updateButtonVisibility (bool animate);
    void onLockClicked (bool locked);
    void onRandomizeClicked (bool clicked);
    void startFlash();
    void clearThumbnail();
    void fillThumbnailFromBuffer();
    void grabFocusIfShowing();
    void writeSelection (const juce::Array<int>& selection, const void* sender);
    void triggerAndHighlight();
    void animateDropHighlight (float target, float speed);
    void setDropHighlightOnSiblings (float target);
    void startDragOut();
    void drawWaveform (juce::Graphics& g);
    bool isMapSelect() const;
    bool isAutoGainOn() const;
    bool hasContent() const;

    model::Sample* sample;
    model::DrumKit* kit;
    model::Application* application;
    data::UndoManager* undoManager;
    model::Map* currentMap = nullptr;

    bool constructing = true;
    juce::String labelText;
    juce::Font labelFont;
    juce::Font badgeFont;
    Tween<float> hoverAmount { *this };
    Outline outline;
    bool hovered = false;
    std::unique_ptr<IconButton> lockButton, randomizeButton;
    bool gridLayout = false;
    bool denseGrid = false;
    bool buttonsAllowed = true;
    bool compact = false;
    juce::Colour displayColour;
    juce::Colour sampleColour;
    bool muted = false;
    Tween<float> dimAmount { *this };
    int soloState = 0;
    juce::AudioFormatManager formatManager;
    juce::AudioThumbnail thumbnail;
    float flashDuration = 0.3f;
    Tween<float> flash { *this };
    juce::Image mask;
    bool missing = false;
    Tween<float> loadProgress { *this };
    bool lowQuality = false;
    bool selected = false;
    HoverDetector hoverDetector { *this };
    bool dragOver = false;
    juce::Colour dropColour { 0x00000000 };
    Tween<float> dropHighlight { *this };
    Tween<float> clearHighlight { *this };
    bool dragStarted = false;
    bool reversed = false;
    float dropProgress = -1.0f;
    data::CallbackHandles modelSubscriptions, buttonSubscriptions;
    const char ownerTag = 0;
    /** Last, so that it is cancelled before anything its delivery would touch goes. */
    model::DroppedFileAnalysis dropAnalysis;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (DrumComponent)
};
} // namespace view
