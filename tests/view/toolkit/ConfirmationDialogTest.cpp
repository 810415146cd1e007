/*
 * Exercises the message box that a host component owns: plain questions, countdowns, background
 * jobs and busy spinners. The fixture puts a host on a stage and collects each answer in results,
 * as a button index or -1 for a dismissal. Jobs and spinners report through callbacks of their
 * own, so those tests keep separate records. Answers are checked straight after the input, but the
 * fade has to be stepped through before visibility settles. Several tests show a new message while
 * an old one is still fading, working or answering.
 */
#include "ToolkitTestHelpers.h"
#include "support/StuckWork.h"
#include "support/TestHelpers.h"
#include "view/toolkit/ConfirmationDialog.h"

#include <gtest/gtest.h>

#include <atomic>

using toolkit_test::mouseEvent;

namespace
{
// Attaches itself as the component that its dialog covers, so that a size change of the host also
// resizes the dialog.
struct Host final : public juce::Component, public view::ConfirmationDialogOwner
{
    Host() { attachTo (this); }
};

struct DialogFixture : public ::testing::Test
{
    DialogFixture()
    {
        stage.addAndMakeVisible (host);
        host.setBounds (0, 0, 1000, 700);
        host.addAndMakeVisible (inner);
    }

    void show (const juce::String& message, std::vector<view::ConfirmationDialog::ButtonEntry> buttons, int timeout = 0)
    {
        dialog.show ({ "Title", message, std::move (buttons), timeout }, [this] (int r) { results.push_back (r); });
    }

    toolkit_test::Stage stage;
    Host host;
    juce::Component inner;
    // Must stay declared after host, because members are initialised in order and this reference
    // comes from it.
    view::ConfirmationDialog& dialog = host.getDialog();
    std::vector<int> results;
};
} // namespace

TEST_F (DialogFixture, OwnersAreFoundFromInsideAndTheDialogCoversTheHost)
{
    EXPECT_EQ (view::ConfirmationDialogOwner::findDialog (&inner), &dialog);
    // A component with no owner among its parents gets a null pointer, so callers have to check
    // for it.
    juce::Component loose;
    EXPECT_EQ (view::ConfirmationDialogOwner::findDialog (&loose), nullptr);
    host.setSize (800, 600);
    EXPECT_EQ (dialog.getBounds(), juce::Rectangle<int> (0, 0, 800, 600));
    EXPECT_FALSE (dialog.isVisible());
}

TEST_F (DialogFixture, ButtonsReportTheirIndexAndDismissalsReportMinusOne)
{
    show ("Delete this map?", view::ConfirmationDialog::yesNoButtons());
    EXPECT_TRUE (dialog.isVisible());
    // The index arrives at once, before any animation step; the dialog is hidden once the fade has
    // run.
    dialog.pressButton (1);
    EXPECT_EQ (results, (std::vector<int> { 1 }));
    stage.finishAnimations();
    EXPECT_FALSE (dialog.isVisible());

    show ("Delete this map?", view::ConfirmationDialog::yesNoButtons());
    // An unhandled key returns false, which lets JUCE offer it to other components.
    EXPECT_FALSE (dialog.keyPressed (juce::KeyPress ('a')));
    EXPECT_TRUE (dialog.keyPressed (juce::KeyPress (juce::KeyPress::escapeKey)));
    EXPECT_EQ (results, (std::vector<int> { 1, -1 }));

    show ("Again", view::ConfirmationDialog::okButtons());
    stage.finishAnimations();
    const auto box = dialog.getBox();
    dialog.mouseUp (mouseEvent (dialog, box.getCentre().toFloat()));
    dialog.mouseUp (mouseEvent (dialog, box.getBottomRight().toFloat())); // the edge counts as inside
    EXPECT_EQ (results.size(), 2u);
    // This point is outside the box but still on the dialog, which covers the whole host, so it
    // counts as a dismissal.
    dialog.mouseUp (mouseEvent (dialog, { 5.0f, 5.0f }));
    EXPECT_EQ (results, (std::vector<int> { 1, -1, -1 }));

    show ("Close me", view::ConfirmationDialog::okButtons());
    dialog.getCloseButton().pressFromCaption();
    EXPECT_EQ (results.back(), -1);
}

