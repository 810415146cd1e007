#pragma once

#include "view/toolkit/Tween.h"

#include <juce_gui_basics/juce_gui_basics.h>

namespace model
{
class Application;
}

namespace view
{
/** The area over the map where content dragged out of the browser can be dropped. Until the
    browser exists nothing is dragged out of it, so it accepts no drag source. */
class BrowserContentDragDropView : public juce::Component
{
public:
    explicit BrowserContentDragDropView (model::Application&) { setInterceptsMouseClicks (false, false); }

    bool isInterestedInDragSource (const juce::DragAndDropTarget::SourceDetails&) { return false; }
    void itemDragEnter (const juce::DragAndDropTarget::SourceDetails&) {}
    void itemDropped (const juce::DragAndDropTarget::SourceDetails&) {}

    Tween<float>& getTween() noexcept { return tween; }
    void onTweenUpdate (float& value) { setVisible (value > 0.0f); }
    void onTweenComplete (float& value) { setVisible (value > 0.0f); }

private:
    Tween<float> tween { *this };
};
} // namespace view
