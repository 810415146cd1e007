/*
 * Drives the export dialog through its tabs, channel list, quick-select buttons and close button,
 * then checks both the model and what the view shows. The channel selection is the shared state: a
 * string of sixteen binary digits with row 15 leftmost and row 0 rightmost, written by clicks and
 * read back by the rows. Mouse handlers are called directly with made-up events, so no real
 * pointer is needed. Whatever should affect the opening selection must be set on the model before
 * the view is made. The last test covers the overlay that holds a dialog, on its own.
 */
#include <gtest/gtest.h>

#include "ExportViewFixture.h"
#include "model/ExportPathConfigModel.h"
#include "view/export/ExportPathConfigPanel.h"
#include "view/export/OverlayContainer.h"
#include "view/toolkit/TabButton.h"

using export_test::mouseAt;
using export_test::OpenDialog;

namespace
{
// Builds an expected selection with the model's own formatter, so the tests don't repeat its digit
// order. Positions 0 and 15 give "1000000000000001".
juce::String bitsOf (std::initializer_list<int> positions)
{
    juce::BigInteger bits;
    for (auto p : positions)
        bits.setBit (p);
    return model::ExportSequenceModel::formatChannelSelection (bits);
}

// Reads the flag each row holds, not the model's string, to show that the rows have followed.
// Index 0 is row 0, the reverse of the string's left-to-right order.
std::vector<bool> rowSelection (view::ExportSequenceView& view)
{
    std::vector<bool> selected;
    for (int i = 0; i < view::ExportSequenceView::numChannels; ++i)
        selected.push_back (view.getRow (i).selected);
    return selected;
}

/** The y of a row's band in the overlay: row 0 is the bottom band. */
float rowY (view::ExportSequenceView& view, int row)
{
    const auto band = (float) view.getSelectionOverlay().getHeight() / 16.0f;
    // The half aims at the middle of the band, clear of its edges. In an overlay 300 high a band
    // is 18.75, so row 15 gives 9.375 and row 0 gives 290.625.
    return (15 - row + 0.5f) * band;
}
} // namespace

TEST (ExportSequenceView, TheTabsSwitchTargetTitleAndExportType)
{
    OpenDialog dialog (1);
    auto& view = *dialog.view;
    EXPECT_EQ (view.getHeader().getTitleText(), "Export Sequence as Audio");
    EXPECT_EQ (view.getHeader().getCloseButton()->getTooltip(), "Close Export Sequence as Audio");
    EXPECT_TRUE (view.getAudioTarget().isVisible());
    EXPECT_FALSE (view.getMidiTarget().isVisible());
    EXPECT_EQ (view.getBounds().getWidth(), 500);
    EXPECT_EQ (view.getBounds().getHeight(), 570);

    // The click goes from view to model, and the later setValue on exportType goes from model to
    // view; title and target must follow both ways.
    export_test::click (*view.getTabBar().getTab (0));
    // The outgoing target stays visible while it fades, so the visibility checks hold only after
    // the fade has ended.
    dialog.stage.run (0.5f);
    EXPECT_EQ (view.getHeader().getTitleText(), "Export Sequence as MIDI");
    EXPECT_EQ (view.getHeader().getCloseButton()->getTooltip(), "Close Export Sequence as MIDI");
    EXPECT_EQ ((int) dialog.exportModel.exportType.getValue(), 0);
    EXPECT_TRUE (view.getMidiTarget().isVisible());
    EXPECT_FALSE (view.getAudioTarget().isVisible());

    dialog.exportModel.exportType.setValue (1, nullptr);
    dialog.stage.run (0.5f);
    EXPECT_EQ (view.getHeader().getTitleText(), "Export Sequence as Audio");
    EXPECT_TRUE (view.getAudioTarget().isVisible());
}

TEST (ExportSequenceView, OpeningSelectsTheAudibleChannelsWhateverWasStored)
{
    const struct
    {
        const char* name;
        std::function<void (export_test::ExportModel&)> setUp;
        // Rows expected to be off; the other rows of the sixteen must be on.
        std::initializer_list<int> cleared;
    } cases[] = {
        { "all audible", [] (auto&) {}, {} },
        { "a muted pad", [] (auto& m) { m.pad (2).mute.setValue (true, nullptr); }, { 2 } },
        { "notes only after the channel's end",
          [] (auto& m)
          {
              // The notes move to tick 3840 and the channel is cut to 4 beats, which is also 3840
              // ticks. A note that starts exactly at the end therefore counts as not heard.
              for (auto* note : m.model.channel (7).getNotes())
                  note->start.setValue (960 * 4, nullptr);
              m.model.channel (7).lengthBeats.setValue (4.0, nullptr);
          },
          { 7 } },
        { "a channel playing no pad", [] (auto& m) { m.model.channel (9).target.setValue (-1, nullptr); }, { 9 } },
    };

    for (const auto& c : cases)
    {
        export_test::ExportModel model;
        // All sixteen are stored as off before the view exists. A view that kept this would fail
        // the first case, which expects all of them on.
        model.exportModel.channelsToRender.setValue ("0000000000000000", nullptr);
        c.setUp (model);
        auto view = model.makeView();
        juce::BigInteger expected;
        expected.setRange (0, 16, true);
        for (auto p : c.cleared)
            expected.clearBit (p);
        EXPECT_EQ (model.selection(), model::ExportSequenceModel::formatChannelSelection (expected)) << c.name;
    }
}

