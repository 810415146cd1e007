#include "view/toolkit/ToolkitTestHelpers.h"
#include "view/DocumentWindowSelfClosing.h"
#include "view/FocusClearer.h"
#include "support/TestHelpers.h"

#include <gtest/gtest.h>
#include <functional>

TEST (ShellWindows, SelfClosingWindowClosesOnlyWhenItsOwnerAgrees)
{
    juce::Component::SafePointer<view::DocumentWindowSelfClosing> window (
        new view::DocumentWindowSelfClosing ("Panel", juce::Colours::black, juce::DocumentWindow::closeButton, false));
    window->closeButtonPressed();
    ASSERT_NE (window.getComponent(), nullptr);

    window->setCloseCallback ([] { return false; });
    window->closeButtonPressed();
    ASSERT_NE (window.getComponent(), nullptr);

    bool asked = false;
    window->setCloseCallback ([&] { asked = true; return true; });
    window->closeButtonPressed();
    EXPECT_TRUE (asked);
    EXPECT_EQ (window.getComponent(), nullptr);
}

TEST (ShellFocus, PressesOnPlainComponentsHandTheFocusToTheNearestTaker)
{
    juce::Component root, panel, plain, ignored;
    juce::TextEditor field, nested;
    root.setWantsKeyboardFocus (true);
    root.addAndMakeVisible (panel);
    root.addAndMakeVisible (ignored);
    panel.addAndMakeVisible (field);
    panel.addAndMakeVisible (plain);
    field.addAndMakeVisible (nested);
    nested.setWantsKeyboardFocus (false);
    const view::FocusClearer clearer (&ignored, root);

    EXPECT_EQ (clearer.findFocusTarget (&field), nullptr);
    EXPECT_EQ (clearer.findFocusTarget (&ignored), nullptr);
    EXPECT_EQ (clearer.findFocusTarget (&plain), &root);
    EXPECT_EQ (clearer.findFocusTarget (&root), nullptr);
    EXPECT_EQ (clearer.findFocusTarget (&nested), &field);

    // A disabled field hands the focus to its nearest enabled focusable ancestor.
    field.setEnabled (false);
    EXPECT_EQ (clearer.findFocusTarget (&field), &root);
    panel.setWantsKeyboardFocus (true);
    EXPECT_EQ (clearer.findFocusTarget (&field), &panel);

    juce::Component stranger;
    EXPECT_EQ (clearer.findFocusTarget (&stranger), &root);
}

// Listening to the desktop makes it poll the mouse: only while there is a focus to take away
// from outside the root, and presses in the root are heard all the same.
TEST (ShellFocus, PressesOutsideTheRootAreHeardOnlyWhileAFieldHasTheFocus)
{
    juce::Component window, root, plain;
    juce::TextEditor field;
    window.setWantsKeyboardFocus (true);
    root.setWantsKeyboardFocus (true);
    window.setBounds (0, 0, 300, 200);
    root.setBounds (0, 0, 300, 200);
    plain.setBounds (10, 10, 50, 50);
    field.setBounds (100, 10, 100, 30);
    window.addAndMakeVisible (root);
    root.addAndMakeVisible (plain);
    root.addAndMakeVisible (field);
    ASSERT_TRUE (quarn_test::screenIsAtLeastTheSmallestAssumed()) << "the window is 300 x 200 at the origin";
    window.addToDesktop (0);
    window.setVisible (true);
    const view::FocusClearer clearer (nullptr, root);

    // Tests run side by side on one display, and another test's window can take the window
    // system's focus away at any moment (the framework then drops ours): each state is asked
    // for again until it holds, and the press is tried again if the focus went meanwhile.
    const auto holdFocusOn = [] (juce::Component& taker, std::function<bool()> alsoTrue)
    {
        return quarn_test::pumpUntil ([&]
        {
            if (juce::Component::getCurrentlyFocusedComponent() != &taker)
                taker.grabKeyboardFocus();
            return juce::Component::getCurrentlyFocusedComponent() == &taker && alsoTrue();
        });
    };

    // Neither the root nor the window that holds it has an edit to end.
    for (auto* holder : { &window, &root })
        EXPECT_TRUE (holdFocusOn (*holder, [&] { return ! clearer.isListeningEverywhere(); }));

    // A press on a plain part of the root, as the window system delivers it, ends the edit.
    auto* peer = window.getPeer();
    ASSERT_NE (peer, nullptr);
    bool pressEndedTheEdit = false;
    for (int attempt = 0; attempt < 3 && ! pressEndedTheEdit; ++attempt)
    {
        ASSERT_TRUE (holdFocusOn (field, [&] { return clearer.isListeningEverywhere(); }));
        const auto now = juce::Time::currentTimeMillis();
        for (const int buttons : { static_cast<int> (juce::ModifierKeys::leftButtonModifier), 0 })
            peer->handleMouseEvent (juce::MouseInputSource::InputSourceType::mouse, { 20.0f, 20.0f }, juce::ModifierKeys (buttons),
                                    juce::MouseInputSource::defaultPressure, juce::MouseInputSource::defaultOrientation, now);
        pressEndedTheEdit = quarn_test::pumpUntil ([&]
        {
            return juce::Component::getCurrentlyFocusedComponent() == &root && ! clearer.isListeningEverywhere();
        });
    }
    EXPECT_TRUE (pressEndedTheEdit);
    window.removeFromDesktop();
}
