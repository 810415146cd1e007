#pragma once

#include "ModelIds.h"
#include "data/DataGroup.h"

#include <map>
#include <string>
#include <unordered_map>
#include <vector>

namespace model
{
class Map;
class Sample;
class Settings;

/** The all-users data folder of the program ("Tessarin/Quarn"), where the built-in map's
    samples live; an empty path when the system has no such folder. */
juce::File getCommonDataFolder();

/** The persistent drum kit: its pad samples as children (pads 0 to 63 are playable, pad 64
    is the map select pad that holds the sample auditioned from the map), the kit's name,
    layouts and MIDI root note, and the selection state the kit views share.
    Message thread only. */
class DrumKit : public data::DataGroup
{
public:
    static constexpr int currentSchemaVersion = 2022011700;
    static constexpr int numPlayablePads = 64;
    static constexpr int mapSelectPad = 64;
    static constexpr int numPads = 65;

    /** How the kit panel arranges its pads. */
    struct GridLayout
    {
        std::int32_t columns = 0;
        std::int32_t rows = 0;
        std::int32_t padCount = 0;
        /** 1: a square grid; 0: rows of a strip. */
        std::int32_t gridStyle = 0;
    };

    /** The drum category each playable pad stands for. */
    struct PadLayout
    {
        std::string name;
        std::int32_t id = 0;
        /** The category key of pad i at position i, or "NONE". */
        std::vector<std::string> padCategories;
    };

    /** With settings, the kit takes over the layouts and root note chosen there. */
    explicit DrumKit (Settings* settings = nullptr);
    ~DrumKit() override;

    juce::String getDescription() const override;
    void updateSchema (juce::String& message, juce::ValueTree& stored) override;

    /** The grid layout of "active_drum_layout"; ids out of range count as 0. */
    const GridLayout& getActiveLayout() const;

    /** The category layout of "new_kit_category_config"; ids out of range count as 0. */
    const PadLayout& getCategoryLayout() const;

    /** "Map Select" for the map select pad, the pad's category key for playable pads,
        empty for anything else. */
    std::string getPadName (int pad) const;

    /** The pad's own override note, else the layout's note (General MIDI or the root note);
        not range checked. */
    int getMidiNoteForPad (int pad) const;

    /** The samples of "selected_drums" in selection order, duplicates kept. */
    std::vector<Sample*> getSelectedSamples() const;

    /** Null when the kit has no such pad. */
    Sample* getPad (int pad) const;

    /** Clears the playable pads (the map select pad keeps its sample) and the kit's name;
        with withUndo and an undo manager, as the one step "Clear all drums". */
    void clearAllDrums (bool withUndo);

    /** Gives one pad (or, for -1, every pad of the active grid layout) a random sample of
        its category from the open map, as one undoable step. Pads without a category take
        their category layout's. Nothing happens without an undo manager or loaded map data. */
    void randomizeDrums (Map* map, int pad, bool playOnChange, bool autoGain);

    /** The state of one randomizeDrums call. */
    class Randomizer;

    static int clampCategoryConfig (int config) noexcept;
    static int clampActiveLayout (int layout) noexcept;

    /** Upgrade steps of stored kits; false when the tree is not a kit. */
    static bool upgradeFrom1000 (juce::ValueTree& stored);
    static bool upgradeFrom1100 (juce::ValueTree& stored);

    /** Makes a relative sample path of the built-in map absolute inside the common data
        folder; leaves every other sample alone. Always true, so that a walk continues. */
    static bool anchorBuiltInSamplePath (juce::ValueTree& sample);

    /** The fixed tables every kit carries. */
    static std::map<int, GridLayout> createGridLayouts();
    static std::map<int, PadLayout> createCategoryLayouts();
    static std::unordered_map<int, juce::String> createLayoutDescriptions();

    /** Not registered with the group: neither stored nor found by name. */
    data::DataValue selectedDrums { ids::drumKit::selectedDrums, juce::var(), 1 };
    data::DataValue hoveredDrumIndex { ids::drumKit::hoveredDrumIndex, -1, 1 };
    data::DataValue hoverSelectedDrums { ids::drumKit::hoverSelectedDrums, false, 1 };
    data::DataValue hilightDrumCategories { ids::drumKit::hilightDrumCategories, false, 1 };
    data::DataValue hilightToClear { ids::drumKit::hilightToClear, false, 1 };
    data::DataValue hilightToDownloadHq { ids::drumKit::hilightToDownloadHq, false, 1 };
    data::DataValue name { ids::drumKit::name, juce::String() };
    data::DataValue activeDrumLayout { ids::drumKit::activeDrumLayout, 0, 1 };
    data::DataValue midiRootNote { ids::drumKit::midiRootNote, 36 };
    data::DataValue newKitCategoryConfig { ids::drumKit::newKitCategoryConfig, 0 };
    data::DataValue selectOnTrigger { ids::drumKit::selectOnTrigger, false, 1 };

    /** Called after a MIDI trigger has made its pad the selection. */
    data::CallbackList<> onSelectedByTrigger;

    /** The most recently selected playable pad; -1 before any. */
    std::int32_t lastSelectedPad = -1;

    const std::map<int, GridLayout> gridLayouts;
    const std::map<int, PadLayout> categoryLayouts;
    /** The category layouts in menu order. */
    const std::vector<int> categoryLayoutIds;
    const std::unordered_map<int, juce::String> layoutDescriptions;

private:
    void rememberLastSelectedPad (const juce::var& selection);
    void prepareAddedChild (data::DataGroup* child);

    data::CallbackHandles handles;

    JUCE_DECLARE_NON_COPYABLE (DrumKit)
};
} // namespace model
