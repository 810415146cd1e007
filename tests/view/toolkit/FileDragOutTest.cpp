/*
 * Drives FileDragOut with mouse events sent through a real window peer, and checks how a drag
 * inside the window turns into a drag of files. Window supplies two callbacks: one offers the
 * files when the pointer leaves, the other plays the platform's drag and records what it was
 * given. The state goes from idle to inside, leaving and outside, and returns to idle once the
 * finish callback is called. The step from leaving to outside needs the message loop, so the tests
 * pump messages before they look at its result.
 */
#include "view/toolkit/FileDragOut.h"

#include "support/TestHelpers.h"

#include <gtest/gtest.h>

namespace
{
using State = view::FileDragOut::State;

/** Starts a drag through FileDragOut once the press moves, as the map and the pads do. */
struct DragSource : juce::Component
{
    void mouseDrag (const juce::MouseEvent&) override
    {
        // mouseDrag comes for each move of a press. The flag stops a second start once one has
        // succeeded, and a refused start is tried again at the next move.
        if (! started)
            started = view::FileDragOut::startDragging (*this, "kick", juce::ScaledImage (juce::Image (juce::Image::ARGB, 20, 20, true)));
    }
    void mouseUp (const juce::MouseEvent&) override { started = false; }

    bool started = false;
};

// Takes whatever is dragged over it and keeps counts and descriptions, so a test can tell a drop
// from a drag that only passed through.
struct DropTarget : juce::Component, juce::DragAndDropTarget
{
    bool isInterestedInDragSource (const SourceDetails&) override { return true; }
    void itemDragEnter (const SourceDetails&) override { ++entered; }
    void itemDragExit (const SourceDetails&) override { ++exited; }
    void itemDropped (const SourceDetails& details) override { dropped.add (details.description); }

    int entered = 0, exited = 0;
    juce::Array<juce::var> dropped;
};

/** A window like the root view: a container owning the FileDragOut, with a source and a
    target, put on the screen so that real mouse events drive the framework's drag. */
struct Window : juce::Component, juce::DragAndDropContainer, view::FileDragOut::Owner
{
    Window()
        : fileDragOut (*this, *this, [this] (const juce::DragAndDropTarget::SourceDetails& details, juce::StringArray& files, bool& canMove)
                       {
                           // Runs when a drag leaves the window. The result says whether there is
                           // anything to drag out, so clearing offeredFiles turns the same window
                           // into one whose drags name no files.
                           ++collections;
                           collectedDescription = details.description;
                           files = offeredFiles;
                           canMove = false;
                           return ! files.isEmpty();
                       })
    {
        source = std::make_unique<DragSource>();
        addAndMakeVisible (*source);
        addAndMakeVisible (target);
        source->setBounds (20, 20, 100, 100);
        target.setBounds (250, 20, 100, 100);
        fileDragOut.setExternalDrag ([this] (const juce::StringArray& files, bool, juce::Component* from, std::function<void()> finished)
                                     {
                                         externalDrags.add (files);
                                         externalSource = from;
                                         // Noted at the moment of the call, because a look
                                         // afterwards could not show that the inside drag ended
                                         // before the outside one began.
                                         insideDragWasOver = ! isDragAndDropActive();
                                         // Kept instead of called, so that the test decides when
                                         // the platform's drag ends, even long after a later drag
                                         // has begun.
                                         endExternalDrag = std::move (finished);
                                         return platformStartsDrags;
                                     });
        setBounds (60, 60, 400, 300);
        // An EXPECT, because the ASSERT macros return from the function and cannot be used in a
        // constructor.
        EXPECT_TRUE (quarn_test::screenIsAtLeastTheSmallestAssumed()) << "the window is 400 x 300 at 60,60";
        // mouse() sends its events through getPeer(), which is null until the component is on the
        // desktop.
        addToDesktop (0);
        setVisible (true);
    }

    ~Window() override { removeFromDesktop(); }

    view::FileDragOut& getFileDragOut() override { return fileDragOut; }

    void mouse (juce::Point<float> position, bool down)
    {
        // Each event is stamped 30 ms after the one before, so the times rise whatever the speed
        // of the test.
        time += 30.0;
        const juce::ModifierKeys mods (down ? juce::ModifierKeys::leftButtonModifier : 0);
        getPeer()->handleMouseEvent (juce::MouseInputSource::InputSourceType::mouse, position, mods,
                                     juce::MouseInputSource::defaultPressure, juce::MouseInputSource::defaultOrientation,
                                     static_cast<juce::int64> (time));
    }

    /** Presses on the source and moves far enough that it starts its drag. */
    void pressAndStartDrag()
    {
        // The pointer is one for all windows: a test that left its button down ends here.
        mouse ({ 50.0f, 50.0f }, false);
        // The source covers 20 to 120 in both directions, so the press and the two moves, 8 and 16
        // pixels away on each axis, all lie on it.
        mouse ({ 50.0f, 50.0f }, true);
        mouse ({ 58.0f, 58.0f }, true);
        mouse ({ 66.0f, 66.0f }, true);
    }

