#pragma once

namespace model
{
class DrumKit;
}

namespace midi_drum_translation
{
/** Chooses the translator that applies from the drum kit's category layout and active pad layout. */
struct DrumkitModelToTranslation
{
    enum TranslationType : int
    {
        none = 0,
        relativeRootNote = 1,
        generalMIDI = 2,
        launchpadAbleton = 3,
        launchpadStandalone = 4
    };

    /** From the kit's "new_kit_category_config" and "active_drum_layout" values.
        Never answers none: that is for owners without a kit. */
    static TranslationType getTranslationType (int newKitCategoryConfig, int activeDrumLayout) noexcept;

    /** The same, read from the kit's values. Message thread. */
    static TranslationType getTranslationType (const model::DrumKit& kit);
};
} // namespace midi_drum_translation
