#include "SampleDragImage.h"

#include "DragSampleBox.h"

namespace view
{
namespace
{
constexpr int imageWidth = 80;
constexpr int imageHeight = 55;
} // namespace

juce::Image createSampleDragImage()
{
    // The picture is the drag box itself as a ready box shows it, so a drag looks like what
    // the user drags from the details panel.
    DragSampleBox box;
    box.showAsReady();
    box.setGridCaption (true);
    box.setBounds (0, 0, imageWidth, imageHeight);
    return box.createComponentSnapshot ({ 0, 0, imageWidth, imageHeight }, true, 1.0f).convertedToFormat (juce::Image::ARGB);
}
} // namespace view
