#pragma once

#include "view/toolkit/Tween.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <map>
#include <memory>

namespace model
{
class Application;
}

namespace view
{
/** The overlay over the main area while a drum kit, sequence, loop or map is dragged out of
    the browser: a large icon of the type and a hint, and on drop the loader of that type. The
    root view is the drag target the framework finds and passes its calls on; the overlay
    itself takes no clicks, so pads and sequencer rows below may take a drop first. */
class BrowserContentDragDropView : public juce::Component, public juce::DragAndDropTarget
{
public:
    explicit BrowserContentDragDropView (model::Application& application);
    ~BrowserContentDragDropView() override;

    bool isInterestedInDragSource (const SourceDetails& details) override;
    void itemDragEnter (const SourceDetails& details) override;
    void itemDragMove (const SourceDetails&) override {}
    void itemDragExit (const SourceDetails& details) override;
    void itemDropped (const SourceDetails& details) override;
    bool shouldDrawDragImageWhenOver() override { return true; }

    /** Each loader takes a drag description; the kit and sequence loaders open their own undo
        step only when asked, so that a loop can put both into one. */
    void loadDrumKit (const juce::var& description, bool ownTransaction);
    void loadSequence (const juce::var& description, bool ownTransaction);
    void loadLoop (const juce::var& description);
    void loadMap (const juce::var& description);

    Tween<float>& getTween() noexcept { return fade; }
    void onTweenUpdate (float& value);
    void onTweenComplete (float& value);

    const juce::String& getCurrentType() const noexcept { return currentType; }
    const juce::Drawable* getCurrentIcon() const noexcept { return currentIcon; }
    const juce::Label& getHintLabel() const noexcept { return hintLabel; }
    juce::Rectangle<int> getIconArea() const noexcept { return iconArea; }

    void paint (juce::Graphics& g) override;
    void resized() override;

private:
    void showError (const juce::String& message);
    void fadeTo (float target);

    model::Application& application;
    Tween<float> fade { *this };
    juce::Label hintLabel;
    std::map<juce::String, std::unique_ptr<juce::Drawable>> icons;
    juce::Drawable* currentIcon = nullptr;
    juce::String currentType;
    juce::Rectangle<int> iconArea;
    const char ownerTag = 0;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (BrowserContentDragDropView)
};
} // namespace view
