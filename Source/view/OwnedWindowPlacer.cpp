#include "OwnedWindowPlacer.h"

namespace view
{
OwnedWindowPlacer::OwnedWindowPlacer (juce::Component& ownerToFollow, juce::Component& windowToShow)
    : juce::ComponentMovementWatcher (&ownerToFollow), owner (ownerToFollow), window (&windowToShow)
{
    showWhenOwnerShows();
}

OwnedWindowPlacer::~OwnedWindowPlacer() = default;

juce::Rectangle<int> OwnedWindowPlacer::placeOver (juce::Rectangle<int> ownerWindow, juce::Point<int> size,
                                                   juce::Rectangle<int> displayArea, juce::BorderSize<int> frame)
{
    const auto framed = frame.addedTo (juce::Rectangle<int> (size.x, size.y).withCentre (ownerWindow.getCentre()));
    const auto fitting = framed.withSizeKeepingCentre (juce::jmin (framed.getWidth(), displayArea.getWidth()),
                                                       juce::jmin (framed.getHeight(), displayArea.getHeight()));
    return frame.subtractedFrom (fitting.constrainedWithin (displayArea));
}

void OwnedWindowPlacer::showWhenOwnerShows()
{
    if (shown || window == nullptr || ! owner.isShowing())
        return;

    shown = true;
    const auto ownerWindow = owner.getTopLevelComponent()->getScreenBounds();
    const auto& displays = juce::Desktop::getInstance().getDisplays();
    const auto* display = displays.getDisplayForRect (ownerWindow);
    if (display == nullptr)
        display = displays.getPrimaryDisplay();

    if (display != nullptr)
    {
        const auto* peer = window->getPeer();
        const auto frameIfKnown = peer != nullptr ? peer->getFrameSizeIfPresent() : juce::ComponentPeer::OptionalBorderSize();
        const auto frame = frameIfKnown ? *frameIfKnown : juce::BorderSize<int>();
        window->setBounds (placeOver (ownerWindow, { window->getWidth(), window->getHeight() }, display->userArea, frame));
    }

    window->setVisible (true);
    window->toFront (true);
}
} // namespace view
