#pragma once

#include "QuarnKnobLookAndFeel.h"
#include "data/CallbackList.h"

namespace view
{
/** A dial that draws a range and turns vertical drags into an offset of that range. */
class RangeKnob : public juce::Component
{
public:
    RangeKnob();
    ~RangeKnob() override;

    void setRange (float low, float high);
    void setArcColour (juce::Colour colour);

    void addOnOffsetChanged (data::CallbackHandles& handles, std::function<void (float)> callback, const void* ownerTag);
    void addOnDragStateChanged (data::CallbackHandles& handles, std::function<void (bool)> callback, const void* ownerTag);

    float getOffset() const noexcept { return offset; }
    const QuarnRangedKnobLookAndFeel& getRangedLookAndFeel() const noexcept { return lookAndFeel; }

    void mouseDown (const juce::MouseEvent& event) override;
    void mouseDrag (const juce::MouseEvent& event) override;
    void mouseUp (const juce::MouseEvent& event) override;
    void enablementChanged() override;
    void paint (juce::Graphics& g) override;
    void resized() override;

    /** A drag of 200 pixels moves the range by the whole sweep. */
    static constexpr float pixelsPerUnit = 200.0f;

private:
    void updateShownRange();

    juce::Colour arcColour { 0xffff00ff };
    float offset = 0.0f;
    float dragStartOffset = -1.0f;
    float low = 0.4f, high = 0.6f;
    QuarnRangedKnobLookAndFeel lookAndFeel;
    juce::Slider slider;
    data::CallbackList<float> offsetChanged;
    data::CallbackList<bool> dragStateChanged;
    const char ownerTag = 0;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (RangeKnob)
};
} // namespace view
