#pragma once

#include "view/toolkit/TooltipSource.h"
#include "view/toolkit/Tween.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <cstdint>
#include <functional>

namespace view
{
/** Shows, as one centred line, the text of the tooltip source under the pointer once the
    pointer has rested on it for half a second; polled ten times a second while the pointer
    moves or the display changes, and not at all while both rest. */
class TooltipDisplay final : public juce::Component, private juce::Timer
{
public:
    enum State
    {
        hidden = 0,
        waitingToShow = 1,
        showing = 2,
        waitingToHide = 3
    };

    /** A monotonic clock in nanoseconds; tests pass their own. */
    using Clock = std::function<std::int64_t()>;

    TooltipDisplay (const juce::Font& font, juce::Colour textColour);
    ~TooltipDisplay() override;

    /** One poll with the given component under the pointer (null for none). */
    void poll (juce::Component* underPointer);

    void setClock (Clock newClock) { clock = std::move (newClock); }

    State getState() const noexcept { return state; }
    const juce::String& getShownText() const noexcept { return shownText; }
    float getOpacity() const noexcept { return opacity; }
    const TooltipSource* getSource() const noexcept { return source; }

    void paint (juce::Graphics& g) override;
    void resized() override {}

private:
    /** Hears every pointer movement over the window the display is in, to start polling again.
        Listening on the window, not the desktop: the desktop polls for its global listeners. */
    struct PointerWatcher final : public juce::MouseListener
    {
        explicit PointerWatcher (TooltipDisplay& d) : display (d) {}
        void mouseMove (const juce::MouseEvent&) override { display.wake(); }
        void mouseEnter (const juce::MouseEvent&) override { display.wake(); }
        void mouseExit (const juce::MouseEvent&) override { display.wake(); }
        void mouseDown (const juce::MouseEvent&) override { display.wake(); }
        void mouseDrag (const juce::MouseEvent&) override { display.wake(); }
        void mouseUp (const juce::MouseEvent&) override { display.wake(); }
        void mouseWheelMove (const juce::MouseEvent&, const juce::MouseWheelDetails&) override { display.wake(); }
        TooltipDisplay& display;
    };

    void timerCallback() override;
    void parentHierarchyChanged() override;
    void wake();
    void detach();
    void attachChangedCallback();
    void attachDestroyedCallback();
    void fadeTo (float target, bool repaintAtEnd);
    double secondsSinceStamp() const;
    static TooltipSource* findSource (juce::Component* c);

    juce::Font font;
    juce::Colour textColour;
    int pollingRate = 10;
    static constexpr int quietPollsBeforeSleep = 10;
    int quietPolls = 0;
    juce::Point<float> lastPointer;
    juce::Component* lastUnderPointer = nullptr;
    PointerWatcher pointerWatcher { *this };
    juce::Component::SafePointer<juce::Component> watchedWindow;
    std::int64_t timeStamp = 0;
    juce::String shownText;
    juce::Component* lastComponent = nullptr;
    TooltipSource* source = nullptr;
    State state = hidden;
    Tween<float> fade { *this };
    float opacity = 0.0f;
    Clock clock;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (TooltipDisplay)
};

/** The pop-up tooltip window's look: a black rounded box with centred text, at most 400 wide. */
class LookAndFeel_ToolTip final : public juce::LookAndFeel_V4
{
public:
    LookAndFeel_ToolTip();

    juce::Rectangle<int> getTooltipBounds (const juce::String& tipText, juce::Point<int> screenPos,
                                           juce::Rectangle<int> parentArea) override;
    void drawTooltip (juce::Graphics& g, const juce::String& text, int width, int height) override;
    juce::TextLayout layoutTooltipText (const juce::String& text, juce::Colour colour) const;

private:
    juce::Font font;
};
} // namespace view
