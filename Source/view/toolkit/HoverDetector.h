#pragma once

#include "data/CallbackList.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <unordered_map>

namespace view
{
/** Tells whether the pointer is over any of a set of components or their children, and
    reports every enter and exit of the group to subscribers. Watched components may be
    destroyed first. Message thread only. */
class HoverDetector : public juce::MouseListener
{
public:
    explicit HoverDetector (juce::Component& component);
    ~HoverDetector() override;

    void addComponent (juce::Component* component);

    void addOnHoverChanged (data::CallbackHandles& handles, std::function<void (bool)> callback);

    bool isHovered() const noexcept { return hovered; }

    bool isMouseOverAny (const juce::MouseEvent& event) const;

    void mouseEnter (const juce::MouseEvent& event) override { updateHoverState (event); }
    void mouseExit (const juce::MouseEvent& event) override { updateHoverState (event); }

private:
    void updateHoverState (const juce::MouseEvent& event);

    std::unordered_map<juce::Component*, juce::WeakReference<juce::Component>> watched;
    bool hovered = false;
    data::CallbackList<bool> onHoverChanged;
    const char ownerTag = 0;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (HoverDetector)
};
} // namespace view
