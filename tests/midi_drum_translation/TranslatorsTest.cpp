/*
 * Checks how MIDI notes map to drum pads and back, and how a kit's two settings choose between the
 * mappings. Tables of cases run through the shared base type, first from note to pad and then from
 * pad to note, before a round trip over the 64 pads. Results outside the pad or note range come
 * back as plain numbers, neither clamped nor rejected, so code that indexes pads with them needs
 * its own range check.
 */
#include <gtest/gtest.h>

#include "midi_drum_translation/DrumkitModelToTranslation.h"
#include "midi_drum_translation/Translators.h"
#include "model/DrumKit.h"

using namespace midi_drum_translation;

namespace
{
// Takes the default root, which the tables and the last translator test both place at 36.
const RelativeRootNote root36;
const RelativeRootNote root48 { 48 };
const GeneralMIDI generalMidi;
const LaunchpadAbleton launchpadAbleton;
const LaunchpadStandalone launchpadStandalone;

// A row can be read in either direction: one test feeds in the note and expects the pad, the other
// feeds in the pad and expects the note.
struct NoteCase
{
    const char* translator;
    const Translator_Base& t;
    int note;
    int pad;
};
} // namespace

// The relative and Ableton mappings subtract a base note, so 35 with base 36 gives -1; GM counts
// from 35, so 36 gives 1. The standalone results fit a row of note / 10 - 1 and a column of (note
// - 11) % 10, joined as row * 8 + column. Note 35 gives 2 * 8 + 4 = 20, while note 20, between two
// rows, gives 1 * 8 + 9 = 17.
TEST (Translators, NotesToPadsIncludingResultsOutsideThePadRange)
{
    const NoteCase cases[] = {
        // The edges of the kit's pad range and the notes just outside it.
        { "root 36", root36, 35, -1 },   { "root 36", root36, 36, 0 },   { "root 36", root36, 99, 63 },
        { "root 36", root36, 100, 64 },  { "root 48", root48, 36, -12 }, { "root 48", root48, 48, 0 },
        { "GM", generalMidi, 35, 0 },    { "GM", generalMidi, 36, 1 },   { "GM", generalMidi, 99, 64 },
        { "GM", generalMidi, 100, 65 },  { "GM", generalMidi, 34, -1 },
        { "Ableton", launchpadAbleton, 35, -1 },  { "Ableton", launchpadAbleton, 36, 0 },
        { "Ableton", launchpadAbleton, 99, 63 },  { "Ableton", launchpadAbleton, 100, 64 },
        // The standalone grid, including notes between its rows, which are not rejected.
        { "standalone", launchpadStandalone, 11, 0 },  { "standalone", launchpadStandalone, 18, 7 },
        { "standalone", launchpadStandalone, 21, 8 },  { "standalone", launchpadStandalone, 88, 63 },
        { "standalone", launchpadStandalone, 19, 8 },  { "standalone", launchpadStandalone, 20, 17 },
        { "standalone", launchpadStandalone, 89, 64 }, { "standalone", launchpadStandalone, 35, 20 },
        { "standalone", launchpadStandalone, 36, 21 }, { "standalone", launchpadStandalone, 99, 72 },
        { "standalone", launchpadStandalone, 100, 81 },
        // Truncating division: below the grid the remainder keeps the dividend's sign.
        { "standalone", launchpadStandalone, 0, -9 },  { "standalone", launchpadStandalone, 1, -8 },
    };
    for (const auto& c : cases)
        EXPECT_EQ (c.t.noteToPad (c.note), c.pad) << c.translator << " note " << c.note;
}

