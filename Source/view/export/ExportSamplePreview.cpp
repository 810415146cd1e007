/*
 * Copies the category name, mute and solo from a pad in the constructor and paints from those
 * copies alone, so painting does not touch the model. The name goes on the left and the state
 * letter on the right of the same bounds.
 */
#include "ExportSamplePreview.h"

#include "model/DrumCategory.h"
#include "model/Sample.h"
#include "view/StyleSheet.h"

namespace view::export_channel_preview
{
namespace
{
constexpr float samplePreviewFontHeight = 19.2f;
} // namespace

SamplePreview::SamplePreview() : font (style::fonts::main (samplePreviewFontHeight))
{
    // Clicks and hovering pass to whatever lies behind, so the highlight has to be set from
    // outside through setHovered.
    setInterceptsMouseClicks (false, false);
}

SamplePreview::SamplePreview (const model::Sample& pad) : SamplePreview()
{
    // A pad without a sample path keeps noSample true and its category is not read.
    if (pad.samplePath.getValue().toString().isNotEmpty())
    {
        noSample = false;
        categoryName = juce::String (model::getCategoryDisplayName (pad.sampleCategory.getValue().toString().toStdString(), false));
    }
    muted = static_cast<bool> (pad.mute.getValue());
    soloed = static_cast<int> (pad.soloState.getValue()) == model::Sample::soloed;
}

void SamplePreview::setHovered (bool shouldBeHovered)
{
    if (hovered == shouldBeHovered)
        return;
    hovered = shouldBeHovered;
    repaint();
}

juce::String SamplePreview::getStateLetter() const
{
    // Solo is tested first, so a pad that is both soloed and muted shows S.
    if (soloed)
        return "S";
    return muted ? "M" : "";
}

void SamplePreview::paint (juce::Graphics& g)
{
    g.setFont (font);
    g.setColour (hovered ? juce::Colours::white : juce::Colour (style::colours::text::primary));
    const auto text = noSample || categoryName.isEmpty() ? juce::String ("---") : categoryName;
    g.drawFittedText (text, getLocalBounds(), juce::Justification::centredLeft, 1, 1.0f);

    g.setColour (juce::Colour (style::colours::text::dim));
    g.drawFittedText (getStateLetter(), getLocalBounds(), juce::Justification::centredRight, 1, 1.0f);
}
} // namespace view::export_channel_preview
