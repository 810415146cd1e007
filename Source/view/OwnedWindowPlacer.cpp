/*
 * Waits until an owner component is on the screen, then places a second window once and shows it.
 * The constructor tries at once, and changes to the owner's peer or visibility try again until the
 * shown flag is set.
 */
#include "OwnedWindowPlacer.h"

namespace view
{
OwnedWindowPlacer::OwnedWindowPlacer (juce::Component& ownerToFollow, juce::Component& windowToShow,
                                      std::optional<juce::Rectangle<int>> whereLeft)
    : juce::ComponentMovementWatcher (&ownerToFollow), owner (ownerToFollow), window (&windowToShow), leftAt (whereLeft)
{
    showWhenOwnerShows();
}

OwnedWindowPlacer::~OwnedWindowPlacer() = default;

juce::Rectangle<int> OwnedWindowPlacer::placeOver (juce::Rectangle<int> ownerWindow, juce::Point<int> size,
                                                   juce::Rectangle<int> displayArea, juce::BorderSize<int> frame)
{
    return keepInside (juce::Rectangle<int> (size.x, size.y).withCentre (ownerWindow.getCentre()), displayArea, frame);
}

juce::Rectangle<int> OwnedWindowPlacer::keepInside (juce::Rectangle<int> bounds, juce::Rectangle<int> displayArea,
                                                    juce::BorderSize<int> frame)
{
    const auto framed = frame.addedTo (bounds);
    // The frame is added before fitting and taken off after: a window 1000 wide with 8 pixels of
    // frame on each side counts as 1016, so a display 1000 wide leaves it 984.
    const auto fitting = framed.withSizeKeepingCentre (juce::jmin (framed.getWidth(), displayArea.getWidth()),
                                                       juce::jmin (framed.getHeight(), displayArea.getHeight()));
    return frame.subtractedFrom (fitting.constrainedWithin (displayArea));
}

void OwnedWindowPlacer::showWhenOwnerShows()
{
    // The window is held by a safe pointer and may have been deleted while the owner was still
    // hidden.
    if (shown || window == nullptr || ! owner.isShowing())
        return;

    shown = true;
    const auto ownerWindow = owner.getTopLevelComponent()->getScreenBounds();
    const auto& displays = juce::Desktop::getInstance().getDisplays();
    // A remembered position picks its own display, whichever one the owner is on.
    const auto* display = displays.getDisplayForRect (leftAt.value_or (ownerWindow));
    if (display == nullptr)
        display = displays.getPrimaryDisplay();

    if (display != nullptr)
    {
        const auto* peer = window->getPeer();
        // Without a peer, or before its frame size is known, the frame counts as zero.
        const auto frameIfKnown = peer != nullptr ? peer->getFrameSizeIfPresent() : juce::ComponentPeer::OptionalBorderSize();
        const auto frame = frameIfKnown ? *frameIfKnown : juce::BorderSize<int>();
        window->setBounds (leftAt ? keepInside (*leftAt, display->userArea, frame)
                                  : placeOver (ownerWindow, { window->getWidth(), window->getHeight() }, display->userArea, frame));
    }

    window->setVisible (true);
    window->toFront (true);
}
} // namespace view
