/*
 * Checks the MIDI and audio target panels of the export dialog, from fades and example file names
 * to a real render, and then the helpers around them: translator choice, file dragging and the two
 * row previews. The panels and the model work in both directions: a click writes a model value,
 * and a changed value updates the controls. The render state decides whether the button, the
 * spinner or the drag row shows, and error text or file lists must be set before the state that
 * announces them. A render runs on its own thread, so those tests pump messages until the state is
 * finished before they look at files.
 */
#include <gtest/gtest.h>

#include "ExportViewFixture.h"
#include "midi_drum_translation/Translators.h"
#include "model/DrumKit.h"
#include "model/ExportPathConfigModel.h"
#include "model/DrumCategory.h"
#include "model/Note.h"
#include "platform/Launcher.h"
#include "view/export/ExportChannelPreview.h"
#include "view/export/ExportSamplePreview.h"
#include "view/export/FileDragController.h"

using export_test::click;
using export_test::mouseAt;
using export_test::OpenDialog;
using model::ExportSequenceModel;

namespace
{
// Tells whether the controls inside a layer can be clicked. JUCE hands back two flags, and the one
// for the layer itself is ignored.
bool clickable (juce::Component& layer)
{
    bool self = false, children = false;
    layer.getInterceptsMouseClicks (self, children);
    return children;
}
} // namespace

TEST (ExportTargetPanel, TheFadeLetsNothingBeOperatedHalfWay)
{
    OpenDialog dialog;
    auto& midi = dialog.view->getMidiTarget();
    auto& audio = dialog.view->getAudioTarget();
    EXPECT_TRUE (clickable (midi.getOptionsLayer()));
    EXPECT_TRUE (clickable (midi.getRenderLayer()));

    dialog.exportModel.exportType.setValue (1, nullptr);
    // Stops part way through the fade. The outgoing panel is still visible but has already dropped
    // its render layer, while the incoming one shows its own from the start; neither takes clicks
    // on the layers checked here.
    dialog.stage.step (0.06f);
    EXPECT_TRUE (midi.isVisible());
    EXPECT_FALSE (midi.getRenderLayer().isVisible());
    EXPECT_FALSE (clickable (midi.getOptionsLayer()));
    EXPECT_TRUE (audio.isVisible());
    EXPECT_TRUE (audio.getRenderLayer().isVisible());
    EXPECT_FALSE (clickable (audio.getRenderLayer()));
    EXPECT_GT (audio.getDisplayProgress(), 0.0f);
    EXPECT_LT (audio.getDisplayProgress(), 1.0f);

    // Reversing mid-way runs back from where it stands.
    const auto reached = audio.getDisplayProgress();
    audio.setDisplayState (view::ExportTargetPanel_Base::hidden, false);
    // A tiny step is enough to show the direction. Had the way back begun from fully shown, the
    // progress would now lie above the value reached.
    dialog.stage.step (0.01f);
    EXPECT_LT (audio.getDisplayProgress(), reached);

    audio.setDisplayState (view::ExportTargetPanel_Base::shown, false);
    dialog.stage.run (0.5f);
    EXPECT_FALSE (midi.isVisible());
    EXPECT_TRUE (clickable (audio.getOptionsLayer()));
    EXPECT_TRUE (clickable (audio.getRenderLayer()));

    // Asking for the state the panel is already in must not start another animation.
    audio.setDisplayState (view::ExportTargetPanel_Base::shown, false);
    EXPECT_FALSE (audio.isAnimating());

    // Too narrow for the panel's insets: the widths must stop at 0 and not turn negative.
    audio.setSize (60, 196);
    EXPECT_EQ (audio.getContentBounds().getWidth(), 0);
    EXPECT_EQ (audio.getPathSettings().getWidth(), 0);
}

