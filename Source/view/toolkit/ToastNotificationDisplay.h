#pragma once

#include "data/CallbackList.h"
#include "view/toolkit/Button2.h"
#include "view/toolkit/Tween.h"
#include "view/toolkit/TweenUpdater.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>
#include <vector>

namespace view
{
/** Short self-dismissing messages stacked upward from the bottom of the display; at most
    four stay once a newer one arrives. The display drives its toasts' fades itself. */
class ToastNotificationDisplay final : public juce::Component, public TweenUpdater, private juce::AsyncUpdater
{
public:
    /** One coloured bar with a message and a close button. */
    class ToastNotification final : public juce::Component, private juce::Timer
    {
    public:
        ToastNotification (ToastNotificationDisplay& owner, int type, const juce::String& message);
        ~ToastNotification() override;

        void startFadeOut();
        bool isFading() const noexcept { return fade.isRunning(); }
        bool isPaused() const noexcept { return paused; }
        bool isDismissed() const noexcept { return dismissed; }
        juce::Colour getBackgroundColour() const noexcept { return backgroundColour; }
        juce::Colour getAccentColour() const noexcept { return accentColour; }
        Button2& getCloseButton() noexcept { return closeButton; }
        const juce::Label& getMessageLabel() const noexcept { return messageLabel; }

        /** The display timer's end, as its 15 s timer does. */
        void expire() { timerCallback(); }

        void mouseEnter (const juce::MouseEvent& event) override;
        void mouseExit (const juce::MouseEvent& event) override;
        void paint (juce::Graphics& g) override;
        void resized() override;

    private:
        void timerCallback() override;
        void startDisplayTimer() { startTimer (displayTime * 3000); }

        int displayTime = 5;
        float fadeTime = 0.5f;
        ToastNotificationDisplay& display;
        int type;
        juce::Colour backgroundColour { 0xff000000 }, accentColour { 0xffffffff };
        juce::Label messageLabel;
        Button2 closeButton { "X" };
        Tween<float> fade { *this };
        bool paused = false;
        bool dismissed = false;
        data::CallbackHandles handles;

        JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ToastNotification)
    };

    ToastNotificationDisplay();
    ~ToastNotificationDisplay() override;

    void showNotification (int type, const juce::String& message);

    /** Unlinks and hides the toast; it is deleted shortly after, never inside its own callbacks. */
    void removeNotification (ToastNotification* toast);

    int getNumToasts() const noexcept { return (int) toasts.size(); }
    ToastNotification* getToast (int index) const { return toasts[(size_t) index].get(); }

    /** Deletes removed toasts at once, as the next message loop turn does. */
    void deleteRemovedToasts() { handleAsyncUpdate(); }

    void resized() override;

private:
    void handleAsyncUpdate() override;

    std::vector<std::unique_ptr<ToastNotification>> toasts;
    std::vector<std::unique_ptr<ToastNotification>> removed;
    int visibleLimit = 5;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ToastNotificationDisplay)
};
} // namespace view
