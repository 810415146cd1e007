#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace view
{
/** A satellite dish sending four expanding signal arcs; restarts each time it is shown. */
class SatelliteSpinner : public juce::Component, private juce::Timer
{
public:
    SatelliteSpinner();
    ~SatelliteSpinner() override;

    float getElapsed() const noexcept { return elapsed; }
    bool isTicking() const noexcept { return isTimerRunning(); }
    void tick();

    void visibilityChanged() override;
    void paint (juce::Graphics& g) override;
    void resized() override;

private:
    void timerCallback() override { tick(); }
    static juce::Path makeDish();

    juce::Path dish;
    juce::Path placedDish;
    float dishScale = 0.7f;
    float waveCentreX, waveCentreY;
    float interval = 33.0f;
    float elapsed = 0.0f;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (SatelliteSpinner)
};
} // namespace view