TEST (ExportTargetPanel, ExampleNamesFollowNameTempoAndMode)
{
    OpenDialog dialog (1);
    auto& paths = dialog.view->getAudioTarget().getPathSettings();
    EXPECT_EQ (paths.getNameEditor().getText(), "QuarnSequence");
    EXPECT_EQ (paths.getMixdownExample().getText(), "QuarnSequence_120.wav");
    // In stems mode the example includes a folder. The separator comes from JUCE so that the
    // expected text fits the platform the test runs on.
    EXPECT_EQ (paths.getStemsExample().getText(),
               juce::String ("QuarnSequence_Stems") + juce::String (juce::File::getSeparatorString()) + "QuarnSequence_01_snare_120.wav");
    EXPECT_TRUE (paths.getMixdownExample().isVisible());
    EXPECT_FALSE (paths.getStemsExample().isVisible());

    dialog.exportModel.audioChannelsTarget.setValue (1, nullptr);
    EXPECT_FALSE (paths.getMixdownExample().isVisible());
    EXPECT_TRUE (paths.getStemsExample().isVisible());

    // The tempo is rounded, not cut off: 127.6 becomes 128 in the name.
    dialog.model.clip->bpmOriginal.setValue (127.6, nullptr);
    EXPECT_EQ (paths.getMixdownExample().getText(), "QuarnSequence_128.wav");

    export_test::typeInto (paths.getNameEditor(), "Groove");
    EXPECT_EQ (dialog.model.clip->name.getValue().toString(), "Groove");
    EXPECT_EQ (dialog.model.lastUndoName(), "Update Sequence Name");
    // The MIDI panel is hidden at this point but must still follow, as both panels name the same
    // clip; only the extension differs.
    EXPECT_EQ (dialog.view->getMidiTarget().getPathSettings().getMixdownExample().getText(), "Groove_128.mid");

    // An emptied name falls back to the default in the clip itself, so the example doesn't start
    // with a bare underscore.
    export_test::typeInto (paths.getNameEditor(), "");
    EXPECT_EQ (dialog.model.clip->name.getValue().toString(), "QuarnSequence");
    EXPECT_EQ (paths.getMixdownExample().getText(), "QuarnSequence_128.wav");
}

TEST (ExportTargetPanel, ChoiceRowsFollowAndWriteTheModel)
{
    export_test::ExportModel model;
    // Set before the view is made, to check that the rows read the model when they are built and
    // not only when a value changes later.
    model.exportModel.midiChannelsTarget.setValue (1, nullptr);
    model.exportModel.midiRenderShuffle.setValue (false, nullptr);
    auto view = model.makeView();
    auto& midi = view->getMidiTarget();
    EXPECT_TRUE (midi.getStemsToggle().getToggleState());
    EXPECT_FALSE (midi.getMixdownToggle().getToggleState());
    EXPECT_FALSE (midi.getShuffleToggle().getToggleState());

    click (midi.getShuffleToggle());
    EXPECT_TRUE ((bool) model.exportModel.midiRenderShuffle.getValue());
    // Mixdown and stems exclude each other: choosing one writes 0 or 1 to the same value, and the
    // other toggle goes off with it.
    click (midi.getMixdownToggle());
    EXPECT_EQ ((int) model.exportModel.midiChannelsTarget.getValue(), 0);
    EXPECT_FALSE (midi.getStemsToggle().getToggleState());

    auto& audio = view->getAudioTarget();
    EXPECT_FALSE (audio.getNormalizeToggle().getToggleState());
    click (audio.getNormalizeToggle());
    EXPECT_TRUE ((bool) model.exportModel.audioNormalize.getValue());
    // The second click undoes the first, so the toggle flips the value and doesn't just switch it
    // on.
    click (audio.getNormalizeToggle());
    EXPECT_FALSE ((bool) model.exportModel.audioNormalize.getValue());
}

