/*
 * Checks the advanced sample panel against a real kit model, without an engine or a decoded file.
 * The fixture puts the panel on a stage whose animations are stepped by hand, and load() gives a
 * pad a buffer as if it had been loaded. Tests select pads with setSamples, then change either the
 * model or a control and look at the other side. Edits are also followed through the undo manager,
 * where a change over several pads has to be one step that gives each pad its own old value back.
 */
#include "KitTestFixtures.h"
#include "support/TestHelpers.h"
#include "view/kit/AdvancedSampleView.h"
#include "view/toolkit/TabButton.h"

#include <gtest/gtest.h>

namespace
{
// Owns the model, the stage and the panel for one test; each test starts with no samples handed to
// the panel.
struct AdvancedFixture : public ::testing::Test
{
    AdvancedFixture()
    {
        stage.addAndMakeVisible (*view);
        view->setBounds (0, 0, 1000, 248);
        stage.finishAnimations();
    }

    // Keeps the order of the indices. The pointers are borrowed from root, which outlives the
    // panel.
    std::vector<model::Sample*> pads (std::initializer_list<int> indices)
    {
        std::vector<model::Sample*> result;
        for (auto i : indices)
            result.push_back (&root.pad (i));
        return result;
    }

    /** A pad holding a second of silence at 44.1 kHz, loaded as the engine would. */
    void load (int pad, int numSamples = 88200, double rate = 44100.0)
    {
        audio::ReferenceCountedBuffer::Ptr buffer = new audio::ReferenceCountedBuffer ("t", 2, numSamples, rate);
        buffer->getAudio().clear();
        // With the defaults the buffer lasts 88200 / 44100 = 2 seconds: channel 0 holds 0.8 for
        // the first 44100 samples and 0.1 for the rest, and channel 1 stays at zero.
        for (int s = 0; s < numSamples; ++s)
            buffer->getAudio().setSample (0, s, s < numSamples / 2 ? 0.8f : 0.1f);
        auto& sample = root.pad (pad);
        const auto file = folder.getChildFile ("pad.wav");
        // The file has to exist, since the panel drops the waveform of a path that leads nowhere.
        // Its text is never decoded, because the buffer is handed over directly.
        file.replaceWithText ("stands in for the file the engine loaded");
        sample.samplePath.setValue (file.getFullPathName(), nullptr);
        sample.sampleIndex.setValue (3, nullptr);
        sample.sampleColour.setValue ("ff00ff00", nullptr);
        sample.loadedBuffer = buffer;
        // Goes last, so that a listener on the progress finds the buffer and the colour already
        // set.
        sample.loadProgress.setValue (1.0, nullptr);
    }

    // Members are destroyed from the bottom up: the panel goes first, then the cache, stage and
    // model it was built on or placed in.
    quarn_test::TemporaryFolder folder;
    kit_test::KitRoot root;
    kit_test::Stage stage;
    juce::AudioThumbnailCache cache { 4 };
    std::unique_ptr<view::AdvancedSampleView> view = std::make_unique<view::AdvancedSampleView> (cache, *root.application);

    view::AdvancedSample_Playback& playback() { return view->getPlayback(); }
};
} // namespace

TEST_F (AdvancedFixture, TheStoredTabIsClampedAndAClickWritesItOnce)
{
    // Stored values outside the two tabs show the nearest one: 7 shows tab 1 and -3 shows tab 0.
    for (auto [stored, shown] : { std::pair { 7, 1 }, { -3, 0 }, { 1, 1 }, { 0, 0 } })
    {
        root.application->advancedSamplePanelTab.setValue (stored, nullptr);
        EXPECT_EQ (view->getPlayback().isVisible(), shown == 0) << stored;
        EXPECT_EQ (view->getModulation().isVisible(), shown == 1) << stored;
    }

    int writes = 0;
    data::CallbackHandles handles;
    const char listener = 0;
    root.application->advancedSamplePanelTab.addCallback (handles, [&] (juce::var&) { ++writes; }, &listener);
    // Reset after registering, so that a call made during addCallback does not count as a write.
    writes = 0;

    // One selection must end in one write. A tab bar that answered the model's own notice with
    // another write would count 2 here.
    view->getTabBar().setSelectedIndex (1, nullptr);
    EXPECT_EQ (writes, 1);
    EXPECT_EQ (static_cast<int> (root.application->advancedSamplePanelTab.getValue()), 1);
    EXPECT_TRUE (view->getModulation().isVisible());
}

