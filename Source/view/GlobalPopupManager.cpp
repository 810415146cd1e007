#include "GlobalPopupManager.h"

namespace view
{
GlobalPopupManager::MoveWatcher::MoveWatcher (juce::Component* component, std::function<void (bool, bool)> callback)
    : juce::ComponentMovementWatcher (component), onMove (std::move (callback))
{
}

GlobalPopupManager::MoveWatcher::~MoveWatcher()
{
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
    entries.clear();
}

void GlobalPopupManager::setPopupHost (juce::Component* host)
{
    popupHost = host;
}

void GlobalPopupManager::place (Entry& entry)
{
    if (entry.popup != nullptr && entry.placement)
        entry.popup->setBounds (entry.placement());
}

void GlobalPopupManager::showPopup (juce::Component* popup, juce::Component* anchor, Placement placement)
{
    auto* host = popupHost.getComponent();
    if (host == nullptr || popup == nullptr || anchor == nullptr)
        return;

    removePopup (popup);

    auto& entry = entries.emplace_back();
    entry.popup = popup;
    entry.placement = std::move (placement);
    entry.watcher = std::make_unique<MoveWatcher> (anchor, [this, popup] (bool, bool) { updatePopupPlacement (popup); });

    host->addAndMakeVisible (popup);
    place (entry);
    popup->toFront (false);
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

    result = host->getLocalArea (component, area);
    return true;
}
} // namespace view
