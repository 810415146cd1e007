/*
 * Splits its height into a caption strip at the bottom and an area above for the control it owns.
 * Changing the control or the strip's height runs the layout again directly, since the component's
 * own bounds have not changed.
 */
#include "view/toolkit/LabeledControl.h"

#include "view/StyleSheet.h"

namespace view
{
namespace
{
constexpr juce::uint8 disabledCaptionAlpha = 0x4c;
constexpr float captionHeight = 16.0f;
constexpr int compactLabelHeight = 10;
} // namespace

LabeledControl::LabeledControl()
{
    label.setFont (style::fonts::panel (captionHeight));
    label.setJustificationType (juce::Justification::centredBottom);
    // A scale of 1 forbids squeezing the letters of a long caption to fit.
    label.setMinimumHorizontalScale (1.0f);
    label.setInterceptsMouseClicks (false, false);
    // Clicks on the empty area fall through to what lies behind, while the control still gets its
    // own.
    setInterceptsMouseClicks (false, true);
    setBufferedToImage (true);
    addAndMakeVisible (label);
    // Gives the caption its first colour.
    enablementChanged();
}

void LabeledControl::setText (const std::string& text)
{
    label.setText (juce::String (text), juce::dontSendNotification);
    setTitle (label.getText());
}

void LabeledControl::setControl (std::unique_ptr<juce::Component> newControl, Layout newLayout)
{
    // A null control with a layout removes the current control; only two nulls are ignored.
    if (newControl == nullptr && newLayout == nullptr)
        return;

    // Detached while still alive, as the assignment below destroys the old control.
    if (control != nullptr)
        removeChildComponent (control.get());
    control = std::move (newControl);
    layout = std::move (newLayout);
    if (control != nullptr)
        addAndMakeVisible (*control);
    resized();
}

void LabeledControl::setLabelJustification (juce::Justification justification)
{
    if (label.getJustificationType() == justification)
        return;
    label.setJustificationType (justification);
    label.repaint();
}

void LabeledControl::setCompactLabel()
{
    labelHeight = compactLabelHeight;
    resized();
}

void LabeledControl::enablementChanged()
{
    const auto colour = juce::Colour (style::colours::text::primary);
    label.setColour (juce::Label::textColourId, isEnabled() ? colour : colour.withAlpha (disabledCaptionAlpha));
    repaint();
}

void LabeledControl::resized()
{
    const auto w = getWidth(), h = getHeight();
    // At height 60 with a 16 pixel strip the caption starts at 44 and the control gets the 44
    // pixels above it.
    label.setBounds (0, h - labelHeight, w, juce::jmax (labelHeight, 0));
    if (control == nullptr)
        return;
    // Clamped so that a component lower than its caption gives the control height 0, not a
    // negative one.
    const juce::Rectangle<int> area (0, 0, w, juce::jmax (h - labelHeight, 0));
    control->setBounds (layout != nullptr ? layout (area) : area);
}
} // namespace view
