#pragma once

#include "HoverDetector.h"
#include "RangeKnob.h"
#include "data/UndoManager.h"

namespace data
{
class DataValue;
class UndoManager;
} // namespace data

namespace view
{
/** The knob for one setting of several selected items: shows the span of their values and
    moves them all by one offset, each clamped on its own. One transaction per drag and per
    double-click reset. The values and undo manager outlive the binding. */
class QuarnMultiKnob : public juce::Component
{
public:
    QuarnMultiKnob();
    ~QuarnMultiKnob() override;

    /** Ignored entirely when the list holds a null pointer. */
    void setDataValues (const std::vector<data::DataValue*>& values, data::UndoManager* undoManager);
    void clearDataValues();

    void setLabelText (const juce::String& text);
    void setArcColour (juce::Colour colour);

    RangeKnob& getRangeKnob() noexcept { return rangeKnob; }
    const juce::String& getShownText() const noexcept { return dragging ? valueText : label; }
    bool isDragging() const noexcept { return dragging; }
    juce::Rectangle<int> getCaptionArea() const noexcept { return textArea; }
    juce::Rectangle<int> getDialArea() const noexcept { return rangeKnob.getBounds(); }

    void mouseDoubleClick (const juce::MouseEvent& event) override;
    void enablementChanged() override {}
    HoverDetector& getHoverDetector() noexcept { return hoverDetector; }

    void paint (juce::Graphics& g) override;
    void resized() override;

    static constexpr int dialSize = 32;

private:
    void takeSnapshots();
    void dropDestroyedValues();
    void handleDragState (bool isDragging);
    void applyOffset (float offset);

    std::vector<std::pair<data::DataValue*, float>> entries;
    bool dragging = false;
    data::UndoManager* undoManager = nullptr;
    RangeKnob rangeKnob;
    juce::Rectangle<int> textArea;
    juce::String label;
    juce::String valueText;
    juce::Font labelFont;
    HoverDetector hoverDetector { *this };
    data::CallbackHandles hoverHandles, knobHandles, valueHandles;
    data::ScopedTransaction dragStep;
    const char ownerTag = 0;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (QuarnMultiKnob)
};
} // namespace view
