/*
 * Checks the settings group and its settings.dat file: the values of a fresh group, the update of
 * older stored data, and loading and saving in good and bad conditions. Two version stamps are
 * involved, one on the outer XML element for the file and one on the inner element for the group.
 * Calls report through a string they are given, which ends up empty on success. Load tests mostly
 * write XML text, load it into the fixture's settings and look at single values; save tests read
 * the written file back.
 */
#include <gtest/gtest.h>

#include "ModelTreeMatchers.h"
#include "model/Settings.h"
#include "model/SettingsFile.h"
#include "support/TestHelpers.h"

#include <limits>

using model::Settings;
using model_test::expectProperties;

namespace
{
const juce::String empty;

// Both names and order count: the list is compared with the fresh tree and, attribute by
// attribute, with a saved file. A new setting has to be entered at the place where the group
// stores it. The keys are the stored names and must match letter for letter.
std::vector<model_test::Property> freshSettingsProperties()
{
    return {
        { "schema_version", 2021111000 },
        { "active_drum_layout", 2 },
        { "midi_root_note", 36 },
        { "new_kit_category_config", 0 },
        { "drumkit_auto_gain", true },
        { "sequencer_always_velocity_edit", false },
        { "sequencer_host_sync_type", 0 },
        { "midi_output", false },
        { "map_mode_default", 0 },
        { "new_kit_midi_note", -1 },
        { "clear_all_midi_note", -1 },
        { "undo_midi_note", -1 },
        { "redo_midi_note", -1 },
        { "randmomize_drum_midi_note", -1 },
        { "mute_drum_midi_note", -1 },
        { "lock_drum_midi_note", -1 },
        { "favorite_map_sample", -1 },
        { "midi_map_new_sequence", -1 },
        { "shortcut_play_selected_sample", empty },
        { "shortcut_hotswap", empty },
        { "shortcut_load_into_category", empty },
        { "shortcut_load_into_free_slot", empty },
        { "shortcut_zoom_in", "=+" },
        { "shortcut_zoom_out", "-" },
        { "shortcut_wasd_for_map", false },
        { "check_for_updates", true },
        { "fast_load_ui", true },
        { "map_startup", empty },
        { "show_corner_resizer", false },
        { "auto_ui_scale_with_resize", true },
        { "ui_scale", 1.0 },
        { "embed_audio_in_save", true },
        { "use_open_gl", false },
        { "map_sample_folders", empty },
    };
}

// These keys are set back to -1 when stored data has no version stamp. favorite_map_sample and
// midi_map_new_sequence also default to -1 but are left out, because their stored values survive.
const char* const learnedNoteKeys[] = { "new_kit_midi_note", "clear_all_midi_note", "undo_midi_note", "redo_midi_note",
                                        "randmomize_drum_midi_note", "mute_drum_midi_note", "lock_drum_midi_note" };

// Each test gets its own fixture object, and with it an empty folder and fresh settings, so no
// test sees a file or value left by another.
struct SettingsFileTest : ::testing::Test
{
    juce::File settingsFile() const { return folder.getChildFile ("settings.dat"); }

    // A failed ASSERT leaves this helper only; the calling test goes on with its next line.
    void writeFile (const juce::String& text) const { ASSERT_TRUE (settingsFile().replaceWithText (text)); }

    /** A settings file whose inner element has the given attributes. */
    void writeSettings (const juce::String& innerAttributes) const
    {
        // The outer stamp is fixed at 1. The group's own stamp is there only if innerAttributes
        // contains schema_version; without it the group counts as unversioned.
        writeFile ("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n<settings_outer schema_version=\"1\">"
                   "<Settings " + innerAttributes + "/></settings_outer>\r\n");
    }

    quarn_test::TemporaryFolder folder;
    Settings settings;
};
} // namespace