TEST (ExportSequenceView, ASoloLeavesOnlySoloedPadsWithSamplesSelected)
{
    export_test::ExportModel model;
    model.pad (5).soloState.setValue (1, nullptr);
    // A soloed pad without a sample: its row is unavailable, and its bit stays clear.
    model.pad (6).soloState.setValue (1, nullptr);
    model.pad (6).samplePath.setValue ("", nullptr);
    auto view = model.makeView();
    EXPECT_EQ (model.selection(), bitsOf ({ 5 }));
    EXPECT_FALSE (view->getRow (6).available);
    EXPECT_FALSE (view->getRow (6).toggle->isEnabled());

    // With every channel audible these two buttons select all sixteen rows, as the next test
    // shows. Under a solo they must not bring back the rows it silences, nor row 6, which has no
    // sample.
    export_test::click (view->getQuickSelectButton (0));
    export_test::click (view->getQuickSelectButton (2));
    EXPECT_EQ (model.selection(), bitsOf ({ 5 }));
}

TEST (ExportSequenceView, QuickSelectButtonsWriteTheirSelection)
{
    OpenDialog dialog;
    auto& view = *dialog.view;
    // Starts with two rows on, so that the clearing click has something to change.
    dialog.exportModel.channelsToRender.setValue (bitsOf ({ 0, 1 }), nullptr);
    dialog.stage.run (0.5f);

    export_test::click (view.getQuickSelectButton (1));
    EXPECT_EQ (dialog.selection(), "0000000000000000");
    EXPECT_EQ (rowSelection (view), std::vector<bool> (16, false));

    export_test::click (view.getQuickSelectButton (0));
    juce::BigInteger all;
    all.setRange (0, 16, true);
    EXPECT_EQ (dialog.selection(), model::ExportSequenceModel::formatChannelSelection (all));

    // Clears again first; otherwise the full selection left by button 0 would let button 2 pass
    // without writing anything.
    export_test::click (view.getQuickSelectButton (1));
    export_test::click (view.getQuickSelectButton (2));
    EXPECT_EQ (dialog.selection(), model::ExportSequenceModel::formatChannelSelection (all));
}

TEST (ExportSequenceView, ClicksAndDragsOverTheListPaintOneState)
{
    OpenDialog dialog;
    auto& view = *dialog.view;
    auto& overlay = view.getSelectionOverlay();
    export_test::click (view.getQuickSelectButton (1));

    const auto x = 200.0f;
    overlay.mouseDown (mouseAt (overlay, { x, rowY (view, 15) }));
    overlay.mouseUp (mouseAt (overlay, { x, rowY (view, 15) }));
    EXPECT_EQ (dialog.selection(), "1000000000000000");
    // The row changes on the press, before any release. This also leaves row 15 off, so the next
    // press begins a drag that selects.
    overlay.mouseDown (mouseAt (overlay, { x, rowY (view, 15) }));
    EXPECT_EQ (dialog.selection(), "0000000000000000");

    // Selecting from row 15 and dragging far below the list reaches row 0.
    const juce::Point<float> start { x, rowY (view, 15) };
    // The press decides the state for the whole drag: row 15 was off, so each row the drag touches
    // is switched on.
    overlay.mouseDown (mouseAt (overlay, start));
    for (int row = 14; row >= 0; --row)
        overlay.mouseDrag (mouseAt (overlay, { x, rowY (view, row) }, start));
    overlay.mouseDrag (mouseAt (overlay, { x, (float) overlay.getHeight() + 80.0f }, start));
    EXPECT_EQ (dialog.selection(), "1111111111111111");

    // A press on a selected row deselects every row passed over; above the list is row 15.
    const juce::Point<float> middle { x, rowY (view, 8) };
    overlay.mouseDown (mouseAt (overlay, middle));
    // One event jumps from row 8 to above the list, so only rows 8 and 15 go off. Rows 9 to 14
    // stay on because no event landed on them.
    overlay.mouseDrag (mouseAt (overlay, { x, -40.0f }, middle));
    EXPECT_EQ (dialog.selection(), bitsOf ({ 0, 1, 2, 3, 4, 5, 6, 7, 9, 10, 11, 12, 13, 14 }));
    // With true, a y outside the list is held to the nearest row, as a drag needs; with false it
    // gives -1, meaning no row.
    EXPECT_EQ (overlay.rowAt (-40.0f, true), 15);
    EXPECT_EQ (overlay.rowAt ((float) overlay.getHeight() + 1.0f, true), 0);
    EXPECT_EQ (overlay.rowAt (-1.0f, false), -1);
}

