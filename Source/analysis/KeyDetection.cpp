/*
 * Estimates the musical key of an audio file. The file is read at a fixed low rate in blocks, cut
 * into overlapping frames and summed into 36 bins per octave, which are scaled, folded to 12
 * semitones and rotated to start at A. Scoring is a separate step: detectKey compares such a
 * profile with a major and a minor pattern on each of the 12 tonics and ranks the results. The key
 * indices it returns are the ones getKeyName turns into text.
 */
#include "KeyDetection.h"

#include <dsp/chromagram/Chromagram.h>

#include <algorithm>
#include <cmath>
#include <numeric>

namespace analysis
{
namespace
{
constexpr double chromaSampleRate = 11025.0;
constexpr int blockSize = 10000;
constexpr int binsPerOctave = 36;
constexpr int octaves = 7;
constexpr double tuning = 440.0;
constexpr int columnsPerChunk = 100;
/** Index 0 of the chromagram notes is A, nine semitones above the chromagram's C. */
constexpr int rotation = 9;

using Accumulator = std::array<double, binsPerOctave>;

ChromaConfig makeConfig()
{
    // Lowest C of octave 0, lowered by a third of a semitone so that each semitone's three
    // bins (3i, 3i + 1, 3i + 2) lie around its centre.
    const auto lowestC = tuning * std::pow (2.0, -57.0 / 12.0);
    const auto minimum = lowestC * std::pow (2.0, -1.0 / binsPerOctave);

    ChromaConfig config;
    config.FS = (unsigned int) chromaSampleRate;
    config.min = minimum;
    // Seven octaves multiply the lowest frequency, about 16.04 Hz, by 128, which gives about 2053
    // Hz and stays below half the sample rate.
    config.max = minimum * std::pow (2.0, octaves);
    config.BPO = binsPerOctave;
    config.CQThresh = 0.0005;
    // Columns keep their own strength, so louder passages weigh more in the sums.
    config.normalise = MathUtilities::NormaliseNone;
    return config;
}

ChromagramNotes fold (const double* bins)
{
    ChromagramNotes folded {};
    for (int i = 0; i < 12; ++i)
        folded[(size_t) i] = (float) ((bins[3 * i] + bins[3 * i + 1] + bins[3 * i + 2]) / 3.0);
    return folded;
}

/** Feeds the chromagram frame by frame, keeping the samples a frame still needs. */
class ChromaAccumulator
{
public:
    explicit ChromaAccumulator (std::vector<ChromagramNotes>* chunkList)
        : chromagram (makeConfig()), frameSize ((size_t) chromagram.getFrameSize()),
          hopSize ((size_t) std::max (1u, chromagram.getHopSize())), chunks (chunkList)
    {
    }

    void add (const float* samples, int numSamples)
    {
        pending.insert (pending.end(), samples, samples + numSamples);

        // Each pass drops one hop and keeps the rest, which the next frame overlaps. The hop is at
        // least 1, so the loop ends; fewer samples than a frame wait for the next call.
        while (pending.size() >= frameSize)
        {
            addColumn (chromagram.process (pending.data()));
            pending.erase (pending.begin(), pending.begin() + (std::ptrdiff_t) hopSize);
        }
    }

    /** Pushes the last samples through with silence behind them. */
    void finish()
    {
        // A full frame of silence on top of at least one pending sample guarantees that one more
        // frame runs. Some of the silence stays pending, so this belongs after the last add.
        const std::vector<float> silence (frameSize, 0.0f);
        if (! pending.empty())
            add (silence.data(), (int) silence.size());
    }

    const Accumulator& getTotal() const noexcept { return total; }

private:
    void addColumn (const double* column)
    {
        for (size_t i = 0; i < total.size(); ++i)
            total[i] += column[i];

        if (chunks == nullptr)
            return;

        // Columns 0, 100, 200 and so on open a new chunk, so back() refers to one made here even
        // if the list was empty. 250 columns give three chunks, the last a sum of only 50.
        if (numColumns % columnsPerChunk == 0)
            chunks->push_back ({});

        const auto folded = fold (column);
        auto& chunk = chunks->back();
        for (size_t i = 0; i < chunk.size(); ++i)
            chunk[i] += folded[i];

        ++numColumns;
    }

