/*
 * Translates the category keys that files store into a number, a display text or a starting gain.
 * Each lookup has its own static table, filled on the first call and only read afterwards, and
 * matches keys exactly, case included. An unknown key falls back to a neutral answer and raises no
 * error. A new category therefore needs its key, its number and a row in each of the three tables.
 */
#include "DrumCategory.h"

#include <cmath>
#include <unordered_map>
#include <vector>

namespace model
{
namespace DrumCategoryKeys
{
// These texts are a storage format, so changing one makes existing files miss their category. The
// tables below copy them on first use, which must come after this file's globals are initialised
// and so not from another file's static initialiser.
const std::string none = "NONE";
const std::string kick = "kick";
const std::string snare = "snare";
const std::string clap = "clap";
const std::string hihatClosed = "hihat_closed";
const std::string hihatOpen = "hihat_open";
const std::string shaker = "shaker";
const std::string tom = "tom";
const std::string notADrum = "notadrum";
const std::string cymbalRide = "cymbal_ride";
const std::string cymbalCrash = "cymbal_crash";
const std::string bongoConga = "bongoconga";
const std::string claveRim = "claverim";
const std::string cowbell = "cowbell";
const std::string tambourine = "tambourine";
} // namespace DrumCategoryKeys

namespace
{
/** Offsets at or below this are silence. */
constexpr float silentOffsetDb = -100.0f;
} // namespace

DrumCategory drumCategoryFromName (const juce::String& key)
{
    namespace K = DrumCategoryKeys;
    namespace C = DrumCategories;
    // "NONE" has no entry on purpose of the fallback: it misses like an unknown key and gives the
    // same number, 14.
    static const std::unordered_map<std::string, DrumCategory> numbers {
        { K::kick, C::kick },           { K::snare, C::snare },           { K::clap, C::clap },
        { K::hihatClosed, C::hihatClosed }, { K::hihatOpen, C::hihatOpen }, { K::shaker, C::shaker },
        { K::tom, C::tom },             { K::notADrum, C::notADrum },     { K::cowbell, C::cowbell },
        { K::bongoConga, C::bongoConga }, { K::tambourine, C::tambourine }, { K::claveRim, C::claveRim },
        { K::cymbalCrash, C::cymbalCrash }, { K::cymbalRide, C::cymbalRide },
    };

    const auto found = numbers.find (key.toStdString());
    return found != numbers.end() ? found->second : C::none;
}

std::string getCategoryDisplayName (const std::string& key, bool abbreviated)
{
    struct Row
    {
        std::string key, displayName, abbreviation;
    };

    namespace K = DrumCategoryKeys;
    // Unlike the other two tables this one has a row for "NONE", so no category reads "none" or
    // "non" while an unknown key gives empty text.
    static const std::vector<Row> rows {
        { K::kick, "kick", "kck" },
        { K::snare, "snare", "snr" },
        { K::clap, "clap", "clp" },
        { K::hihatClosed, "hh closed", "hhc" },
        { K::hihatOpen, "hh open", "hho" },
        { K::shaker, "shaker", "shk" },
        { K::tom, "tom", "tom" },
        { K::notADrum, "other", "oth" },
        { K::cymbalRide, "ride", "rde" },
        { K::cymbalCrash, "crash", "csh" },
        { K::bongoConga, "bongo/conga", "bon" },
        { K::claveRim, "clave/rim", "clv" },
        { K::cowbell, "cowbell", "cow" },
        { K::tambourine, "tambourine", "tam" },
        { K::none, "none", "non" },
    };

    for (const auto& row : rows)
        if (row.key == key)
            return abbreviated ? row.abbreviation : row.displayName;
    return {};
}

float getCategoryDefaultGain (const juce::String& key)
{
    namespace K = DrumCategoryKeys;
    static const std::unordered_map<juce::String, float> offsetsDb {
        { K::kick, 0.0f },       { K::snare, -2.0f },      { K::clap, -2.0f },       { K::hihatClosed, -3.0f },
        { K::hihatOpen, -6.0f }, { K::shaker, -6.0f },     { K::tom, -4.0f },        { K::notADrum, -6.0f },
        { K::cowbell, -6.0f },   { K::bongoConga, -6.0f }, { K::tambourine, -8.0f }, { K::claveRim, -6.0f },
        { K::cymbalCrash, -10.0f }, { K::cymbalRide, -10.0f },
    };

    const auto found = offsetsDb.find (key);
    // "NONE" and unknown keys end here with unity gain, the same as the 0 dB of a kick.
    if (found == offsetsDb.end())
        return 1.0f;
    // At -100 dB the formula would still give 0.00001, so offsets this low are turned into exact
    // zero.
    if (found->second <= silentOffsetDb)
        return 0.0f;
    // Decibels to amplitude, dB / 20 as the exponent: -6 gives about 0.501 and -10 about 0.316.
    return std::pow (10.0f, found->second * 0.05f);
}
} // namespace model
