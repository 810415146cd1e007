/*
 * Holds a kit's pads as Sample children and answers for them by position: name, MIDI note,
 * selection and layout. The constructor registers the values, selects the map select pad and then
 * takes defaults from the settings when there are any. Two callbacks follow later changes: one
 * remembers the last ordinary pad selected, the other prepares the map select pad's sample when it
 * is added. Stored layout numbers are clamped before each table lookup, so a value out of range
 * uses entry 0.
 */
#include "DrumKit.h"

#include "Sample.h"
#include "Settings.h"
#include "data/UndoManager.h"

namespace model
{
namespace
{
constexpr int generalMidiCategoryConfig = 3;
/** General MIDI percussion starts at note 35 (acoustic bass drum). */
constexpr int generalMidiFirstNote = 35;
} // namespace

DrumKit::DrumKit (Settings* settings)
    : DataGroup (ids::drumKit::type, currentSchemaVersion),
      gridLayouts (createGridLayouts()),
      categoryLayouts (createCategoryLayouts()),
      categoryLayoutIds { 0, 1, 2, 3 },
      layoutDescriptions (createLayoutDescriptions())
{
    addDataValue (&hoveredDrumIndex, false);
    addDataValue (&hoverSelectedDrums, false);
    addDataValue (&hilightDrumCategories, true);
    addDataValue (&hilightToClear, true);
    addDataValue (&hilightToDownloadHq, false);
    addDataValue (&name, true);
    addDataValue (&activeDrumLayout, true);
    addDataValue (&midiRootNote, true);
    addDataValue (&newKitCategoryConfig, true);
    addDataValue (&selectOnTrigger, true);

    // A new kit starts with the map select pad selected.
    selectedDrums.setValue (juce::Array<juce::var> { mapSelectPad }, getSenderToken());
    selectedDrums.addCallback (handles, [this] (juce::var& selection) { rememberLastSelectedPad (selection); }, this);

    // The settings only seed the kit: the three values are copied once, and without settings the
    // members keep their defaults.
    if (settings != nullptr)
    {
        activeDrumLayout.setValue (settings->activeDrumLayout.getValue(), getSenderToken());
        midiRootNote.setValue (settings->midiRootNote.getValue(), getSenderToken());
        newKitCategoryConfig.setValue (settings->newKitCategoryConfig.getValue(), getSenderToken());
    }

    addChildAddedCallback (handles, [this] (data::DataGroup* child) { prepareAddedChild (child); }, this);
}

DrumKit::~DrumKit() = default;

juce::String DrumKit::getDescription() const
{
    static const juce::String description (
        "A DrumKit holds 64 Sample objects, one for each drum in Quarn. The exact number of drums available "
        "for use depend on the chosen layout.\n\nCHILDREN: Sample");
    return description;
}

void DrumKit::rememberLastSelectedPad (const juce::var& selection)
{
    const auto* pads = selection.getArray();
    if (pads == nullptr || pads->isEmpty())
        return;

    // Only the last element counts. Selecting pads 3 and 7 remembers 7; an empty selection, or one
    // ending in the map select pad, leaves 7 in place.
    const int last = pads->getLast();
    if (last != mapSelectPad)
        lastSelectedPad = last;
}

void DrumKit::prepareAddedChild (data::DataGroup* child)
{
    // Looking up the map select pad walks no further than it, so adding pads stays linear
    // in their count however many a stored kit claims.
    auto* sample = dynamic_cast<Sample*> (child);
    // Position alone marks the map select pad: the child must be the Sample found at that index,
    // so the order in which pads are added matters.
    if (sample == nullptr || getPad (mapSelectPad) != sample)
        return;

    // The map select pad's gain is the map volume: a preference, not part of the sound.
    sample->gain.setNotUndoable();
    sample->gain.setHostParameter (false);
    sample->lockControlsDuringRandomize.setValue (true, getSenderToken());
}

const DrumKit::GridLayout& DrumKit::getActiveLayout() const
{
    // Static because a reference is returned; it must outlive the call when no layout is found.
    static const GridLayout none;
    const auto found = gridLayouts.find (clampActiveLayout (activeDrumLayout.getValue()));
    return found != gridLayouts.end() ? found->second : none;
}

const DrumKit::PadLayout& DrumKit::getCategoryLayout() const
{
    static const PadLayout none;
    const auto found = categoryLayouts.find (clampCategoryConfig (newKitCategoryConfig.getValue()));
    return found != categoryLayouts.end() ? found->second : none;
}

std::string DrumKit::getPadName (int pad) const
{
    // Answered before the category lookup, so this pad keeps its fixed name whichever category
    // layout is active.
    if (pad == mapSelectPad)
        return "Map Select";

    if (pad < 0 || pad > mapSelectPad)
        return {};

    const auto& categories = getCategoryLayout().padCategories;
    // The size test covers layouts that name fewer pads than the kit has; those pads get an empty
    // name. Negative pads have returned above, so the cast cannot wrap.
    return static_cast<size_t> (pad) < categories.size() ? categories[static_cast<size_t> (pad)] : std::string();
}

int DrumKit::getMidiNoteForPad (int pad) const
{
    if (pad >= 0 && pad <= mapSelectPad)
    {
        if (const auto* sample = getPad (pad))
        {
            // -1 stands for no override; another value wins over both numbering schemes below.
            const int overrideNote = sample->midiOverrideNote.getValue();
            if (overrideNote != -1)
                return overrideNote;
        }
    }

    // This configuration counts from 35 and ignores midiRootNote: pad 3 gives 38, whereas with
    // another configuration and a root note of 36 it gives 39.
    if (static_cast<int> (newKitCategoryConfig.getValue()) == generalMidiCategoryConfig)
        return pad + generalMidiFirstNote;

    return pad + static_cast<int> (midiRootNote.getValue());
}

std::vector<Sample*> DrumKit::getSelectedSamples() const
{
    std::vector<Sample*> samples;

    // Held in a local so that the array pointer taken from it stays valid through the loop.
    const auto selection = selectedDrums.getValue();

    if (const auto* pads = selection.getArray())
    {
        for (const auto& element : *pads)
        {
            const int pad = element;
            if (pad < 0)
                continue;

            // Positions without a sample are left out, so the result keeps the selection's order
            // but can be shorter.
            if (auto* sample = getPad (pad))
                samples.push_back (sample);
        }
    }

    return samples;
}

Sample* DrumKit::getPad (int pad) const
{
    // Negative positions are answered here and never reach the child lookup.
    return pad < 0 ? nullptr : getChildOfTypeAt<Sample> (pad);
}

void DrumKit::clearAllDrums (bool withUndo)
{
    auto* undo = withUndo ? getUndoManager() : nullptr;

    // A step already open takes these changes too and stays its opener's to close.
    const data::ScopedTransaction step (undo, "Clear all drums");

    for (int pad = 0; pad < numPlayablePads; ++pad)
        if (auto* sample = getPad (pad))
            sample->clear();

    // Set while the step is still in scope, so the name change falls within the same step as the
    // pads.
    name.setValue (juce::String(), getSenderToken());
}

int DrumKit::clampCategoryConfig (int config) noexcept
{
    // A value out of range goes to 0 and not to the nearest bound: 4 gives 0, not 3.
    return config >= 0 && config <= 3 ? config : 0;
}

int DrumKit::clampActiveLayout (int layout) noexcept
{
    // Seven layouts, 0 to 6, are accepted; 7 or -1 gives 0.
    return layout >= 0 && layout <= 6 ? layout : 0;
}
} // namespace model