TEST (ExportSequenceView, HoveringARowLightsItsPreviews)
{
    OpenDialog dialog;
    auto& view = *dialog.view;
    auto& overlay = view.getSelectionOverlay();
    overlay.mouseMove (mouseAt (overlay, { 200.0f, rowY (view, 4) }));
    EXPECT_TRUE (view.getRow (4).samplePreview->isHovered());
    EXPECT_TRUE (view.getRow (4).channelPreview->isHovered());
    // Moving on must put out the row that was lit before, not just light the new one.
    overlay.mouseMove (mouseAt (overlay, { 200.0f, rowY (view, 5) }));
    EXPECT_FALSE (view.getRow (4).samplePreview->isHovered());
    EXPECT_TRUE (view.getRow (5).channelPreview->isHovered());
    overlay.mouseExit (mouseAt (overlay, { 200.0f, -5.0f }));
    EXPECT_FALSE (view.getRow (5).channelPreview->isHovered());
    EXPECT_EQ (overlay.getHoveredRow(), -1);
}

TEST (ExportSequenceView, TheRowsStackFromTheBottomOfTheList)
{
    OpenDialog dialog;
    auto& view = *dialog.view;
    const auto list = view.getChannelListBounds();
    // The list keeps 12 pixels from the sides and bottom of the 500 by 570 dialog: y is 570 - 12 -
    // 300 = 258 and the width is 500 - 24 = 476.
    EXPECT_EQ (list, juce::Rectangle<int> (12, 570 - 12 - 300, 476, 300));
    EXPECT_LT (view.getRow (15).toggle->getY(), view.getRow (0).toggle->getY());
    EXPECT_EQ (view.getRow (15).toggle->getY(), list.getY());
    EXPECT_EQ (view.getRow (0).channelPreview->getRight(), list.getRight());
    EXPECT_EQ (view.getRow (0).samplePreview->getX(), view.getRow (0).toggle->getRight() + 5);
}

TEST (ExportSequenceView, TheEditTemplateButtonOpensThePathEditorOverTheDialog)
{
    OpenDialog dialog;
    auto& view = *dialog.view;
    EXPECT_EQ (view.getPathSettingsEditor(), nullptr);
    export_test::click (view.getMidiTarget().getPathSettings().getEditTemplateButton());
    ASSERT_NE (view.getPathSettingsEditor(), nullptr);
    EXPECT_EQ (view.getPathSettingsEditor()->getBounds(), view.getLocalBounds());
    // Clearing the flag removes the editor at once, without running the stage, and the dialog
    // beneath keeps its title.
    dialog.exportModel.showPathConfigPanel.setValue (false, nullptr);
    EXPECT_EQ (view.getPathSettingsEditor(), nullptr);
    EXPECT_EQ (view.getHeader().getTitleText(), "Export Sequence as MIDI");
}

TEST (ExportSequenceView, TheHeaderCloses)
{
    OpenDialog dialog;
    ASSERT_NE (dialog.view->getHeader().getCloseButton(), nullptr);
    export_test::click (*dialog.view->getHeader().getCloseButton());
    // Closing shows up as the show value turning false; the view object itself still exists here.
    EXPECT_FALSE ((bool) dialog.show.getValue());
}

TEST (OverlayContainer, ClosesOnAClickOutsideItsContentOnlyAndKeepsItCentred)
{
    data::DataValue show { "show", true, 1 };
    auto content = std::make_unique<juce::Component>();
    content->setSize (200, 100);
    // The plain pointer is taken before the move, since content is empty afterwards. It stays
    // usable only while the component is alive inside the overlay.
    auto* inner = content.get();
    view::OverlayContainer overlay (show, std::move (content));
    // getComponentAt passes over hidden components, so the hit tests below need the overlay to be
    // visible.
    overlay.setVisible (true);
    overlay.setBounds (0, 0, 800, 600);
    // Centred means (800 - 200) / 2 = 300 and (600 - 100) / 2 = 250. The second size checks that
    // the content is placed again on each resize: 400 and 150.
    EXPECT_EQ (inner->getBounds(), juce::Rectangle<int> (300, 250, 200, 100));
    overlay.setBounds (0, 0, 1000, 400);
    EXPECT_EQ (inner->getBounds(), juce::Rectangle<int> (400, 150, 200, 100));

    // The content takes its own clicks; only the dark layer closes.
    EXPECT_EQ (overlay.getComponentAt (500, 200), inner);
    EXPECT_EQ (overlay.getComponentAt (10, 10), &overlay);
    inner->mouseDown (mouseAt (*inner, { 10.0f, 10.0f }));
    EXPECT_TRUE ((bool) show.getValue());
    overlay.mouseDown (mouseAt (overlay, { 10.0f, 10.0f }));
    EXPECT_FALSE ((bool) show.getValue());
}