TEST (SettingsModel, FreshSettingsStoreEveryValueInOrder)
{
    Settings settings;
    EXPECT_EQ (settings.getTypeName(), "Settings");
    expectProperties (settings.getValueTree(), freshSettingsProperties());

    for (auto* value : settings.getValues())
        EXPECT_TRUE (value->isNotUndoable()) << value->getName();

    // Compares two truth values, so it checks both directions: uiScale must have limits and no
    // other value may have them.
    for (auto* value : settings.getValues())
        EXPECT_EQ (value->getLimits() != nullptr, value == &settings.uiScale) << value->getName();

    const auto& range = settings.uiScale.getLimits()->getRange();
    EXPECT_EQ (range.start, 0.5f);
    EXPECT_EQ (range.end, 3.0f);
    EXPECT_EQ (range.interval, 0.001f);
    EXPECT_EQ (settings.uiScale.getLimits()->getLabel(), "x");
    EXPECT_EQ (settings.getDescription(), "Application Settings\n\nCHILDREN: NONE");
}

TEST (SettingsModel, UnversionedDataResetsOnlyTheSevenLearnedCommandNotes)
{
    // updateSchema changes this stored tree in place, before it would be loaded into a group, so
    // the checks read stored and not settings.
    juce::ValueTree stored ("Settings");
    for (const auto* key : learnedNoteKeys)
        stored.setProperty (key, 40, nullptr);
    stored.setProperty ("favorite_map_sample", 41, nullptr);
    stored.setProperty ("midi_map_new_sequence", 42, nullptr);

    Settings settings;
    // Starts with a text so that the check below proves the call clears it.
    juce::String message = "unset";
    settings.updateSchema (message, stored);

    EXPECT_EQ (message, empty);
    for (const auto* key : learnedNoteKeys)
        EXPECT_EQ (static_cast<int> (stored[key]), -1) << key;
    EXPECT_EQ (static_cast<int> (stored["favorite_map_sample"]), 41);
    EXPECT_EQ (static_cast<int> (stored["midi_map_new_sequence"]), 42);
    EXPECT_EQ (static_cast<int> (stored["schema_version"]), 2021111000);

    // Keys the stored tree lacks are not added.
    juce::ValueTree partial ("Settings");
    settings.updateSchema (message, partial);
    // The one property is the new version stamp.
    EXPECT_EQ (partial.getNumProperties(), 1);

    // The first stamp only moves to the current one.
    juce::ValueTree stamped ("Settings");
    stamped.setProperty ("schema_version", 2021030200, nullptr);
    stamped.setProperty ("undo_midi_note", 40, nullptr);
    settings.updateSchema (message, stamped);
    // This tree already carries a stamp, so the reset is not repeated and a note learned since
    // then stays at 40.
    EXPECT_EQ (static_cast<int> (stamped["undo_midi_note"]), 40);
    EXPECT_EQ (static_cast<int> (stamped["schema_version"]), 2021111000);
}

TEST_F (SettingsFileTest, FailedLoadsReportAndLeaveTheGroupUnchanged)
{
    // Each prepare call sets up one bad state of settings.dat. Only the start of the message is
    // compared, as the error for a newer group goes on with the reason, which is checked after the
    // loop.
    struct Case { const char* name; std::function<void()> prepare; juce::String expectedPrefix; };
    const juce::String corrupt ("Settings file is corrupt");
    const Case cases[] = {
        { "missing file", [] {}, "Settings file does not exist" },
        { "folder in its place", [this] { settingsFile().createDirectory(); }, "Settings file does not exist" },
        { "not XML", [this] { writeFile ("not xml at all"); }, corrupt },
        { "no outer stamp", [this] { writeFile ("<settings_outer><Settings midi_root_note=\"40\"/></settings_outer>"); }, corrupt },
        { "no Settings child", [this] { writeFile ("<settings_outer schema_version=\"1\"><Other/></settings_outer>"); }, corrupt },
        { "newer group", [this] { writeSettings ("schema_version=\"2030010100\" midi_root_note=\"40\""); },
          "Could not create settings model from file. Error: " },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        // Clears what the previous case left, which after the second case is a folder and not a
        // file.
        settingsFile().deleteRecursively();
        c.prepare();

        // 50 is neither the default 36 nor the 40 in the files, so a partial load and a reset to
        // defaults would both show up.
        settings.midiRootNote.setValue (50, nullptr);
        juce::String error;
        settings.loadFromFile (error, folder.get());

        EXPECT_TRUE (error.startsWith (c.expectedPrefix)) << error;
        EXPECT_EQ (static_cast<int> (settings.midiRootNote.getValue()), 50);
    }

    juce::String error;
    writeSettings ("schema_version=\"2030010100\"");
    settings.loadFromFile (error, folder.get());
    EXPECT_TRUE (error.endsWith ("Data is newer than this app code.")) << error;

    // A default File names no folder, which is reported just like an absent settings file.
    settings.loadFromFile (error, juce::File());
    EXPECT_EQ (error, "Settings file does not exist");
}

