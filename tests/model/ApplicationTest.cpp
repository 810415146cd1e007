/*
 * Checks the application's stored state: what a fresh instance writes to its tree, which changes
 * can be undone, how an older tree is upgraded and how a stored tree becomes an object. The
 * upgrade tests call updateSchema on a plain ValueTree and inspect that tree, while the loading
 * test goes through a factory and inspects the resulting object. A last test covers the root group
 * that takes an application as its child and whose guard expires with it.
 */
#include <gtest/gtest.h>

#include "ModelTreeMatchers.h"
#include "data/DataGroupFactory.h"
#include "data/Transaction.h"
#include "model/Application.h"
#include "model/Core.h"

using model::Application;
using model::Core;
using model_test::expectProperties;

namespace
{
// Builds a group from a stored tree and hands its ownership to the caller. The factory lives for
// this call alone, so the returned group has to stand without it. Problems are reported through
// the message, which the caller checks before using the result.
std::unique_ptr<data::DataGroup> createFrom (const juce::ValueTree& stored, juce::String& message)
{
    data::DataGroupFactory factory;
    factory.registerType<Application>();

    std::unique_ptr<data::DataGroup> created;
    data::createFromValueTree (message, factory, stored, nullptr, created);
    return created;
}
} // namespace

// The names, their order and their default values are part of the saved format, so adding, moving
// or renaming a stored value means changing this list too.
TEST (ApplicationModel, FreshApplicationStoresPanelsWindowAndGainInOrder)
{
    Application application;
    expectProperties (application.getValueTree(),
                      {
                          { "schema_version", 2021030200 },
                          { "show_sample_details_panel", true },
                          { "show_drums_panel", true },
                          { "show_map_browser_panel", false },
                          { "show_export_panel", false },
                          { "show_search_panel", false },
                          { "show_settings_panel", false },
                          { "show_midi_clips_panel", false },
                          { "show_drumkit_browser_panel", false },
                          { "show_advanced_sample_panel", false },
                          { "advanced_sample_panel_tab", 0 },
                          { "show_sequencer_panel", false },
                          { "maximise_sequencer_panel", false },
                          { "show_browser_panel", false },
                          { "pin_browser_panel", true },
                          { "show_user_management_panel", false },
                          { "show_notification_panel", false },
                          { "show_sequence_export_panel", false },
                          { "show_sample_category_correction_panel", false },
                          { "show_similar_samples_panel", false },
                          { "show_expansion_browser", false },
                          { "show_alternate_controls", false },
                          { "window_width", 1200 },
                          { "window_height", 750 },
                          { "master_gain", 0.0 },
                          { "standalone_audio_channel_layout", 2 },
                      });

    EXPECT_EQ (application.getTypeName(), "Application");
    EXPECT_EQ (application.getWrapperType(), Application::standaloneWrapperType);
    EXPECT_TRUE (application.isStandalone());
    EXPECT_EQ (application.getValues().size(), 26u);
    // The scale has a value in the object but no entry in the list above: it is not stored in the
    // tree.
    EXPECT_EQ (static_cast<double> (application.uiScale.getValue()), 1.0);
    // A fresh application has no children. The default ClipPlayer comes from upgrading a stored
    // tree, not from construction.
    EXPECT_EQ (application.getValueTree().getNumChildren(), 0);
}

TEST (ApplicationModel, OnlyMasterGainIsUndoableAndLimited)
{
    Application application;
    // Compares addresses, so the flag must be false for the master gain and true for every other
    // value, including ones added later.
    for (auto* value : application.getValues())
        EXPECT_EQ (value->isNotUndoable(), value != &application.masterGain) << value->getName();

    auto* limits = application.masterGain.getLimits();
    // Stops the test here on null, since the next lines dereference the limits.
    ASSERT_NE (limits, nullptr);
    EXPECT_EQ (limits->getRange().start, -1.0f);
    EXPECT_EQ (limits->getRange().end, 1.0f);
    EXPECT_EQ (limits->getRange().interval, 0.001f);
    EXPECT_TRUE (limits->getLabel().empty());
}

