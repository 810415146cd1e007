#pragma once

#include "audio/ResamplingFileReader.h"

#include <array>
#include <vector>

namespace analysis
{
/** Pitch-class strengths in the order A, A#, B, C, C#, D, D#, E, F, F#, G, G#. */
using ChromagramNotes = std::array<float, 12>;

/** A major and a minor key profile, tonic first, read circularly from any degree. */
struct KeyProfiles
{
    std::array<double, 12> major;
    std::array<double, 12> minor;

    /** The Krumhansl-Kessler probe-tone profiles. */
    static KeyProfiles krumhanslKessler();
};

/** Key index: 2 × tonic (A = 0 … G# = 11), plus 1 for minor; 24 is silence. */
struct KeyScore
{
    int key = 0;
    double score = 0.0;
};

inline constexpr int silenceKey = 24;

/** Reduces the whole file to a pitch-class profile with a constant-Q chromagram at 11025 Hz.
    With a chunk list, also adds one 12-value profile per 100 chromagram columns to it.
    Returns an empty text on success; the notes stay unchanged on failure. */
juce::String computeChromagramNotes (audio::ResamplingFileReader& reader, const juce::File& file,
                                     ChromagramNotes* notes, std::vector<ChromagramNotes>* chunks = nullptr);

/** The 24 keys scored by cosine similarity with the rotated profiles, best first. */
std::vector<KeyScore> detectKey (const KeyProfiles& profiles, const ChromagramNotes& notes);

/** "A MAJOR" … "G SHARP MINOR", "SILENCE" for 24; "UNKNOWN" outside 0..24. */
juce::String getKeyName (int keyIndex);

/** "A" … "G#"; 12 gives "A" and anything above 11 counts as 0. */
juce::String getNoteName (int noteIndex);

/** Divides the values by their maximum when it is above 0. */
void normaliseChromagramNotes (ChromagramNotes& notes);
} // namespace analysis