TEST_F (DialogFixture, LaysOutMessageAndButtonsCentredInAWideBox)
{
    show ("One\nTwo\nThree", { { "Ok", nullptr, {} }, { "Cancel", nullptr, {} } });
    // Three lines give 57 pixels, which is 19 for each line.
    EXPECT_EQ (dialog.getMessageHeight(), 57);
    ASSERT_EQ (dialog.getNumButtons(), 2);
    const auto a = dialog.getButton (0)->getBounds(), b = dialog.getButton (1)->getBounds();
    EXPECT_GE (a.getWidth(), 100);
    EXPECT_GE (b.getWidth(), 100);
    EXPECT_EQ (b.getX() - a.getRight(), 8);
    // The host is 1000 wide, so the pair of buttons is centred on 500; the tolerance of 1 absorbs
    // integer halving.
    EXPECT_NEAR ((a.getX() + b.getRight()) / 2, 500, 1);
    EXPECT_EQ (dialog.getBox().getWidth(), 700);

    show ({}, view::ConfirmationDialog::okButtons());
    EXPECT_EQ (dialog.getMessageHeight(), 0);
    EXPECT_TRUE (dialog.getMessageLabel().getBounds().isEmpty() || dialog.getMessageLabel().getText().isEmpty());
}

TEST_F (DialogFixture, ACountdownDismissesAtItsEnd)
{
    show ("Closing soon", view::ConfirmationDialog::okButtons(), 1000);
    // Integer division turns the milliseconds into whole seconds: 1000 gives 1, and anything below
    // 1000 gives 0, as after the first tick.
    EXPECT_EQ (dialog.getCountdownRemaining() / 1000, 1);
    dialog.tick();
    EXPECT_EQ (dialog.getCountdownRemaining() / 1000, 0);
    // With the tick above this makes four ticks without an answer; the fifth one dismisses. The
    // ticks are called by hand, so the test does not wait for real time.
    for (int i = 0; i < 3; ++i)
        dialog.tick();
    EXPECT_TRUE (results.empty());
    dialog.tick();
    EXPECT_EQ (results, (std::vector<int> { -1 }));
}

TEST_F (DialogFixture, ShowingWhileFadingOutFadesInAgain)
{
    show ("First", view::ConfirmationDialog::okButtons());
    stage.finishAnimations();
    dialog.pressButton (0);
    stage.step (0.1f);
    // Half of the fade-out has gone after 0.1 s. The new message fades in from that point at the
    // same speed, so 0.05 s adds 0.25 and gives 0.75; a restart from zero would give 0.25.
    EXPECT_NEAR (dialog.getAlpha(), 0.5f, 0.02f);
    show ("Second", view::ConfirmationDialog::okButtons());
    stage.step (0.05f);
    EXPECT_NEAR (dialog.getAlpha(), 0.75f, 0.02f);
    stage.finishAnimations();
    EXPECT_TRUE (dialog.isVisible());
    EXPECT_FLOAT_EQ (dialog.getAlpha(), 1.0f);
}

TEST_F (DialogFixture, CancellingARunningJobReportsOnceAndAFinishedJobReportsFalse)
{
    std::vector<bool> done;
    std::atomic<bool> started { false };
    dialog.showWithTask ("Working", [&started] (const data::BackgroundJob::Control& control) {
        started = true;
        // The job ends only when it sees the cancel flag, so it is certain to be still running
        // when the button is pressed.
        while (! control.isCancelled())
            juce::Thread::sleep (1);
    }, [&done] (bool cancelled) { done.push_back (cancelled); });
    EXPECT_TRUE (dialog.isTaskRunning());
    ASSERT_EQ (dialog.getNumButtons(), 1);
    dialog.pressButton (0);
    // Checked without pumping messages: cancelling reports before pressButton returns.
    EXPECT_EQ (done, (std::vector<bool> { true }));
    EXPECT_FALSE (dialog.isTaskRunning());

    dialog.showWithTask ("Quick", [] (const data::BackgroundJob::Control&) {}, [&done] (bool cancelled) { done.push_back (cancelled); });
    // A job that ends by itself reports from the message loop, so the test has to pump until the
    // second entry arrives.
    ASSERT_TRUE (quarn_test::pumpUntil ([&] { return done.size() == 2; }));
    EXPECT_EQ (done, (std::vector<bool> { true, false }));
    EXPECT_FALSE (dialog.isTaskRunning());
    quarn_test::pumpMessages (100); // finished: reports nothing more
    EXPECT_EQ (done.size(), 2u);
}

TEST_F (DialogFixture, ShowingDuringAJobCancelsTheJobFirst)
{
    std::vector<bool> done;
    dialog.showWithTask ("Working", [] (const data::BackgroundJob::Control& control) {
        while (! control.isCancelled())
            juce::Thread::sleep (1);
    }, [&done] (bool cancelled) { done.push_back (cancelled); });
    // The running job is cancelled and has reported true by the time show returns. From then on
    // answers belong to the new message and go to results, not to done.
    show ("Something else", view::ConfirmationDialog::okButtons());
    EXPECT_EQ (done, (std::vector<bool> { true }));
    EXPECT_FALSE (dialog.isTaskRunning());
    stage.finishAnimations();
    EXPECT_TRUE (dialog.isVisible());
    dialog.pressButton (0);
    EXPECT_EQ (results, (std::vector<int> { 0 }));
    EXPECT_EQ (done.size(), 1u);
}

