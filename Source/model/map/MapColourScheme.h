#pragma once

#include <juce_core/juce_core.h>

#include <vector>

namespace model
{
/** The three colours a map shows, stored in its "colour_1" to "colour_3". */
struct MapColourScheme
{
    juce::uint32 first = 0, second = 0, third = 0;
};

/** The built-in palette: 101 opaque schemes in a fixed order, made afresh on every call. */
std::vector<MapColourScheme> getDefaultMapColourSchemes();

/** One entry of the palette, drawn with a clock-seeded generator. */
MapColourScheme getRandomMapColourScheme();

/** At most two characters from a map name: the initials of its first two words, else its
    first consonants. */
juce::String makeMapAcronym (const juce::String& name);
} // namespace model