TEST_F (AdvancedFixture, TheSelectedTabTakesTheSampleColour)
{
    // A fully transparent panel colour, alpha 0x00, turns the tab white; any alpha above that
    // passes through unchanged, as 0x33 does in the last row.
    const std::vector<std::pair<juce::Colour, juce::Colour>> table {
        { juce::Colour (0xff00ff00), juce::Colour (0xff00ff00) },
        { juce::Colour (0x0000ff00), juce::Colours::white },
        { juce::Colour (0x33d0d2d6), juce::Colour (0x33d0d2d6) },
    };
    for (const auto& [panel, tab] : table)
        EXPECT_EQ (view::AdvancedSampleView::selectedTabColourFor (panel), tab);

    root.pad (0).sampleColour.setValue ("ff00ff00", nullptr);
    view->setSamples (pads ({ 0 }));
    EXPECT_EQ (view->getPanelColour(), juce::Colour (0xff00ff00));
    // The panel follows a colour change of the sample it already shows, without another
    // setSamples.
    root.pad (0).sampleColour.setValue ("ff112233", nullptr);
    EXPECT_EQ (view->getPanelColour(), juce::Colour (0xff112233));

    // Two samples have no common colour to show, so the panel falls back to white.
    view->setSamples (pads ({ 0, 1 }));
    EXPECT_EQ (view->getPanelColour(), juce::Colours::white);

    view->clearSamples();
    EXPECT_EQ (view->getPanelColour(), juce::Colour (0x33d0d2d6));
    // After clearSamples the panel must no longer listen to pad 0, or this write would colour an
    // empty panel.
    root.pad (0).sampleColour.setValue ("ff445566", nullptr);
    EXPECT_EQ (view->getPanelColour(), juce::Colour (0x33d0d2d6));
}

TEST_F (AdvancedFixture, EditsOverThreeSamplesAreOneUndoStepEach)
{
    // One reversed pad among three gives mixed values, so an undo that wrote a single value to all
    // pads would be noticed below.
    root.pad (4).reverse.setValue (true, nullptr);
    view->setSamples (pads ({ 2, 4, 6 }));

    // Any sample on shows the button on.
    EXPECT_TRUE (playback().getReverseButton().getToggleState());
    EXPECT_FALSE (playback().getPhaseFlipButton().getToggleState());

    // One row of the table: the click, the undo name it must leave, the key of the value it writes
    // on each pad and the value expected there.
    struct Edit
    {
        std::function<void()> act;
        const char* name;
        const char* key;
        juce::var expected;
    };
    // Rows build on each other, because each edit is redone at the end of its pass. The choke row
    // stores 4 but is named '5', one higher, and the 'None' row stores -1 while the selector uses
    // an id of its own for it.
    const std::vector<Edit> edits {
        { [this] { playback().getReverseButton().setToggleState (false, true, true); }, "Reverse sample audio", "reverse", false },
        { [this] { playback().getFixedVelocityButton().setToggleState (true, true, true); }, "Fixed Velocity 'On'", "fixed_velocity", true },
        { [this] { playback().getPhaseFlipButton().setToggleState (true, true, true); }, "Phase Flip sample 'On'", "phase_flip", true },
        { [this] { playback().getGateButton().setToggleState (true, true, nullptr); }, "Set note response to 'Gate'", "note_response", 1 },
        { [this] { playback().getChokeGroupSelect().setSelectedId (4, true); }, "Set choke group to '5'", "choke_group", 4 },
        { [this] { playback().getChokeGroupSelect().setSelectedId (view::AdvancedSample_Playback::noChokeGroupId, true); },
          "Set choke group to 'None'", "choke_group", -1 },
    };

    for (const auto& edit : edits)
    {
        std::vector<juce::var> before;
        // Taken per pad and just before the edit, since the pads need not agree: for reverse the
        // values are false, true, false.
        for (auto i : { 2, 4, 6 })
            before.push_back (root.pad (i).getDataValue (edit.key)->getValue());

        edit.act();
        EXPECT_EQ (root.lastUndoName(), edit.name);
        for (auto i : { 2, 4, 6 })
            EXPECT_EQ (root.pad (i).getDataValue (edit.key)->getValue(), edit.expected) << edit.name << " pad " << i;

        // A single undo has to bring back all three pads; a step per pad would leave two of them
        // changed.
        root.undo().undo();
        // Position j in the list belongs to pad 2 + 2 * j, that is 2, 4 and 6.
        for (size_t j = 0; j < 3; ++j)
            EXPECT_EQ (root.pad ((int) (2 + 2 * j)).getDataValue (edit.key)->getValue(), before[j]) << edit.name;
        // Leaves the edit in force for the next row, so 'None' starts from choke group 4 and
        // really changes something.
        root.undo().redo();
    }
}

