/*
 * Draws a nearly opaque sheet with a package icon in its middle and a caption below it. The
 * constructor builds the drawing and fixes the caption's size once, and resized then only
 * positions the two.
 */
#include "InstallLocalExpansionOverlay.h"

#include "view/StyleSheet.h"

namespace view
{
namespace
{
// The alpha of 0xe6 is 230 of 255, about 90 %, so what lies beneath still shows faintly.
constexpr juce::uint32 overlayColour = 0xe61e1f23;
constexpr int iconSide = 160;
constexpr int labelGap = 20;

// 300 by 300 units, one colour: a package box with an arrow dropping into it.
std::unique_ptr<juce::Drawable> makePackageDrawing()
{
    juce::Path outline;
    outline.addRoundedRectangle (40.0f, 150.0f, 220.0f, 130.0f, 16.0f);
    outline.startNewSubPath (40.0f, 200.0f);
    outline.lineTo (260.0f, 200.0f);
    juce::Path p;
    // Turns the 14 unit wide lines into a filled shape, so the box and the solid arrow share one
    // path and one fill.
    juce::PathStrokeType (14.0f).createStrokedPath (p, outline);
    p.addRectangle (135.0f, 10.0f, 30.0f, 110.0f);
    p.addTriangle (95.0f, 110.0f, 205.0f, 110.0f, 150.0f, 175.0f);
    auto shape = std::make_unique<juce::DrawablePath>();
    shape->setPath (p);
    shape->setFill (juce::Colour (Icon::outlinePlaceholder));
    auto drawable = std::make_unique<juce::DrawableComposite>();
    // The composite deletes its children, so releasing the pointer hands the shape over to it.
    drawable->addAndMakeVisible (shape.release());
    // Content area and bounding box are equal, which keeps the drawing at its 300 unit scale with
    // its empty border.
    drawable->setContentArea (juce::Rectangle<float> (300.0f, 300.0f));
    drawable->setBoundingBox (juce::Rectangle<float> (300.0f, 300.0f));
    return drawable;
}
} // namespace

InstallLocalExpansionOverlay::InstallLocalExpansionOverlay() : icon (makePackageDrawing(), false)
{
    const auto font = style::fonts::bold (40.0f);
    label.setText ("Install Expansion from file...", juce::dontSendNotification);
    label.setFont (font);
    label.setColour (juce::Label::textColourId, juce::Colour (style::colours::text::primary));
    label.setBorderSize (juce::BorderSize<int> (0));
    label.setJustificationType (juce::Justification::centred);
    // Rounded up so that a fraction of a pixel does not cut the text.
    label.setSize ((int) std::ceil (font.getStringWidthFloat (label.getText())), (int) std::ceil (font.getHeight()));
    addAndMakeVisible (label);

    icon.removeShadow();
    icon.setColour (1, juce::Colour (style::colours::text::primary));
    addAndMakeVisible (icon);
}

void InstallLocalExpansionOverlay::paint (juce::Graphics& g)
{
    g.fillAll (juce::Colour (overlayColour));
}

void InstallLocalExpansionOverlay::resized()
{
    const auto w = getWidth(), h = getHeight();
    // The icon alone is centred and the caption hangs below it: in 800 by 600 the icon sits at
    // 320, 220 and the caption starts at y 400.
    icon.setBounds ((w - iconSide) / 2, (h - iconSide) / 2, iconSide, iconSide);
    label.setTopLeftPosition ((w - label.getWidth()) / 2, icon.getBottom() + labelGap);
}
} // namespace view
