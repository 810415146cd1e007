/*
 * Keeps one entry for each shown pop-up: a weak pointer to it, plus a placement function and an
 * anchor watcher if it follows an anchor. A host must be set first, since showPopup and
 * showModalBackground return at once without one. When an anchor moves, its watcher calls
 * updatePopupPlacement, which finds the entry and lets place ask the placement function for new
 * bounds. A separate watcher on the host keeps the modal background as large as the host.
 */
#include "GlobalPopupManager.h"

namespace view
{
GlobalPopupManager::MoveWatcher::MoveWatcher (juce::Component* component, std::function<void (bool, bool)> callback)
    : juce::ComponentMovementWatcher (component), onMove (std::move (callback))
{
}

GlobalPopupManager::MoveWatcher::~MoveWatcher()
{
    // Drops the callback and what it captured before the base class destructor runs.
    onMove = nullptr;
}

void GlobalPopupManager::MoveWatcher::componentMovedOrResized (bool wasMoved, bool wasResized)
{
    if (onMove)
        onMove (wasMoved, wasResized);
}

GlobalPopupManager::GlobalPopupManager() = default;

GlobalPopupManager::~GlobalPopupManager()
{
    setHostComponent (nullptr);
    // setHostComponent returns early when no host is set or the host is already deleted, so the
    // entries and their watchers are dropped here in either case.
    entries.clear();
}

void GlobalPopupManager::setHostComponent (juce::Component* host)
{
    auto* current = popupHost.getComponent();
    if (host == current)
        return;

    if (host != nullptr)
    {
        if (current != nullptr)
            return;

        popupHost = host;
        hostWatcher = std::make_unique<MoveWatcher> (host, [this] (bool, bool) { coverHost(); });
        return;
    }

    // Both calls look up popupHost to find the children they take off, so it must be cleared after
    // them.
    removeAllPopups();
    hideModalBackground();
    popupHost = nullptr;
    hostWatcher.reset();
}

void GlobalPopupManager::coverHost()
{
    if (auto* host = popupHost.getComponent(); host != nullptr && modalBackground.getParentComponent() != nullptr)
        modalBackground.setBounds (host->getLocalBounds());
}

void GlobalPopupManager::showOnHost (juce::Component& host, juce::Component& popup)
{
    host.addAndMakeVisible (popup);
    popup.setAlwaysOnTop (true);
    // Passing false raises the pop-up without giving it the keyboard focus.
    popup.toFront (false);
}

void GlobalPopupManager::place (Entry& entry)
{
    // An entry shown at fixed bounds has no placement function and stays where it is.
    if (entry.popup != nullptr && entry.placement)
        entry.popup->setBounds (entry.placement());
}

void GlobalPopupManager::showPopup (juce::Component* popup, juce::Component* anchor, Placement placement)
{
    auto* host = popupHost.getComponent();
    if (host == nullptr || popup == nullptr || anchor == nullptr)
        return;

    // A pop-up shown again gets a single entry, with the newer anchor and placement.
    removePopup (popup);

    auto& entry = entries.emplace_back();
    entry.popup = popup;
    entry.placement = std::move (placement);
    // The watcher lives in the entry, so erasing the entry also ends the following. The captured
    // pointer serves as a key to find the entry.
    entry.watcher = std::make_unique<MoveWatcher> (anchor, [this, popup] (bool, bool) { updatePopupPlacement (popup); });

    showOnHost (*host, *popup);
    place (entry);
}

void GlobalPopupManager::showPopup (juce::Component* popup, juce::Rectangle<int> bounds)
{
    auto* host = popupHost.getComponent();
    if (host == nullptr || popup == nullptr)
        return;

    removePopup (popup);

    entries.emplace_back().popup = popup;
    showOnHost (*host, *popup);
    popup->setBounds (bounds);
}

void GlobalPopupManager::removeAllPopups()
{
    // Pop-ups already deleted by their owners read as null here and are skipped.
    if (auto* host = popupHost.getComponent())
        for (auto& entry : entries)
            if (auto* popup = entry.popup.getComponent())
                host->removeChildComponent (popup);

    entries.clear();
}

void GlobalPopupManager::showModalBackground (std::function<void()> onClick)
{
    auto* host = popupHost.getComponent();
    if (host == nullptr)
        return;

    host->addChildComponent (modalBackground);
    modalBackground.setEnabled (true);
    modalBackground.setVisible (true);
    modalBackground.onClick = std::move (onClick);
    modalBackground.setBounds (host->getLocalBounds());
    // Must come before toBack, which would otherwise put the layer beneath the ordinary panels.
    modalBackground.setAlwaysOnTop (true);

    // Lowest of the always-on-top children: over every panel, under every pop-up.
    modalBackground.toBack();
}

void GlobalPopupManager::hideModalBackground()
{
    auto* host = popupHost.getComponent();
    if (host == nullptr)
        return;

    modalBackground.setEnabled (false);
    modalBackground.setVisible (false);
    // Releases whatever the click callback captured.
    modalBackground.onClick = nullptr;
    host->removeChildComponent (&modalBackground);
}

void GlobalPopupManager::removePopup (juce::Component* popup)
{
    auto* host = popupHost.getComponent();
    if (host == nullptr || popup == nullptr)
        return;

    const auto found = std::find_if (entries.begin(), entries.end(),
                                     [popup] (const Entry& e) { return e.popup.getComponent() == popup; });
    if (found == entries.end())
        return;

    host->removeChildComponent (popup);
    entries.erase (found);
}

void GlobalPopupManager::updatePopupPlacement (juce::Component* popup)
{
    for (auto& entry : entries)
        if (entry.popup.getComponent() == popup)
            place (entry);
}

bool GlobalPopupManager::hasPopup (const juce::Component* popup) const
{
    return std::any_of (entries.begin(), entries.end(),
                        [popup] (const Entry& e) { return e.popup.getComponent() == popup; });
}

GlobalPopupManager* GlobalPopupManager::findInParents (juce::Component* component)
{
    // Starts at the component itself. The cast works across the class hierarchy, because a manager
    // is mixed into a component class and is no component by itself.
    for (auto* c = component; c != nullptr; c = c->getParentComponent())
        if (auto* manager = dynamic_cast<GlobalPopupManager*> (c))
            return manager;
    return nullptr;
}

bool GlobalPopupManager::toManagerCoordinates (juce::Rectangle<int> area, juce::Component* component,
                                               juce::Rectangle<int>& result)
{
    result = {};
    auto* manager = findInParents (component);
    if (manager == nullptr)
        return false;

    auto* host = manager->getPopupHost();
    if (host == nullptr)
        return false;

    // With a component at (10, 20) in the host, the area (0, 0, 50, 30) becomes (10, 20, 50, 30).
    result = host->getLocalArea (component, area);
    return true;
}
} // namespace view
