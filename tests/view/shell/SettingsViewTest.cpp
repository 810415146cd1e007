/*
 * Checks the settings panel and its row types in isolation, with a few DataValues in place of the
 * full settings. A row is created around a value that the test owns; the test then changes one
 * side, value or editor, and expects the other to follow. The remaining tests cover closing, row
 * layout and scrolling, number limits, disabling, and how a toggle is drawn. Values are declared
 * before the rows and panels that use them, so they are destroyed after them.
 */
#include "view/toolkit/ToolkitTestHelpers.h"
#include "data/DataValue.h"
#include "data/Limits.h"
#include "view/SettingComponent.h"
#include "view/SettingsView.h"
#include "view/toolkit/Button.h"
#include "view/toolkit/DropDownSelect.h"

#include <gtest/gtest.h>

namespace
{
using view::SettingComponent;

// Only for rows whose editor is itself a label, as with number and text entries; the cast result
// is dereferenced without a check.
juce::Label& entryOf (SettingComponent& row)
{
    return *dynamic_cast<juce::Label*> (row.getEditor());
}

/** Types a text into an entry and presses Return. */
void commit (juce::Label& label, const juce::String& text)
{
    label.showEditor();
    auto* editor = label.getCurrentTextEditor();
    ASSERT_NE (editor, nullptr);
    editor->setText (text, true);
    label.hideEditor (false);
}
} // namespace

TEST (SettingsView, CloseButtonAndVisibilityCallOnCloseOnlyWhenTheyShould)
{
    data::DataValue visible ("show_settings_panel", true, 1);
    view::SettingsView panel ("Settings", &visible);
    int closes = 0;
    panel.setOnClose ([&] { ++closes; });
    ASSERT_NE (panel.getCloseButton(), nullptr);
    EXPECT_EQ (panel.getCloseButton()->getTooltip(), "Close Settings");

    // Hiding through the value does not call the callback, but becoming visible again does. That
    // gives a page the chance to end anything left running from the last time it was shown.
    visible.setValue (false, nullptr);
    EXPECT_EQ (closes, 0);
    visible.setValue (true, nullptr);
    EXPECT_EQ (closes, 1);

    // The close button calls the callback once and also sets the value to false, so the count goes
    // from 1 to 2 and not to 3.
    panel.getCloseButton()->pressFromCaption();
    EXPECT_EQ (closes, 2);
    EXPECT_FALSE (static_cast<bool> (visible.getValue()));

    // Without a visibility value there is nothing to switch off, so no close button is made.
    view::SettingsView bare ("Settings", nullptr);
    EXPECT_EQ (bare.getCloseButton(), nullptr);
}

TEST (SettingsView, RowsStackInAFixedEditorColumnAndTheListScrolls)
{
    data::DataValue flag ("flag", false, 1);
    view::SettingsView panel ("Settings", nullptr);
    panel.setSize (600, 400);
    panel.addSetting (SettingComponent::createToggle ("Flag", flag));
    panel.addSpacer();
    panel.addSetting (SettingComponent::createButton ("Action", "Do it", [] {}));

    const auto& rows = panel.getRows();
    ASSERT_EQ (rows.size(), 3u);
    // The list is 580 wide, the panel's 600 less 10 on each side. Rows stack without gaps: 50 + 20
    // + 90 gives the list height of 160 checked below.
    EXPECT_EQ (rows[0]->getBounds(), juce::Rectangle<int> (0, 0, 580, 50));
    EXPECT_EQ (rows[1]->getBounds(), juce::Rectangle<int> (0, 50, 580, 20));
    EXPECT_EQ (rows[2]->getBounds(), juce::Rectangle<int> (0, 70, 580, 90));

    auto& buttonRow = dynamic_cast<SettingComponent&> (*rows[2]);
    // The editor column is 250 wide and ends 26 before the right edge, so it spans x 304 to 554
    // with its middle at 429. The 200 wide button starts at 329 and the 28 wide toggle at 415,
    // which centres both on 429.
    EXPECT_EQ (buttonRow.getEditor()->getBounds(), juce::Rectangle<int> (580 - 250 - 26 + 25, 45 - 28, 200, 56));
    auto& toggleRow = dynamic_cast<SettingComponent&> (*rows[0]);
    EXPECT_EQ (toggleRow.getEditor()->getBounds(), juce::Rectangle<int> (580 - 26 - 125 - 14, 11, 28, 28));
    EXPECT_EQ (panel.getRowList().getBounds(), juce::Rectangle<int> (10, 60, 580, 160));

    // Only 200 - 60 = 140 pixels remain for 160 pixels of rows, so the list is cut to that height
    // and has to scroll.
    panel.setSize (600, 200);
    EXPECT_EQ (panel.getRowList().getBounds(), juce::Rectangle<int> (10, 60, 580, 140));
    EXPECT_TRUE (panel.getRowList().isVerticalScrollBarShown());
}

