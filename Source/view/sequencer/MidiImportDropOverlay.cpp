/*
 * Draws a drop hint, with an icon between a title and a line of help, and fades it in and out. One
 * tween value drives the whole effect: step() copies it to the opacities and calls resized(),
 * which shifts the labels away from the icon while the value is below 1. The overlay makes itself
 * visible on the first step above 0 and hides itself when a fade ends at 0.
 */
#include "MidiImportDropOverlay.h"

#include "view/StyleSheet.h"

namespace view
{
namespace
{
constexpr float fadeSpeed = 3.3333f;
constexpr int iconSize = 100;

const char* const midiFileSvg = R"(<svg xmlns="http://www.w3.org/2000/svg" viewBox="0 0 100 100">)"
                                R"(<path fill="#d0d2d6" d="M22 6h40l20 20v68H22zm4 4v80h52V28H60V10zm38 2v12h12z"/>)"
                                R"(<path fill="#d0d2d6" d="M32 44h36v30H32zm4 4v22h5V58h3v12h4V58h3v12h4V58h3v12h4V58h3v12h1V48z"/></svg>)";
} // namespace

MidiImportDropOverlay::MidiImportDropOverlay()
{
    setInterceptsMouseClicks (false, false);
    shadow.setShadowProperties (juce::DropShadow (juce::Colour (style::colours::shade::glow), 4, {}));

    title.setText ("Import MIDI File...", juce::dontSendNotification);
    title.setFont (style::fonts::panel (60.0f));
    hint.setText ("Root note will be auto-detected.\nTo force-load as General MIDI hold <SHIFT> when dropping your file.",
                  juce::dontSendNotification);
    hint.setFont (style::fonts::main (24.0f));
    for (auto* label : { &title, &hint })
    {
        label->setJustificationType (juce::Justification::centred);
        label->setColour (juce::Label::textColourId, juce::Colour (style::colours::text::primary));
        label->setComponentEffect (&shadow);
        addAndMakeVisible (*label);
    }

    // If the drawing cannot be made, icon stays null; the checks here and in resized() then leave
    // the overlay with its text alone.
    if (const auto xml = juce::parseXML (juce::String (midiFileSvg)))
        icon = juce::Drawable::createFromSVG (*xml);
    if (icon != nullptr)
        iconHolder.addAndMakeVisible (*icon);
    iconHolder.setComponentEffect (&shadow);
    addAndMakeVisible (iconHolder);
}

MidiImportDropOverlay::~MidiImportDropOverlay()
{
    // A JUCE component keeps a plain pointer to its effect and does not own it, so the children
    // let go of the shared shadow before the members are destroyed.
    for (auto* child : { static_cast<juce::Component*> (&title), static_cast<juce::Component*> (&hint), &iconHolder })
        child->setComponentEffect (nullptr);
}

void MidiImportDropOverlay::fadeIn()
{
    fade.animateToAtSpeed (1.0f, fadeSpeed, [this] (float& v) { step (v); },
                           [this] (float&)
                           {
                               title.setAlpha (1.0f);
                               hint.setAlpha (1.0f);
                           });
}

void MidiImportDropOverlay::fadeOut()
{
    fade.animateToAtSpeed (0.0f, fadeSpeed, [this] (float& v) { step (v); },
                           [this] (float& v)
                           {
                               // Hides the overlay only at 0; resized() then leaves the labels at
                               // their furthest shift, where the next fade in starts.
                               if (v == 0.0f)
                               {
                                   setVisible (false);
                                   resized();
                               }
                               title.setAlpha (1.0f);
                               hint.setAlpha (1.0f);
                           });
}

void MidiImportDropOverlay::step (float value)
{
    if (! isVisible() && value > 0.0f)
        setVisible (true);
    setAlpha (value);
    // The labels are children, so their opacity multiplies with the overlay's own: at 0.5 they
    // show at 0.25 and appear later than the background.
    title.setAlpha (value);
    hint.setAlpha (value);
    resized();
}

void MidiImportDropOverlay::resized()
{
    const auto iconBounds = juce::Rectangle<int> (getWidth() / 2 - iconSize / 2, getHeight() / 2 - iconSize / 2, iconSize, iconSize);
    iconHolder.setBounds (iconBounds);
    if (icon != nullptr)
        icon->setTransformToFit (iconHolder.getLocalBounds().toFloat(), juce::RectanglePlacement::centred);

    const float t = fade.getValue();
    // The square makes the labels slow down as they arrive: the shift is 100 px at 0, 25 px at 0.5
    // and none at 1.
    const int slide = t < 1.0f ? (int) ((1.0f - t) * (1.0f - t) * 100.0f) : 0;
    // A title 60 px high that starts 90 px above the icon leaves a gap of 30 px, the same as below
    // the icon.
    title.setBounds (0, iconBounds.getY() - 90 - slide, getWidth(), 60);
    hint.setBounds (0, iconBounds.getBottom() + 30 + slide, getWidth(), 60);
}

void MidiImportDropOverlay::paint (juce::Graphics& g)
{
    const auto centre = getLocalBounds().getCentre().toFloat();
    // The radial gradient runs from the centre to the top left corner, so the dark colour is
    // reached just at the corners.
    g.setGradientFill (juce::ColourGradient (juce::Colour (style::colours::panel::body), centre, juce::Colour (style::colours::background::dark), { 0.0f, 0.0f }, true));
    g.fillAll();
    g.setColour (juce::Colour (style::colours::text::primary).withAlpha ((juce::uint8) 0x80));
    g.drawRect (getLocalBounds(), 1);
}
} // namespace view
