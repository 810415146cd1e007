/*
 * Centres a borrowed component over a dimmed backdrop and passes on presses that land on the
 * backdrop. The constructor stores the placement rule as a function, which resized() applies to
 * the local bounds.
 */
#include "view/toolkit/BackgroundBlocker.h"
#include "view/StyleSheet.h"

namespace view
{
namespace
{
} // namespace

BackgroundBlocker::BackgroundBlocker (juce::Component& contentToShow, juce::Rectangle<int> contentSize)
    : content (contentToShow)
{
    addAndMakeVisible (content);
    const auto w = contentSize.getWidth(), h = contentSize.getHeight();
    boundsFunction = [w, h] (juce::Rectangle<int>& area) {
        // Content of 100 x 50 in a 400 x 300 area lands at (150, 125); content larger than the
        // area is shrunk to fit.
        return juce::Rectangle<int> (area.getX() + area.getWidth() / 2 - w / 2, area.getY() + area.getHeight() / 2 - h / 2, w, h)
            .constrainedWithin (area);
    };
}

BackgroundBlocker::~BackgroundBlocker()
{
    boundsFunction = nullptr;
    clickCallbacks.clear();
    // The caller owns the content, so it is detached here, not deleted.
    removeChildComponent (&content);
}

void BackgroundBlocker::addOnClick (data::CallbackHandles& handles, std::function<void()> callback)
{
    clickCallbacks.addToHandleList (handles, std::move (callback), &handles);
}

void BackgroundBlocker::mouseDown (const juce::MouseEvent&)
{
    clickCallbacks.call (&ownerTag);
}

void BackgroundBlocker::paint (juce::Graphics& g)
{
    g.fillAll (juce::Colour (style::colours::shade::backdrop));
}

void BackgroundBlocker::resized()
{
    auto area = getLocalBounds();
    content.setBounds (boundsFunction (area));
}
} // namespace view