TEST (ExportTargetPanel, TheSummaryAndRenderFollowSectionsAndChannels)
{
    OpenDialog dialog (1);
    auto& audio = dialog.view->getAudioTarget();
    auto& m = dialog.exportModel;
    const struct
    {
        bool leadIn, loop, tail;
        const char* summary;
    } cases[] = {
        { false, false, false, "none" },        { false, true, false, "Loop" },
        { true, true, false, "Lead in + Loop" }, { true, false, true, "Lead in + Tail" },
        { true, true, true, "Lead in + Loop + Tail" },
    };
    for (const auto& c : cases)
    {
        m.audioRenderLeadIn.setValue (c.leadIn, nullptr);
        m.audioRenderLoop.setValue (c.loop, nullptr);
        m.audioRenderTail.setValue (c.tail, nullptr);
        EXPECT_EQ (audio.getSummaryLabel().getText(), c.summary);
        // The label turns red only when no section is chosen, which is also the one case where
        // Render is disabled.
        EXPECT_EQ (audio.getSummaryLabel().findColour (juce::Label::textColourId),
                   juce::Colour (juce::String (c.summary) == "none" ? 0xffff0000 : 0xff787878));
        EXPECT_EQ (audio.getRenderButton().isEnabled(), juce::String (c.summary) != "none") << c.summary;
        EXPECT_EQ (audio.getTile (1).isSelected(), c.loop);
    }

    // The last case left all three sections on, so it is the empty channel selection alone that
    // disables Render, and it does so in both panels.
    m.channelsToRender.setValue ("0000000000000000", nullptr);
    EXPECT_FALSE (audio.getRenderButton().isEnabled());
    EXPECT_FALSE (dialog.view->getMidiTarget().getRenderButton().isEnabled());
    // A single channel, here row 2, is enough to enable both buttons again.
    m.channelsToRender.setValue ("0000000000000100", nullptr);
    EXPECT_TRUE (audio.getRenderButton().isEnabled());
    EXPECT_TRUE (dialog.view->getMidiTarget().getRenderButton().isEnabled());

    // A press fades the tile and writes the model.
    auto& tail = audio.getTile (2);
    tail.mouseDown (mouseAt (tail, { 5.0f, 5.0f }));
    // The model changes on the press itself; the fade only follows. Tail was on after the last
    // case, so this press turns it off.
    EXPECT_FALSE ((bool) m.audioRenderTail.getValue());
    dialog.stage.step (0.1f);
    // The tile fades from 1 towards 0.3: after 0.1 seconds it lies in between, and after 0.4 in
    // total it has arrived.
    EXPECT_GT (tail.getAlpha(), 0.3f);
    EXPECT_LT (tail.getAlpha(), 1.0f);
    dialog.stage.run (0.3f);
    EXPECT_NEAR (tail.getAlpha(), 0.3f, 0.01f);
    EXPECT_EQ (audio.getSummaryLabel().getText(), "Lead in + Loop");
}

TEST (ExportTargetPanel, TheRenderRowFollowsTheRenderStateAndShowsAFailure)
{
    OpenDialog dialog;
    auto& midi = dialog.view->getMidiTarget();
    auto& m = dialog.exportModel;
    // State 1 is running, 2 is finished and 0 is idle. The unknown value 7 is treated like idle,
    // so an odd state still leaves a Render button to press.
    const struct
    {
        int state;
        bool render, spinner, drag;
    } cases[] = { { 1, false, true, false }, { 2, false, false, true }, { 0, true, false, false }, { 7, true, false, false } };
    for (const auto& c : cases)
    {
        m.midiRenderState.setValue (c.state, nullptr);
        EXPECT_EQ (midi.getRenderButton().isVisible(), c.render) << c.state;
        EXPECT_EQ (midi.getSpinner().isVisible(), c.spinner) << c.state;
        EXPECT_EQ (midi.getDragSymbol().isVisible(), c.drag) << c.state;
        EXPECT_EQ (midi.getOpenButton().isVisible(), c.drag) << c.state;
    }

    // The text is set first because the return from 1 to 0 is when the panel looks for it.
    m.midiRenderError = "Disk full.";
    m.midiRenderState.setValue (1, nullptr);
    m.midiRenderState.setValue (0, nullptr);
    EXPECT_TRUE (dialog.stage.getDialog().isVisible());
    // Showing the message also empties the text, so a later return to idle doesn't report the same
    // failure again.
    EXPECT_TRUE (m.midiRenderError.isEmpty());
}

