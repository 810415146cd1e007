/*
 * Shows timed messages that fade out and are then deleted. showNotification() creates a toast,
 * which starts its own display timer; timer, close button or overcrowding lead to startFadeOut(),
 * and the end of the fade calls removeNotification(). Ownership then moves from toasts to removed,
 * and an asynchronous update frees it. Hovering pauses this course until the mouse leaves, unless
 * the toast was dismissed with its button.
 */
#include "view/toolkit/ToastNotificationDisplay.h"

#include "view/StyleSheet.h"
#include <array>

namespace view
{
namespace
{
constexpr int toastHeight = 28;
// Toast height plus a 1 pixel gap.
constexpr int toastPitch = 29;
constexpr int closeSize = 16;
constexpr int accentWidth = 6;
constexpr float cornerSize = 3.0f;
constexpr juce::uint32 messageColour = 0xff212020;

struct TypeColours
{
    juce::uint32 background, accent;
};

// Indexed by the notification type, 0 to 3.
constexpr std::array<TypeColours, 4> typeColours { { { 0xffe6f4e7, 0xff82c785 },
                                                     { 0xffe0eefb, 0xff62aced },
                                                     { 0xfffff1db, 0xffffb74d },
                                                     { 0xffffe7e0, 0xffff8964 } } };
} // namespace

ToastNotificationDisplay::ToastNotification::ToastNotification (ToastNotificationDisplay& owner, int typeToUse,
                                                                const juce::String& message)
    : display (owner), type (typeToUse)
{
    // An unknown type keeps the default black background and white accent.
    if (juce::isPositiveAndBelow (type, (int) typeColours.size()))
    {
        backgroundColour = juce::Colour (typeColours[(size_t) type].background);
        accentColour = juce::Colour (typeColours[(size_t) type].accent);
    }

    const auto font = style::fonts::main (18.0f);
    messageLabel.setFont (font);
    messageLabel.setText (message, juce::dontSendNotification);
    messageLabel.setColour (juce::Label::textColourId, juce::Colour (messageColour));
    messageLabel.setInterceptsMouseClicks (false, false);
    addAndMakeVisible (messageLabel);

    closeButton.setFont (font.withHeight (16.0f));
    closeButton.setColours ({ accentColour, juce::Colour(), juce::Colour (0xff000000), juce::Colour(), juce::Colour(),
                              juce::Colour() });
    // When the mouse leaves the toast by way of the button, the exit event goes to the button.
    // Listening to it lets mouseExit() end the pause in that case too.
    closeButton.addMouseListener (this, true);
    closeButton.addOnClick (handles, [this] (bool flag) {
        if (! flag)
            return;
        // Set before the fade so that mouseEnter() no longer cancels it.
        dismissed = true;
        startFadeOut();
    });
    addAndMakeVisible (closeButton);

    fade.setValue (1.0f);
    // displayTime * 3000 gives 15000 ms.
    startDisplayTimer();
}

ToastNotificationDisplay::ToastNotification::~ToastNotification()
{
    closeButton.removeMouseListener (this);
    handles.clear();
    stopTimer();
}

void ToastNotificationDisplay::ToastNotification::startFadeOut()
{
    // A fade in progress goes on; restarting it would jump back to full opacity.
    if (fade.isRunning())
        return;
    stopTimer();
    fade.start (1.0f, 0.0f, fadeTime, [this] (float& v) { setAlpha (v); },
                [this] (float&) { display.removeNotification (this); });
}

void ToastNotificationDisplay::ToastNotification::timerCallback()
{
    startFadeOut();
}

void ToastNotificationDisplay::ToastNotification::mouseEnter (const juce::MouseEvent& event)
{
    if (event.eventComponent != this || dismissed)
        return;
    paused = true;
    stopTimer();
    // Entering during a fade rescues the toast: the fade stops before its end callback can remove
    // it, and full opacity returns.
    fade.stop();
    setAlpha (1.0f);
    repaint();
}

void ToastNotificationDisplay::ToastNotification::mouseExit (const juce::MouseEvent& event)
{
    if (! paused)
        return;
    // The event may come from the close button, so its position is converted first. Moving from
    // the toast onto its button is still inside and keeps the pause.
    if (getLocalBounds().contains (event.getEventRelativeTo (this).getPosition()) || dismissed)
        return;
    paused = false;
    // Starts the full display time again, not the rest of the old one.
    startDisplayTimer();
    repaint();
}

void ToastNotificationDisplay::ToastNotification::paint (juce::Graphics& g)
{
    const auto bounds = getLocalBounds().toFloat();
    juce::Path shape;
    shape.addRoundedRectangle (bounds, cornerSize);
    g.setColour (paused ? backgroundColour.interpolatedWith (accentColour, 0.5f) : backgroundColour);
    g.fillPath (shape);
    // Clips the square accent bar to the rounded corners.
    g.reduceClipRegion (shape);
    g.setColour (accentColour);
    g.fillRect (0, 0, accentWidth, getHeight());
}

void ToastNotificationDisplay::ToastNotification::resized()
{
    const auto w = getWidth(), h = getHeight();
    const auto m = juce::jmin (w, h);
    // At 300 x 28, m is 28: the button sits at (278, 6) and the label runs from x = 12 to 266.
    closeButton.setBounds (w - m + (m - closeSize) / 2, (h - closeSize) / 2, closeSize, closeSize);
    messageLabel.setBounds (12, 0, juce::jmax (0, juce::jmax (0, w - m - 6) - 12), juce::jmax (h, 0));
}

ToastNotificationDisplay::ToastNotificationDisplay()
{
    // Empty areas let clicks through to what lies beneath, while the toasts still receive theirs.
    setInterceptsMouseClicks (false, true);
}

ToastNotificationDisplay::~ToastNotificationDisplay()
{
    // Cancels a queued deletion, then destroys the toasts while the display they refer to is still
    // whole.
    cancelPendingUpdate();
    toasts.clear();
    removed.clear();
}

void ToastNotificationDisplay::showNotification (int type, const juce::String& message)
{
    auto toast = std::make_unique<ToastNotification> (*this, type, message);
    addAndMakeVisible (*toast);
    toasts.push_back (std::move (toast));

    // Counts from the newest, which is 1. With visibleLimit at 5, the fifth newest and older ones
    // fade, leaving four; paused toasts are exempt.
    int count = 1;
    for (auto it = toasts.rbegin(); it != toasts.rend(); ++it, ++count)
        if (count >= visibleLimit && ! (*it)->isFading() && ! (*it)->isPaused())
            (*it)->startFadeOut();
    resized();
}

void ToastNotificationDisplay::removeNotification (ToastNotification* toast)
{
    // A toast already moved to removed is not found, so a repeated call does nothing.
    const auto found = std::find_if (toasts.begin(), toasts.end(), [toast] (const auto& t) { return t.get() == toast; });
    if (found == toasts.end())
        return;
    // Called from the toast's own fade: deleting it here would free the running tween.
    (*found)->setVisible (false);
    removeChildComponent (found->get());
    // Ownership moves before the erase, which then drops an empty pointer instead of deleting the
    // toast.
    removed.push_back (std::move (*found));
    toasts.erase (found);
    triggerAsyncUpdate();
    resized();
}

void ToastNotificationDisplay::handleAsyncUpdate()
{
    removed.clear();
}

void ToastNotificationDisplay::resized()
{
    // The oldest toast is lowest: in a display 200 high the tops are 172, 143, 114 and so on, and
    // the others slide down when one goes.
    auto y = getHeight() - toastHeight;
    for (auto& toast : toasts)
    {
        toast->setBounds (0, y, getWidth(), toastHeight);
        y -= toastPitch;
    }
}
} // namespace view
