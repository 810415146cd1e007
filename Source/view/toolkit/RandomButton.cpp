/*
 * Joins an icon button, a flash overlay and a read-only caption into one clickable control. A
 * click on the icon reaches two handlers registered here, one forwarding to onClick and one
 * starting the flash, while a release that began on the caption is handed to the icon button.
 * Hovering runs a tween whose value drives both the picture's inset in resized() and the caption's
 * colour.
 */
#include "view/toolkit/RandomButton.h"

#include "view/StyleSheet.h"

namespace view
{
namespace
{
constexpr float captionFontHeight = 16.0f;
constexpr float hoverSpeed = 5.0f;
constexpr float idleInset = 0.05f;
constexpr float flashTime = 1.0f;

// The colour id covers text added later and applyColourToAllText covers text already present, so
// recolouring a filled caption needs both.
void colourCaption (juce::TextEditor& caption, juce::Colour colour)
{
    caption.setColour (juce::TextEditor::textColourId, colour);
    caption.applyColourToAllText (colour);
}
} // namespace

RandomButton::RandomButton (const juce::String& captionText, std::unique_ptr<juce::Drawable> picture, const juce::String& tooltip)
    : iconButton (std::make_unique<IconButton> (std::move (picture), tooltip)), overlay (std::make_unique<ButtonOverlay>())
{
    setTitle (tooltip.isNotEmpty() ? tooltip : captionText);

    caption.setJustification (juce::Justification (juce::Justification::horizontallyCentred | juce::Justification::top));
    // Font and colour are set before setText because a TextEditor applies them to text as it is
    // inserted.
    caption.setFont (style::fonts::panel (captionFontHeight));
    colourCaption (caption, juce::Colour (style::colours::text::primary));
    caption.setColour (juce::TextEditor::backgroundColourId, juce::Colours::transparentBlack);
    caption.setColour (juce::TextEditor::outlineColourId, juce::Colours::transparentBlack);
    caption.setColour (juce::TextEditor::focusedOutlineColourId, juce::Colours::transparentBlack);
    // Lets clicks on the caption fall through to this component, where mouseUp() handles them.
    caption.setInterceptsMouseClicks (false, false);
    caption.setMultiLine (true, true);
    caption.setReadOnly (true);
    caption.setText (captionText, false);
    addAndMakeVisible (caption);

    iconButton->setToggleable (false);
    addAndMakeVisible (*iconButton);
    iconButton->addOnClick (handles, [this] (bool state) {
        if (onClick)
            onClick (state);
    });

    // The overlay is added after the icon and so lies on top of it; it must let the mouse through
    // or the icon would get no clicks.
    overlay->setInterceptsMouseClicks (false, false);
    addAndMakeVisible (*overlay);
    iconButton->addOnClick (handles, [this] (bool state) {
        if (state)
            flash();
    });

    hoverTween.setValue (0.0f);
    hoverDetector.addOnHoverChanged (handles, [this] (bool hovered) { hoverChanged (hovered); });
}

RandomButton::~RandomButton()
{
    // The callbacks capture this, so they are dropped while the members they use still exist.
    handles.clear();
}

void RandomButton::flash()
{
    overlay->getColourTween().start (juce::Colour (ButtonOverlay::flashColour), juce::Colour (ButtonOverlay::hiddenColour),
                                     flashTime, [this] (juce::Colour& c) {
                                         overlay->setIconColour (c);
                                         overlay->getIcon().repaint();
                                     });
}

void RandomButton::hoverChanged (bool hovered)
{
    hoverTween.animateToAtSpeed (hovered ? 1.0f : 0.0f, hoverSpeed, [this] (float& v) {
        // The inset is computed from the tween's current value, so each step has to lay out the
        // picture again.
        resized();
        colourCaption (caption, juce::Colour (style::colours::text::primary).interpolatedWith (juce::Colour (style::colours::text::highlight), v));
        caption.repaint();
    });
}

void RandomButton::mouseUp (const juce::MouseEvent& event)
{
    // JUCE sends the release to the component that was pressed, so the pointer may have left;
    // releasing outside the bounds cancels the click.
    if (event.eventComponent == this && getLocalBounds().contains (event.getPosition()) && isEnabled())
        iconButton->pressFromCaption();
}

void RandomButton::resized()
{
    const auto w = getWidth(), h = getHeight();
    // At width 100 the idle inset is 5 and the picture 90 wide; fully hovered they are 0 and 100.
    const auto inset = static_cast<int> ((1.0f - hoverTween.getValue()) * idleInset * static_cast<float> (w));
    const auto side = juce::jmax (0, w - 2 * inset);
    iconButton->setBounds (inset, inset, side, side);
    overlay->setBounds (inset, inset, side, side);
    // Starts below the full w by w square rather than below the inset picture, so the caption
    // stays put while the picture grows.
    caption.setBounds (0, w, w, juce::jmax (0, h - w));
}
} // namespace view
