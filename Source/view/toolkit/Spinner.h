#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace view
{
/** The framework's spinning-wait animation; ticks only while visible and enabled. */
class Spinner : public juce::Component, private juce::Timer
{
public:
    Spinner();
    ~Spinner() override;

    void setColour (juce::Colour newColour);
    juce::Colour getColour() const noexcept { return colour; }

    float getElapsed() const noexcept { return elapsed; }
    bool isTicking() const noexcept { return isTimerRunning(); }

    /** One timer step, as the timer makes it. */
    void tick();

    void visibilityChanged() override;
    void enablementChanged() override;
    void paint (juce::Graphics& g) override;

protected:
    float interval = 33.0f;
    float elapsed = 0.0f;
    juce::Colour colour;

private:
    void timerCallback() override { tick(); }
    void updateTimer();

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (Spinner)
};
} // namespace view
