/*
 * Draws a clickable tab and animates its selection. A press reports the tab's index to the
 * registered callbacks; it does not select the tab, so a listener has to call setSelected(). That
 * flips the flag at once and moves selectTween towards 0 or 1. The tween value then drives the
 * look: updateColours() pushes the blended colour into the label and icon, and paint() reads the
 * same value for background, lines and marker.
 */
#include "TabButton.h"

namespace view
{
namespace
{
constexpr int markerWidth = 6;
}

TabButton::TabButton (int indexToUse, const juce::String& caption, const juce::Font& font,
                      std::unique_ptr<juce::Drawable> drawable)
    : index (indexToUse), label (juce::String(), caption), icon (std::move (drawable), false)
{
    label.setFont (font);
    label.setJustificationType (juce::Justification::centredLeft);
    // Label and icon let clicks through, so mouseDown() fires wherever the tab is pressed.
    label.setInterceptsMouseClicks (false, false);
    addAndMakeVisible (label);

    icon.setInterceptsMouseClicks (false, false);
    addAndMakeVisible (icon);

    setTitle (caption);
    selectTween.setValue (0.0f);
    updateColours();
}

void TabButton::setColours (const Colours& newColours)
{
    colours = newColours;
    updateColours();
}

void TabButton::setSelected (bool shouldBeSelected, bool immediately)
{
    if (shouldBeSelected == selected)
        return;

    selected = shouldBeSelected;
    const auto target = selected ? 1.0f : 0.0f;
    if (immediately)
    {
        selectTween.setValue (target);
        updateColours();
        return;
    }

    // Each step must go through updateColours(), since the label and icon hold their own colours
    // and a plain repaint would leave these stale.
    selectTween.animateToAtSpeed (target, selectSpeed, [this] (float&) { updateColours(); });
}

void TabButton::addOnClicked (data::CallbackHandles& handles, std::function<void (int)> callback, const void* ownerTag)
{
    onClicked.addToHandleList (handles, std::move (callback), ownerTag);
}

void TabButton::updateColours()
{
    const auto c = colours.text.interpolatedWith (colours.selectedText, selectTween.getValue());
    label.setColour (juce::Label::textColourId, c);
    icon.setColour (0, c);
    repaint();
}

void TabButton::mouseDown (const juce::MouseEvent&)
{
    if (! selected)
        onClicked.call (index, this);
}

void TabButton::resized()
{
    const auto w = getWidth();
    const auto h = getHeight();
    // For a 100 x 30 tab: a is 86, the label is 57 x 24 at (10, 3), rest is 27 and side 18, so the
    // icon lands at (71, 6), centred in the space right of the label.
    const auto a = juce::jmax (w - 14, 0);
    const auto labelWidth = juce::jmax ((int) ((float) a * 0.67f), 0);
    const auto labelHeight = juce::jmax (h - 6, 0);
    label.setBounds (10, 3, labelWidth, labelHeight);

    const auto rest = juce::jmax (a + 8 - (10 + labelWidth), 0);
    const auto side = juce::jmin ((int) ((float) rest / 1.5f), labelHeight);
    icon.setBounds (10 + labelWidth + rest / 2 - side / 2, labelHeight / 2 - side / 2 + 3, side, side);
}

void TabButton::paint (juce::Graphics& g)
{
    const auto t = selectTween.getValue();
    g.fillAll (colours.background.interpolatedWith (colours.selectedBackground, t));

    if (t <= 0.0f)
        return;

    const auto w = (float) getWidth();
    const auto h = (float) getHeight();
    // The lines fade in as they grow: at t = 0.5 an opaque line colour gets alpha 128 and half the
    // width, and the marker is 3 pixels wide.
    const auto lineAlpha = juce::jmin (255, juce::roundToInt ((float) colours.line.getAlpha() * t));
    g.setColour (colours.line.withAlpha ((juce::uint8) lineAlpha));
    g.fillRect (juce::Rectangle<float> (0.0f, 0.0f, w * t, 1.0f));
    g.fillRect (juce::Rectangle<float> (0.0f, h - 1.0f, w * t, 1.0f));

    g.setColour (colours.selectedText);
    g.fillRect (0, 0, (int) (t * (float) markerWidth), getHeight());
}
} // namespace view