TEST (ExportTargetPanel, RenderRunsOnceAndOffersTheWrittenFile)
{
    OpenDialog dialog;
    auto& midi = dialog.view->getMidiTarget();
    click (midi.getRenderButton());
    EXPECT_TRUE (midi.getSpinner().isVisible());
    ASSERT_NE (dialog.exportModel.midiRenderThread, nullptr);
    // Keeps the address of the running thread; if a second press started another render, the
    // pointer would change.
    const auto* thread = dialog.exportModel.midiRenderThread.get();
    // Called directly, because the button is hidden while a render runs and a click could not
    // stand for the second press.
    dialog.view->getMidiTarget().onRenderPressed();
    EXPECT_EQ (dialog.exportModel.midiRenderThread.get(), thread);

    // The render works on another thread, so messages are pumped until it reports finished. The
    // assertion ends the test here if that doesn't happen, before any file is read.
    ASSERT_TRUE (quarn_test::pumpUntil ([&] { return dialog.exportModel.getMidiRenderState() == ExportSequenceModel::finished; }, 20000));
    EXPECT_TRUE (midi.getDragSymbol().isVisible());
    ASSERT_EQ (midi.getDragController().getFiles().size(), 1);
    EXPECT_EQ (juce::File (midi.getDragController().getFiles()[0]).getFileName(), "QuarnSequence_120.mid");

    juce::StringArray revealed;
    // Catches the launch arguments instead of opening a file manager. The lambda writes to
    // revealed by reference, so revealed is declared before it.
    platform::Launcher::ScopedOverride launcher ([&] (const juce::StringArray& arguments)
                                                 {
                                                     revealed = arguments;
                                                     return true;
                                                 });
    click (midi.getOpenButton());
    // Opening shows the folder that holds the rendered file, not the file itself.
    EXPECT_EQ (revealed, juce::StringArray (juce::String ("xdg-open"), dialog.folder.getChildFile ("Internal/Exported").getFullPathName()));

    revealed.clear();
    // A relative path gives no dependable folder to open, so the launcher must not be called. The
    // recorded arguments are cleared first, or the earlier call would still be seen.
    dialog.exportModel.renderedMidiFiles = { "relative.mid" };
    midi.onOpenPressed();
    EXPECT_TRUE (revealed.isEmpty());
}

// The example line promises a file: a stems render must write exactly that one, folder and case.
TEST (ExportTargetPanel, TheStemsExampleIsTheFileARenderWrites)
{
    OpenDialog dialog;
    dialog.exportModel.midiChannelsTarget.setValue (1, nullptr);
    dialog.model.channel (0).targetCategory.setValue ("snare", nullptr);
    // A colon is not allowed in file names on every platform, so the example and the renderer have
    // to treat it in the same way.
    export_test::typeInto (dialog.view->getMidiTarget().getPathSettings().getNameEditor(), "Night: Drive");
    auto& midi = dialog.view->getMidiTarget();
    // Read before the render starts, so it is a true forecast and not something updated from the
    // result.
    const auto example = midi.getPathSettings().getStemsExample().getText();

    click (midi.getRenderButton());
    ASSERT_TRUE (quarn_test::pumpUntil ([&] { return dialog.exportModel.getMidiRenderState() == ExportSequenceModel::finished; }, 20000));
    ASSERT_FALSE (midi.getDragController().getFiles().isEmpty());
    const auto written = juce::File (midi.getDragController().getFiles()[0]);
    // Taken relative to the export folder, the path still holds the stems folder, so folder and
    // file name are compared in one go.
    EXPECT_EQ (written.getRelativePathFrom (dialog.folder.getChildFile ("Internal/Exported")), example);
}

