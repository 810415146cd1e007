/*
 * Shows one modal box at a time for three uses: a question with buttons, a background job behind a
 * spinner, and a spinner for work the caller runs. Each use stores a resultCallback, and button
 * presses, dismissals, timeouts and job completion all reach it through report. The flag
 * taskRunning selects between spinner and countdown in the shared timer, the layout and the
 * painting. The counter showCount lets a callback open the next dialog without the closing code
 * hiding it again. ConfirmationDialogOwner attaches the dialog to a host and keeps it at the
 * host's size.
 */
#include "view/toolkit/ConfirmationDialog.h"

#include "data/BackgroundJob.h"
#include "view/Style.h"
#include "view/StyleSheet.h"
#include "view/toolkit/Button.h"
#include "view/toolkit/EmbeddedIcons.h"

#include <cmath>

namespace view
{
namespace
{
constexpr float boxCorner = 10.0f;
constexpr int headerHeight = 30;
constexpr int minimumBoxWidth = 700;
constexpr int minimumButtonWidth = 100;
constexpr int spinnerSize = 50;
constexpr int taskPollMs = 33;
constexpr float fadeSeconds = 0.2f;

int textButtonWidth (const juce::String& text, const juce::Font& font)
{
    return juce::jmax (minimumButtonWidth, (int) std::ceil (font.getStringWidthFloat (text)) + 25);
}
} // namespace

ConfirmationDialog::ConfirmationDialog()
    : closeButton (makeFilledIcon (EmbeddedIcon::close), "Cancel")
{
    titleLabel.setFont (style::fonts::panel (24.0f));
    titleLabel.setColour (juce::Label::textColourId, juce::Colour (style::colours::text::primary));
    titleLabel.setJustificationType (juce::Justification::centred);
    messageLabel.setFont (style::fonts::main (19.2f));
    messageLabel.setColour (juce::Label::textColourId, juce::Colour (style::colours::text::primary));
    messageLabel.setJustificationType (juce::Justification::centredTop);
    addAndMakeVisible (titleLabel);
    messageLabel.setComponentID ("dialogMessage");
    addAndMakeVisible (messageLabel);

    closeButton.setToggleable (false);
    closeButton.removeShadows();
    closeButton.setFillColours (juce::Colour (style::colours::icon::pressed), juce::Colour (style::colours::icon::normal), juce::Colour (style::colours::icon::pressedHover), juce::Colour (style::colours::icon::hover));
    closeButton.addOnClick (closeHandles, [this] (bool) { dismiss(); });
    addAndMakeVisible (closeButton);

    // Starts in the state a finished fade-out leaves behind: disabled, invisible and letting
    // clicks through to the host.
    fade.setValue (0.0f);
    setEnabled (false);
    setVisible (false);
    setInterceptsMouseClicks (false, false);
    // Without this the dialog could not take the focus that keyPressed needs for Escape.
    setWantsKeyboardFocus (true);
}

ConfirmationDialog::~ConfirmationDialog()
{
    closeHandles.clear();
    buttonHandles.clear();
    stopTimer();
    // A job still running is cancelled, not waited for: it holds what it uses.
    taskJob.cancel();
}

std::vector<ConfirmationDialog::ButtonEntry> ConfirmationDialog::okButtons()
{
    return { { "Ok", nullptr, juce::Colour() } };
}

std::vector<ConfirmationDialog::ButtonEntry> ConfirmationDialog::yesNoButtons()
{
    return { { "Yes", nullptr, juce::Colour() }, { "No", nullptr, juce::Colour() } };
}

// The three lists go together, because an index must mean the same entry in buttons and
// buttonActions.
void ConfirmationDialog::clearButtons()
{
    buttonHandles.clear();
    for (auto& b : buttons)
        removeChildComponent (b.get());
    buttons.clear();
    buttonActions.clear();
}

void ConfirmationDialog::addTextButton (const juce::String& text, std::function<void()> action)
{
    auto button = std::make_unique<Button> (text, false, juce::String());
    button->setSize (textButtonWidth (text, button->getFont()), Style::getInstance()->controlHeight);
    // Captures its own copy of the action, so moving the original into buttonActions below leaves
    // the click handler intact.
    button->addOnClick (buttonHandles, [action] (bool flag) {
        if (flag)
            action();
    });
    buttonActions.push_back (std::move (action));
    addAndMakeVisible (*button);
    buttons.push_back (std::move (button));
    buttonKind = 2;
}

// The index is the entry's position in Options and becomes the result reported to the caller. The
// button draws a copy of the icon, so the entry's drawable is not handed over.
void ConfirmationDialog::addIconButton (const ButtonEntry& entry, int index)
{
    auto button = std::make_unique<IconButton> (entry.icon->createCopy(), entry.text);
    button->setToggleable (false);
    button->setOutlineColours (entry.colour, entry.colour, entry.colour, entry.colour);
    button->setSize (iconButtonSize, iconButtonSize);
    button->addOnClick (buttonHandles, [this, index] (bool flag) {
        if (flag)
            onButtonClicked (index);
    });
    buttonActions.push_back ([this, index] { onButtonClicked (index); });
    addAndMakeVisible (*button);
    buttons.push_back (std::move (button));
    buttonKind = 1;
}

void ConfirmationDialog::onButtonClicked (int index)
{
    // Stopped before the callback runs: the callback may show the dialog again with a new
    // countdown, which a later stop would kill.
    stopTimer();
    reportAndClose (index);
}

// Closes only if the callback did not reopen the dialog: with showCount at 4, a callback that
// calls show raises it to 5, the values differ and the box stays up.
void ConfirmationDialog::reportAndClose (int result)
{
    // A callback that shows the dialog again (the next step of its flow) keeps it up.
    const auto showsBefore = showCount;
    report (result);
    if (showCount == showsBefore)
        setShowing (false);
}

void ConfirmationDialog::report (int result)
{
    // Copied first: the callback may show the dialog again and replace itself.
    if (auto callback = resultCallback)
        callback (result);
}

// The common way out for the close button, Cancel, Escape, a click outside the box and an expired
// countdown; all of them report -1.
void ConfirmationDialog::dismiss()
{
    stopTimer();
    reportAndClose (-1);
}

// Runs the stored action directly, without going through the button component; an index out of
// range does nothing.
void ConfirmationDialog::pressButton (int index)
{
    if (juce::isPositiveAndBelow (index, (int) buttonActions.size()))
        buttonActions[(size_t) index]();
}

void ConfirmationDialog::show (const Options& newOptions, std::function<void (int)> callback)
{
    // A running job is finished (cancelled) first, so its done callback is never lost.
    if (taskRunning)
        report (-1);

    // Replaced only after the running task has been reported above, as that report still needs the
    // old callback.
    resultCallback = std::move (callback);
    buttonHandles.clear();
    options = newOptions;
    titleLabel.setText (options.title, juce::dontSendNotification);
    messageLabel.setText (options.message, juce::dontSendNotification);
    // Only explicit line breaks count, so a long line that wraps adds no height. With a font
    // height of 19.2, two lines give 38.4, cut to 38; an empty message gives 0.
    const auto lines = options.message.isEmpty() ? 0 : juce::StringArray::fromLines (options.message).size();
    messageHeight = (int) ((float) lines * messageLabel.getFont().getHeight());

    clearButtons();
    for (int i = 0; i < (int) options.buttons.size(); ++i)
    {
        const auto& entry = options.buttons[(size_t) i];
        if (entry.icon != nullptr)
            addIconButton (entry, i);
        else
            addTextButton (entry.text, [this, i] { onButtonClicked (i); });
    }

    // A countdown left from the previous message must not carry on into this one. A timeout of 0
    // means the box waits for the user.
    stopTimer();
    if (options.timeoutMs > 0)
    {
        countdownRemaining = options.timeoutMs;
        startTimer (countdownStep);
    }
    resized();
    setShowing (true);
}

// Has nothing to report back, so it passes a callback that ignores the result.
void ConfirmationDialog::showError (const juce::String& message)
{
    show ({ "Error", message, okButtons(), 0 }, [] (int) {});
}

void ConfirmationDialog::showSuccess (const juce::String& message)
{
    show ({ "Success", message, okButtons(), 0 }, [] (int) {});
}

void ConfirmationDialog::showWithTask (const juce::String& title, std::function<void (const data::BackgroundJob::Control&)> job,
                                       std::function<void (bool)> doneCallback)
{
    data::assertMessageThread();
    if (taskRunning)
        report (-1);

    // Both endings arrive here: 0 from the finished job and -1 from a cancel or dismissal. It
    // turns them into the single bool that doneCallback receives.
    resultCallback = [this, done = std::move (doneCallback)] (int result) { finishTask (result, done); };
    showSpinnerWithCancel (title);

    // Set before resized, which reserves the message area for the spinner although the message
    // text is empty.
    taskRunning = true;
    resized();
    setShowing (true);
    // Turns the spinner.
    startTimer (taskPollMs);

    // Started last, when the callback, the layout and the timer are in place for its completion.
    // The job's return value is a constant, as only the fact that it ended matters.
    taskJob.start<bool> ([job = std::move (job)] (data::BackgroundJob::Control& control)
                         {
                             job (control);
                             return true;
                         },
                         [this] (bool) { report (0); });
}

void ConfirmationDialog::showSpinnerWithCancel (const juce::String& title)
{
    buttonHandles.clear();
    titleLabel.setText (title, juce::dontSendNotification);
    messageLabel.setText ({}, juce::dontSendNotification);
    // The spinner is drawn where the message would stand, so the message takes the spinner's
    // height.
    messageHeight = spinnerSize;

    clearButtons();
    addTextButton ("Cancel", [this] { dismiss(); });
}

void ConfirmationDialog::showBusy (const juce::String& title, std::function<void()> onCancel)
{
    if (taskRunning)
        report (-1);

    // Ignores the result, since every report during a busy display counts as a cancel. State is
    // reset before the caller's function runs, so that function can show a new message without
    // this one being reported again.
    resultCallback = [this, cancel = std::move (onCancel)] (int)
    {
        stopTimer();
        taskRunning = false;
        if (cancel != nullptr)
            cancel();
    };
    showSpinnerWithCancel (title);

    // Clears any earlier timeout, which would otherwise still be laid out and painted as a
    // countdown.
    options = {};
    taskRunning = true;
    resized();
    setShowing (true);
    // Turns the spinner, as it does for a job of its own.
    startTimer (taskPollMs);
}

// Does nothing when no spinner is up, or when taskJob is running and the spinner therefore belongs
// to showWithTask. The callback is dropped unreported, so onCancel is not called.
void ConfirmationDialog::endBusy()
{
    if (! taskRunning || taskJob.isRunning())
        return;
    stopTimer();
    taskRunning = false;
    resultCallback = nullptr;
    setShowing (false);
}

void ConfirmationDialog::finishTask (int result, std::function<void (bool)> done)
{
    // Cancelled: the job is asked to stop and left to end on its own; its result is dropped.
    // Before the done callback, which may show the dialog or start another job.
    taskJob.cancel();
    stopTimer();
    taskRunning = false;
    const auto showsBefore = showCount;
    if (done != nullptr)
        done (result == -1);
    // Closes the box itself because job completion calls report directly, without the closing step
    // of reportAndClose.
    if (showCount == showsBefore)
        setShowing (false);
}

// Showing takes effect at once and then fades in, while hiding keeps the dialog visible until the
// fade has ended. Only showing raises showCount, which is how callers notice a reopening. The
// speed is 1 / 0.2 = 5, so a full fade takes fadeSeconds.
void ConfirmationDialog::setShowing (bool shouldShow)
{
    const auto speed = 1.0f / fadeSeconds;
    const auto step = [this] (float& v) {
        resized();
        repaint();
        setAlpha (v);
    };

    if (shouldShow)
    {
        ++showCount;
        setAlwaysOnTop (true);
        toFront (true);
        setEnabled (true);
        setVisible (true);
        setInterceptsMouseClicks (true, true);
        // JUCE expects a component to be on screen when it grabs the focus, which is not so while
        // the host is hidden.
        if (isShowing())
            grabKeyboardFocus();
        closeButton.setHovered (false, true);
        fade.animateToAtSpeed (1.0f, speed, step);
        return;
    }

    fade.animateToAtSpeed (0.0f, speed, step, [this] (float&) {
        setEnabled (false);
        setVisible (false);
        setInterceptsMouseClicks (false, false);
        if (closeButton.getHoverAmount() == 1.0f)
            closeButton.setHovered (false, true);
    });
}

// One timer serves two purposes. For a task each tick only repaints, turning the spinner;
// otherwise it takes 200 ms off the countdown. A timeout of 500 goes to 300, 100 and -100, so it
// dismisses on the third tick.
void ConfirmationDialog::timerCallback()
{
    if (taskRunning)
    {
        repaint();
        return;
    }
    countdownRemaining -= countdownStep;
    if (countdownRemaining > 0)
    {
        repaint();
        return;
    }
    dismiss();
}

// Clicks on the dimmed area outside the box dismiss the dialog; the box's edges count as inside.
void ConfirmationDialog::mouseUp (const juce::MouseEvent& event)
{
    if (! isVisible())
        return;
    const auto p = event.getPosition();
    const bool inside = p.x >= box.getX() && p.x <= box.getRight() && p.y >= box.getY() && p.y <= box.getBottom();
    if (! inside)
        dismiss();
}

bool ConfirmationDialog::keyPressed (const juce::KeyPress& key)
{
    const auto mods = key.getModifiers();
    if (key.getKeyCode() == juce::KeyPress::escapeKey && ! mods.isShiftDown() && ! mods.isCtrlDown() && ! mods.isAltDown())
    {
        dismiss();
        return true;
    }
    // Other keys, and Escape with Shift, Ctrl or Alt, are left for the parent components to
    // handle.
    return false;
}

// Centres the content vertically and derives the rest from its top. With icon buttons, a message
// 38 high and no timeout, the content is 50 + 38 + 50 + 20 = 158. In a host 600 high, top is 221,
// the message starts at 271, the buttons at 329, and the box spans 206 to 394.
void ConfirmationDialog::resized()
{
    const auto* style = Style::getInstance();
    const auto w = getWidth(), h = getHeight();
    const auto rowHeight = buttonKind == 1 ? iconButtonSize : buttonKind == 2 ? style->controlHeight : 0;
    const bool messagePart = messageLabel.getText().isNotEmpty() || taskRunning || options.timeoutMs > 0;
    // A countdown beside a message gets a row of its own under it rather than covering its text.
    const auto countdownRow = options.timeoutMs > 0 && messageLabel.getText().isNotEmpty() ? spinnerSize : 0;
    const auto contentHeight = rowHeight + (messagePart ? messageHeight + countdownRow + 50 : 50) + 20;
    const auto top = (h - contentHeight) / 2;

    titleLabel.setBounds (0, top - 12, w, 30);
    if (messagePart)
        messageLabel.setBounds (0, top + 50, juce::jmax (w, 0), messageHeight);
    // With a message the number sits in its own row just below the text; without one it starts at
    // top, as both added heights are 0.
    countdownArea = { w / 2 - spinnerSize / 2, top + 50 + messageHeight + countdownRow - spinnerSize, spinnerSize,
                      spinnerSize };

    int total = 0;
    for (const auto& b : buttons)
        total += b->getWidth();
    // The lower limit of 0 keeps an empty button list from subtracting a margin.
    total += juce::jmax (0, (int) buttons.size() - 1) * style->margin;
    auto x = (w - total) / 2;
    for (auto& b : buttons)
    {
        b->setTopLeftPosition (x, top + messageHeight + countdownRow + 70);
        x += b->getWidth() + style->margin;
    }

    // The box grows only when the button row plus 40 exceeds 700.
    const auto boxWidth = buttons.empty() ? minimumBoxWidth : juce::jmax (total + 40, minimumBoxWidth);
    box = { w / 2 - boxWidth / 2, h / 2 - (contentHeight + 30) / 2, boxWidth, contentHeight + 30 };
    closeButton.setBounds (box.getX() + 8, box.getY() + 7, 16, 16);
}

void ConfirmationDialog::parentSizeChanged()
{
    if (auto* parent = getParentComponent())
        setBounds (0, 0, parent->getWidth(), parent->getHeight());
}

void ConfirmationDialog::paint (juce::Graphics& g)
{
    g.fillAll (juce::Colour (style::colours::shade::modal));

    juce::Path outline;
    outline.addRoundedRectangle (box.toFloat(), boxCorner);
    juce::DropShadow (juce::Colour (style::colours::shade::backdrop), 6, { 0, 6 }).drawForPath (g, outline);
    g.setColour (juce::Colour (style::colours::panel::body));
    g.fillPath (outline);

    {
        const juce::Graphics::ScopedSaveState state (g);
        // The header is a rounded shape 40 high clipped to 30, which cuts off its rounded lower
        // corners and leaves a straight edge above the body.
        g.reduceClipRegion (box.withHeight (headerHeight));
        g.setColour (juce::Colour (style::colours::panel::header));
        g.fillRoundedRectangle (box.withHeight (40).toFloat(), boxCorner);
    }

    const auto message = messageLabel.getBounds();
    if (taskRunning)
    {
        const auto square = juce::Rectangle<int> (spinnerSize, spinnerSize).withCentre (message.getCentre());
        getLookAndFeel().drawSpinningWaitAnimation (g, juce::Colour (style::colours::icon::spinner), square.getX(), square.getY(),
                                                    square.getWidth(), square.getHeight());
    }

    if (options.timeoutMs > 0)
    {
        g.setColour (juce::Colour (style::colours::text::highlight));
        g.setFont (style::fonts::panel (35.0f));
        // Whole seconds, rounded down: 4800 ms left shows 4, and the last second shows 0.
        g.drawFittedText (juce::String (countdownRemaining / 1000), countdownArea, juce::Justification::centredBottom, 1,
                          1.0f);
    }
}

ConfirmationDialogOwner::ConfirmationDialogOwner()
{
    dialog.setAlwaysOnTop (true);
}

ConfirmationDialogOwner::~ConfirmationDialogOwner()
{
    // Unregisters from the host, which must still exist here. A host deriving from both this class
    // and its Component should list the Component first, as bases are destroyed in reverse order.
    attachTo (nullptr);
}

// Detaches from the old host before taking the new one; null only detaches. The pointer is not
// owned. The dialog is added without being made visible, which is left to setShowing.
void ConfirmationDialogOwner::attachTo (juce::Component* host)
{
    if (hostComponent != nullptr)
    {
        hostComponent->removeComponentListener (this);
        hostComponent->removeChildComponent (&dialog);
    }
    hostComponent = host;
    if (host == nullptr)
        return;
    host->addComponentListener (this);
    host->addChildComponent (dialog);
    dialog.setBounds (host->getLocalBounds());
}

void ConfirmationDialogOwner::componentMovedOrResized (juce::Component& c, bool, bool)
{
    dialog.setBounds (0, 0, c.getWidth(), c.getHeight());
}

// Walks up from the component itself. The cast finds only parents that inherit from
// ConfirmationDialogOwner, not ones that merely hold an owner as a member.
ConfirmationDialog* ConfirmationDialogOwner::findDialog (juce::Component* component)
{
    for (auto* c = component; c != nullptr; c = c->getParentComponent())
        if (auto* owner = dynamic_cast<ConfirmationDialogOwner*> (c))
            return &owner->getDialog();
    return nullptr;
}
} // namespace view
