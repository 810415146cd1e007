#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <optional>

namespace view
{
/** Shows a window of its own over its owner's window, once that window is on the screen, and
    keeps it on the display the owner is on (or the one it was left on). A window restored at start is asked for before the
    owner's window has been put on the screen: centred then, it lands on wherever the owner's
    bounds happen to be, which can be far off any screen. */
class OwnedWindowPlacer final : private juce::ComponentMovementWatcher
{
public:
    /** Shows the window at once when the owner is showing; otherwise when it first does. It goes
        over the owner's window, or at the bounds where the user left it before, when given. */
    OwnedWindowPlacer (juce::Component& owner, juce::Component& window,
                       std::optional<juce::Rectangle<int>> leftAt = std::nullopt);
    ~OwnedWindowPlacer() override;

    /** Bounds of that size centred over the owner's window, moved (and, when larger, shrunk)
        into the display area, frame included. */
    static juce::Rectangle<int> placeOver (juce::Rectangle<int> ownerWindow, juce::Point<int> size,
                                           juce::Rectangle<int> displayArea, juce::BorderSize<int> frame);

    /** The bounds, moved (and, when larger, shrunk) into the display area, frame included. */
    static juce::Rectangle<int> keepInside (juce::Rectangle<int> bounds, juce::Rectangle<int> displayArea,
                                            juce::BorderSize<int> frame);

private:
    void componentMovedOrResized (bool, bool) override {}
    void componentPeerChanged() override { showWhenOwnerShows(); }
    void componentVisibilityChanged() override { showWhenOwnerShows(); }
    using juce::ComponentMovementWatcher::componentMovedOrResized;
    using juce::ComponentMovementWatcher::componentVisibilityChanged;

    void showWhenOwnerShows();

    juce::Component& owner;
    juce::Component::SafePointer<juce::Component> window;
    const std::optional<juce::Rectangle<int>> leftAt;
    bool shown = false;

    JUCE_DECLARE_NON_COPYABLE (OwnedWindowPlacer)
};
} // namespace view