TEST (SettingsView, ToggleAndDropDownFollowTheirValueBothWays)
{
    data::DataValue flag ("flag", false, 1);
    data::DataValue choice ("choice", 2, 1);
    auto toggleRow = SettingComponent::createToggle ("Flag", flag);
    // The ids skip 3 on purpose, for the check of a value that no item carries.
    auto dropRow = SettingComponent::createDropDown ("Choice", choice, { { "One", 1 }, { "Two", 2 }, { "Four", 4 } });
    auto& toggle = dynamic_cast<view::IconButton&> (*toggleRow->getEditor());
    auto& drop = dynamic_cast<view::DropDownSelect&> (*dropRow->getEditor());

    EXPECT_FALSE (toggle.getToggleState());
    EXPECT_EQ (drop.getSelectedId(), 2);

    flag.setValue (true, nullptr);
    EXPECT_TRUE (toggle.getToggleState());
    toggle.pressFromCaption();
    EXPECT_FALSE (static_cast<bool> (flag.getValue()));

    choice.setValue (4, nullptr);
    EXPECT_EQ (drop.getSelectedId(), 4);
    // No item has id 3, so the drop-down keeps showing the last valid choice, 4.
    choice.setValue (3, nullptr);
    EXPECT_EQ (drop.getSelectedId(), 4);
    drop.setSelectedId (1, true);
    EXPECT_EQ (static_cast<int> (choice.getValue()), 1);
}

TEST (SettingsView, NumberEntrySnapsToLimitsAndTwoDecimals)
{
    // The limits step by 0.001, yet 1.234 is expected as 1.23, so the rounding to two decimals
    // comes from the entry and not from the limits.
    data::DataValue scale ("ui_scale", 1.0, 1, std::make_unique<data::Limits> (0.5f, 3.0f, 0.001f));
    auto row = SettingComponent::createNumberEntry ("Scale", scale);
    auto& label = entryOf (*row);
    EXPECT_EQ (label.getText(), "1.00");

    // The cases run in order on one value: the empty text must leave the 1.23 from the case
    // before. A lone "." is accepted but ends at the lower limit, 0.5.
    const std::tuple<const char*, double, const char*> cases[] = {
        { "5", 3.0, "3.00" }, { "0.1", 0.5, "0.50" }, { "1.234", 1.23, "1.23" }, { "", 1.23, "1.23" }, { ".", 0.5, "0.50" },
    };
    for (const auto& [typed, stored, shown] : cases)
    {
        SCOPED_TRACE (typed);
        // Empty text is given straight to parseNumber, which must answer with the current value.
        if (juce::String (typed).isEmpty())
            EXPECT_EQ (SettingComponent::parseNumber (label, typed, scale).toString(), scale.getValue().toString());
        else
            commit (label, typed);
        EXPECT_NEAR (static_cast<double> (scale.getValue()), stored, 1.0e-6);
        EXPECT_EQ (label.getText(), shown);
    }

    label.showEditor();
    auto* editor = label.getCurrentTextEditor();
    ASSERT_NE (editor, nullptr);
    editor->setText ({}, false);
    // Inserting at the caret passes through the editor's input filter, as typing does. The x is
    // dropped and the remaining 23 digits are cut to 20.
    editor->insertTextAtCaret ("1x2345678901234567890123");
    EXPECT_EQ (editor->getText(), "12345678901234567890");
    label.hideEditor (true);
}

TEST (SettingsView, TextEntryStoresOnlyCommittedEdits)
{
    data::DataValue shortcut ("shortcut_zoom_in", "=+", 1);
    auto row = SettingComponent::createTextEntry ("Zoom in", shortcut, nullptr, nullptr, {});
    auto& label = entryOf (*row);
    EXPECT_EQ (label.getText(), "=+");

    label.showEditor();
    label.getCurrentTextEditor()->setText ("z", true);
    // Passing true discards the edit, as when the user cancels, so the stored shortcut must stay
    // as it was.
    label.hideEditor (true);
    EXPECT_EQ (shortcut.getValue().toString(), "=+");

    commit (label, "Ctrl+Z and more");
    EXPECT_EQ (shortcut.getValue().toString(), "Ctrl+Z and more");
    shortcut.setValue ("q", nullptr);
    EXPECT_EQ (label.getText(), "q");
}

TEST (SettingsView, DisablingValueControlsTheEditorLive)
{
    data::DataValue autoScale ("auto", true, 1);
    data::DataValue notBoolean ("number", 3, 1);
    data::DataValue scale ("scale", 1.0, 1);
    auto row = SettingComponent::createNumberEntry ("Scale", scale);
    // A value that is not a boolean must not disable the editor, even though 3 would convert to
    // true.
    row->setDisabledBy (notBoolean);
    EXPECT_TRUE (row->getEditor()->isEnabled());

    // The state is applied as soon as the link is made, and then follows each change of the value.
    row->setDisabledBy (autoScale);
    EXPECT_FALSE (row->getEditor()->isEnabled());
    autoScale.setValue (false, nullptr);
    EXPECT_TRUE (row->getEditor()->isEnabled());
}

TEST (SettingsView, ToggleShowsTheCheckWhileOn)
{
    data::DataValue flag ("flag", true, 1);
    auto row = SettingComponent::createToggle ("Flag", flag);
    row->setSize (400, 50);
    row->resized();
    auto& toggle = *row->getEditor();
    const auto centre = toggle.getBounds().getCentre();

    // The check is cut out of a filled disc; the ring leaves the centre empty.
    const auto on = toolkit_test::snapshot (*row);
    flag.setValue (false, nullptr);
    const auto off = toolkit_test::snapshot (*row);
    // Seven pixels left of the centre lies on the filled disc but away from the check cut into its
    // middle, so it is bright when on and dark when off.
    const auto discEdge = centre.translated (-7, 0);
    EXPECT_GT (on.getPixelAt (discEdge.x, discEdge.y).getBrightness(), 0.6f);
    EXPECT_LT (off.getPixelAt (discEdge.x, discEdge.y).getBrightness(), 0.3f);
}
