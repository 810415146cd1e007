#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace view
{
/** The owner's tooltip window, kept only while the mouse moves over the owner. The framework's
    window asks where the mouse is eight times a second, and the global mouse listener it adds
    makes the desktop ask ten times a second, wherever the mouse is and whether it moves or not:
    an editor left alone would pay for tips no one can see. The window is made as the mouse
    comes or moves over the owner, and given up when it leaves, when no tip has shown a little
    after the mouse came to rest, or when a shown tip has been read at rest for a while. */
class MouseActiveTooltips final : public juce::MouseListener, private juce::Timer
{
public:
    MouseActiveTooltips (juce::Component& owner, int delayMilliseconds, juce::LookAndFeel& look);
    ~MouseActiveTooltips() override;

    MouseActiveTooltips (const MouseActiveTooltips&) = delete;
    MouseActiveTooltips& operator= (const MouseActiveTooltips&) = delete;

    /** The window while the mouse is active over the owner, otherwise null. */
    juce::TooltipWindow* getWindow() const noexcept { return window.get(); }

    /** After the mouse's last move: how long a tip may take to show, and how long one shown stays. */
    static constexpr int showingMarginMilliseconds = 1000;
    static constexpr int readingMilliseconds = 10000;

    void mouseEnter (const juce::MouseEvent&) override { woken(); }
    void mouseMove (const juce::MouseEvent&) override { woken(); }
    void mouseDrag (const juce::MouseEvent&) override { woken(); }
    void mouseDown (const juce::MouseEvent&) override { woken(); }
    void mouseUp (const juce::MouseEvent&) override { woken(); }
    void mouseWheelMove (const juce::MouseEvent&, const juce::MouseWheelDetails&) override { woken(); }
    void mouseExit (const juce::MouseEvent&) override;

private:
    void woken();
    void close();
    void timerCallback() override;

    juce::Component& owner;
    const int delay;
    juce::LookAndFeel& lookAndFeel;
    std::unique_ptr<juce::TooltipWindow> window;
    juce::uint32 lastActivity = 0;
};
} // namespace view
