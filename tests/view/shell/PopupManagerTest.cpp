/*
 * Checks the manager that places pop-ups as children of a host component, with a modal background
 * beneath them. Root is its own host and holds a control inside a panel, so positions have to pass
 * through two parents. A pop-up is shown either with a fixed rectangle or with an anchor and a
 * function that gives its bounds again when the anchor moves. A host must be set before anything
 * is shown, and clearing it takes everything off.
 */
#include "view/toolkit/ToolkitTestHelpers.h"

#include <gtest/gtest.h>

namespace
{
struct Root final : public juce::Component, public view::GlobalPopupManager
{
    Root()
    {
        setHostComponent (this);
        setBounds (0, 0, 400, 300);
        setVisible (true);
        addAndMakeVisible (panel);
        panel.setBounds (100, 200, 200, 80);
        panel.addAndMakeVisible (control);
        control.setBounds (10, 20, 50, 20);
    }

    // Clears the host while the component and its children are still whole, since members and base
    // classes go only after this body. A test may have cleared the host already, so clearing twice
    // has to work.
    ~Root() override { setHostComponent (nullptr); }

    juce::Component panel, control;
};

// Gives the anchor's area in the root's coordinates, moved down by its height. The control sits at
// (100 + 10, 200 + 20), so the result is (110, 240, 50, 20).
juce::Rectangle<int> below (juce::Component& root, juce::Component& anchor)
{
    return root.getLocalArea (&anchor, anchor.getLocalBounds()).translated (0, anchor.getHeight());
}
} // namespace

TEST (ShellPopupManager, PopupsStackAboveTheModalBackgroundAndFollowTheirAnchor)
{
    Root root;
    juce::Component list, dialog;
    root.showPopup (&list, &root.control, [&] { return below (root, root.control); });
    root.showPopup (&dialog, { 50, 50, 100, 100 });

    int clicks = 0;
    root.showModalBackground ([&] { ++clicks; });

    const auto& background = root.getModalBackground();
    EXPECT_EQ (background.getBounds(), root.getLocalBounds());
    // The background was shown last, yet it has to lie under both pop-ups and above the panel.
    EXPECT_LT (root.getIndexOfChildComponent (&background), root.getIndexOfChildComponent (&list));
    EXPECT_LT (root.getIndexOfChildComponent (&background), root.getIndexOfChildComponent (&dialog));
    EXPECT_GT (root.getIndexOfChildComponent (&background), root.getIndexOfChildComponent (&root.panel));
    EXPECT_EQ (list.getBounds(), juce::Rectangle<int> (110, 240, 50, 20));

    // A click outside every pop-up lands on the background; one on a pop-up does not.
    EXPECT_EQ (root.getComponentAt (5, 5), &background);
    EXPECT_EQ (root.getComponentAt (60, 60), &dialog);
    const_cast<view::PopupModalBackground&> (background).mouseDown (toolkit_test::mouseEvent (root, { 5.0f, 5.0f }));
    EXPECT_EQ (clicks, 1);

    // Only the anchor's parent moves here, and the list must still follow: the control is now at
    // (130, 170) and 20 high, which puts the list at y 190.
    root.panel.setTopLeftPosition (120, 150);
    EXPECT_EQ (list.getBounds(), juce::Rectangle<int> (130, 190, 50, 20));

    root.setSize (600, 500);
    EXPECT_EQ (background.getBounds(), root.getLocalBounds());

    root.hideModalBackground();
    EXPECT_EQ (background.getParentComponent(), nullptr);
    EXPECT_FALSE (background.isVisible());

    juce::Component stranger;
    root.removePopup (&stranger);
    // The panel, list and dialog are left: removing a component that was never shown changes
    // nothing.
    EXPECT_EQ (root.getNumChildComponents(), 3);

    root.removePopup (&list);
    EXPECT_EQ (list.getParentComponent(), nullptr);
    // A removed pop-up no longer follows its anchor, so the list keeps its last bounds.
    root.panel.setTopLeftPosition (0, 0);
    EXPECT_EQ (list.getBounds(), juce::Rectangle<int> (130, 190, 50, 20));
    root.removeAllPopups();
    EXPECT_EQ (dialog.getParentComponent(), nullptr);
}

TEST (ShellPopupManager, HostIsKeptUntilClearedAndClearingTakesPopupsOff)
{
    Root root;
    juce::Component other, popup;
    // A second host is ignored while one is set; it takes a null pointer to clear the first.
    root.setHostComponent (&other);
    EXPECT_EQ (root.getPopupHost(), &root);

    root.showPopup (&popup, { 0, 0, 10, 10 });
    root.showModalBackground ({});
    root.setHostComponent (nullptr);
    EXPECT_EQ (popup.getParentComponent(), nullptr);
    EXPECT_EQ (root.getModalBackground().getParentComponent(), nullptr);

    // Without a host every call is ignored.
    root.showPopup (&popup, { 0, 0, 10, 10 });
    root.showModalBackground ({});
    EXPECT_EQ (popup.getParentComponent(), nullptr);
    EXPECT_FALSE (root.hasPopup (&popup));
}

TEST (ShellPopupManager, ManagerCoordinatesAddEveryParentBelowTheManager)
{
    Root root;
    juce::Rectangle<int> result;
    EXPECT_TRUE (view::GlobalPopupManager::toManagerCoordinates ({ 0, 0, 5, 5 }, &root.control, result));
    EXPECT_EQ (result, juce::Rectangle<int> (110, 220, 5, 5));
    EXPECT_TRUE (view::GlobalPopupManager::toManagerCoordinates ({ 1, 2, 5, 5 }, &root, result));
    EXPECT_EQ (result, juce::Rectangle<int> (1, 2, 5, 5));

    juce::Component orphan;
    // A failed conversion empties the result instead of leaving the earlier rectangle in it.
    EXPECT_FALSE (view::GlobalPopupManager::toManagerCoordinates ({ 1, 2, 5, 5 }, &orphan, result));
    EXPECT_TRUE (result.isEmpty());
    EXPECT_EQ (view::GlobalPopupManager::findPopupManager (&root.control), &root);
}
