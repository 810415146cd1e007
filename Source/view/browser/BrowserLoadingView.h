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

/** A strip at the foot of the browser while additional folders are read to be attached, in the
    loading view's look, leaving the content above it usable. It shows once a read has gone on
    for half a second, and hides when the last one ends. */
class AdditionalFoldersReadingView : public juce::Component, private juce::Timer
{
public:
    explicit AdditionalFoldersReadingView (model::BrowserModel& browserModel);
    ~AdditionalFoldersReadingView() override;

    static constexpr int showAfterMilliseconds = 500;
    static constexpr int preferredHeight = 36;

    bool isActive() const noexcept { return active; }
    bool isWaitingToShow() const noexcept { return waiting; }
    /** What the half-second wait does when it ends; tests call it rather than waiting. */
    void waitEnded();
    void tick() { timerCallback(); }
    float getProgress() const noexcept { return progress; }
    juce::Rectangle<int> getBarBounds() const noexcept { return barBounds; }

    void paint (juce::Graphics& g) override;
    void resized() override;

private:
    void readsChanged (int reads);
    void timerCallback() override;

    model::BrowserModel& browserModel;
    juce::Label label;
    juce::Rectangle<int> barBounds;
    bool active = false;
    bool waiting = false;
    float progress = 0.0f;
    data::CallbackHandles handles;
    const char ownerTag = 0;
};
} // namespace view