TEST_F (AdvancedFixture, NoteResponseButtonsExcludeEachOtherAndGateTheRelease)
{
    // A stored response of 5 is neither of the two buttons' values and is shown as one-shot. With
    // two pads selected the multi knob takes the place of the single release knob.
    root.pad (1).noteResponse.setValue (5, nullptr);
    view->setSamples (pads ({ 1, 2 }));
    EXPECT_TRUE (playback().getOneShotButton().getToggleState());
    EXPECT_FALSE (playback().getGateButton().getToggleState());
    EXPECT_FALSE (playback().getReleaseMultiKnob().isEnabled());
    EXPECT_TRUE (playback().getReleaseMultiKnob().isVisible());
    EXPECT_FALSE (playback().getReleaseKnob().isVisible());

    // Switching off the lit button must leave it lit and open no transaction, as one of the two
    // responses has to hold.
    const auto before = root.undo().getNumTransactions();
    playback().getOneShotButton().setToggleState (false, true, nullptr);
    EXPECT_TRUE (playback().getOneShotButton().getToggleState());
    EXPECT_EQ (root.undo().getNumTransactions(), before);

    // One gated pad in the selection is enough to make the release editable.
    root.pad (2).noteResponse.setValue (1, nullptr);
    EXPECT_TRUE (playback().getReleaseMultiKnob().isEnabled());

    view->setSamples (pads ({ 2 }));
    EXPECT_TRUE (playback().getGateButton().getToggleState());
    EXPECT_TRUE (playback().getReleaseKnob().isVisible());
    EXPECT_TRUE (playback().getReleaseKnob().isEnabled());
}

TEST_F (AdvancedFixture, ChokeGroupsShowMixedOrCommon)
{
    // Groups 2 and 3 have no common entry, so nothing is selected (-1). Once pad 1 moves to group
    // 2 the selector shows 2 without a new setSamples.
    root.pad (0).chokeGroup.setValue (2, nullptr);
    root.pad (1).chokeGroup.setValue (3, nullptr);
    view->setSamples (pads ({ 0, 1 }));
    auto& select = playback().getChokeGroupSelect();
    EXPECT_EQ (select.getSelectedIndex(), -1);

    root.pad (1).chokeGroup.setValue (2, nullptr);
    EXPECT_EQ (select.getSelectedId(), 2);

    root.pad (0).chokeGroup.setValue (-1, nullptr);
    root.pad (1).chokeGroup.setValue (-1, nullptr);
    EXPECT_EQ (select.getSelectedId(), view::AdvancedSample_Playback::noChokeGroupId);
}

