#pragma once

#include "data/CallbackList.h"
#include "view/toolkit/Icon.h"
#include "view/toolkit/IconButton.h"
#include "view/toolkit/LabeledControl.h"
#include "view/toolkit/TooltipSource.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <unordered_map>
#include <vector>

namespace model
{
class Sample;
}

namespace view
{
/** Lets the user drag the selected pads' sample files out of the plug-in; samples kept inside
    pack files are first extracted to their own files. Message thread only. */
class DragSampleBox : public juce::Component, public TooltipSource
{
public:
    static constexpr int nothingToDrag = 0;
    static constexpr int needsExtraction = 1;
    static constexpr int readyToDrag = 2;

    static const juce::String dragTooltip;
    static const juce::String extractTooltip;

    DragSampleBox();
    ~DragSampleBox() override;

    void setSamples (const std::vector<model::Sample*>& samples);
    void setGridCaption (bool grid);
    /** Extracts the bound pack samples that are not extracted yet; silent on failure. */
    void extract();

    /** The description a drag carries: "content_type" and the files ordered by pad index. */
    juce::var createDragDescription() const;

    int getMode() const noexcept { return mode; }
    bool isDragging() const noexcept { return dragging; }
    LabeledControl& getDragControl() noexcept { return dragControl; }
    LabeledControl& getExtractControl() noexcept { return extractControl; }
    IconButton& getExtractButton() noexcept { return *extractButton; }
    Icon& getDragIcon() noexcept { return *dragIcon; }

    /** Shows the drag control as a ready box does, for the drag picture. */
    void showAsReady();

    void mouseDrag (const juce::MouseEvent& event) override;
    void mouseUp (const juce::MouseEvent& event) override;
    void enablementChanged() override;
    void resized() override;

private:
    struct SampleState
    {
        bool valid = false;
        bool needsExtraction = false;
    };

    void updateSampleState (model::Sample* sample);
    void setMode (int newMode);
    void applyEnablement();

    int mode = nothingToDrag;
    bool dragging = false;
    std::unique_ptr<Icon> dragIcon;
    std::unique_ptr<IconButton> extractButton;
    LabeledControl dragControl;
    LabeledControl extractControl;
    std::vector<model::Sample*> samples;
    std::unordered_map<model::Sample*, SampleState> sampleStates;
    data::CallbackHandles buttonHandles, sampleHandles;
    const char ownerToken = 0;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (DragSampleBox)
};
} // namespace view
