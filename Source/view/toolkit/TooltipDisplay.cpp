/*
 * Polls the component under the pointer and runs a four-state cycle: hidden, waitingToShow,
 * showing, waitingToHide. timerCallback feeds poll, which picks a source, stamps the time when a
 * wait begins and starts a fade once it is over; paint then draws shownText at the current
 * opacity. An attached source holds callbacks that capture this display, so it must be detached
 * before it is replaced and before the display dies. The timer stops itself once nothing changes,
 * and wake restarts it.
 */
#include "view/toolkit/TooltipDisplay.h"

#include "view/StyleSheet.h"

#include <chrono>

namespace view
{
namespace
{
// Used both ways: the rest needed before a text shows, and the time it stays after the pointer has
// left.
constexpr double restSeconds = 0.5;
constexpr float fadeSeconds = 0.1f;
constexpr int sourceSearchDepth = 3;
constexpr float maxTooltipWidth = 400.0f;
constexpr float tooltipCorner = 5.0f;

std::int64_t steadyNanoseconds()
{
    return std::chrono::duration_cast<std::chrono::nanoseconds> (std::chrono::steady_clock::now().time_since_epoch())
        .count();
}
} // namespace

TooltipDisplay::TooltipDisplay (const juce::Font& fontToUse, juce::Colour colour)
    : font (fontToUse), textColour (colour), clock (steadyNanoseconds)
{
    setInterceptsMouseClicks (false, false);
    startTimerHz (pollingRate);
}

TooltipDisplay::~TooltipDisplay()
{
    // The window may outlive the display and would go on calling the watcher, a member about to be
    // destroyed. The safe pointer is null if the window went first.
    if (watchedWindow != nullptr)
        watchedWindow->removeMouseListener (&pointerWatcher);
    detach();
    stopTimer();
}

void TooltipDisplay::parentHierarchyChanged()
{
    auto* window = getTopLevelComponent();
    if (window == watchedWindow.getComponent())
        return;

    if (watchedWindow != nullptr)
        watchedWindow->removeMouseListener (&pointerWatcher);

    // getTopLevelComponent returns the display itself while it has no parent; there is no window
    // to listen to then.
    watchedWindow = window != this ? window : nullptr;
    if (watchedWindow != nullptr)
        watchedWindow->addMouseListener (&pointerWatcher, true);
    wake();
}

void TooltipDisplay::wake()
{
    quietPolls = 0;
    if (! isTimerRunning())
        startTimerHz (pollingRate);
}

// Looks at the component, its parent and its grandparent, and passes over a source whose text is
// empty, so that a parent's text can stand in for it.
TooltipSource* TooltipDisplay::findSource (juce::Component* c)
{
    for (int level = 0; level < sourceSearchDepth && c != nullptr; ++level, c = c->getParentComponent())
        if (auto* found = dynamic_cast<TooltipSource*> (c); found != nullptr && found->getTooltip().isNotEmpty())
            return found;
    return nullptr;
}

void TooltipDisplay::detach()
{
    if (source != nullptr)
    {
        source->setTooltipChangedCallback ({});
        source->setDestroyedCallback ({});
    }
    source = nullptr;
}

void TooltipDisplay::attachChangedCallback()
{
    source->setTooltipChangedCallback ([this] (const juce::String& text) {
        shownText = text;
        repaint();
    });
}

void TooltipDisplay::attachDestroyedCallback()
{
    // Runs inside the source's destructor, so it only forgets the pointer: calling detach here
    // would replace the very function being executed. Clearing the text makes paint draw nothing,
    // whatever opacity the stopped fade left.
    source->setDestroyedCallback ([this] {
        state = hidden;
        shownText.clear();
        fade.stop();
        source = nullptr;
        repaint();
    });
}

void TooltipDisplay::fadeTo (float target, bool repaintAtEnd)
{
    // Starting from the current opacity lets a fade that is reversed half-way turn round without a
    // jump.
    fade.start (opacity, target, fadeSeconds, [this] (float& v) {
        opacity = v;
        repaint();
    }, repaintAtEnd ? Tween<float>::Callback ([this] (float&) { repaint(); }) : Tween<float>::Callback());
}

double TooltipDisplay::secondsSinceStamp() const
{
    return (double) (clock() - timeStamp) / 1e9;
}

void TooltipDisplay::timerCallback()
{
    const auto mouse = juce::Desktop::getInstance().getMainMouseSource();
    auto* under = mouse.getComponentUnderMouse();
    const auto pointer = mouse.getScreenPosition();
    poll (under);

    // Settled (nothing waiting to show or hide) under a resting pointer: sleep until it moves.
    const auto settled = (state == hidden || state == showing) && under == lastUnderPointer && pointer == lastPointer;
    // At ten polls a second, ten quiet ones in a row put the timer to sleep after about a second.
    // The two waiting states do not count as quiet, since it takes further polls to end them.
    quietPolls = settled ? quietPolls + 1 : 0;
    lastUnderPointer = under;
    lastPointer = pointer;

    if (quietPolls >= quietPollsBeforeSleep)
        stopTimer();
}

void TooltipDisplay::poll (juce::Component* under)
{
    if (under == nullptr)
    {
        // In waitingToHide the stamp is left alone, or the wait would start over with each poll
        // and not end.
        if (state == waitingToShow || state == showing)
        {
            timeStamp = clock();
            state = waitingToHide;
            repaint();
        }
        // Forgetting it makes a return to the same component count as a new arrival, which cancels
        // the hiding.
        lastComponent = nullptr;
    }
    else if (under != lastComponent)
    {
        if (under->getTopLevelComponent() == getTopLevelComponent())
        {
            if (auto* found = findSource (under))
            {
                detach();
                source = found;
                // Moving from one source to the next while showing swaps the text at once, without
                // a second wait.
                if (state == showing || state == waitingToHide)
                {
                    attachChangedCallback();
                    shownText = source->getTooltip();
                    state = showing;
                    repaint();
                }
                else
                {
                    timeStamp = clock();
                    state = waitingToShow;
                }
                attachDestroyedCallback();
            }
            else if (source != nullptr && state == showing)
            {
                timeStamp = clock();
                state = waitingToHide;
            }
        }
        lastComponent = under;
    }

    if (state == waitingToShow && secondsSinceStamp() > restSeconds && source != nullptr)
    {
        attachChangedCallback();
        shownText = source->getTooltip();
        state = showing;
        fadeTo (1.0f, false);
    }
    else if (state == waitingToHide && secondsSinceStamp() > restSeconds)
    {
        // shownText is kept, because paint still needs it while the opacity falls.
        detach();
        state = hidden;
        fadeTo (0.0f, true);
    }
}

void TooltipDisplay::paint (juce::Graphics& g)
{
    if (opacity <= 0.0f || shownText.isEmpty())
        return;

    const auto alpha = opacity >= 1.0f ? 255 : juce::roundToInt (opacity * 255.0f);
    g.setColour (textColour.withAlpha ((juce::uint8) alpha));
    g.setFont (font);
    // A text longer than the room wraps onto a second line rather than losing its ends.
    g.drawFittedText (shownText, getLocalBounds(), juce::Justification::centred, 2, 0.9f);
}

LookAndFeel_ToolTip::LookAndFeel_ToolTip() : font (style::fonts::panel (16.0f))
{
    setColour (juce::TooltipWindow::backgroundColourId, juce::Colour (0xff000000));
    setColour (juce::TooltipWindow::textColourId, juce::Colour (style::colours::text::primary));
}

juce::TextLayout LookAndFeel_ToolTip::layoutTooltipText (const juce::String& text, juce::Colour colour) const
{
    juce::AttributedString s;
    s.setJustification (juce::Justification::centred);
    s.setWordWrap (juce::AttributedString::byWord);
    s.setReadingDirection (juce::AttributedString::natural);
    s.append (text, font, colour);
    juce::TextLayout layout;
    layout.createLayoutWithBalancedLineLengths (s, maxTooltipWidth);
    return layout;
}

juce::Rectangle<int> LookAndFeel_ToolTip::getTooltipBounds (const juce::String& tipText, juce::Point<int> screenPos,
                                                           juce::Rectangle<int> parentArea)
{
    const auto layout = layoutTooltipText (tipText, juce::Colours::black);
    // The box goes to the side of the pointer that faces the middle of the area. In an area of
    // 1000 by 600 at the origin, a text of 100 by 20 needs a box of 114 by 32: a pointer at (800,
    // 500) puts it at (674, 462), one at (100, 100) at (124, 106).
    const auto w = (int) (layout.getWidth() + 14.0f);
    const auto h = (int) (layout.getHeight() + 12.0f);
    const auto centreX = parentArea.getX() + parentArea.getWidth() / 2;
    const auto centreY = parentArea.getY() + parentArea.getHeight() / 2;
    const auto x = screenPos.x > centreX ? screenPos.x - w - 12 : screenPos.x + 24;
    const auto y = screenPos.y > centreY ? screenPos.y - h - 6 : screenPos.y + 6;
    return juce::Rectangle<int> (x, y, w, h).constrainedWithin (parentArea);
}

void LookAndFeel_ToolTip::drawTooltip (juce::Graphics& g, const juce::String& text, int width, int height)
{
    g.setColour (findColour (juce::TooltipWindow::backgroundColourId));
    g.fillRoundedRectangle (0.0f, 0.0f, (float) width, (float) height, tooltipCorner);
    g.setColour (findColour (juce::TooltipWindow::outlineColourId));
    g.drawRoundedRectangle (1.0f, 1.0f, (float) juce::jmax (width - 2, 0), (float) juce::jmax (height - 2, 0),
                            tooltipCorner, 2.0f);
    layoutTooltipText (text, findColour (juce::TooltipWindow::textColourId))
        .draw (g, { 0.0f, 0.0f, (float) width, (float) height });
}
} // namespace view