TEST_F (SettingsFileTest, AFailingFileUpgradeMeansCorrupt)
{
    // An upgrade step from version 0 to 1 that fails as soon as it is applied.
    struct Refuse : data::SchemaUpdateStep
    {
        Refuse() : SchemaUpdateStep ("Settings", 0, 1) {}
        bool apply (juce::ValueTree&) override { return false; }
    };

    writeSettings ("midi_root_note=\"40\"");
    data::SchemaUpdateList updates;
    updates.add (std::make_unique<Refuse>());

    juce::String error;
    // Calls the loader directly so that the test can pass its own file version and steps. With
    // version 1 the step from 0 to 1 is due and returns false, so the load gives up before it
    // touches the group, and midiRootNote keeps its default 36 instead of the file's 40.
    model::loadGroupFromSettingsFile (error, settings, settingsFile(), 1, updates, settings.getSenderToken());
    EXPECT_EQ (error, "Settings file is corrupt");
    EXPECT_EQ (static_cast<int> (settings.midiRootNote.getValue()), 36);

    // A file version below the step's target leaves the step out.
    model::loadGroupFromSettingsFile (error, settings, settingsFile(), 0, updates, settings.getSenderToken());
    // The string still held the corrupt message from the call before, so a successful load has to
    // clear it.
    EXPECT_EQ (error, empty);
    EXPECT_EQ (static_cast<int> (settings.midiRootNote.getValue()), 40);
}

// Takes the reset of learned notes through a real load: the stored 40 and 41 become -1, while 42
// and 48 arrive unchanged.
TEST_F (SettingsFileTest, UnversionedFileResetsLearnedNotesAndKeepsTheRest)
{
    writeSettings ("undo_midi_note=\"40\" lock_drum_midi_note=\"41\" favorite_map_sample=\"42\" midi_root_note=\"48\"");

    juce::String error = "unset";
    settings.loadFromFile (error, folder.get());

    EXPECT_EQ (error, empty);
    EXPECT_EQ (static_cast<int> (settings.undoMidiNote.getValue()), -1);
    EXPECT_EQ (static_cast<int> (settings.lockDrumMidiNote.getValue()), -1);
    EXPECT_EQ (static_cast<int> (settings.favoriteMapSample.getValue()), 42);
    EXPECT_EQ (static_cast<int> (settings.midiRootNote.getValue()), 48);
}

TEST_F (SettingsFileTest, PartialFileGivesMissingKeysTheirDefaultsAndNotifies)
{
    // Both values are moved off their defaults, and the file below has neither key. A load that
    // merely merged the file into the group would leave 5 and "z" in place; the expected result is
    // the defaults 2 and "=+".
    settings.activeDrumLayout.setValue (5, nullptr);
    settings.shortcutZoomIn.setValue ("z", nullptr);

    int notified = 0;
    data::CallbackHandles handles;
    const char owner = 0;
    settings.midiRootNote.addCallback (handles, [&] (juce::var&) { ++notified; }, &owner);
    // Set back after registering, so that only calls made by the load are counted, whether or not
    // addCallback itself calls once.
    notified = 0;

    // The group carries the current stamp, so undo_midi_note keeps its 44; the same key in an
    // unversioned file would be reset to -1.
    writeSettings ("schema_version=\"2021111000\" midi_root_note=\"60\" undo_midi_note=\"44\" shortcut_hotswap=\"h\"");

    juce::String error = "unset";
    settings.loadFromFile (error, folder.get());

    EXPECT_EQ (error, empty);
    EXPECT_EQ (static_cast<int> (settings.midiRootNote.getValue()), 60);
    EXPECT_EQ (static_cast<int> (settings.undoMidiNote.getValue()), 44);
    EXPECT_EQ (settings.shortcutHotswap.getValue().toString(), "h");
    EXPECT_EQ (static_cast<int> (settings.activeDrumLayout.getValue()), 2);
    EXPECT_EQ (settings.shortcutZoomIn.getValue().toString(), "=+");
    // At least one call is required; the exact number is left open.
    EXPECT_GE (notified, 1);
}

