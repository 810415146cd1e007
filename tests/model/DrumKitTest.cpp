/*
 * Covers the kit and its pads as data: the defaults, the stored form, the pad selection, the
 * layout and MIDI note queries, and the resets of a single sample. Small helpers read and write
 * values by their stored key, so the tests check the key names along with the behaviour. Pads are
 * the kit's Sample children and their order is their index, so a test that needs pads adds them
 * first. Index 64 is the map select pad, which several rules treat apart from the playable pads 0
 * to 63.
 */
#include <gtest/gtest.h>

#include "data/DataGroupFactory.h"
#include "data/UndoManager.h"
#include "model/DrumKit.h"
#include "model/Sample.h"
#include "model/Settings.h"

#include <map>

using model::DrumKit;
using model::Sample;

namespace
{
// An unknown key gives a void var, so a misspelled key fails the comparison instead of
// dereferencing null.
juce::var valueOf (const data::DataGroup& group, const char* key)
{
    const auto* value = group.getDataValue (key);
    return value != nullptr ? value->getValue() : juce::var();
}

void set (data::DataGroup& group, const char* key, const juce::var& newValue)
{
    auto* value = group.getDataValue (key);
    // A fatal check inside a helper leaves only the helper. The test goes on without the value
    // being set, and the message names the key.
    ASSERT_NE (value, nullptr) << key;
    value->setValue (newValue, nullptr);
}

void addPads (DrumKit& kit, int count = DrumKit::numPads)
{
    // The position among the children becomes the pad index, so the default count gives the pads 0
    // to 64.
    for (int i = 0; i < count; ++i)
        kit.addChildGroup (std::make_unique<Sample>(), nullptr);
}

juce::var padList (std::initializer_list<int> pads)
{
    juce::Array<juce::var> list;
    for (auto pad : pads)
        list.add (pad);
    return list;
}

/** A root with a registry and an undo manager, as the processor sets them up. */
struct Root : data::DataGroup
{
    Root() : DataGroup ("Core", 0)
    {
        // Both are set before there are any children. Groups added later have to take them over
        // from the root, which the undo checks on the pads rely on.
        registerIDs (registry);
        setUndoManager (&undo);
    }

    data::DataIDRegistry registry;
    data::UndoManager undo;
};

// Loading builds the groups from the type names in the tree, so the kit and its pads must both be
// registered.
void registerKitTypes (data::DataGroupFactory& factory)
{
    factory.registerType<DrumKit>();
    factory.registerType<Sample>();
}
} // namespace