TEST (ExportTargetPanel, TheTranslatorFollowsTheKitsLayout)
{
    using namespace midi_drum_translation;
    // The layout is looked at before the category setup: layout 6 with setup 3 still gives the
    // standalone Launchpad, and only with layout 0 does setup 3 lead to General MIDI. With
    // neither, notes are counted from the kit's root note.
    const struct
    {
        int layout, categoryConfig;
        const std::type_info& type;
    } cases[] = {
        { 4, 0, typeid (LaunchpadAbleton) }, { 5, 0, typeid (LaunchpadStandalone) }, { 6, 3, typeid (LaunchpadStandalone) },
        { 0, 3, typeid (GeneralMIDI) },      { 0, 0, typeid (RelativeRootNote) },
    };
    for (const auto& c : cases)
    {
        model::DrumKit kit;
        kit.activeDrumLayout.setValue (c.layout, nullptr);
        kit.newKitCategoryConfig.setValue (c.categoryConfig, nullptr);
        kit.midiRootNote.setValue (48, nullptr);
        const auto translator = view::ExportTargetPanel_Midi::makeTranslator (kit);
        ASSERT_NE (translator, nullptr);
        // Dereferencing makes typeid report the class actually created and not the base class of
        // the pointer.
        EXPECT_EQ (typeid (*translator), c.type) << c.layout << " " << c.categoryConfig;
        // Only the last case yields this translator; there the kit's root note of 48 must have
        // been passed on.
        if (auto* relative = dynamic_cast<RelativeRootNote*> (translator.get()))
        {
            EXPECT_EQ (relative->getRootNote(), 48);
        }
    }
}

TEST (FileDragController, DragsOnlyRealFilesFromAnEnabledOwnerInAContainer)
{
    export_test::Stage stage;
    juce::Component owner;
    stage.addAndMakeVisible (owner);
    view::FileDragController controller (owner);
    std::vector<juce::StringArray> dragged;
    // Records the files instead of starting a real system drag, so each attempt that gets through
    // adds one entry.
    controller.setDragStarter ([&] (const juce::StringArray& files) { dragged.push_back (files); });
    const auto drag = [&] { controller.mouseDrag (mouseAt (owner, { 3.0f, 3.0f })); };

    // Blank paths are dropped, so three entries leave one, and the hand cursor shows that there is
    // something to drag.
    controller.setFiles ({ "", "   ", "/tmp/a.wav" });
    EXPECT_EQ (controller.getFiles(), juce::StringArray ({ "/tmp/a.wav" }));
    EXPECT_EQ (owner.getMouseCursor(), juce::MouseCursor (juce::MouseCursor::DraggingHandCursor));
    drag();
    ASSERT_EQ (dragged.size(), 1u);
    EXPECT_EQ (dragged[0], juce::StringArray ({ "/tmp/a.wav" }));

    // The stage is disabled, not the owner: a JUCE component counts as disabled when its parent
    // is, so the drag is refused and the count stays at 1.
    stage.setEnabled (false);
    drag();
    stage.setEnabled (true);
    EXPECT_EQ (dragged.size(), 1u);

    // Without a parent there is no container to drag from. The owner is put back afterwards, so
    // that the last drag can fail only because the list is empty.
    stage.removeChildComponent (&owner);
    drag();
    EXPECT_EQ (dragged.size(), 1u);
    stage.addAndMakeVisible (owner);

    // A list of nothing but blanks counts as empty: the normal cursor returns and the drag does
    // nothing.
    controller.setFiles ({ " ", "" });
    EXPECT_EQ (owner.getMouseCursor(), juce::MouseCursor (juce::MouseCursor::NormalCursor));
    drag();
    EXPECT_EQ (dragged.size(), 1u);
}

