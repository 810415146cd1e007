/*
 * Dims what lies behind it and passes each mouse press to a callback, which may be left unset.
 */
#include "PopupModalBackground.h"

namespace view
{
namespace
{
// Black at alpha 178 of 255, about 70 percent.
constexpr juce::uint32 shade = 0xb2000000;
} // namespace

PopupModalBackground::PopupModalBackground()
{
    setTitle ("Close pop-up");
}

void PopupModalBackground::mouseDown (const juce::MouseEvent&)
{
    if (onClick)
        onClick();
}

void PopupModalBackground::paint (juce::Graphics& g)
{
    g.fillAll (juce::Colour (shade));
}
} // namespace view
