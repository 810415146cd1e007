/*
 * Presses and hovers a strip of three content types and checks which one is selected, reported and
 * enlarged. Mouse events go straight to the chooser, and its listener collects the reported types
 * in a list that the tests compare with the presses made.
 */
#include "view/browser/BrowserContentTypeChooser.h"
#include "view/browser/BrowserIcons.h"
#include "view/toolkit/ToolkitTestHelpers.h"

#include <gtest/gtest.h>

namespace
{
struct Chooser
{
    Chooser (int height = 22)
    {
        for (auto type : { "Loop", "DrumKit", "Sequence" })
            chooser.addType (type, view::getContentTypeImage (type));
        chooser.setSize (200, height);
        chooser.addTypeChosenListener (handles, [this] (juce::String& type) { chosen.add (type); }, this);
    }

    // The default y of 5 lies inside the normal strip height of 22.
    void press (int x, int y = 5) { chooser.mouseDown (toolkit_test::mouseEvent (chooser, { (float) x, (float) y })); }
    void move (int x, int y = 5) { chooser.mouseMove (toolkit_test::mouseEvent (chooser, { (float) x, (float) y })); }

    view::BrowserContentTypeChooser chooser;
    data::CallbackHandles handles;
    juce::StringArray chosen;
};
} // namespace

TEST (BrowserContentTypeChooser, CellsGapsAndTheEndOfTheStrip)
{
    Chooser c;
    EXPECT_EQ (c.chooser.getPreferredWidth(), 3 * 26);
    struct Case
    {
        int x;
        int index;
    };
    // A cell is 26 wide, a 22 icon and a gap of 4, and the gap belongs to the cell on its left: 25
    // / 26 is 0, 77 / 26 is 2, and 78 is past the end.
    for (const auto& [x, index] : { Case { 0, 0 }, Case { 21, 0 }, Case { 25, 0 }, Case { 26, 1 }, Case { 77, 2 }, Case { 78, -1 }, Case { 250, -1 } })
        EXPECT_EQ (c.chooser.getTypeIndexAt (x, 5), index) << x;
    EXPECT_EQ (c.chooser.getTypeIndexAt (5, 40), -1);
}

TEST (BrowserContentTypeChooser, PressingSelectsAndNotifiesOncePerChange)
{
    Chooser c;
    c.press (24); // the gap after the first cell
    c.press (10);
    c.press (30);
    c.press (120);
    // The second press hits the selected cell again and the last one misses the strip, so neither
    // is reported.
    EXPECT_EQ (c.chosen.joinIntoString (","), "Loop,DrumKit");

    c.chooser.setSelectedType ("Sequence");
    EXPECT_EQ (c.chooser.getSelectedIndex(), 2);
    c.chooser.setSelectedType ("Nothing");
    EXPECT_EQ (c.chooser.getSelectedIndex(), 2);
    // Selecting from code changes the index without telling the listener.
    EXPECT_EQ (c.chosen.size(), 2);
}

TEST (BrowserContentTypeChooser, HoverEnlargesOneDimsTheOthersAndLeavingRestoresThem)
{
    Chooser c;
    c.move (30);
    EXPECT_EQ (c.chooser.getTooltip(), "Save DrumKit");
    // The hovered icon fills the height of 22; the others are inset by 2 on each side, which
    // leaves 18.
    EXPECT_EQ (c.chooser.getEntryImage (1)->getBounds(), juce::Rectangle<int> (26, 0, 22, 22));
    EXPECT_EQ (c.chooser.getEntryImage (0)->getBounds(), juce::Rectangle<int> (2, 2, 18, 18));
    EXPECT_NEAR (c.chooser.getEntryImage (0)->getAlpha(), 0.5f, 0.01f);

    c.chooser.mouseExit (toolkit_test::mouseEvent (c.chooser, { 300.0f, 5.0f }));
    EXPECT_EQ (c.chooser.getHoveredIndex(), -1);
    for (int i = 0; i < 3; ++i)
        EXPECT_FLOAT_EQ (c.chooser.getEntryImage (i)->getAlpha(), 1.0f);
    // Leaving restores the icons but keeps the last tooltip.
    EXPECT_EQ (c.chooser.getTooltip(), "Save DrumKit");

    // With a height of 4 the inset uses up the icon, 4 - 2 * 2 = 0, and hovering brings it back to
    // 4.
    Chooser low (4);
    EXPECT_EQ (low.chooser.getEntryImage (0)->getWidth(), 0);
    low.move (1, 1);
    EXPECT_EQ (low.chooser.getEntryImage (0)->getWidth(), 4);
}
