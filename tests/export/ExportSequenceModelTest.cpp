/*
 * Pins the settings side of ExportSequenceModel without running a render. The tests cover the
 * default values, which of them go into the value tree and in what order, and which setting takes
 * which render state back to notRendered. They also cover how stored values that are no valid
 * choice are read. The render states are written directly here, so a finished render can be
 * imitated without threads or files.
 */
#include <gtest/gtest.h>

#include "export/ExportSequenceModel.h"

using model::ExportSequenceModel;

namespace
{
TEST (ExportSequenceModelTest, FreshModelHoldsTheDefaultsAndStoresOnlyTheSettings)
{
    ExportSequenceModel model;

    EXPECT_EQ (int (model.exportType.getValue()), 0);
    EXPECT_EQ (model.getMidiChannelsTarget(), ExportSequenceModel::mixdown);
    EXPECT_EQ (model.getAudioChannelsTarget(), ExportSequenceModel::mixdown);
    EXPECT_TRUE (bool (model.midiRenderShuffle.getValue()));
    EXPECT_FALSE (bool (model.audioNormalize.getValue()));
    EXPECT_FALSE (bool (model.audioRenderLeadIn.getValue()));
    EXPECT_TRUE (bool (model.audioRenderLoop.getValue()));
    EXPECT_FALSE (bool (model.audioRenderTail.getValue()));
    EXPECT_EQ (model.channelsToRender.getValue().toString(), "");
    EXPECT_EQ (model.exportFolder.getValue().toString(), "");
    EXPECT_EQ (model.getMidiRenderState(), ExportSequenceModel::notRendered);
    EXPECT_EQ (model.getAudioRenderState(), ExportSequenceModel::notRendered);
    EXPECT_FALSE (bool (model.showPathConfigPanel.getValue()));

    const auto& tree = model.getValueTree();
    // Order counts as well as content, because the loop compares by index. The export type, the
    // export folder and both render states are missing from the list, so they must stay out of the
    // tree although the model has values for them.
    const char* stored[] = { "schema_version", "midi_channels_target", "midi_render_shuffle", "audio_channels_target",
                             "audio_normalize", "audio_render_leadin", "audio_render_loop", "audio_render_tail",
                             "channels_to_render", "show_path_config_panel" };
    ASSERT_EQ (tree.getNumProperties(), int (std::size (stored)));
    for (int i = 0; i < tree.getNumProperties(); ++i)
        EXPECT_EQ (tree.getPropertyName (i).toString(), stored[i]);

    for (auto* value : { &model.exportType, &model.midiChannelsTarget, &model.midiRenderShuffle, &model.audioChannelsTarget,
                         &model.audioNormalize, &model.audioRenderLeadIn, &model.audioRenderLoop, &model.audioRenderTail,
                         &model.channelsToRender, &model.exportFolder, &model.midiRenderState, &model.audioRenderState,
                         &model.showPathConfigPanel })
        EXPECT_TRUE (value->isNotUndoable());
}

TEST (ExportSequenceModelTest, SettingsInvalidateTheirRenderKind)
{
    struct Case
    {
        // A pointer to member lets one loop body set a different setting on a fresh model in each
        // round.
        data::DataValue ExportSequenceModel::*setting;
        juce::var newValue;
        bool resetsMidi, resetsAudio;
    };

    // Each new value differs from the default, for example false for shuffle and loop, which start
    // as true; otherwise nothing would change and no reset could be seen. The channel selection is
    // used by both kinds of render and so resets both.
    const Case cases[] = {
        { &ExportSequenceModel::midiChannelsTarget, 1, true, false },
        { &ExportSequenceModel::midiRenderShuffle, false, true, false },
        { &ExportSequenceModel::audioChannelsTarget, 1, false, true },
        { &ExportSequenceModel::audioNormalize, true, false, true },
        { &ExportSequenceModel::audioRenderLeadIn, true, false, true },
        { &ExportSequenceModel::audioRenderLoop, false, false, true },
        { &ExportSequenceModel::audioRenderTail, true, false, true },
        { &ExportSequenceModel::channelsToRender, "101", true, true },
        { &ExportSequenceModel::exportType, 1, false, false },
        { &ExportSequenceModel::showPathConfigPanel, true, false, false },
        { &ExportSequenceModel::exportFolder, "/tmp", false, false },
    };

    for (const auto& c : cases)
    {
        ExportSequenceModel model;
        // The value 2 reads back as finished, so a reset shows as a change to notRendered and an
        // untouched state stays finished.
        model.midiRenderState.setValue (2, nullptr);
        model.audioRenderState.setValue (2, nullptr);

        int audioStateCalls = 0;
        data::CallbackHandles handles;
        const char observer = 0;
        model.audioRenderState.addCallback (handles, [&] (juce::var&) { ++audioStateCalls; }, &observer);
        // Starts the count afresh, so that a call made while the callback was being registered is
        // not counted.
        audioStateCalls = 0;

        (model.*c.setting).setValue (c.newValue, nullptr);

        EXPECT_EQ (model.getMidiRenderState(), c.resetsMidi ? ExportSequenceModel::notRendered : ExportSequenceModel::finished)
            << (model.*c.setting).getName();
        EXPECT_EQ (model.getAudioRenderState(), c.resetsAudio ? ExportSequenceModel::notRendered : ExportSequenceModel::finished)
            << (model.*c.setting).getName();
        // Exactly one call is expected for a reset, so observers are not notified twice for a
        // single change, and none where the audio state is left alone.
        EXPECT_EQ (audioStateCalls, c.resetsAudio ? 1 : 0) << (model.*c.setting).getName();
    }
}

TEST (ExportSequenceModelTest, EnumerationsReadTolerantly)
{
    // Each row holds the value, the number of choices and the expected result. Valid results run
    // from 0 to one below the number of choices, so 2 is accepted out of 3 but becomes 0 out of 2.
    // Text has to be a whole number throughout: "01" gives 1, while "1x" gives 0. The double 1.0
    // also falls back to 0, as do negative and oversized numbers.
    const std::tuple<juce::var, int, int> cases[] = {
        { 7, 3, 0 }, { "1x", 3, 0 }, { 2, 2, 0 }, { "1", 2, 1 }, { "01", 2, 1 }, { -1, 3, 0 },
        { juce::var (juce::int64 (1) << 40), 3, 0 }, { "99999999999999", 3, 0 }, { 1.0, 2, 0 }, { 2, 3, 2 },
    };

    for (const auto& [value, numChoices, expected] : cases)
        EXPECT_EQ (ExportSequenceModel::readEnum (value, numChoices), expected) << value.toString();

    ExportSequenceModel model;
    // There are two channel targets, so a stored 2 is out of range and the getter falls back to
    // mixdown.
    model.audioChannelsTarget.setValue (2, nullptr);
    EXPECT_EQ (model.getAudioChannelsTarget(), ExportSequenceModel::mixdown);
}
} // namespace