// The setValue calls pass nullptr, so whatever is recorded comes from the undo manager attached to
// the application beforehand. Both panel and window changes leave the open transaction empty, and
// the gain change adds its one action.
TEST (ApplicationModel, PanelChangesRecordNothingWhileMasterGainIsRecorded)
{
    data::DataIDRegistry registry;
    Application application;
    auto& undo = application.getInstanceUndoManager();
    application.registerIDs (registry);
    application.setUndoManager (&undo);

    ASSERT_TRUE (undo.beginTransaction ("Change", false));
    application.showSettingsPanel.setValue (true, nullptr);
    application.windowWidth.setValue (800, nullptr);
    // Index 0 is the transaction just opened, because the application's own undo manager starts
    // out empty.
    EXPECT_EQ (undo.getTransaction (0)->getNumActions(), 0);

    application.masterGain.setValue (0.5, nullptr);
    EXPECT_EQ (undo.getTransaction (0)->getNumActions(), 1);
    undo.endTransaction();

    // Undoing takes the gain from 0.5 back to 0.0. The settings panel stays shown although it
    // changed within the same transaction, because that change was not recorded.
    undo.undo();
    EXPECT_EQ (static_cast<double> (application.masterGain.getValue()), 0.0);
    EXPECT_TRUE (static_cast<bool> (application.showSettingsPanel.getValue()));
}

TEST (ApplicationModel, OwnsAnEmptyUndoManager)
{
    Application application;
    EXPECT_EQ (application.getInstanceUndoManager().getNumTransactions(), 0);

    // The wrapper type can be replaced after construction, and isStandalone() answers for the
    // current one, so its result should not be cached across this call.
    application.setWrapperType (3);
    EXPECT_FALSE (application.isStandalone());
}

// A tree with no version, or with one below 2021030200, gains a ClipPlayer if it has none and is
// stamped 2021030200. A tree already at that version is left without one, and a newer version such
// as 2022000000 is not lowered.
TEST (ApplicationModel, UpgradeAddsTheDefaultClipPlayerOnlyWhenMissing)
{
    // A void version stands for a tree that has no schema_version property at all.
    struct Case { juce::var version; bool hasClipPlayer; int expectedClipPlayers; juce::var expectedVersion; };
    const Case cases[] = {
        { juce::var(), false, 1, 2021030200 },
        { 2020010100, false, 1, 2021030200 },
        { 2020010100, true, 1, 2021030200 },
        { 2021030200, false, 0, 2021030200 },
        { 2022000000, false, 0, 2022000000 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.version.toString());
        juce::ValueTree stored ("Application");
        if (! c.version.isVoid())
            stored.setProperty ("schema_version", c.version, nullptr);
        if (c.hasClipPlayer)
            stored.appendChild (juce::ValueTree ("ClipPlayer"), nullptr);

        Application application;
        // Starts with text in it, so that the empty message checked below proves the upgrade
        // cleared it.
        juce::String message = "unset";
        application.updateSchema (message, stored);

        EXPECT_EQ (message, juce::String());
        EXPECT_TRUE (stored.getProperty ("schema_version").equals (c.expectedVersion));

        // Counts the children by type instead of looking one up, so that a second player added
        // beside an existing one would show.
        int clipPlayers = 0;
        for (const auto& child : stored)
            clipPlayers += child.hasType ("ClipPlayer") ? 1 : 0;
        EXPECT_EQ (clipPlayers, c.expectedClipPlayers);
    }
}

