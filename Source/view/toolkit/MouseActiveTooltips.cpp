#include "MouseActiveTooltips.h"

namespace view
{
MouseActiveTooltips::MouseActiveTooltips (juce::Component& ownerToWatch, int delayMilliseconds, juce::LookAndFeel& look)
    : owner (ownerToWatch), delay (delayMilliseconds), lookAndFeel (look)
{
    // The system tells of the mouse's comings and goings: listening costs nothing while it stays away.
    owner.addMouseListener (this, true);
}

MouseActiveTooltips::~MouseActiveTooltips()
{
    stopTimer();
    owner.removeMouseListener (this);
    close();
}

void MouseActiveTooltips::woken()
{
    lastActivity = juce::Time::getMillisecondCounter();
    if (window == nullptr)
    {
        window = std::make_unique<juce::TooltipWindow> (&owner, delay);
        window->setLookAndFeel (&lookAndFeel);
    }

    startTimer (delay + showingMarginMilliseconds);
}

void MouseActiveTooltips::mouseExit (const juce::MouseEvent&)
{
    // The mouse that goes from one child to another leaves one and enters the next, still over the owner.
    if (! owner.isMouseOver (true))
        close();
}

void MouseActiveTooltips::timerCallback()
{
    const auto atRest = static_cast<int> (juce::Time::getMillisecondCounter() - lastActivity);
    if (window != nullptr && window->isVisible() && atRest < readingMilliseconds)
    {
        startTimer (readingMilliseconds - atRest);
        return;
    }

    close();
}

void MouseActiveTooltips::close()
{
    stopTimer();
    if (window != nullptr)
    {
        window->setLookAndFeel (nullptr);
        window.reset();
    }
}
} // namespace view