TEST (DrumKit, NewKitValuesAndTreeForm)
{
    const DrumKit kit;

    EXPECT_EQ (kit.getTypeName(), "DrumKit");
    EXPECT_EQ (kit.getSchemaVersion(), 2022011700);
    EXPECT_EQ (kit.getDescription(), "A DrumKit holds 64 Sample objects, one for each drum in Quarn. The exact number of drums "
                                     "available for use depend on the chosen layout.\n\nCHILDREN: Sample");

    // Only the stored values appear in the tree, in their order.
    const juce::StringArray storedKeys { "schema_version", "hilight_drum_categories", "hilight_to_clear", "name",
                                         "active_drum_layout", "midi_root_note", "new_kit_category_config", "select_on_trigger" };
    const auto& tree = kit.getValueTree();
    // Fatal, because the loop below indexes the tree by the expected count. The eight properties
    // are the schema version and seven stored values.
    ASSERT_EQ (tree.getNumProperties(), storedKeys.size());
    for (int i = 0; i < storedKeys.size(); ++i)
        EXPECT_EQ (tree.getPropertyName (i).toString(), storedKeys[i]);

    // The selection is a member of the kit but not one of its keyed values, so it is neither found
    // by key nor stored.
    EXPECT_EQ (kit.getDataValue ("selected_drums"), nullptr);
    // The seven stored values and the three memory-only ones checked below; the schema version is
    // a tree property and does not count.
    EXPECT_EQ (kit.getValues().size(), 10u);
    for (const auto* key : { "hovered_drum_index", "hover_selected_drums", "hilight_to_download_hq" })
        EXPECT_NE (kit.getDataValue (key), nullptr) << key;

    struct Default
    {
        const char* key;
        juce::var value;
        // Tells whether a change may become an undo step. Of these values only the name, the root
        // note and the category layout may.
        bool undoable;
    };
    const Default defaults[] = {
        { "hovered_drum_index", -1, false },       { "hover_selected_drums", false, false },
        { "hilight_drum_categories", false, false }, { "hilight_to_clear", false, false },
        { "hilight_to_download_hq", false, false }, { "name", juce::String(), true },
        { "active_drum_layout", 0, false },        { "midi_root_note", 36, true },
        { "new_kit_category_config", 0, true },    { "select_on_trigger", false, false },
    };
    for (const auto& d : defaults)
    {
        SCOPED_TRACE (d.key);
        const auto* value = kit.getDataValue (d.key);
        ASSERT_NE (value, nullptr);
        EXPECT_EQ (value->getValue(), d.value);
        EXPECT_EQ (value->isNotUndoable(), ! d.undoable);
        // The values carry no limits, so any layout id can be set; the queries have to cope with
        // ids out of range.
        EXPECT_EQ (value->getLimits(), nullptr);
    }

    // A new kit has the map select pad selected. That pad never becomes the last selected pad,
    // hence -1 on the next line.
    EXPECT_EQ (kit.selectedDrums.getValue(), padList ({ 64 }));
    EXPECT_EQ (kit.lastSelectedPad, -1);
    EXPECT_EQ (kit.categoryLayoutIds, (std::vector<int> { 0, 1, 2, 3 }));
    EXPECT_EQ (kit.gridLayouts.size(), 7u);
    EXPECT_EQ (kit.categoryLayouts.size(), 4u);
    EXPECT_EQ (kit.layoutDescriptions.size(), 4u);
}

TEST (DrumKit, NewKitTakesOverTheLayoutSettings)
{
    model::Settings settings;
    // Three values that differ from the kit's own defaults 0, 36 and 0, so that a value not taken
    // over shows up.
    set (settings, "active_drum_layout", 3);
    set (settings, "midi_root_note", 48);
    set (settings, "new_kit_category_config", 2);

    const DrumKit kit (&settings);

    EXPECT_EQ (valueOf (kit, "active_drum_layout"), juce::var (3));
    EXPECT_EQ (valueOf (kit, "midi_root_note"), juce::var (48));
    EXPECT_EQ (valueOf (kit, "new_kit_category_config"), juce::var (2));
    EXPECT_EQ (kit.selectedDrums.getValue(), padList ({ 64 }));
    EXPECT_EQ (kit.lastSelectedPad, -1);

    // The settings' default layout differs from the kit's own.
    model::Settings defaults;
    // Settings left alone give layout 2, while a kit built without settings starts with 0.
    EXPECT_EQ (valueOf (DrumKit (&defaults), "active_drum_layout"), juce::var (2));
}

TEST (DrumKit, LastSelectedPadFollowsTheSelection)
{
    struct Step
    {
        juce::var selection;
        int expected;
    };
    // The steps build on each other. Only the last entry of a selection counts: [3, 64] ends with
    // the map select pad, so the result stays -1 and the 3 is not used. An empty or void selection
    // also keeps the earlier pad, and [0] shows that pad 0 is a valid result.
    const Step steps[] = {
        { padList ({ 3, 64 }), -1 }, { padList ({ 64, 3 }), 3 }, { padList ({}), 3 },
        { padList ({ 5, 7 }), 7 },   { padList ({ 64 }), 7 },    { juce::var(), 7 },
        { padList ({ 0 }), 0 },
    };

    DrumKit kit;
    for (const auto& step : steps)
    {
        kit.selectedDrums.setValue (step.selection, nullptr);
        EXPECT_EQ (kit.lastSelectedPad, step.expected) << juce::JSON::toString (step.selection);
    }
}

