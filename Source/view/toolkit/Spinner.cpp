/*
 * Runs a repaint timer while the component is both visible and enabled, counting elapsed
 * milliseconds for subclasses, and leaves the drawing to the look-and-feel.
 */
#include "Spinner.h"
#include "view/StyleSheet.h"

namespace view
{
Spinner::Spinner() = default;

Spinner::~Spinner()
{
    stopTimer();
}

void Spinner::setColour (juce::Colour newColour)
{
    colour = newColour;
    repaint();
}

void Spinner::tick()
{
    elapsed += interval;
    repaint();
}

void Spinner::updateTimer()
{
    // Both change handlers come here, since either condition can end the animation. Stopping keeps
    // elapsed, so a subclass drawing from it resumes where it paused.
    if (isEnabled() && isVisible())
        startTimer ((int) interval);
    else
        stopTimer();
}

void Spinner::visibilityChanged()
{
    updateTimer();
}

void Spinner::enablementChanged()
{
    updateTimer();
}

void Spinner::paint (juce::Graphics& g)
{
    getLookAndFeel().drawSpinningWaitAnimation (g, juce::Colour (style::colours::icon::spinner), 0, 0, getWidth(), getHeight());
}
} // namespace view
