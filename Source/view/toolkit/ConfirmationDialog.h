#pragma once

#include "data/BackgroundJob.h"
#include "data/CallbackList.h"
#include "view/toolkit/IconButton.h"
#include "view/toolkit/Tween.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <memory>
#include <vector>

namespace view
{
/** The editor's one modal message box: dims its host, shows a title, a message and a row of
    buttons, and reports the pressed button's index, or -1 when dismissed. It can also run a
    job as a background job behind a spinner and a Cancel button. */
class ConfirmationDialog final : public juce::Component, private juce::Timer
{
public:
    struct ButtonEntry
    {
        juce::String text;
        juce::Drawable* icon = nullptr;
        juce::Colour colour;
    };

    struct Options
    {
        juce::String title;
        juce::String message;
        std::vector<ButtonEntry> buttons;
        int timeoutMs = 0;
    };

    ConfirmationDialog();
    ~ConfirmationDialog() override;

    void show (const Options& options, std::function<void (int)> resultCallback);
    void showError (const juce::String& message);
    void showSuccess (const juce::String& message);
    /** Runs the job as a background job (it must hold what it uses and watch its cancel flag);
        Cancel, a dismissal or another message cancels it without waiting for it. doneCallback
        hears whether it was cancelled. */
    void showWithTask (const juce::String& title, std::function<void (const data::BackgroundJob::Control&)> job,
                       std::function<void (bool)> doneCallback);
    /** The task's spinner and Cancel for work its caller runs itself (a background job): Cancel,
        a dismissal or another message calls onCancel; endBusy takes it down without calling it. */
    void showBusy (const juce::String& title, std::function<void()> onCancel);
    void endBusy();

    static std::vector<ButtonEntry> okButtons();
    static std::vector<ButtonEntry> yesNoButtons();

    juce::Rectangle<int> getBox() const noexcept { return box; }
    int getMessageHeight() const noexcept { return messageHeight; }
    juce::Rectangle<int> getCountdownArea() const noexcept { return countdownArea; }
    juce::Rectangle<int> getMessageArea() const noexcept { return messageLabel.getBounds(); }
    int getNumButtons() const noexcept { return (int) buttons.size(); }
    juce::Component* getButton (int index) const { return buttons[(size_t) index].get(); }
    IconButton& getCloseButton() noexcept { return closeButton; }
    const juce::Label& getMessageLabel() const noexcept { return messageLabel; }
    int getCountdownRemaining() const noexcept { return countdownRemaining; }
    bool isTaskRunning() const noexcept { return taskRunning; }

    /** Presses a button as a click on it would. */
    void pressButton (int index);

    /** One countdown tick, as the 200 ms timer does. */
    void tick() { timerCallback(); }

    void mouseUp (const juce::MouseEvent& event) override;
    void paint (juce::Graphics& g) override;
    bool keyPressed (const juce::KeyPress& key) override;
    void resized() override;
    void parentSizeChanged() override;

private:
    void timerCallback() override;
    void setShowing (bool shouldShow);
    void dismiss();
    void report (int result);
    void reportAndClose (int result);
    void clearButtons();
    /** The spinner's look, with Cancel as its only button. */
    void showSpinnerWithCancel (const juce::String& title);
    void addTextButton (const juce::String& text, std::function<void()> action);
    void addIconButton (const ButtonEntry& entry, int index);
    void onButtonClicked (int index);
    void finishTask (int result, std::function<void (bool)> done);

    Options options;
    std::function<void (int)> resultCallback;
    juce::Label titleLabel, messageLabel;
    int messageHeight = 0;
    std::vector<std::unique_ptr<juce::Component>> buttons;
    std::vector<std::function<void()>> buttonActions;
    int iconButtonSize = 50;
    int buttonKind = 0;
    IconButton closeButton;
    juce::Rectangle<int> box;
    juce::Rectangle<int> countdownArea;
    Tween<float> fade { *this };
    data::BackgroundJob taskJob { "Dialog task" };
    bool taskRunning = false;
    int showCount = 0;
    int countdownStep = 200;
    int countdownRemaining = 0;
    data::CallbackHandles closeHandles, buttonHandles;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ConfirmationDialog)
};

/** The mixin of a host that owns a dialog and keeps it covering the host. */
class ConfirmationDialogOwner : private juce::ComponentListener
{
public:
    ConfirmationDialogOwner();
    ~ConfirmationDialogOwner() override;

    void attachTo (juce::Component* host);
    ConfirmationDialog& getDialog() noexcept { return dialog; }

    /** The dialog of the nearest owner among the component and its parents, or null. */
    static ConfirmationDialog* findDialog (juce::Component* component);

private:
    void componentMovedOrResized (juce::Component& c, bool wasMoved, bool wasResized) override;

    juce::Component* hostComponent = nullptr;
    ConfirmationDialog dialog;
};
} // namespace view
