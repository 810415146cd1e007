/*
 * Tests the path from an audio file to a named key: computeChromagramNotes reduces the file to
 * twelve note strengths, detectKey scores them against key profiles, and getKeyName words the best
 * one. Chords are synthesised as WAV files in a temporary folder, so the expected notes are known.
 * Failed reads, silence and numbers out of range are covered too.
 */
#include "analysis/KeyDetection.h"
#include "support/TestHelpers.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <numeric>

namespace analysis
{
namespace
{
// Adds one sine per frequency; an empty list writes silence. At the default level three notes
// reach at most 0.6, so the 16-bit file does not clip. The writer goes out of scope on return,
// which completes the file before a caller reads it.
juce::File writeChord (const juce::File& file, std::initializer_list<double> frequencies, double seconds, float level = 0.2f)
{
    constexpr double rate = 22050.0;
    const auto length = (int) (seconds * rate);
    juce::AudioBuffer<float> audio (1, length);
    audio.clear();
    for (const auto frequency : frequencies)
        for (int i = 0; i < length; ++i)
            audio.addSample (0, i, level * (float) std::sin (juce::MathConstants<double>::twoPi * frequency * i / rate));

    juce::WavAudioFormat wav;
    std::unique_ptr<juce::AudioFormatWriter> writer (wav.createWriterFor (file.createOutputStream().release(), rate, 1, 16, {}, 0));
    EXPECT_NE (writer, nullptr);
    writer->writeFromAudioSampleBuffer (audio, 0, length);
    return file;
}

// Picks the strongest notes, then sorts them by index, so that a test compares which notes lead
// and not their ranking.
std::vector<int> topNotes (const ChromagramNotes& notes, size_t count)
{
    std::vector<int> indices (12);
    std::iota (indices.begin(), indices.end(), 0);
    std::stable_sort (indices.begin(), indices.end(), [&] (int a, int b) { return notes[(size_t) a] > notes[(size_t) b]; });
    indices.resize (count);
    std::sort (indices.begin(), indices.end());
    return indices;
}
} // namespace

TEST (KeyDetection, AMinorTriadPeaksAtItsNotesAndNamesItsKey)
{
    quarn_test::TemporaryFolder folder;
    const auto file = writeChord (folder.getChildFile ("a minor.wav"), { 220.0, 261.63, 329.63 }, 3.0);

    audio::ResamplingFileReader reader;
    ChromagramNotes notes {};
    std::vector<ChromagramNotes> chunks;
    ASSERT_EQ (computeChromagramNotes (reader, file, &notes, &chunks), "");

    // Notes count semitones up from A: A is 0, C is 3 and E is 7.
    EXPECT_EQ (topNotes (notes, 3), (std::vector<int> { 0, 3, 7 }));
    for (const auto value : notes)
        EXPECT_TRUE (value >= 0.0f && value <= 1.0f);
    EXPECT_FALSE (chunks.empty());

    const auto scores = detectKey (KeyProfiles::krumhanslKessler(), notes);
    ASSERT_EQ (scores.size(), 24u);
    EXPECT_EQ (getKeyName (scores.front().key), "A MINOR");
    for (size_t i = 1; i < scores.size(); ++i)
        EXPECT_GE (scores[i - 1].score, scores[i].score);
}

TEST (KeyDetection, FailuresAndSilenceAreDefined)
{
    quarn_test::TemporaryFolder folder;
    audio::ResamplingFileReader reader;

    ChromagramNotes notes;
    notes.fill (0.5f);
    const auto garbage = folder.getChildFile ("garbage.wav");
    garbage.replaceWithText ("not audio");
    EXPECT_EQ (computeChromagramNotes (reader, garbage, &notes), "Could not create reader for file");
    // A failed read leaves the caller's notes as they were.
    EXPECT_EQ (notes[0], 0.5f);
    EXPECT_EQ (computeChromagramNotes (reader, garbage, nullptr),
               "You must give this a ChromagramNotes object to load the results into.");

    const auto silent = writeChord (folder.getChildFile ("silent.wav"), {}, 0.5);
    ASSERT_EQ (computeChromagramNotes (reader, silent, &notes), "");
    for (const auto value : notes)
        EXPECT_EQ (value, 0.0f);

    const auto scores = detectKey (KeyProfiles::krumhanslKessler(), notes);
    ASSERT_EQ (scores.size(), 24u);
    // Silence scores exactly zero for every key; a division by a zero norm would show up here as
    // NaN.
    for (const auto& score : scores)
        EXPECT_EQ (score.score, 0.0);
}

TEST (KeyDetection, NamesAndNormalisation)
{
    // Even numbers are major and odd ones minor, with half the number as semitones above A: 23
    // gives 11, G sharp, minor.
    EXPECT_EQ (getKeyName (0), "A MAJOR");
    EXPECT_EQ (getKeyName (3), "A SHARP MINOR");
    EXPECT_EQ (getKeyName (23), "G SHARP MINOR");
    EXPECT_EQ (getKeyName (24), "SILENCE");
    EXPECT_EQ (getKeyName (25), "UNKNOWN");
    EXPECT_EQ (getNoteName (0), "A");
    EXPECT_EQ (getNoteName (11), "G#");
    // Note numbers outside 0 to 11 fall back to A and do not wrap: -1 gives A, not G#.
    EXPECT_EQ (getNoteName (12), "A");
    EXPECT_EQ (getNoteName (-1), "A");

    // The largest value becomes 1 and the rest keep their ratio: 4 and 2 turn into 1 and 0.5.
    ChromagramNotes notes {};
    notes[3] = 4.0f;
    notes[7] = 2.0f;
    normaliseChromagramNotes (notes);
    EXPECT_EQ (notes[3], 1.0f);
    EXPECT_EQ (notes[7], 0.5f);

    ChromagramNotes silent {};
    normaliseChromagramNotes (silent);
    EXPECT_EQ (silent[0], 0.0f);

    // C major's scale outscores every other key.
    ChromagramNotes scale {};
    for (const auto note : { 3, 5, 7, 8, 10, 0, 2 })
        scale[(size_t) note] = 1.0f;
    // A minor has the same seven notes, so the extra weight on C marks it as the tonic.
    scale[3] = 2.0f;
    EXPECT_EQ (getKeyName (detectKey (KeyProfiles::krumhanslKessler(), scale).front().key), "C MAJOR");
}
} // namespace analysis