// For the standalone grid the expected notes follow 11 + (pad / 8) * 10 + pad % 8: pad 127 gives
// 11 + 150 + 7 = 168, above the MIDI limit of 127, and pad -1 gives 10.
TEST (Translators, PadsToNotesIncludingResultsOutsideTheNoteRange)
{
    const NoteCase cases[] = {
        { "root 36", root36, 36, 0 },     { "root 36", root36, 99, 63 },   { "root 48", root48, 48, 0 },
        { "root 48", root48, 120, 72 },   { "GM", generalMidi, 35, 0 },    { "GM", generalMidi, 98, 63 },
        { "Ableton", launchpadAbleton, 36, 0 },   { "Ableton", launchpadAbleton, 99, 63 },
        { "standalone", launchpadStandalone, 11, 0 },   { "standalone", launchpadStandalone, 18, 7 },
        { "standalone", launchpadStandalone, 21, 8 },   { "standalone", launchpadStandalone, 88, 63 },
        { "standalone", launchpadStandalone, 91, 64 },  { "standalone", launchpadStandalone, 168, 127 },
        { "standalone", launchpadStandalone, 10, -1 },
    };
    for (const auto& c : cases)
        EXPECT_EQ (c.t.padToNote (c.pad), c.note) << c.translator << " pad " << c.pad;
}

// The trip has to start from a pad. Starting from a note would fail on the standalone grid, where
// notes 19 and 21 both give pad 8.
TEST (Translators, EveryPadSurvivesTheRoundTrip)
{
    const Translator_Base* translators[] = { &root36, &root48, &generalMidi, &launchpadAbleton, &launchpadStandalone };
    for (const auto* t : translators)
        for (int pad = 0; pad < 64; ++pad)
            EXPECT_EQ (t->noteToPad (t->padToNote (pad)), pad);
}

// Both directions must follow the moved root: 60 - 60 gives pad 0, and pad 63 gives 63 + 60 = 123.
TEST (Translators, RootNoteCanBeMoved)
{
    RelativeRootNote translator;
    EXPECT_EQ (translator.getRootNote(), 36);
    translator.setRootNote (60);
    EXPECT_EQ (translator.noteToPad (60), 0);
    EXPECT_EQ (translator.padToNote (63), 123);
}

// The layout is decided first: 4 gives Ableton, 5 and 6 give standalone, whatever the config. With
// the other layouts listed, config 3 gives General MIDI and the rest fall back to the relative
// root. The row { 7, 5 } shows that a bad config does not disturb the layout's choice.
TEST (DrumkitModelToTranslation, ChoosesFromLayoutThenCategoryConfig)
{
    using T = DrumkitModelToTranslation;
    const struct { int config, layout; T::TranslationType expected; } cases[] = {
        { 0, 0, T::relativeRootNote }, { 1, 2, T::relativeRootNote }, { 2, 3, T::relativeRootNote },
        { 3, 0, T::generalMIDI },      { 3, 7, T::generalMIDI },
        { 3, 4, T::launchpadAbleton }, { 0, 4, T::launchpadAbleton },
        { 3, 5, T::launchpadStandalone }, { 0, 6, T::launchpadStandalone },
        // Out-of-range configs count as 0.
        { 7, 0, T::relativeRootNote }, { -1, 0, T::relativeRootNote }, { 7, 5, T::launchpadStandalone },
    };
    for (const auto& c : cases)
        EXPECT_EQ (T::getTranslationType (c.config, c.layout), c.expected) << "config " << c.config << " layout " << c.layout;
}

TEST (DrumkitModelToTranslation, ReadsTheKitsValues)
{
    using T = DrumkitModelToTranslation;
    // The values are held as juce::var so that a row can also store text: the layout "6" must be
    // read as the number 6 to give standalone.
    const struct { juce::var config, layout; T::TranslationType expected; } cases[] = {
        { 0, 0, T::relativeRootNote }, { 3, 0, T::generalMIDI },       { 3, 4, T::launchpadAbleton },
        { 0, 5, T::launchpadStandalone }, { 7, 0, T::relativeRootNote }, { "3", "6", T::launchpadStandalone },
    };
    for (const auto& c : cases)
    {
        model::DrumKit kit;
        kit.newKitCategoryConfig.setValue (c.config, nullptr);
        kit.activeDrumLayout.setValue (c.layout, nullptr);
        EXPECT_EQ (T::getTranslationType (kit), c.expected) << c.config.toString() << " " << c.layout.toString();
    }
}