// Works without the fixture, because the host has to be destroyed on demand while its job is still
// blocked. The job ignores its control object, so neither cancelling nor closing may wait for it
// to finish.
TEST (ConfirmationDialogTask, AJobStuckInAReadIsLeftRunningWhenCancelledOrWhenTheDialogGoes)
{
    struct Case
    {
        const char* what;
        bool cancelFirst;
    };
    const Case cases[] { { "pressing Cancel, then closing", true }, { "closing the dialog's host", false } };

    for (const auto& testCase : cases)
    {
        quarn_test::expectOwnerLeavesStuckWork (testCase.what, [&testCase] (std::shared_ptr<quarn_test::StuckWork> work)
        {
            // The unique_ptr sits inside a shared_ptr so that the returned lambda can be copied
            // and can still destroy the host with a reset.
            auto host = std::make_shared<std::unique_ptr<Host>> (std::make_unique<Host>());
            // Shared, because the completion callback and the returned lambda both outlive this
            // function's locals.
            auto done = std::make_shared<std::vector<bool>>();
            (*host)->setBounds (0, 0, 1000, 700);
            (*host)->getDialog().showWithTask ("Working", [work] (const data::BackgroundJob::Control&) { work->wait(); },
                                               [done] (bool cancelled) { done->push_back (cancelled); });
            return [host, done, cancelFirst = testCase.cancelFirst]
            {
                if (cancelFirst)
                {
                    (*host)->getDialog().pressButton (0);
                    // The cancel is reported and the task counts as over, although the job itself
                    // is still stuck in its wait.
                    EXPECT_EQ (*done, (std::vector<bool> { true }));
                    EXPECT_FALSE ((*host)->getDialog().isTaskRunning());
                }
                // Destroys the host together with its dialog. In the second case this happens
                // while the task is still shown as running.
                host->reset();
            };
        });
    }
}

TEST_F (DialogFixture, AnAnswerThatShowsTheNextStepKeepsTheDialogUp)
{
    struct Case
    {
        const char* name;
        bool dismiss;
    };
    for (const auto& c : { Case { "a button", false }, Case { "a dismissal", true } })
    {
        SCOPED_TRACE (c.name);
        // The answer callback calls show on the same dialog from inside its own answer. If the
        // dialog began to close after running the callback, it would hide the message that was
        // just put up.
        dialog.show ({ "Question", "Go on?", view::ConfirmationDialog::yesNoButtons(), 0 },
                     [this] (int) { show ("The next step", view::ConfirmationDialog::okButtons()); });
        stage.finishAnimations();
        if (c.dismiss)
            dialog.getCloseButton().pressFromCaption();
        else
            dialog.pressButton (0);
        // Runs any closing fade to its end, so that a wrongly hidden next step would show up in
        // the checks below.
        stage.finishAnimations();
        EXPECT_TRUE (dialog.isVisible()) << "the answer's own message stays";
        EXPECT_EQ (dialog.getMessageLabel().getText(), "The next step");
        dialog.pressButton (0);
        stage.finishAnimations();
        EXPECT_FALSE (dialog.isVisible());
    }
}

TEST_F (DialogFixture, ABusySpinnerCancelsItsWorkOnceAndEndsWithoutCancelling)
{
    auto cancels = 0;
    // There is no job here: the work belongs to the caller, and the dialog holds just the function
    // that cancels it. It still counts as a running task until it is cancelled or ended.
    dialog.showBusy ("Searching", [&cancels] { ++cancels; });
    stage.finishAnimations();
    EXPECT_TRUE (dialog.isTaskRunning());
    EXPECT_TRUE (dialog.isVisible());
    ASSERT_EQ (dialog.getNumButtons(), 1);
    dialog.pressButton (0);
    stage.finishAnimations();
    EXPECT_EQ (cancels, 1);
    EXPECT_FALSE (dialog.isTaskRunning());
    EXPECT_FALSE (dialog.isVisible());

    dialog.showBusy ("Searching", [&cancels] { ++cancels; });
    // Ending says that the work is done, so the cancel function is dropped without being called
    // and the count stays at 1.
    dialog.endBusy();
    stage.finishAnimations();
    EXPECT_FALSE (dialog.isVisible());
    dialog.pressButton (0);
    EXPECT_EQ (cancels, 1) << "an ended spinner's Cancel reaches nobody";

    dialog.showBusy ("Searching", [&cancels] { ++cancels; });
    show ("Something else", view::ConfirmationDialog::okButtons());
    EXPECT_EQ (cancels, 2) << "another message cancels the work first";
    // Work that was cancelled may still announce its end late. That call must not close the
    // unrelated message now on show.
    dialog.endBusy();
    stage.finishAnimations();
    EXPECT_TRUE (dialog.isVisible()) << "the end of the cancelled work leaves the new message up";
}
