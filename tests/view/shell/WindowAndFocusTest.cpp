#include "view/toolkit/ToolkitTestHelpers.h"
#include "view/DocumentWindowSelfClosing.h"
#include "view/FocusClearer.h"

#include <gtest/gtest.h>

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
