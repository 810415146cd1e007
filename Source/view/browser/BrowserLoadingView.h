#pragma once

#include "data/CallbackList.h"

#include <juce_gui_basics/juce_gui_basics.h>

namespace model
{
class BrowserModel;
}

namespace view
{
/** Covers the browser while the content folder is scanned or its database is read or saved:
    one line of text over a moving striped bar. Shows and hides itself with "content_state". */
class BrowserLoadingView : public juce::Component, private juce::Timer
{
public:
    explicit BrowserLoadingView (model::BrowserModel& browserModel);
    ~BrowserLoadingView() override;

    void setState (int newState);

    int getState() const noexcept { return state; }
    const juce::String& getStatusText() const noexcept { return statusText; }
    bool isActive() const noexcept { return active; }
    float getProgress() const noexcept { return progress; }
    juce::Rectangle<int> getBarBounds() const noexcept { return barBounds; }
    /** One step of the animation, as the 33 ms timer takes it. */
    void tick() { timerCallback(); }

    void paint (juce::Graphics& g) override;
    void resized() override;

private:
    void timerCallback() override;

    model::BrowserModel& browserModel;
    int state = 1;
    juce::Label stateLabel;
    juce::String statusText;
    juce::Rectangle<int> barBounds;
    bool active = false;
    float progress = 0.0f;
    data::CallbackHandles handles;
    const char ownerTag = 0;
};
} // namespace view
