/*
 * Sorts a sound into one-shot, loop, riser or impact by its length and the trend of its peak
 * levels. The file overload opens a stream for the stream overload, which settles short sounds by
 * length alone and fits a line through the levels of equal slices of longer ones. A steep rise, a
 * steep fall and anything flatter then lead to different types. Whatever cannot be opened, decoded
 * or measured ends as unknown.
 */
#include "SampleType.h"

#include "audio/AudioFileReader.h"
#include "data/RegularFile.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace analysis
{
namespace
{
constexpr float longestOneShot = 1.2f;
constexpr int segmentsPerSample = 16;
/** Tail segments this far below the sound's peak count as its silence. */
constexpr float quietShareOfPeak = 0.1f;
// Change in level, as a share of the peak, over the sound's full length.
constexpr float steepSlope = 0.5f;
constexpr float shortestImpact = 5.0f;

// One slice: its place in the sound from 0 to 1, not in seconds, and its absolute peak.
struct Segment
{
    float time = 0.0f;
    float level = 0.0f;
};

std::vector<Segment> measureSegments (juce::AudioFormatReader& reader, float duration, float maximumSeconds)
{
    // Slices divide the whole sound and the limit only cuts their number: 32 s with a 10 s maximum
    // gives five slices of 2 s.
    const auto segmentSeconds = duration / (float) segmentsPerSample;
    const auto count = (int) std::floor (std::min (duration, maximumSeconds) / segmentSeconds);
    const auto segmentLength = (juce::int64) (reader.sampleRate * segmentSeconds);
    const auto channels = (int) std::min (reader.numChannels, 2u);
    std::vector<Segment> segments;

    // Fewer than 16 samples in all leave slices of length zero.
    if (segmentLength <= 0)
        return segments;

    for (int i = 0; i < count; ++i)
    {
        const auto start = i * segmentLength;
        const auto length = std::min (segmentLength, reader.lengthInSamples - start);
        juce::Range<float> ranges[2];
        if (length > 0)
            reader.readMaxLevels (start, length, ranges, channels);

        auto level = 0.0f;
        // The larger swing counts, whichever its sign: -0.8 to 0.5 gives 0.8.
        for (int channel = 0; channel < channels; ++channel)
            level = std::max ({ level, std::abs (ranges[channel].getStart()), std::abs (ranges[channel].getEnd()) });

        // Dividing by 15 even when fewer slices are read keeps slopes comparable: five slices span
        // 0 to 4/15.
        segments.push_back ({ count > 1 ? (float) i / 15.0f : 0.0f, level });
    }

    return segments;
}

float leastSquaresSlope (const std::vector<Segment>& segments)
{
    const auto n = (double) segments.size();
    double sumT = 0.0, sumL = 0.0, sumTT = 0.0, sumTL = 0.0;

    for (const auto& s : segments)
    {
        sumT += s.time;
        sumL += s.level;
        sumTT += (double) s.time * s.time;
        sumTL += (double) s.time * s.level;
    }

    // Zero when all times coincide, as with a single slice, which then counts as flat.
    const auto denominator = n * sumTT - sumT * sumT;
    return denominator != 0.0 ? (float) ((n * sumTL - sumT * sumL) / denominator) : 0.0f;
}

// The search covers the folders too, so Cymbals/01.wav matches.
bool namesACymbal (const juce::String& path)
{
    const auto dot = path.lastIndexOfChar ('.');
    const auto stem = (dot >= 0 ? path.substring (0, dot) : path).toLowerCase();
    return stem.contains ("crash") || stem.contains ("ride") || stem.contains ("cymbal") || stem.contains ("splash")
           || stem.contains ("china") || stem.contains ("hihat") || stem.contains ("hi-hat") || stem.contains ("hi hat");
}
} // namespace

SampleType classifySampleType (std::unique_ptr<juce::InputStream> stream, const juce::String& path,
                               juce::AudioFormatManager& formats, float maximumSeconds)
{
    if (stream == nullptr)
        return SampleType::unknown;

    std::unique_ptr<juce::AudioFormatReader> reader (formats.createReaderFor (std::move (stream)));

    if (reader == nullptr || reader->numChannels > 2 || reader->numChannels == 0
        || audio::checkDecodedHeader (*reader).isNotEmpty() || reader->lengthInSamples <= 0)
        return SampleType::unknown;

    const auto duration = (float) reader->lengthInSamples / (float) reader->sampleRate;

    if (duration <= longestOneShot)
        return SampleType::oneShot;

    auto segments = measureSegments (*reader, duration, maximumSeconds);

    // Read failures can only show after measuring, and the empty test keeps max_element from
    // yielding an end iterator to dereference.
    if (segments.empty() || audio::getReadFailure (*reader).isNotEmpty())
        return SampleType::unknown;

    // A soft cymbal decays as a loud one does: the envelope is judged against the sound's own
    // peak, not against full scale.
    const auto peak = std::max_element (segments.begin(), segments.end(),
                                        [] (const Segment& a, const Segment& b) { return a.level < b.level; })->level;

    if (peak > 0.0f)
        for (auto& segment : segments)
            segment.level /= peak;

    // A long silent tail would flatten the slope. One quiet slice stays as the end of the decay:
    // 1, 0.5, 0.05, 0.02 becomes 1, 0.5, 0.05.
    while (segments.size() > 2 && segments[segments.size() - 1].level < quietShareOfPeak
           && segments[segments.size() - 2].level < quietShareOfPeak)
        segments.pop_back();

    const auto slope = leastSquaresSlope (segments);

    if (slope > steepSlope)
        return SampleType::riser;

    // A long cymbal fades like an impact, so its name decides: a 6 s crash.wav is a one-shot.
    if (slope < -steepSlope)
        return duration > shortestImpact && ! namesACymbal (path) ? SampleType::impact : SampleType::oneShot;

    return SampleType::loop;
}

SampleType classifySampleType (const juce::File& file, juce::AudioFormatManager& formats, float maximumSeconds)
{
    if (! data::isRegularFile (file))
        return SampleType::unknown;

    return classifySampleType (file.createInputStream(), file.getFullPathName(), formats, maximumSeconds);
}

juce::String getSampleTypeName (SampleType type)
{
    // With no default label, compilers can warn when a new type lacks a name.
    switch (type)
    {
        case SampleType::oneShot: return "oneshot";
        case SampleType::loop: return "loop";
        case SampleType::riser: return "riser";
        case SampleType::impact: return "impact";
        case SampleType::unknown: break;
    }
    return "unknown";
}
} // namespace analysis