TEST_F (AdvancedFixture, TheWaveformIsBuiltFromTheLoadedBufferAndZooms)
{
    // The result never drops below 1 in these cases: 10 samples over 400 pixels give 1, and a
    // width of zero still gives a usable number.
    EXPECT_EQ (view::AdvancedSample_Playback::computeSamplesPerPoint (88200, 400), 4);
    EXPECT_EQ (view::AdvancedSample_Playback::computeSamplesPerPoint (10, 400), 1);
    EXPECT_EQ (view::AdvancedSample_Playback::computeSamplesPerPoint (80000, 0), 2);

    view->setBounds (0, 0, 122 + 672, 248); // a waveform 400 pixels wide
    // The pixel numbers further down hold for a 400 pixel waveform only, so a changed layout stops
    // the test here.
    ASSERT_EQ (playback().getWaveformArea().getWidth(), 400);
    load (3);
    view->setSamples (pads ({ 3 }));
    EXPECT_TRUE (playback().isLoaded());
    EXPECT_EQ (playback().getSamplesPerThumbnailPoint(), 4);
    ASSERT_NE (playback().getThumbnail(), nullptr);
    EXPECT_NEAR (playback().getThumbnail()->getTotalLength(), 2.0, 1e-6);
    EXPECT_FLOAT_EQ (playback().getWaveformRuler().getVisibleLength(), 2.0f);
    EXPECT_EQ (playback().getWaveformColour(), juce::Colour (0xff00ff00));
    EXPECT_TRUE (playback().getEnvelopeContainer().isVisible());

    // Half the sound is visible, so the full waveform is 400 / 0.5 = 800 pixels wide and the
    // display 840, 40 more. Its left edge moves by 0.25 * 800 = 200 pixels. In the 2 second sound
    // the range runs from 0.5 to 1.5 seconds.
    juce::Range<float> zoom (0.25f, 0.75f);
    playback().getZoomBar().onRangeChanged (zoom);
    EXPECT_EQ (playback().getEnvelopeDisplay().getX(), -200);
    EXPECT_EQ (playback().getEnvelopeDisplay().getWidth(), 840);
    EXPECT_FLOAT_EQ (playback().getVisibleRange().getStart(), 0.5f);
    EXPECT_FLOAT_EQ (playback().getVisibleRange().getEnd(), 1.5f);

    // A missing file hides the waveform at once, whatever is still loaded.
    root.pad (3).samplePath.setValue (folder.getChildFile ("gone.wav").getFullPathName(), nullptr);
    EXPECT_FALSE (playback().isLoaded());
    EXPECT_FALSE (playback().getZoomBar().isVisible());

    // Two pads replace the waveform with a label, whether or not their sounds are loaded.
    view->setSamples (pads ({ 3, 4 }));
    EXPECT_TRUE (playback().getMultipleSamplesLabel().isVisible());
}

TEST_F (AdvancedFixture, ABufferWithoutARateGivesNoWaveformAndNoNaN)
{
    // With a rate of 0 a length in seconds cannot be worked out by division; the panel has to
    // report 0 seconds and keep the sample loaded.
    load (3, 1000, 0.0);
    view->setSamples (pads ({ 3 }));
    EXPECT_TRUE (playback().isLoaded());
    EXPECT_GE (playback().getSamplesPerThumbnailPoint(), 1);
    EXPECT_FLOAT_EQ (playback().getWaveformRuler().getVisibleLength(), 0.0f);
    EXPECT_FALSE (std::isnan (playback().getVisibleRange().getEnd()));
    // Painting runs through the same numbers, so it is exercised as well.
    view->createComponentSnapshot (view->getLocalBounds());
}

TEST_F (AdvancedFixture, TheReadOutHoldsThenFades)
{
    load (3);
    view->setSamples (pads ({ 3 }));
    playback().onHandleActive (true);
    stage.step (0.2f);
    EXPECT_FLOAT_EQ (playback().getReadOutAlpha(), 1.0f);
    EXPECT_TRUE (playback().getReadOutLabel().isVisible());

    // Letting go starts the hold: at 0.7 s the read-out is still opaque, at 0.9 s it is fading and
    // at 1.1 s it is hidden.
    playback().onHandleActive (false);
    stage.step (0.7f);
    EXPECT_FLOAT_EQ (playback().getReadOutAlpha(), 1.0f);
    stage.step (0.2f);
    EXPECT_LT (playback().getReadOutAlpha(), 1.0f);
    stage.step (0.2f);
    EXPECT_FALSE (playback().getReadOutLabel().isVisible());
}

