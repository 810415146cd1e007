/*
 * Puts the export dialog into chosen states and writes a named picture of each; only the last two
 * tests also assert anything. Model values are changed first, the stage or host then runs where
 * something animates, and the snapshot comes last, since one taken too early can catch a fade half
 * way. Each test, and each block of the first one, builds its own models and views, so no setting
 * carries over.
 */
#include <gtest/gtest.h>

#include "ExportViewFixture.h"
#include "model/ExportPathConfigModel.h"
#include "support/TestHelpers.h"
#include "view/export/ExportPathConfigPanel.h"
#include "view/shell/RootViewFixture.h"

using export_test::OpenDialog;

namespace
{
// Snapshots the whole stage instead of the dialog alone, because the stage is what holds the
// failure message.
juce::Image dialogWithMessage (OpenDialog& dialog)
{
    return dialog.stage.createComponentSnapshot (dialog.stage.getLocalBounds(), true, 1.0f);
}
} // namespace

TEST (ExportPictures, TargetsInEachModeAndRenderState)
{
    {
        OpenDialog dialog;
        quarn_test::writePicture (dialog.picture(), "export-midi-mixdown");
        dialog.exportModel.midiChannelsTarget.setValue (1, nullptr);
        dialog.stage.run (0.5f);
        quarn_test::writePicture (dialog.picture(), "export-midi-stems");
        dialog.exportModel.midiRenderState.setValue (1, nullptr);
        quarn_test::writePicture (dialog.picture(), "export-midi-rendering");
        // The file list is filled before the state becomes 2, so it is already there when the
        // panel reacts to the state. Nothing in this test creates a.mid; the picture needs only
        // its path.
        dialog.exportModel.renderedMidiFiles = { dialog.folder.getChildFile ("a.mid").getFullPathName() };
        dialog.exportModel.midiRenderState.setValue (2, nullptr);
        quarn_test::writePicture (dialog.picture(), "export-midi-finished");
    }
    {
        OpenDialog dialog (1);
        quarn_test::writePicture (dialog.picture(), "export-audio-mixdown");
        dialog.exportModel.audioChannelsTarget.setValue (1, nullptr);
        dialog.exportModel.audioRenderLeadIn.setValue (true, nullptr);
        dialog.exportModel.audioRenderTail.setValue (true, nullptr);
        dialog.stage.run (0.5f);
        quarn_test::writePicture (dialog.picture(), "export-audio-stems");
        // Loop is cleared along with the two sections switched on above, which leaves no section
        // at all: the summary reads "none" and Render is disabled.
        for (auto* section : { &dialog.exportModel.audioRenderLeadIn, &dialog.exportModel.audioRenderLoop, &dialog.exportModel.audioRenderTail })
            section->setValue (false, nullptr);
        dialog.stage.run (0.5f);
        quarn_test::writePicture (dialog.picture(), "export-audio-none");
        dialog.exportModel.audioRenderLoop.setValue (true, nullptr);
        // The error text has to be in place before the state falls back to 0, as that return is
        // what brings up the message. Passing through 1 first makes the 0 a real change.
        dialog.exportModel.audioRenderError = "All sequence channels are muted. Nothing to export.";
        dialog.exportModel.audioRenderState.setValue (1, nullptr);
        dialog.exportModel.audioRenderState.setValue (0, nullptr);
        dialog.stage.run (1.0f);
        quarn_test::writePicture (dialogWithMessage (dialog), "export-audio-failed");
    }
}

TEST (ExportPictures, RowsSoloedMutedEmptyAndMissing)
{
    export_test::ExportModel model;
    model.pad (2).soloState.setValue (1, nullptr);
    model.pad (4).soloState.setValue (1, nullptr);
    // Pad 4 is both soloed and muted, between pad 2 with only a solo and pad 5 with only a mute,
    // so the picture shows which letter wins.
    model.pad (4).mute.setValue (true, nullptr);
    model.pad (5).mute.setValue (true, nullptr);
    model.pad (7).samplePath.setValue ("", nullptr);
    model.model.channel (9).target.setValue (-1, nullptr);
    for (auto* note : model.model.channel (11).getNotes())
        model.model.channel (11).removeGivenChildGroup (note, nullptr);
    model.model.channel (13).lengthBeats.setValue (4.0, nullptr);
    // Here the channel itself is gone, whereas channel 9 above still exists but plays no pad.
    model.model.clip->removeGivenChildGroup (&model.model.channel (15), nullptr);

    export_test::Stage stage;
    auto view = model.makeView();
    stage.addAndMakeVisible (*view);
    stage.run (1.0f);
    quarn_test::writePicture (view->createComponentSnapshot (view->getLocalBounds(), true, 1.0f), "export-rows-soloed-muted-empty-missing");
}

TEST (ExportPictures, PathSettingsValidAndWithTheChannelWarning)
{
    OpenDialog dialog;
    dialog.exportModel.showPathConfigPanel.setValue (true, nullptr);
    dialog.stage.run (0.5f);
    auto* panel = dialog.view->getPathSettingsEditor();
    ASSERT_NE (panel, nullptr);
    quarn_test::writePicture (dialog.picture(), "export-path-settings-valid");
    // This template has only the name and the category, so two channels of one category would get
    // the same file name.
    export_test::typeInto (panel->getStemsEditor(), "[name]_[category]");
    quarn_test::writePicture (dialog.picture(), "export-path-settings-channel-warning");
}

TEST (ExportPictures, TheDialogOverTheEditor)
{
    quarn_test::RootViewModels models;
    for (int i = 0; i < 16; ++i)
    {
        auto* channel = models.clip->addChildGroup (std::make_unique<model::SequenceChannel>(), nullptr);
        channel->target.setValue (i, nullptr);
        // The step depends on the channel: channel 0 plays on every beat, channel 1 on 0, 2, 4 and
        // 6, channel 2 on 0, 3 and 6. Each note ends one tick short of a quarter beat (240 of 960
        // ticks).
        for (int beat = 0; beat < 8; beat += 1 + i % 3)
            channel->addNote (0, beat * 960, beat * 960 + 239, 1.0f, nullptr);
    }
    const auto content = models.folder.getChildFile ("content");
    ASSERT_TRUE (content.createDirectory());
    models.browserSettings->mainContentFolder.setValue (content.getFullPathName(), nullptr);

    auto root = models.makeRootView();
    models.application->showSequenceExportPanel.setValue (true, nullptr);
    models.host.settle();

    juce::Component* dialog = nullptr;
    // The dialog sits two levels down, inside a child of the root, so it is looked up there by its
    // component ID.
    for (auto* child : root->getChildren())
        for (auto* inner : child->getChildren())
            if (inner->getComponentID() == "exportDialog")
                dialog = inner;
    ASSERT_NE (dialog, nullptr);
    EXPECT_EQ (dialog->getWidth(), 500);
    // The test creates only the content folder, so the subfolders must come from the editor or the
    // opened dialog.
    EXPECT_TRUE (content.getChildFile ("Internal/Exported").isDirectory());
    quarn_test::writePicture (root->createComponentSnapshot (root->getLocalBounds(), false, 1.0f), "export-over-editor");

    models.application->showSequenceExportPanel.setValue (false, nullptr);
    models.host.settle();
    // The overlay goes a message later; one left pending outlives the test.
    quarn_test::pumpMessages (50);
}
