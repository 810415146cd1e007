#pragma once

#include <juce_core/juce_core.h>

#include <string>

namespace model
{
/** A drum category as code handles it: 0 kick to 12 tambourine, 13 not a drum, 14 none.
    Files store the text keys below instead. */
using DrumCategory = int;

namespace DrumCategories
{
inline constexpr DrumCategory kick = 0;
inline constexpr DrumCategory snare = 1;
inline constexpr DrumCategory clap = 2;
inline constexpr DrumCategory hihatClosed = 3;
inline constexpr DrumCategory hihatOpen = 4;
inline constexpr DrumCategory shaker = 5;
inline constexpr DrumCategory tom = 6;
inline constexpr DrumCategory cymbalRide = 7;
inline constexpr DrumCategory cymbalCrash = 8;
inline constexpr DrumCategory bongoConga = 9;
inline constexpr DrumCategory claveRim = 10;
inline constexpr DrumCategory cowbell = 11;
inline constexpr DrumCategory tambourine = 12;
inline constexpr DrumCategory notADrum = 13;
/** No category; also the number of categories the classifier knows. */
inline constexpr DrumCategory none = 14;
inline constexpr int numCategories = 14;
} // namespace DrumCategories

/** The category keys as stored in samples, sequencer channels, maps and kit files: byte-exact. */
namespace DrumCategoryKeys
{
extern const std::string none;
extern const std::string kick;
extern const std::string snare;
extern const std::string clap;
extern const std::string hihatClosed;
extern const std::string hihatOpen;
extern const std::string shaker;
extern const std::string tom;
extern const std::string notADrum;
extern const std::string cymbalRide;
extern const std::string cymbalCrash;
extern const std::string bongoConga;
extern const std::string claveRim;
extern const std::string cowbell;
extern const std::string tambourine;
} // namespace DrumCategoryKeys

/** The category number of a key; none for "NONE", the empty text and anything unknown (exact match). */
DrumCategory drumCategoryFromName (const juce::String& key);

/** "hh closed" or "hhc" for "hihat_closed"; the empty text for an unknown key. */
std::string getCategoryDisplayName (const std::string& key, bool abbreviated);

/** The linear gain a freshly placed sample of the category gets; 1 for no or an unknown category. */
float getCategoryDefaultGain (const juce::String& key);
} // namespace model