    // A negative x is left of the window, and the button is still held.
    void dragOutOfTheWindow() { mouse ({ -80.0f, 70.0f }, true); }

    // As the first member this is built before offeredFiles and the counters. Its callback may
    // therefore only capture the window during construction, and reads those members later, when a
    // drag leaves.
    view::FileDragOut fileDragOut;
    std::unique_ptr<DragSource> source;
    DropTarget target;
    juce::StringArray offeredFiles { "/samples/kick.wav" };
    bool platformStartsDrags = true;

    int collections = 0;
    juce::var collectedDescription;
    juce::Array<juce::StringArray> externalDrags;
    juce::Component* externalSource = nullptr;
    bool insideDragWasOver = false;
    std::function<void()> endExternalDrag;
    double time = juce::Time::getMillisecondCounterHiRes();
};

// Pumps for a fixed time, which suits checks that something does not happen. Where a result is
// awaited, the tests use pumpUntil instead.
void settle() { quarn_test::pumpMessages (50); }
} // namespace

TEST (FileDragOut, DragsInsideTheWindowDropOnTheirTargetsAndNeverAskForFiles)
{
    Window window;
    window.pressAndStartDrag();
    ASSERT_TRUE (window.source->started);
    EXPECT_EQ (window.fileDragOut.getState(), State::inside);
    EXPECT_TRUE (window.isDragAndDropActive());

    // The target covers 250 to 350 across and 20 to 120 down, so this is its middle.
    window.mouse ({ 300.0f, 70.0f }, true);
    EXPECT_EQ (window.target.entered, 1);
    window.mouse ({ 300.0f, 70.0f }, false);
    settle();

    EXPECT_EQ (window.target.dropped, juce::Array<juce::var> { juce::var ("kick") });
    EXPECT_EQ (window.collections, 0);
    EXPECT_TRUE (window.externalDrags.isEmpty());
    EXPECT_EQ (window.fileDragOut.getState(), State::idle);
}

TEST (FileDragOut, LeavingTheWindowEndsTheInsideDragBeforeTheFilesAreDragged)
{
    Window window;
    window.pressAndStartDrag();
    // Passing over the target first lets the test see that leaving the window also takes the drag
    // off the target, with one exit and no drop.
    window.mouse ({ 300.0f, 70.0f }, true);
    window.dragOutOfTheWindow();

    EXPECT_EQ (window.collections, 1);
    EXPECT_EQ (window.collectedDescription, juce::var ("kick"));
    EXPECT_EQ (window.fileDragOut.getState(), State::leaving);
    EXPECT_TRUE (window.externalDrags.isEmpty()) << "nothing starts among the framework's own calls";

    ASSERT_TRUE (quarn_test::pumpUntil ([&] { return ! window.externalDrags.isEmpty(); }, 2000));
    EXPECT_TRUE (window.insideDragWasOver);
    EXPECT_FALSE (window.isDragAndDropActive());
    EXPECT_EQ (window.target.exited, 1);
    EXPECT_TRUE (window.target.dropped.isEmpty());
    EXPECT_EQ (window.externalDrags.getFirst(), window.offeredFiles);
    EXPECT_EQ (window.externalSource, window.source.get());
    EXPECT_EQ (window.fileDragOut.getState(), State::outside);

    // A further move outside, while the platform's drag is running, must not collect the files
    // again.
    window.dragOutOfTheWindow();
    EXPECT_EQ (window.collections, 1) << "asked once per drag";
    window.endExternalDrag();
    EXPECT_EQ (window.fileDragOut.getState(), State::idle);
    // The button comes up only after the platform's drag has ended, and this late release must not
    // start another one.
    window.mouse ({ -80.0f, 70.0f }, false);
    settle();
    EXPECT_EQ (window.externalDrags.size(), 1);
}

TEST (FileDragOut, ADragOutThatCannotGoOnEndsWithoutDraggingFiles)
{
    struct Case
    {
        const char* name;
        // Called straight after the pointer has left and before messages are pumped, so it gets in
        // ahead of the step that would start the outside drag.
        std::function<void (Window&)> afterLeaving;
        bool offersFiles;
    };
    const Case cases[] = {
        { "the drag names no files", [] (Window&) {}, false },
        { "the button is released before the drag could go out", [] (Window& w) { w.mouse ({ -80.0f, 70.0f }, false); }, true },
        { "the source goes away", [] (Window& w) { w.source.reset(); }, true },
    };
    for (const auto& c : cases)
    {
        Window window;
        if (! c.offersFiles)
            window.offeredFiles.clear();
        window.pressAndStartDrag();
        window.dragOutOfTheWindow();
        c.afterLeaving (window);
        settle();

        EXPECT_TRUE (window.externalDrags.isEmpty()) << c.name;
        EXPECT_EQ (window.fileDragOut.getState(), State::idle) << c.name;
        // Lifts the button for the cases that still hold it. Without this the framework's own drag
        // would go on and the wait below would run out.
        window.mouse ({ -80.0f, 70.0f }, false);
        // The framework lets a drag image dropped nowhere fly back before deleting it.
        EXPECT_TRUE (quarn_test::pumpUntil ([&] { return ! window.isDragAndDropActive(); }, 2000)) << c.name;
    }
}

