/*
 * Turns two layout numbers into a translator type. The active pad layout is checked first, and the
 * category layout counts only when the active one is not 4, 5 or 6. The overload that takes a kit
 * reads both values and leaves the decision to the integer overload.
 */
#include "DrumkitModelToTranslation.h"

#include "model/DrumKit.h"

namespace midi_drum_translation
{
namespace
{
constexpr int generalMidiCategoryConfig = 3;
constexpr int launchpadHostControlLayout = 4;
constexpr int launchpadGenericMidiLayout = 5;
constexpr int launchpadStandalone16Layout = 6;
} // namespace

DrumkitModelToTranslation::TranslationType DrumkitModelToTranslation::getTranslationType (int newKitCategoryConfig,
                                                                                          int activeDrumLayout) noexcept
{
    // The Launchpad layouts fix the note layout whatever the category layout says.
    if (activeDrumLayout == launchpadHostControlLayout)
        return launchpadAbleton;
    if (activeDrumLayout == launchpadGenericMidiLayout || activeDrumLayout == launchpadStandalone16Layout)
        return launchpadStandalone;

    // Numbers outside 0 to 3 count as 0: a stored 7 gives relativeRootNote, as 0, 1 and 2 do, and
    // only 3 gives generalMIDI.
    const auto config = (newKitCategoryConfig >= 0 && newKitCategoryConfig <= 3) ? newKitCategoryConfig : 0;
    return config == generalMidiCategoryConfig ? generalMIDI : relativeRootNote;
}

DrumkitModelToTranslation::TranslationType DrumkitModelToTranslation::getTranslationType (const model::DrumKit& kit)
{
    return getTranslationType (static_cast<int> (kit.newKitCategoryConfig.getValue()),
                               static_cast<int> (kit.activeDrumLayout.getValue()));
}
} // namespace midi_drum_translation