TEST_F (AdvancedFixture, ASliderDragOverThreeSamplesIsOneUndoStep)
{
    // Three different values show that the undo restores each pad and does not spread one value.
    // The slider works in percent and shows pad 2's 0.5 as 50.
    const std::vector<double> pans { -0.2, 0.0, 0.5 };
    for (size_t i = 0; i < 3; ++i)
        root.pad ((int) i).velocityModPan.setValue (pans[i], nullptr);

    view->setSamples (pads ({ 0, 1, 2 }));
    auto& slider = *view->getModulation().getVelocityView().getRow (1).slider;
    EXPECT_TRUE (slider.isEnabled());
    EXPECT_DOUBLE_EQ (slider.getValue(), 50.0);

    // The callbacks are called in the order of a real drag. Both values between start and end
    // belong to one step, and the last one, 45, becomes 0.45 on every selected pad.
    slider.onDragStart();
    slider.onValueChange (30.0);
    slider.onValueChange (45.0);
    slider.onDragEnd();
    EXPECT_EQ (root.lastUndoName(), "Changing Velocity -> Pan mod amount");
    for (int i = 0; i < 3; ++i)
        EXPECT_NEAR (static_cast<double> (root.pad (i).velocityModPan.getValue()), 0.45, 1e-6);

    root.undo().undo();
    for (size_t i = 0; i < 3; ++i)
        EXPECT_DOUBLE_EQ (static_cast<double> (root.pad ((int) i).velocityModPan.getValue()), pans[i]);

    // A reset opens a step of its own, so one undo returns to the values from before it and not
    // from before the drag.
    slider.resetToDefault();
    for (int i = 0; i < 3; ++i)
        EXPECT_DOUBLE_EQ (static_cast<double> (root.pad (i).velocityModPan.getValue()), 0.0);
    root.undo().undo();
    EXPECT_DOUBLE_EQ (static_cast<double> (root.pad (2).velocityModPan.getValue()), 0.5);
}

TEST_F (AdvancedFixture, ModulationTogglesAreOneStepPerClickAndGainFollowsFixedVelocity)
{
    view->setSamples (pads ({ 0, 1 }));
    auto& velocity = view->getModulation().getVelocityView();
    auto& randomization = view->getModulation().getRandomizationView();

    // Two pads change with this click, yet the count may grow by one only.
    const auto before = root.undo().getNumTransactions();
    randomization.getPanMirrorToggle().setToggleState (true, true, true);
    EXPECT_EQ (root.undo().getNumTransactions(), before + 1);
    EXPECT_EQ (root.lastUndoName(), "Pad mod stereo: ON");
    EXPECT_TRUE (static_cast<bool> (root.pad (1).randomizePanMirrorStereo.getValue()));

    // With a fixed velocity on both pads the gain rows of both columns go off, although the toggle
    // sits in the velocity column.
    velocity.getFixedVelocityToggle().setToggleState (true, true, true);
    EXPECT_EQ (root.lastUndoName(), "Fixed Velocity: ON");
    EXPECT_FALSE (velocity.getRow (0).slider->isEnabled());
    EXPECT_FALSE (randomization.getRow (0).slider->isEnabled());

    // One pad without fixed velocity is enough to make both gain rows usable again, and the model
    // change alone has to bring this about.
    root.pad (1).fixedVelocity.setValue (false, nullptr);
    EXPECT_TRUE (velocity.getRow (0).slider->isEnabled());
    EXPECT_TRUE (randomization.getRow (0).slider->isEnabled());

    view->clearSamples();
    EXPECT_FALSE (randomization.getPanMirrorToggle().isEnabled());
    EXPECT_FALSE (velocity.getRow (2).slider->isEnabled());
}

TEST_F (AdvancedFixture, TheModulationTabLaysOutItsColumns)
{
    auto& tab = view->getModulation();
    // A height of 200 leaves 200 - 32 = 168 for the columns. At 20 the same sum gives -12, which
    // must end as an empty column and not as a negative height.
    for (auto [height, y, columnHeight] : { std::tuple { 200, 16, 168 }, { 20, 4, 0 } })
    {
        tab.setSize (600, height);
        EXPECT_EQ (tab.getRandomizationView().getBounds(), juce::Rectangle<int> (20, y, 140, columnHeight));
        EXPECT_EQ (tab.getVelocityView().getBounds(), juce::Rectangle<int> (210, y, 140, columnHeight));
    }

    const auto help = tab.getHelpSection();
    ASSERT_EQ (help->getItems().size(), 2u);
}