TEST (FileDragOut, ADragWithoutFilesGoesOnInsideAfterLeavingTheWindow)
{
    Window window;
    window.offeredFiles.clear();
    window.pressAndStartDrag();
    window.dragOutOfTheWindow();
    settle();
    // Leaving without files does not cancel the inside drag: it comes back over the target, drops
    // there as usual, and was asked for files only once.
    window.mouse ({ 300.0f, 70.0f }, true);
    window.mouse ({ 300.0f, 70.0f }, false);
    settle();
    EXPECT_EQ (window.target.dropped, juce::Array<juce::var> { juce::var ("kick") });
    EXPECT_EQ (window.collections, 1);
}

TEST (FileDragOut, ThePlatformsAnswersEndOnlyTheirOwnDrag)
{
    Window window;
    // The external drag callback still records the files but returns false, which must bring the
    // state straight back to idle.
    window.platformStartsDrags = false;
    window.pressAndStartDrag();
    window.dragOutOfTheWindow();
    ASSERT_TRUE (quarn_test::pumpUntil ([&] { return ! window.externalDrags.isEmpty(); }, 2000));
    EXPECT_EQ (window.fileDragOut.getState(), State::idle) << "a refused drag leaves nothing behind";
    window.mouse ({ -80.0f, 70.0f }, false);
    // Cleared by hand, so the next press can start a drag whether or not the release above reached
    // the source's mouseUp.
    window.source->started = false;

    window.platformStartsDrags = true;
    window.pressAndStartDrag();
    window.dragOutOfTheWindow();
    // Two entries, because the refused drag was recorded as well.
    ASSERT_TRUE (quarn_test::pumpUntil ([&] { return window.externalDrags.size() == 2; }, 2000));
    // The finish callback is taken out without being called, so the platform has not yet reported
    // the end of this drag when the next one starts.
    auto endOfFirst = std::move (window.endExternalDrag);
    window.mouse ({ -80.0f, 70.0f }, false);
    settle();

    window.pressAndStartDrag();
    ASSERT_EQ (window.fileDragOut.getState(), State::inside);
    endOfFirst();
    EXPECT_EQ (window.fileDragOut.getState(), State::inside) << "a late answer for an earlier drag";
    // Lifts the button, as the pointer is shared with the windows of other tests.
    window.mouse ({ 66.0f, 66.0f }, false);
}

TEST (FileDragOut, AWindowClosedWhileTheDragLeavesIgnoresWhatWasPosted)
{
    auto window = std::make_unique<Window>();
    window->pressAndStartDrag();
    window->dragOutOfTheWindow();
    // Destroys the window while the step to the outside drag is still pending. Pumping afterwards
    // must not reach into it, and the test passes by getting to its end.
    window.reset();
    settle();
    SUCCEED();
}

TEST (FileDragOut, ViewsOutsideAnOwnedWindowDragInsideTheirContainerOnly)
{
    // A drag container that is no FileDragOut::Owner, so startDragging has to manage with the
    // container's own drag.
    struct PlainWindow : juce::Component, juce::DragAndDropContainer
    {
    } plain;
    DragSource source;
    plain.addAndMakeVisible (source);
    plain.setBounds (60, 60, 200, 200);
    source.setBounds (10, 10, 100, 100);
    ASSERT_TRUE (quarn_test::screenIsAtLeastTheSmallestAssumed()) << "the window is 200 x 200 at 60,60";
    plain.addToDesktop (0);
    plain.setVisible (true);

    const auto send = [&plain] (juce::Point<float> at, bool down, double time)
    {
        plain.getPeer()->handleMouseEvent (juce::MouseInputSource::InputSourceType::mouse, at,
                                           juce::ModifierKeys (down ? juce::ModifierKeys::leftButtonModifier : 0),
                                           juce::MouseInputSource::defaultPressure, juce::MouseInputSource::defaultOrientation,
                                           static_cast<juce::int64> (time));
    };
    const auto now = juce::Time::getMillisecondCounterHiRes();
    // Begins with the button up, in case an earlier test left it down, and then moves 10 and 20
    // pixels from the press.
    send ({ 40.0f, 40.0f }, false, now - 30);
    send ({ 40.0f, 40.0f }, true, now);
    send ({ 50.0f, 50.0f }, true, now + 30);
    send ({ 60.0f, 60.0f }, true, now + 60);
    EXPECT_TRUE (source.started);
    EXPECT_TRUE (plain.isDragAndDropActive());
    send ({ 60.0f, 60.0f }, false, now + 90);
    settle();
    plain.removeFromDesktop();
}