TEST (DrumKit, LayoutQueriesFallBackToTheFirstLayout)
{
    DrumKit kit;

    struct GridCase
    {
        int id, columns, rows, padCount, gridStyle;
    };
    // The ids 9 and -2 do not exist and give the first layout, 8 by 1. The pad count is columns
    // times rows, as in 8 * 2 = 16 for id 1.
    const GridCase grids[] = { { 1, 8, 2, 16, 0 }, { 6, 4, 4, 16, 1 }, { 3, 8, 8, 64, 1 }, { 9, 8, 1, 8, 0 }, { -2, 8, 1, 8, 0 } };
    for (const auto& g : grids)
    {
        set (kit, "active_drum_layout", g.id);
        const auto& layout = kit.getActiveLayout();
        EXPECT_EQ (layout.columns, g.columns) << g.id;
        EXPECT_EQ (layout.rows, g.rows) << g.id;
        EXPECT_EQ (layout.padCount, g.padCount) << g.id;
        EXPECT_EQ (layout.gridStyle, g.gridStyle) << g.id;
    }

    struct NameCase
    {
        int config, pad;
        std::string name;
    };
    // Pad 64 has a fixed name in any category layout, and indices outside 0 to 64 give an empty
    // name. The configs 7 and -1 fall back to layout 0, so pad 20 is "hihat_open" for both 0 and
    // 7. Layout 3 names pads up to 45; from 46 on the name is "NONE", which is not the same as
    // empty.
    const NameCase names[] = {
        { 0, 64, "Map Select" }, { 3, 64, "Map Select" }, { 0, -1, "" }, { 0, -7, "" }, { 0, 65, "" },
        { 0, 0, "kick" },        { 0, 20, "hihat_open" }, { 0, 50, "notadrum" },   { 7, 20, "hihat_open" },
        { -1, 1, "snare" },      { 1, 2, "hihat_closed" }, { 2, 33, "kick" },      { 2, 20, "notadrum" },
        { 3, 2, "claverim" },    { 3, 45, "cowbell" },    { 3, 46, "NONE" },       { 3, 63, "NONE" },
    };
    for (const auto& n : names)
    {
        set (kit, "new_kit_category_config", n.config);
        EXPECT_EQ (kit.getPadName (n.pad), n.name) << n.config << " " << n.pad;
    }

    // The fallback happens on reading: the value itself may hold 7, and the query still returns
    // the first layout.
    set (kit, "new_kit_category_config", 7);
    EXPECT_EQ (kit.getCategoryLayout().name, "Default");
    set (kit, "new_kit_category_config", 2);
    EXPECT_EQ (kit.getCategoryLayout().name, "Finger Drummer");

    EXPECT_EQ (DrumKit::clampActiveLayout (6), 6);
    // An id out of range becomes 0 and not the nearest valid id, so 7 gives 0 although 6 is the
    // highest.
    EXPECT_EQ (DrumKit::clampActiveLayout (7), 0);
    EXPECT_EQ (DrumKit::clampActiveLayout (-1), 0);
    EXPECT_EQ (DrumKit::clampCategoryConfig (3), 3);
    EXPECT_EQ (DrumKit::clampCategoryConfig (4), 0);
    EXPECT_EQ (DrumKit::clampCategoryConfig (-1), 0);
}