TEST (ApplicationModel, DefaultClipPlayerHasSixteenChannelsTargetingTheirPads)
{
    juce::ValueTree stored ("Application");
    Application application;
    juce::String message;
    // The empty tree carries no version, which sends it down the upgrade path that adds the
    // default player.
    application.updateSchema (message, stored);

    const auto clipPlayer = stored.getChildWithName ("ClipPlayer");
    ASSERT_TRUE (clipPlayer.isValid());

    const std::vector<juce::String> clipPlayerKeys { "bpm", "playback_mode", "playhead_beats", "play_state",
                                                     "host_bpm_sync", "host_bpm", "mute_notes" };
    // The count is asserted first because the loop below indexes the key list by position. These
    // seven keys are fewer than a fresh model::ClipPlayer stores: schema_version and
    // host_bpm_multiplier are not among them.
    ASSERT_EQ (clipPlayer.getNumProperties(), 7);
    for (int i = 0; i < 7; ++i)
        EXPECT_EQ (clipPlayer.getPropertyName (i).toString(), clipPlayerKeys[static_cast<size_t> (i)]);
    EXPECT_EQ (static_cast<double> (clipPlayer["bpm"]), 120.0);

    ASSERT_EQ (clipPlayer.getNumChildren(), 1);
    const auto clip = clipPlayer.getChild (0);
    EXPECT_TRUE (clip.hasType ("SequenceClip"));
    // The default clip carries its own older version, 2000, and not the 2021030200 of a newly
    // built SequenceClip.
    EXPECT_EQ (static_cast<int> (clip["schema_version"]), 2000);
    EXPECT_EQ (static_cast<int> (clip["ppq"]), 960);
    EXPECT_EQ (static_cast<double> (clip["global_shuffle"]), 0.5);
    EXPECT_EQ (clip.getNumProperties(), 10);

    ASSERT_EQ (clip.getNumChildren(), 16);
    // Channel i must target pad i, so the order of the channels in the tree matters. Six
    // properties are one fewer than a fresh SequenceChannel stores.
    for (int i = 0; i < 16; ++i)
    {
        const auto channel = clip.getChild (i);
        EXPECT_TRUE (channel.hasType ("SequenceChannel"));
        EXPECT_EQ (static_cast<int> (channel["target"]), i);
        EXPECT_EQ (channel["target_category"].toString(), "NONE");
        EXPECT_EQ (channel.getNumProperties(), 6);
    }
}

TEST (ApplicationModel, StoredTreesLoadThroughTheFactory)
{
    juce::ValueTree stored ("Application");
    stored.setProperty ("window_width", 900, nullptr);
    stored.setProperty ("ui_scale", 2.0, nullptr);

    juce::String message;
    auto created = createFrom (stored, message);
    EXPECT_EQ (message, juce::String());

    // The cast pointer borrows from created, which keeps ownership and must outlive it.
    auto* application = dynamic_cast<Application*> (created.get());
    ASSERT_NE (application, nullptr);
    EXPECT_EQ (static_cast<int> (application->windowWidth.getValue()), 900);
    // A ui_scale found in a stored tree is not carried into the loaded application's tree.
    EXPECT_FALSE (application->getValueTree().hasProperty ("ui_scale"));
}

TEST (CoreModel, IsTheRootWithALifetimeGuard)
{
    // Declared outside the block so that it is still there to be checked once the core has been
    // destroyed.
    std::weak_ptr<data::LifetimeGuardRAII::LifetimeGuardInternal> guard;
    {
        Core core;
        EXPECT_EQ (core.getTypeName(), "Core");
        EXPECT_EQ (core.getSchemaVersion(), 2021030200);
        EXPECT_TRUE (core.getDescription().endsWith ("\n\nCHILDREN: ANY"));

        // Ownership moves into the core; the returned pointer is borrowed. The child's path is
        // just "Application", so the root's own name does not appear in it.
        auto* application = core.addChildGroup (std::make_unique<Application>(), nullptr);
        EXPECT_EQ (application->getPath(), "Application");

        guard = core.getLifetimeGuard().getWeakPtr();
        EXPECT_FALSE (guard.expired());
    }
    EXPECT_TRUE (guard.expired());
}
