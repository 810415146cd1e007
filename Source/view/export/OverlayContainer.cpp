/*
 * Dims the area behind one owned view and centres that view; a press on the dimmed area writes
 * false into a shared value.
 */
#include "OverlayContainer.h"

#include "data/DataValue.h"
#include "view/StyleSheet.h"

namespace view
{
namespace
{
const juce::DropShadow contentShadow { juce::Colours::black, 5, { 0, 2 } };
} // namespace

OverlayContainer::OverlayContainer (data::DataValue& value, std::unique_ptr<juce::Component> contentToShow)
    : showValue (value), dropShadower (contentShadow)
{
    if (contentToShow == nullptr)
        return;

    // The raw pointer is taken before the move empties contentToShow, and stays valid because
    // ownedContent then holds the same object.
    content = contentToShow.get();
    addAndMakeVisible (*content);
    dropShadower.setOwner (content);
    ownedContent = std::move (contentToShow);
    resized();
}

// The content goes first; the shadower follows it through a weak reference.
OverlayContainer::~OverlayContainer() = default;

void OverlayContainer::paint (juce::Graphics& g)
{
    g.fillAll (juce::Colour (style::colours::shade::backdrop));
}

void OverlayContainer::resized()
{
    if (content == nullptr)
        return;

    const auto height = getHeight();
    // The offset is a share of the height: at height 400, 0.1 would lower the centre by 40 pixels,
    // and 0.0 leaves it at 200.
    content->setCentrePosition (getWidth() / 2, height / 2 + static_cast<int> ((float) height * verticalOffset));
}

void OverlayContainer::mouseDown (const juce::MouseEvent&)
{
    showValue.setValue (false, &ownerTag);
}
} // namespace view
