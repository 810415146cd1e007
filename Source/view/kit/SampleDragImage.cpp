#include "SampleDragImage.h"

#include "view/Style.h"

namespace view
{
namespace
{
constexpr int imageWidth = 80;
constexpr int imageHeight = 55;
const juce::Colour boxColour { 0xff2e3032 };
const juce::Colour boxOutline { 0xff46484b };
const juce::Colour captionColour { 0xffd0d2d6 };
} // namespace

juce::Image createSampleDragImage()
{
    juce::Image image (juce::Image::ARGB, imageWidth, imageHeight, true);
    juce::Graphics g (image);
    const auto area = image.getBounds().toFloat().reduced (1.0f);

    g.setColour (boxColour);
    g.fillRoundedRectangle (area, 5.0f);
    g.setColour (boxOutline);
    g.drawRoundedRectangle (area, 5.0f, 1.0f);
    g.setColour (captionColour);
    g.setFont (Style::getInstance()->getFont (0, 15.0f));
    g.drawText ("Drag", image.getBounds(), juce::Justification::centred);
    return image;
}
} // namespace view
