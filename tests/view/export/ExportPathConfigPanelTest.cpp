/*
 * Checks the panel that edits the two file name templates for exports, one for the mixdown and one
 * for the stems. Typed text stays in the editors while the examples and the error message follow
 * it, and it reaches the model on Save. The selected editor decides which tag rows can be used and
 * where a tag goes, so the tests report a focus change to the panel before they insert one.
 * Closing ends in the shared show value turning false, which happens after messages have run and,
 * with unsaved edits, after a question.
 */
#include <gtest/gtest.h>

#include "ExportViewFixture.h"
#include "model/ExportPathConfigModel.h"
#include "view/export/ExportPathConfigPanel.h"

using export_test::click;
using export_test::mouseAt;
using view::ExportPathConfigPanel;

namespace
{
/** The editor on a stage of its own, saving into a temporary folder. */
struct PathPanel
{
    PathPanel()
    {
        stage.setSize (500, 570);
        panel = std::make_unique<ExportPathConfigPanel> (config, show);
        // Set before any test can save, so the file goes to the temporary folder.
        panel->setConfigFile (folder.getChildFile ("Quarn/ExportPathConfig.dat"));
        stage.addAndMakeVisible (*panel);
        panel->setBounds (stage.getLocalBounds());
        stage.run (0.5f);
    }

    // The panel works on the config and the show value and sits on the stage, so it goes while all
    // of them still exist.
    ~PathPanel() { panel.reset(); }

    std::vector<bool> enabledRows()
    {
        std::vector<bool> rows;
        for (int i = 0; i < 4; ++i)
            rows.push_back (panel->getTagRow (i).isEnabled());
        return rows;
    }

    quarn_test::TemporaryFolder folder;
    model::ExportPathConfigModel config;
    // Starts as true because the panel is open; closing it turns this to false.
    data::DataValue show { "show_path_config_panel", true, 1 };
    export_test::Stage stage;
    std::unique_ptr<ExportPathConfigPanel> panel;
};
} // namespace

TEST (ExportPathConfigPanel, OpensWithTheTemplatesTheirExamplesAndNoTagRows)
{
    PathPanel p;
    auto& panel = *p.panel;
    EXPECT_EQ (panel.getMixdownEditor().getText(), "[name]_[bpm]");
    // [name] becomes EpicLoop and [bpm] becomes 120, and the extension is added by the example and
    // not by the template.
    EXPECT_EQ (panel.getMixdownExample().getText(), "eg. EpicLoop_120.mid");
    EXPECT_EQ (panel.getStemsExample().getText(), "eg. EpicLoop_02_Snare_120.mid");
    EXPECT_FALSE (panel.getErrorLabel().isVisible());
    EXPECT_FALSE (panel.getSaveButton().isEnabled());
    EXPECT_EQ (panel.getSelectedEditor(), nullptr);
    EXPECT_EQ (p.enabledRows(), std::vector<bool> (4, false));

    // The focus change is reported by hand, so the test needs no real keyboard focus. The mixdown
    // template takes the first two tags, the stems template all four.
    panel.globalFocusChanged (&panel.getMixdownEditor());
    EXPECT_EQ (p.enabledRows(), (std::vector<bool> { true, true, false, false }));
    panel.globalFocusChanged (&panel.getStemsEditor());
    EXPECT_EQ (p.enabledRows(), (std::vector<bool> { true, true, true, true }));

    panel.getStemsEditor().setHighlightedRegion ({ 0, 3 });
    // Focus on the panel itself is focus on neither editor: the selection, its highlight and the
    // tag rows are all given up.
    panel.globalFocusChanged (&panel);
    EXPECT_EQ (panel.getSelectedEditor(), nullptr);
    EXPECT_TRUE (panel.getStemsEditor().getHighlightedRegion().isEmpty());
    EXPECT_EQ (p.enabledRows(), std::vector<bool> (4, false));
}

TEST (ExportPathConfigPanel, TagsGoIntoTheSelectedEditorHighlighted)
{
    PathPanel p;
    auto& panel = *p.panel;
    auto& stems = panel.getStemsEditor();
    panel.globalFocusChanged (&stems);
    stems.setText ("x_", false);
    stems.setCaretPosition (2);
    panel.insertTag ("channel#", ExportPathConfigPanel::stemsOnly);
    quarn_test::pumpMessages (20);
    EXPECT_EQ (stems.getText(), "x_[channel#]");
    // The tag goes in at caret 2 and is 10 characters long with its brackets, so the highlight
    // runs from 2 to 12.
    EXPECT_EQ (stems.getHighlightedRegion(), juce::Range<int> (2, 12));
    EXPECT_EQ (panel.getStemsExample().getText(), "eg. x_02.mid");

    // A highlighted tag is replaced by the next one.
    panel.insertTag ("bpm", ExportPathConfigPanel::bothTemplates);
    EXPECT_EQ (stems.getText(), "x_[bpm]");

    panel.globalFocusChanged (&panel.getMixdownEditor());
    const auto before = panel.getMixdownEditor().getText();
    // This tag is for stems only, so it is refused while the mixdown editor is selected.
    panel.insertTag ("category", ExportPathConfigPanel::stemsOnly);
    EXPECT_EQ (panel.getMixdownEditor().getText(), before);
}