TEST_F (SettingsFileTest, SavedFileHasTheOuterStampAndTheGroupInOrder)
{
    juce::String error = "unset";
    settings.saveToFile (error, folder.get());
    ASSERT_EQ (error, empty);

    const auto text = settingsFile().loadFileAsString();
    // Pins the exact header, including the CR LF line end.
    EXPECT_TRUE (text.startsWith ("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n")) << text;

    const auto outer = juce::parseXML (settingsFile());
    ASSERT_NE (outer, nullptr);
    EXPECT_TRUE (outer->hasTagName ("settings_outer"));
    ASSERT_EQ (outer->getNumAttributes(), 1);
    EXPECT_EQ (outer->getAttributeName (0), "schema_version");
    EXPECT_EQ (outer->getAttributeValue (0), "1");
    ASSERT_EQ (outer->getNumChildElements(), 1);

    const auto* inner = outer->getChildElement (0);
    EXPECT_TRUE (inner->hasTagName ("Settings"));
    const auto expected = freshSettingsProperties();
    // Has to stop the test on a mismatch, because the loop uses the attribute index to read from
    // expected.
    ASSERT_EQ (inner->getNumAttributes(), static_cast<int> (expected.size()));
    for (int i = 0; i < inner->getNumAttributes(); ++i)
    {
        // XML attributes hold text, so the expected value is turned into text as well: 36 is
        // compared as "36".
        const auto& want = expected[static_cast<size_t> (i)];
        EXPECT_EQ (inner->getAttributeName (i), want.name);
        EXPECT_EQ (inner->getAttributeValue (i), want.value.toString()) << want.name;
    }

    // Nothing but the file itself is left behind.
    EXPECT_EQ (folder.get().getNumberOfChildFiles (juce::File::findFilesAndDirectories), 1);
}

TEST_F (SettingsFileTest, SaveReplacesTheWholeFileAndLoadsBack)
{
    // 5000 repeats of 6 characters make 30000, far longer than the saved settings. A save that
    // wrote over the start without cutting off the rest would leave some of this text at the end.
    writeFile (juce::String::repeatedString ("stale ", 5000));

    settings.midiRootNote.setValue (48, nullptr);
    // The ampersand and quotes must be escaped inside an XML attribute, so this value shows that
    // saving and loading undo each other.
    settings.mapStartup.setValue ("Drums & \"more\"", nullptr);
    juce::String error;
    settings.saveToFile (error, folder.get());
    ASSERT_EQ (error, empty);
    EXPECT_FALSE (settingsFile().loadFileAsString().contains ("stale"));

    Settings reloaded;
    reloaded.loadFromFile (error, folder.get());
    EXPECT_EQ (error, empty);
    EXPECT_EQ (static_cast<int> (reloaded.midiRootNote.getValue()), 48);
    EXPECT_EQ (reloaded.mapStartup.getValue().toString(), "Drums & \"more\"");
    // Equal counts show that the round trip neither drops a property nor adds one.
    EXPECT_EQ (reloaded.getValueTree().getNumProperties(), settings.getValueTree().getNumProperties());
}

TEST_F (SettingsFileTest, SaveCreatesAMissingFolderAndIsRefusedWithoutOne)
{
    const juce::String refused ("Could not open settings file for saving.");
    juce::String error;

    settings.saveToFile (error, juce::File());
    EXPECT_EQ (error, refused);

    // Two folder levels are absent here, and saving has to create both of them.
    settings.saveToFile (error, folder.getChildFile ("missing").getChildFile ("nested"));
    EXPECT_TRUE (error.isEmpty()) << error;
    EXPECT_TRUE (folder.getChildFile ("missing/nested/settings.dat").existsAsFile());

    // A folder with contents standing where the file should be is not replaced.
    ASSERT_TRUE (settingsFile().getChildFile ("keep").create());
    settings.saveToFile (error, folder.get());
    EXPECT_EQ (error, refused);
    EXPECT_TRUE (settingsFile().isDirectory());
}

