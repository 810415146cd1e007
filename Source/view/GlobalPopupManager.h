#pragma once

#include "PopupModalBackground.h"

#include <juce_gui_basics/juce_gui_basics.h>

namespace view
{
/** A mixin of the root component that hosts pop-ups as its children, above the other
    views, and keeps each next to its anchor as the anchor moves. The pop-ups stay owned by
    the widgets that show them. */
class GlobalPopupManager
{
public:
    using Placement = std::function<juce::Rectangle<int>()>;

    /** Watches one component and its parents for moves and resizes only. */
    class MoveWatcher final : public juce::ComponentMovementWatcher
    {
    public:
        MoveWatcher (juce::Component* component, std::function<void (bool, bool)> callback);
        ~MoveWatcher() override;

        void componentMovedOrResized (bool wasMoved, bool wasResized) override;
        void componentPeerChanged() override {}
        void componentVisibilityChanged() override {}

    private:
        std::function<void (bool, bool)> onMove;
    };

    GlobalPopupManager();
    virtual ~GlobalPopupManager();

    /** The component whose children the pop-ups become; usually the root itself. A second
        host is refused until the first is cleared; clearing takes every pop-up off. */
    void setHostComponent (juce::Component* host);
    void setPopupHost (juce::Component* host) { setHostComponent (host); }
    juce::Component* getPopupHost() const noexcept { return popupHost.getComponent(); }

    /** Shows a pop-up that follows its anchor as the anchor or any of its parents moves. */
    void showPopup (juce::Component* popup, juce::Component* anchor, Placement placement);

    /** Shows a pop-up at fixed bounds in host coordinates. */
    void showPopup (juce::Component* popup, juce::Rectangle<int> bounds);

    /** Takes a pop-up off the host; the caller still owns it. */
    void removePopup (juce::Component* popup);
    void removeAllPopups();

    /** Covers the host, under the pop-ups, with a dark layer whose clicks call onClick. */
    void showModalBackground (std::function<void()> onClick);
    void hideModalBackground();
    const PopupModalBackground& getModalBackground() const noexcept { return modalBackground; }

    /** Places a shown pop-up again at once, as when its anchor is resized. */
    void updatePopupPlacement (juce::Component* popup);
    void updatePopupBounds (juce::Component* popup) { updatePopupPlacement (popup); }

    bool hasPopup (const juce::Component* popup) const;

    static GlobalPopupManager* findInParents (juce::Component* component);
    static GlobalPopupManager* findPopupManager (juce::Component* component) { return findInParents (component); }

    /** The area, given relative to the component, in the manager's coordinates; false and an
        empty rectangle when no manager stands among the component and its parents. */
    static bool toManagerCoordinates (juce::Rectangle<int> area, juce::Component* component,
                                      juce::Rectangle<int>& result);

private:
    struct Entry
    {
        juce::Component::SafePointer<juce::Component> popup;
        Placement placement;
        std::unique_ptr<MoveWatcher> watcher;
    };

    void place (Entry& entry);
    void showOnHost (juce::Component& host, juce::Component& popup);
    void coverHost();

    std::vector<Entry> entries;
    juce::Component::SafePointer<juce::Component> popupHost;
    PopupModalBackground modalBackground;
    std::unique_ptr<MoveWatcher> hostWatcher;

    JUCE_DECLARE_NON_COPYABLE (GlobalPopupManager)
};
} // namespace view