    // Must stay declared before frameSize and hopSize: members are initialised in declaration
    // order, and both are read from it.
    Chromagram chromagram;
    const size_t frameSize;
    const size_t hopSize;
    std::vector<ChromagramNotes>* chunks;
    std::vector<double> pending;
    Accumulator total {};
    int numColumns = 0;
};

void normaliseRange (Accumulator& values)
{
    // The extremes are copied because the iterators point into the array that the loop overwrites.
    // 2, 4, 6 become 0, 0.5, 1; equal values, silence included, stay as they are, which avoids a
    // division by zero.
    const auto [lowest, highest] = std::minmax_element (values.begin(), values.end());
    const auto minimum = *lowest;
    const auto maximum = *highest;

    if (maximum > 0.0 && maximum > minimum)
        for (auto& value : values)
            value = (value - minimum) / (maximum - minimum);
}

double length (const double* values, size_t count)
{
    return std::sqrt (std::inner_product (values, values + count, values, 0.0));
}

double cosineScore (const ChromagramNotes& notes, const std::array<double, 12>& profile, int tonic)
{
    std::array<double, 12> noteValues {};
    std::copy (notes.begin(), notes.end(), noteValues.begin());

    auto dot = 0.0;
    // Reads the profile from the tonic upwards. For tonic 3 (C), note 3 meets entry 0 and note 2
    // meets (2 - 3 + 12) % 12 = 11; the added 12 keeps the index from going negative.
    for (int k = 0; k < 12; ++k)
        dot += noteValues[(size_t) k] * profile[(size_t) ((k - tonic + 12) % 12)];

    const auto lengths = length (noteValues.data(), 12) * length (profile.data(), 12);
    return lengths > 0.0 ? dot / lengths : 0.0;
}
} // namespace

KeyProfiles KeyProfiles::krumhanslKessler()
{
    // The position in each list is the number of semitones above the tonic, so 5.19 at index 7
    // belongs to the major key's fifth.
    return { { 6.35, 2.23, 3.48, 2.33, 4.38, 4.09, 2.52, 5.19, 2.39, 3.66, 2.29, 2.88 },
             { 6.33, 2.68, 3.52, 5.38, 2.60, 3.53, 2.54, 4.75, 3.98, 2.69, 3.34, 3.17 } };
}

juce::String computeChromagramNotes (audio::ResamplingFileReader& reader, const juce::File& file,
                                     ChromagramNotes* notes, std::vector<ChromagramNotes>* chunks)
{
    if (notes == nullptr)
        return "You must give this a ChromagramNotes object to load the results into.";

    if (const auto error = reader.open (file, chromaSampleRate); error.isNotEmpty())
        return error;

    ChromaAccumulator accumulator (chunks);
    juce::AudioBuffer<float> block (2, blockSize);

    for (auto finished = false; ! finished;)
    {
        // Any part of the block the reader leaves unwritten is then silence, not samples of the
        // previous block. The final block is added as well, since the loop tests the flag only
        // afterwards.
        block.clear();
        finished = reader.readNextBlock ({ &block, 0, blockSize });
        accumulator.add (block.getReadPointer (0), blockSize);
    }

    accumulator.finish();

    auto total = accumulator.getTotal();
    // Scaling uses the extremes of all 36 bins, so it has to come before folding. The folded
    // maximum can therefore lie below 1: bins 1, 0.4 and 0.1 average 0.5.
    normaliseRange (total);
    const auto folded = fold (total.data());

    // Entry 0 takes folded[9], the A, and entry 3 takes folded[12 % 12 = 0], the C.
    for (size_t i = 0; i < folded.size(); ++i)
        (*notes)[i] = folded[(i + rotation) % folded.size()];

    return {};
}

std::vector<KeyScore> detectKey (const KeyProfiles& profiles, const ChromagramNotes& notes)
{
    std::vector<KeyScore> scores;
    scores.reserve (24);

    for (int tonic = 0; tonic < 12; ++tonic)
    {
        scores.push_back ({ 2 * tonic, cosineScore (notes, profiles.major, tonic) });
        scores.push_back ({ 2 * tonic + 1, cosineScore (notes, profiles.minor, tonic) });
    }

    // Stable, so equal scores keep ascending key order. An all-zero profile scores 0 throughout
    // and puts key 0 first; silenceKey is never in the list.
    std::stable_sort (scores.begin(), scores.end(), [] (const auto& a, const auto& b) { return a.score > b.score; });
    return scores;
}

juce::String getKeyName (int keyIndex)
{
    static const char* const tonics[12] { "A", "A SHARP", "B", "C", "C SHARP", "D",
                                          "D SHARP", "E", "F", "F SHARP", "G", "G SHARP" };
    if (keyIndex == silenceKey)
        return "SILENCE";
    if (keyIndex < 0 || keyIndex > silenceKey)
        return "UNKNOWN";

    // Key 7 gives 7 / 2 = 3, "C", and is odd, so the name is "C MINOR".
    return juce::String (tonics[keyIndex / 2]) + (keyIndex % 2 == 0 ? " MAJOR" : " MINOR");
}

juce::String getNoteName (int noteIndex)
{
    static const char* const names[12] { "A", "A#", "B", "C", "C#", "D", "D#", "E", "F", "F#", "G", "G#" };
    // Negative indices also fall back to "A".
    return names[noteIndex >= 0 && noteIndex < 12 ? noteIndex : 0];
}

void normaliseChromagramNotes (ChromagramNotes& notes)
{
    // Held as a copy, since the loop divides the largest entry too.
    const auto maximum = *std::max_element (notes.begin(), notes.end());
    if (maximum > 0.0f)
        for (auto& value : notes)
            value /= maximum;
}
} // namespace analysis