TEST (DrumKit, MidiNotesPerLayout)
{
    struct Case
    {
        int config, rootNote, pad, expected;
    };
    // Category layout 3 ignores the root note and gives 35 + pad, so pad 10 is 45 with any root.
    // The other layouts give root + pad, as in 48 + 5 = 53.
    const Case cases[] = {
        { 3, 36, 0, 35 },  { 3, 36, 10, 45 }, { 3, 60, 0, 35 },  { 3, 60, 63, 98 },
        { 0, 36, 0, 36 },  { 0, 36, 10, 46 }, { 0, 36, 63, 99 }, { 1, 48, 5, 53 },
        { 2, 24, 64, 88 }, { 7, 36, 1, 37 },  // an unknown layout id is not General MIDI
        { 0, 36, -1, 35 }, { 0, 36, 70, 106 }, // no range check on the result
    };

    DrumKit kit;
    // The override note is a value of the pad, so the second half of the test needs real pads.
    addPads (kit);

    for (const auto& c : cases)
    {
        set (kit, "new_kit_category_config", c.config);
        set (kit, "midi_root_note", c.rootNote);
        EXPECT_EQ (kit.getMidiNoteForPad (c.pad), c.expected) << c.config << " " << c.rootNote << " " << c.pad;
    }

    // An override replaces the computed note in both kinds of layout, on the map select pad too.
    set (*kit.getPad (10), "midi_override_note", 60);
    set (*kit.getPad (64), "midi_override_note", 20);
    for (const auto config : { 0, 3 })
    {
        set (kit, "new_kit_category_config", config);
        EXPECT_EQ (kit.getMidiNoteForPad (10), 60);
        EXPECT_EQ (kit.getMidiNoteForPad (64), 20);
        // A neighbour without an override still uses the formula. The root is 36 from the last
        // case above, so pad 11 gives 36 + 11 = 47 in layout 0 and 35 + 11 = 46 in layout 3.
        EXPECT_EQ (kit.getMidiNoteForPad (11), config == 3 ? 46 : 11 + kit.midiRootNote.getValue().operator int());
    }
}

TEST (DrumKit, SelectedSamplesInSelectionOrder)
{
    DrumKit kit;
    addPads (kit);

    // Indices without a pad, here -1 and 80, are dropped. The rest keeps its order, and the
    // repeated 3 gives the same sample twice.
    kit.selectedDrums.setValue (padList ({ 3, -1, 64, 3, 80, 0 }), nullptr);
    const auto selected = kit.getSelectedSamples();

    const std::vector<Sample*> expected { kit.getPad (3), kit.getPad (64), kit.getPad (3), kit.getPad (0) };
    EXPECT_EQ (selected, expected);

    DrumKit empty;
    EXPECT_TRUE (empty.getSelectedSamples().empty()); // [64] selects no sample while there are no pads
    EXPECT_EQ (empty.getPad (0), nullptr);
    EXPECT_EQ (kit.getPad (-1), nullptr);
    EXPECT_EQ (kit.getPad (65), nullptr);
}

TEST (DrumKit, MapSelectPadGainIsAPreference)
{
    // The undo manager has to come from a root here, since the second half checks which changes it
    // records.
    Root root;
    auto* kit = root.addChildGroup (std::make_unique<DrumKit>(), nullptr);
    addPads (*kit);

    auto* mapSelect = kit->getPad (64);
    auto* pad = kit->getPad (63);

    // The pads were all added the same way; the kit itself gives the one at index 64 its different
    // traits.
    EXPECT_TRUE (mapSelect->getDataValue ("gain")->isNotUndoable());
    EXPECT_FALSE (mapSelect->getDataValue ("gain")->isHostParameter());
    EXPECT_EQ (valueOf (*mapSelect, "lock_controls_during_randomize"), juce::var (true));

    EXPECT_FALSE (pad->getDataValue ("gain")->isNotUndoable());
    EXPECT_TRUE (pad->getDataValue ("gain")->isHostParameter());
    EXPECT_EQ (valueOf (*pad, "lock_controls_during_randomize"), juce::var (false));

    ASSERT_TRUE (root.undo.beginTransaction ("gain", false));
    mapSelect->getDataValue ("gain")->setValue (0.5, nullptr);
    root.undo.endTransaction();
    // The gain did change, but it is not recorded, so the closed transaction leaves nothing to
    // undo.
    EXPECT_FALSE (root.undo.canUndo());

    ASSERT_TRUE (root.undo.beginTransaction ("gain", false));
    // The same change on a playable pad, to show that the transaction does record where it may.
    pad->getDataValue ("gain")->setValue (0.5, nullptr);
    root.undo.endTransaction();
    EXPECT_TRUE (root.undo.canUndo());
}