TEST (ExportPathConfigPanel, AClickInsideBracketsSelectsTheWholeTag)
{
    const struct
    {
        int caret;
        // In "[name]_[bpm]" the first tag covers 0 to 6 and the second 7 to 12. A caret at 1 or 5
        // is between the brackets; at 0, 6, 7 or 12 it is at an outer edge or in between and
        // selects nothing.
        juce::Range<int> range;
    } cases[] = { { 0, {} }, { 1, { 0, 6 } }, { 5, { 0, 6 } }, { 6, {} }, { 7, {} }, { 8, { 7, 12 } }, { 12, {} } };
    for (const auto& c : cases)
        EXPECT_EQ (ExportPathConfigPanel::findTagAround ("[name]_[bpm]", c.caret), c.range) << c.caret;
    // A bracket that is never closed is not a tag.
    EXPECT_EQ (ExportPathConfigPanel::findTagAround ("a[b", 2), juce::Range<int>());

    PathPanel p;
    auto& editor = p.panel->getMixdownEditor();
    // The tag is found from the caret and not from the mouse position: 9 lies in [bpm], although
    // the event is at x = 5.
    editor.setCaretPosition (9);
    p.panel->mouseUp (mouseAt (editor, { 5.0f, 5.0f }));
    EXPECT_EQ (editor.getHighlightedRegion(), juce::Range<int> (7, 12));
}

TEST (ExportPathConfigPanel, RulesShowTheirMessageAndBlockSaving)
{
    PathPanel p;
    auto& panel = *p.panel;
    const struct
    {
        const char* mixdown;
        const char* stems;
        const char* message;
    } cases[] = {
        { "", "", "Mixdown path cannot be empty." },
        { ".x", "\\y[channel#]", "Stems path cannot start with '\\'" },
        { "a", "b[Channel#]", "Stems must have a [channel#] tag." },
        { "x~", "[channel#]", "Invalid characters in Mixdown path: ~" },
        { "[name]", "[channel#]", "" },
    };
    for (const auto& c : cases)
    {
        export_test::typeInto (panel.getMixdownEditor(), c.mixdown);
        export_test::typeInto (panel.getStemsEditor(), c.stems);
        EXPECT_EQ (panel.getErrorLabel().getText(), c.message) << c.mixdown << " " << c.stems;
        EXPECT_EQ (panel.getErrorLabel().isVisible(), juce::String (c.message).isNotEmpty());
        EXPECT_EQ (panel.getWarningIcon().isVisible(), juce::String (c.message).isNotEmpty());
        // Being valid is not enough in general, as Save is disabled on opening; the last row also
        // differs from the stored mixdown template.
        EXPECT_EQ (panel.getSaveButton().isEnabled(), juce::String (c.message).isEmpty());
    }
}

TEST (ExportPathConfigPanel, SaveWritesTheFileAndResetRestoresTheDefault)
{
    PathPanel p;
    auto& panel = *p.panel;
    export_test::typeInto (panel.getMixdownEditor(), "[name]_mix");
    ASSERT_TRUE (panel.getSaveButton().isEnabled());
    click (panel.getSaveButton());
    EXPECT_EQ (p.config.mixdownPath.getValue().toString(), "[name]_mix");
    EXPECT_TRUE (p.folder.getChildFile ("Quarn/ExportPathConfig.dat").existsAsFile());
    // What was typed is now what is stored, so there is nothing left to save.
    EXPECT_FALSE (panel.getSaveButton().isEnabled());
    EXPECT_TRUE (p.stage.getDialog().isVisible());

    // It shows while the pointer rests on the editor.
    panel.getMixdownReset().setShown (true, true);
    click (panel.getMixdownReset());
    // Reset changes the model at once, without a click on Save.
    EXPECT_EQ (p.config.mixdownPath.getValue().toString(), "[name]_[bpm]");
    EXPECT_EQ (panel.getMixdownEditor().getText(), "[name]_[bpm]");
    EXPECT_EQ (panel.getMixdownExample().getText(), "eg. EpicLoop_120.mid");
}

TEST (ExportPathConfigPanel, ClosingAsksAboutUnsavedEdits)
{
    {
        PathPanel p;
        // Nothing has been edited, so Escape closes without asking.
        EXPECT_TRUE (p.panel->keyPressed (juce::KeyPress (juce::KeyPress::escapeKey)));
        quarn_test::pumpUntil ([&] { return ! (bool) p.show.getValue(); }, 1000);
        EXPECT_FALSE ((bool) p.show.getValue());
    }
    {
        PathPanel p;
        // Escape with Shift held is not taken by the panel.
        EXPECT_FALSE (p.panel->keyPressed (juce::KeyPress (juce::KeyPress::escapeKey, juce::ModifierKeys::shiftModifier, 0)));
        // True sends the change notification, which lets the panel notice the edit.
        p.panel->getStemsEditor().setText ("[channel#]_b", true);
        p.panel->requestClose();
        EXPECT_TRUE (p.stage.getDialog().isVisible());
        // Gives a close that is already under way time to happen, so the next check shows that the
        // panel really waits for an answer.
        quarn_test::pumpMessages (50);
        EXPECT_TRUE ((bool) p.show.getValue());
    }
    {
        // Discard: the model keeps its values.
        PathPanel p;
        p.panel->getStemsEditor().setText ("[channel#]_b", true);
        auto& dialog = p.stage.getDialog();
        // Tells whether the button was found, so a missing one fails here and not as a timeout
        // further down.
        bool discarded = false;
        p.panel->requestClose();
        for (auto* child : dialog.getChildren())
            if (auto* button = dynamic_cast<view::Button*> (child); button != nullptr && button->getText() == "Discard")
            {
                click (*button);
                discarded = true;
                // The click may change the children being looped over, so the loop ends at once.
                break;
            }
        ASSERT_TRUE (discarded);
        EXPECT_TRUE (quarn_test::pumpUntil ([&] { return ! (bool) p.show.getValue(); }, 2000));
        EXPECT_EQ (p.config.stemsPath.getValue().toString(), model::ExportPathConfigModel::defaultStemsTemplate);
    }
}