TEST_F (SettingsFileTest, DamagedTextIsRefusedBeforeTheParserSeesIt)
{
    // A well-formed document with 100 nested elements. It is refused for its depth alone.
    std::string deep = "<settings_outer schema_version=\"1\">";
    for (int i = 0; i < 100; ++i)
        deep += "<a>";
    for (int i = 0; i < 100; ++i)
        deep += "</a>";
    deep += "</settings_outer>";

    // In the two text cases, \xf0 and \xe2 each begin a UTF-8 sequence of several bytes, but an
    // ordinary character follows, so the sequence is cut short. One stands inside an attribute and
    // one between elements.
    const std::string cases[] = {
        // The framework's parser loops forever on a processing instruction followed by text.
        "<settings_outer schema_version=\"1\"><?x?>b</settings_outer>",
        // ... and reads past its buffer on text that is not UTF-8.
        "<settings_outer schema_version=\"1\"><Settings midi_root_note=\"40\" a=\"\xf0\"/></settings_outer>",
        "<settings_outer schema_version=\"1\"><Settings midi_root_note=\"40\"/>\xe2</settings_outer>",
        deep,
    };

    for (const auto& text : cases)
    {
        // Only the first 80 characters go into the trace, since the nested case is far longer.
        SCOPED_TRACE (text.substr (0, 80));
        // Written as raw bytes, because the broken sequences have to reach the file unchanged and
        // not pass through a juce::String.
        ASSERT_TRUE (settingsFile().replaceWithData (text.data(), text.size()));
        settings.midiRootNote.setValue (50, nullptr);
        juce::String error;
        settings.loadFromFile (error, folder.get());
        EXPECT_EQ (error, "Settings file is corrupt");
        EXPECT_EQ (static_cast<int> (settings.midiRootNote.getValue()), 50);
    }
}

TEST_F (SettingsFileTest, StoredNumbersBeyondIntLoadClampedToItsRange)
{
    writeSettings ("midi_root_note=\"1e300\"");
    juce::String error;
    settings.loadFromFile (error, folder.get());
    EXPECT_EQ (error, "");
    // 1e300 is far outside the range of int, so the value must end at the upper limit rather than
    // at whatever a plain conversion would yield.
    EXPECT_EQ (static_cast<int> (settings.midiRootNote.getValue()), std::numeric_limits<int>::max());

    // A stamp beyond int must still count as newer. If it turned into zero or a negative number,
    // the file would pass for an old one and be loaded.
    writeSettings ("schema_version=\"1e300\" midi_root_note=\"40\"");
    settings.loadFromFile (error, folder.get());
    EXPECT_TRUE (error.endsWith ("Data is newer than this app code.")) << error;
}

// A failed load is remembered by the Settings object. Until a value changes, saving is refused and
// the file keeps its text, so settings from a newer version are not overwritten with defaults.
// After a change, the save goes through and replaces the file.
TEST_F (SettingsFileTest, AnUnreadableFileIsKeptUntilASettingChanges)
{
    const std::pair<const char*, const char*> unreadable[] = {
        { "newer", "<settings_outer schema_version=\"1\"><Settings schema_version=\"2099010100\" midi_root_note=\"60\"/></settings_outer>" },
        { "corrupt", "<settings_outer schema_version=\"1\"><Settings" },
    };
    for (const auto& [name, text] : unreadable)
    {
        SCOPED_TRACE (name);
        ASSERT_TRUE (settingsFile().replaceWithText (text));
        // A new object for each case, so the refusal below comes from its own failed load and not
        // from the case before.
        model::Settings fresh;
        juce::String error;
        fresh.loadFromFile (error, folder.get());
        ASSERT_FALSE (error.isEmpty());

        // Nothing has changed since the failed load, so this save has to report an error and write
        // nothing.
        fresh.saveToFile (error, folder.get());
        EXPECT_FALSE (error.isEmpty());
        EXPECT_EQ (settingsFile().loadFileAsString(), text);

        // This change lifts the refusal. The value differs from the default 36, so the reload
        // below proves that the new file was really written.
        fresh.midiRootNote.setValue (48, nullptr);
        fresh.saveToFile (error, folder.get());
        EXPECT_TRUE (error.isEmpty()) << error;
        model::Settings reloaded;
        reloaded.loadFromFile (error, folder.get());
        EXPECT_EQ (static_cast<int> (reloaded.midiRootNote.getValue()), 48);
    }
}