TEST (DrumKit, RoundTripThroughTheBinaryForm)
{
    DrumKit kit;
    addPads (kit);
    set (kit, "name", "Dusty Breaks");
    set (kit, "active_drum_layout", 5);
    set (kit, "midi_root_note", 48);
    set (kit, "new_kit_category_config", 1);
    set (kit, "select_on_trigger", true);
    set (kit, "hovered_drum_index", 12); // memory only
    set (*kit.getPad (7), "sample_path", "C:\\Kits\\snare.wav");
    set (*kit.getPad (7), "gain", 0.25);
    set (*kit.getPad (7), "sample_catagory", "snare");
    set (*kit.getPad (64), "gain", 1.5);

    juce::MemoryOutputStream out;
    kit.getValueTree().writeToStream (out);
    // Writing and reading real bytes checks that the types of the values survive as well, which a
    // copy of the tree would not show.
    const auto stored = juce::ValueTree::readFromData (out.getData(), out.getDataSize());
    ASSERT_TRUE (stored.isEquivalentTo (kit.getValueTree()));

    data::DataGroupFactory factory;
    registerKitTypes (factory);
    juce::String message;
    std::unique_ptr<data::DataGroup> created;
    data::createFromValueTree (message, factory, stored, nullptr, created);

    // An empty message means success; the failure text shows up here before the pointer is looked
    // at.
    ASSERT_EQ (message, "");
    auto* loaded = dynamic_cast<DrumKit*> (created.get());
    ASSERT_NE (loaded, nullptr);
    EXPECT_TRUE (loaded->getValueTree().isEquivalentTo (kit.getValueTree()));
    EXPECT_EQ (loaded->getChildrenOfType<Sample>().size(), 65u);
    EXPECT_EQ (valueOf (*loaded, "name"), juce::var ("Dusty Breaks"));
    EXPECT_EQ (valueOf (*loaded, "active_drum_layout"), juce::var (5));
    // Set to 12 above but never written to the tree, so the loaded kit has the default.
    EXPECT_EQ (valueOf (*loaded, "hovered_drum_index"), juce::var (-1));
    EXPECT_EQ (valueOf (*loaded->getPad (7), "sample_path"), juce::var ("C:\\Kits\\snare.wav"));
    EXPECT_EQ (valueOf (*loaded->getPad (7), "gain"), juce::var (0.25));
    EXPECT_EQ (valueOf (*loaded->getPad (64), "gain"), juce::var (1.5));
    // Being not undoable is no stored property; the kit has to apply it again to pad 64 while
    // loading.
    EXPECT_TRUE (loaded->getPad (64)->getDataValue ("gain")->isNotUndoable());
    // Root note 48 plus pad 0, as category layout 1 follows the root note.
    EXPECT_EQ (loaded->getMidiNoteForPad (0), 48);
    EXPECT_EQ (loaded->getPadName (2), "hihat_closed");
}