TEST (ExportChannelPreview, BarsBeatLinesAndNotesFollowTheLengths)
{
    sequencer_test::PanelModel model;
    auto& channel = model.channel (0);
    model.clip->lengthBeats.setValue (8.0, nullptr);
    channel.lengthBeats.setValue (4.0, nullptr);
    channel.addNote (36, 0, 960, 1.0f, nullptr);
    channel.addNote (36, 2880, 3840, 1.0f, nullptr);
    // This note starts at tick 3840, exactly where the 4-beat channel ends, so it must not be
    // drawn.
    channel.addNote (36, 3840, 4800, 1.0f, nullptr);
    view::export_channel_preview::SequenceChannelPreview preview (*model.clip, channel, nullptr);
    EXPECT_EQ (preview.getNoteColour(), 0xffffffffu);
    // 800 columns over 8 beats give 100 per beat of 960 ticks. The note from 2880 to 3840 covers
    // beat 3, so columns 300 to 399; the last column is included, hence one less than 400.
    EXPECT_EQ (preview.getNoteColumns (800), (std::vector<std::pair<int, int>> { { 0, 99 }, { 300, 399 } }));

    // With the clip as long as the channel, 400 columns again give 100 per beat, and the last note
    // must reach the right edge at 399.
    model.clip->lengthBeats.setValue (4.0, nullptr);
    view::export_channel_preview::SequenceChannelPreview toTheEnd (*model.clip, channel, nullptr);
    EXPECT_EQ (toTheEnd.getNoteColumns (400).back(), (std::pair<int, int> { 300, 399 }));

    auto& late = model.channel (1);
    late.lengthBeats.setValue (1.0, nullptr);
    // The channel lasts 1 beat, or 960 ticks, and its one note starts at 960, so nothing is left
    // to draw and it counts as empty.
    late.addNote (36, 960, 1200, 1.0f, nullptr);
    EXPECT_EQ (view::export_channel_preview::SequenceChannelPreview (*model.clip, late, nullptr).getPlaceholderText(), "empty");
    EXPECT_EQ (view::export_channel_preview::SequenceChannelPreview().getPlaceholderText(), "No Channel");

    // A clip of no length (a stored one; the live clip keeps at least a step) draws "empty"
    // instead of dividing by zero.
    model.clip->lengthBeats.getValueObject() = 0.0;
    ASSERT_EQ ((double) model.clip->lengthBeats.getValue(), 0.0);
    view::export_channel_preview::SequenceChannelPreview noLength (*model.clip, channel, nullptr);
    EXPECT_EQ (noLength.getPlaceholderText(), "empty");
    EXPECT_TRUE (noLength.getNoteColumns (100).empty());
    noLength.setSize (100, 20);
    // Nothing is compared here: the point is that painting with a zero length gets through.
    quarn_test::renderComponent (noLength, 100, 20);
}

TEST (ExportSamplePreview, NamesThePadAndItsState)
{
    sequencer_test::PanelModel model;
    auto& pad = *model.kit->getChildOfTypeAt<model::Sample> (1);
    pad.mute.setValue (true, nullptr);
    pad.soloState.setValue (1, nullptr);
    view::export_channel_preview::SamplePreview soloedAndMuted (pad);
    // The pad is soloed and muted at once, and the solo takes precedence.
    EXPECT_EQ (soloedAndMuted.getStateLetter(), "S");
    EXPECT_EQ (soloedAndMuted.getCategoryName(), juce::String (model::getCategoryDisplayName ("snare", false)));

    pad.soloState.setValue (0, nullptr);
    pad.sampleCategory.setValue ("", nullptr);
    // A new preview is built after the change, so the test doesn't depend on the first one
    // updating itself.
    view::export_channel_preview::SamplePreview muted (pad);
    EXPECT_EQ (muted.getStateLetter(), "M");
    EXPECT_TRUE (muted.getCategoryName().isEmpty());
    // A missing category doesn't mean a missing sample: only the preview made without a pad
    // reports none here.
    EXPECT_FALSE (muted.hasNoSample());
    EXPECT_TRUE (view::export_channel_preview::SamplePreview().hasNoSample());
}
