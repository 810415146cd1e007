/*
 * Draws a low..high span and turns vertical drags into an offset added to both ends. The slider is
 * never added as a child: it only carries the colours, size and enabled state that the
 * look-and-feel is given when paint() calls it directly. A drag reports its start, then each new
 * offset, then its end, and the offset lasts until setRange() resets it.
 */
#include "RangeKnob.h"

#include "view/StyleSheet.h"

namespace view
{
RangeKnob::RangeKnob()
{
    slider.setColour (juce::Slider::rotarySliderOutlineColourId, juce::Colour (style::colours::outline::normal));
    slider.setColour (juce::Slider::rotarySliderFillColourId, arcColour);
    slider.setSliderStyle (juce::Slider::RotaryVerticalDrag);
    slider.setRange (0.0, 1.0, 0.001);
    slider.setTextBoxStyle (juce::Slider::NoTextBox, true, 0, 0);
    slider.setLookAndFeel (&lookAndFeel);
    updateShownRange();
}

RangeKnob::~RangeKnob()
{
    // Detaches the look-and-feel while both it and the slider are still alive.
    slider.setLookAndFeel (nullptr);
}

void RangeKnob::setRange (float newLow, float newHigh)
{
    low = newLow;
    high = newHigh;
    // A new span is a new baseline, so the offset gathered against the old one is dropped.
    offset = 0.0f;
    updateShownRange();
    repaint();
}

void RangeKnob::setArcColour (juce::Colour colour)
{
    arcColour = colour;
    slider.setColour (juce::Slider::rotarySliderFillColourId, colour);
    repaint();
}

void RangeKnob::addOnOffsetChanged (data::CallbackHandles& handles, std::function<void (float)> callback,
                                    const void* owner)
{
    offsetChanged.addToHandleList (handles, std::move (callback), owner);
}

void RangeKnob::addOnDragStateChanged (data::CallbackHandles& handles, std::function<void (bool)> callback,
                                       const void* owner)
{
    dragStateChanged.addToHandleList (handles, std::move (callback), owner);
}

void RangeKnob::updateShownRange()
{
    // Only the drawn ends are limited, not the offset: 0.4..0.6 moved by 0.5 is shown as 0.9..1.
    lookAndFeel.setRange (juce::jmax (low + offset, 0.0f), juce::jmin (high + offset, 1.0f));
}

void RangeKnob::mouseDown (const juce::MouseEvent&)
{
    // A second drag continues from the offset the previous one left.
    dragStartOffset = offset;
    dragStateChanged.call (true, &ownerTag);
}

void RangeKnob::mouseDrag (const juce::MouseEvent& event)
{
    // Upward travel is negative in JUCE, so dragging up raises the offset: 100 pixels up adds 0.5.
    auto o = dragStartOffset - (float) juce::roundToInt ((float) event.getDistanceFromDragStartY()) / pixelsPerUnit;
    // The offset may push the span past an end until its far side reaches the limit. For 0.4..0.6
    // it therefore stays within -0.6..0.6, and 300 pixels up gives 0.6 instead of 1.5.
    if (o + high < 0.0f)
        o = -high;
    if (low + o >= 1.0f)
        o = 1.0f - low;

    // Stored before the callback runs, so getOffset() already agrees with the value being
    // reported.
    offset = o;
    updateShownRange();
    offsetChanged.call (o, &ownerTag);
    repaint();
}

void RangeKnob::mouseUp (const juce::MouseEvent&)
{
    dragStartOffset = -1.0f;
    dragStateChanged.call (false, &ownerTag);
}

void RangeKnob::enablementChanged()
{
    slider.setEnabled (isEnabled());
    repaint();
}

void RangeKnob::paint (juce::Graphics& g)
{
    lookAndFeel.drawRotarySlider (g, 0, 0, getWidth(), getHeight(), 0.0f, QuarnKnobLookAndFeel::startAngle,
                                  QuarnKnobLookAndFeel::endAngle, slider);
}

void RangeKnob::resized()
{
    slider.setBounds (getLocalBounds());
    lookAndFeel.setKnobArea (getLocalBounds());
}
} // namespace view
