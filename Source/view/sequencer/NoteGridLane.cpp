#include "NoteGridLane.h"

#include "view/Style.h"
#include "view/StyleSheet.h"

namespace view
{
namespace
{
constexpr juce::uint8 labelAlpha = 128;
constexpr float labelFontSize = 16.0f;
} // namespace

NoteGridLane::NoteGridLane() = default;
NoteGridLane::~NoteGridLane() = default;

void NoteGridLane::paint (juce::Graphics& g)
{
    g.fillAll (juce::Colour (style::colours::background::dark));
    // Only the RGB of the channel colour: the label stays legible whatever the mute state.
    g.setColour (colour.withAlpha (labelAlpha));
    g.setFont (Style::getInstance()->getFont (labelFontSize));
    g.drawFittedText ("@todo", getLocalBounds(), juce::Justification::centred, 1, 1.0f);
}

void NoteGridLane::setColour (const juce::Colour& newColour)
{
    colour = newColour;
    repaint();
}
} // namespace view