TEST (DrumKit, ClearEmptiesASlotButKeepsItsRouting)
{
    Sample sample;

    struct Change
    {
        const char* key;
        juce::var value;
        // True for the values that belong to the slot rather than to the sound in it: output
        // channel, fixed velocity and override note.
        bool kept;
    };
    const Change changes[] = {
        { "library_uuid", "abc", false },      { "sample_index", 12, false },          { "sample_path", "C:\\k.wav", false },
        { "sample_colour", "ff00ff00", false }, { "sample_catagory", "kick", false },  { "is_locked_from_random", true, false },
        { "gain", 0.3, false },                { "shape", 0.9, false },                { "filter", 0.1, false },
        { "pitch", 5.0, false },               { "pan", 0.0, false },                  { "shape_curve", 0.1, false },
        { "filter_resonance", 2.0, false },    { "pitch_fine", 10.0, false },          { "mute", true, false },
        { "solo_state", 2, false },            { "lock_controls_during_randomize", true, false },
        { "note_response", 1, false },         { "release", 1.0, false },              { "sample_start", 10.0, false },
        { "fade_in_end", 20.0, false },        { "fade_out_start", 100.0, false },     { "sample_end", 200.0, false },
        { "reverse", true, false },            { "phase_flip", true, false },          { "choke_group", 3, false },
        { "randomize_velocity", 50.0, false }, { "randomize_time", 20.0, false },      { "randomize_pan_mirror_stereo", true, false },
        { "velocity_mod_gain", 0.5, false },   { "velocity_mod_pitch_snap", false, false }, { "velocity_mod_time", 9.0, false },
        { "quality", 1, false },               { "load_progress", 0.5, false },
        { "audio_output_channel", 4, true },   { "fixed_velocity", true, true },       { "midi_override_note", 60, true },
    };

    for (const auto& c : changes)
        set (sample, c.key, c.value);
    sample.featureVector = { 1.0, 2.0 };
    sample.loadedBuffer = new audio::ReferenceCountedBuffer ("pad", 1, 10, 44100.0);
    // A second reference keeps the buffer alive after the clear, so that its count can be read at
    // the end.
    const audio::ReferenceCountedBuffer::Ptr buffer = sample.loadedBuffer;

    sample.clear();

    for (const auto& c : changes)
    {
        const auto* value = sample.getDataValue (c.key);
        // The default comes from the value itself, so the table does not have to repeat it.
        EXPECT_EQ (value->getValue(), c.kept ? c.value : value->getDefaultValue()) << c.key;
    }
    EXPECT_TRUE (sample.featureVector.empty());
    EXPECT_EQ (sample.loadedBuffer, nullptr);
    // Only the reference held here may be left; a higher count would mean that the sample still
    // holds the buffer.
    EXPECT_EQ (buffer->getReferenceCount(), 1);
}

TEST (DrumKit, SoundAndRegionResetsNotifyAsTheyShould)
{
    Sample sample;
    // The sound reset must leave the path and the start alone. Only the changed randomize_pan
    // differs from its default among the values it resets.
    set (sample, "sample_path", "k.wav");
    set (sample, "sample_start", 5.0);
    set (sample, "randomize_pan", 30.0);

    std::map<juce::String, int> calls;
    data::CallbackHandles handles;
    // Registered under another address than the sender used below, so these callbacks do hear the
    // resets.
    for (auto* value : sample.getValues())
        value->addCallback (handles, [&calls, value] (juce::var&) { ++calls[value->getName()]; }, &calls);
    // Drops whatever was counted during the registration, so the checks see only the resets.
    calls.clear();

    // Only the address matters; it identifies who makes the change.
    const char sender = 0;
    sample.resetSoundToDefaults (&sender);

    EXPECT_EQ (calls["gain"], 1); // set to default: heard although unchanged
    EXPECT_EQ (calls["reverse"], 1);
    EXPECT_EQ (calls["randomize_pan"], 1);
    EXPECT_EQ (calls["randomize_velocity"], 0); // reset: only when it differs
    EXPECT_EQ (calls["sample_start"], 0);
    EXPECT_EQ (valueOf (sample, "randomize_pan"), juce::var (0.0));
    EXPECT_EQ (valueOf (sample, "sample_start"), juce::var (5.0));
    EXPECT_EQ (valueOf (sample, "sample_path"), juce::var ("k.wav"));

    sample.resetRegionToDefaults (&sender);
    EXPECT_EQ (valueOf (sample, "sample_start"), juce::var (0.0));
    // The counts go on from the sound reset, so a total of 1 also shows that the sound reset did
    // not touch this value.
    EXPECT_EQ (calls["fade_out_start"], 1);
    EXPECT_EQ (calls["sample_path"], 0);

    // The sender does not hear its own resets.
    data::CallbackHandles own;
    int heardBySender = 0;
    // Registered with the sender's own address, which is what keeps it silent during the reset.
    sample.gain.addCallback (own, [&heardBySender] (juce::var&) { ++heardBySender; }, &sender);
    heardBySender = 0;
    sample.resetSoundToDefaults (&sender);
    EXPECT_EQ (heardBySender, 0);
}
