/*
 * Builds the constant tables that describe a kit: the shapes of the pad grid, the drum category of
 * each playable pad, and a text for each category layout. Short base lists of categories are
 * repeated or spaced out, then filled up to 64 entries, so that a pad number can index a category
 * list directly. The functions keep no state and return fresh tables on each call.
 */
#include "DrumKit.h"

#include "DrumCategory.h"

namespace model
{
namespace
{
namespace K = DrumCategoryKeys;

using KeyList = std::vector<std::string>;

/** The sixteen-pad bases that the first three category layouts repeat. */
KeyList defaultBase()
{
    // The position in the list is the pad number, so a reordering moves drums to other pads. Pads
    // 7, 14 and 15 have no drum here.
    return { K::kick,      K::snare,      K::clap,       K::hihatClosed, K::hihatOpen,   K::shaker,
             K::tom,       K::notADrum,   K::cowbell,    K::bongoConga,  K::tambourine,  K::claveRim,
             K::cymbalCrash, K::cymbalRide, K::notADrum, K::notADrum };
}

KeyList nativeBase()
{
    return { K::kick,      K::snare,      K::hihatClosed, K::hihatOpen,  K::kick,        K::clap,
             K::claveRim,  K::shaker,     K::cowbell,     K::bongoConga, K::tom,         K::tom,
             K::cymbalCrash, K::tambourine, K::cymbalRide, K::notADrum };
}

KeyList fingerDrummerBase()
{
    return { K::cymbalCrash, K::kick,        K::kick,        K::cymbalCrash, K::claveRim,    K::snare,
             K::snare,       K::claveRim,    K::hihatClosed, K::hihatOpen,   K::hihatClosed, K::cymbalRide,
             K::tom,         K::tom,         K::bongoConga,  K::cymbalCrash };
}

/** Pad i plays General MIDI percussion note 35 + i; the drums of notes 35 to 80. */
KeyList generalMidiDrums()
{
    // Entry 3, for example, is pad 3 and note 38, a snare. The 46 entries cover pads 0 to 45.
    return { K::kick,        K::kick,       K::claveRim,    K::snare,       K::clap,        K::snare,
             K::tom,         K::hihatClosed, K::tom,        K::hihatOpen,   K::tom,         K::hihatOpen,
             K::tom,         K::tom,        K::cymbalCrash, K::tom,         K::cymbalRide,  K::cymbalCrash,
             K::cymbalRide,  K::tambourine, K::cymbalCrash, K::cowbell,     K::cymbalCrash, K::notADrum,
             K::cymbalRide,  K::bongoConga, K::bongoConga,  K::bongoConga,  K::bongoConga,  K::bongoConga,
             K::tom,         K::tom,        K::cowbell,     K::cowbell,     K::shaker,      K::shaker,
             K::notADrum,    K::notADrum,   K::notADrum,    K::notADrum,    K::claveRim,    K::claveRim,
             K::claveRim,    K::bongoConga, K::bongoConga,  K::cowbell };
}

// The part must be another list than the one it is added to, because a vector cannot insert a
// range of its own elements.
void append (KeyList& list, const KeyList& part, int times = 1)
{
    for (int i = 0; i < times; ++i)
        list.insert (list.end(), part.begin(), part.end());
}

KeyList fillUp (KeyList list, const std::string& key)
{
    // A list longer than 64 entries would be cut off here without notice.
    list.resize (static_cast<size_t> (DrumKit::numPlayablePads), key);
    return list;
}

KeyList repeatedThreeTimes (const KeyList& base)
{
    // Three copies of 16 fill pads 0 to 47, and pads 48 to 63 become "not a drum". Pad 20 thus has
    // the category of base entry 4.
    KeyList list;
    append (list, base, 3);
    return fillUp (std::move (list), K::notADrum);
}

KeyList mirrored (const KeyList& base)
{
    // Pads 0 to 15 and 32 to 47 get the base in the same order. The filler keeps pads 16 to 31
    // between them without a drum.
    const KeyList filler (base.size(), K::notADrum);
    KeyList list;
    append (list, base);
    append (list, filler);
    append (list, base);
    return fillUp (std::move (list), K::notADrum);
}
} // namespace

std::map<int, DrumKit::GridLayout> DrumKit::createGridLayouts()
{
    // The values are columns, rows, pad count and grid style. The pad count has to stay columns
    // times rows and at most 64; randomizeDrums uses it as its loop limit.
    return {
        { 0, { 8, 1, 8, 0 } },
        { 1, { 8, 2, 16, 0 } },
        { 2, { 4, 4, 16, 1 } },
        { 3, { 8, 8, 64, 1 } },
        { 4, { 8, 8, 64, 1 } }, // Launchpad in control-surface mode
        { 5, { 8, 8, 64, 1 } }, // Launchpad as a generic MIDI controller
        { 6, { 4, 4, 16, 1 } }, // Launchpad standalone with 16 drums
    };
}

std::map<int, DrumKit::PadLayout> DrumKit::createCategoryLayouts()
{
    // The second value in each layout repeats its map key, so both must change together.
    return {
        { 0, { "Default", 0, repeatedThreeTimes (defaultBase()) } },
        { 1, { "Native", 1, repeatedThreeTimes (nativeBase()) } },
        { 2, { "Finger Drummer", 2, mirrored (fingerDrummerBase()) } },
        { 3, { "General Midi", 3, fillUp (generalMidiDrums(), K::none) } },
    };
}

std::unordered_map<int, juce::String> DrumKit::createLayoutDescriptions()
{
    // The keys are those of the category layouts, not of the grid layouts.
    return {
        { 0, "A basic layout that includes one of each drum type." },
        { 1, "A layout that matches N.I Maschine." },
        { 2, "A mirrored layout popularized by finger-drumming culture." },
        { 3, "A layout and midi input settings that match the General MIDI spec." },
    };
}
} // namespace model
