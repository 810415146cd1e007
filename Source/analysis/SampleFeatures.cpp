/*
 * Turns an audio buffer or file into one mono window of fixed length and rate, then into band
 * levels in decibels, a short list of features and a picture. Every preparation takes the same
 * path: startPreparation sizes and clears analysisBuffer, the source is copied or resampled into
 * it, and finishPreparation mixes to mono, refuses quiet sound and scales the peak.
 * computeSpectrogramDb reads that buffer, so it has to follow a preparation, and it works in the
 * scratch arrays of Transform. computeBandFeatures and renderSpectrogramImage need only the rows
 * it returns. The free functions at the end scale buffers, decode hex text and sort values.
 */
#include "SampleFeatures.h"
#include "audio/AudioFileReader.h"

#include "audio/BufferAudioSource.h"
#include "data/InputGuard.h"
#include "data/RegularFile.h"

#include <fftw3.h>

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <mutex>
#include <numeric>

namespace analysis
{
namespace
{
using namespace featureConstants;

constexpr int hannLength = 4092;
// Centres the Hann part in the frame: (16384 - 4092) / 2 leaves 6146 zero samples on each side.
constexpr int hannStart = (frameSize - hannLength) / 2;
constexpr int numBins = frameSize / 2;
// Half a frame on either side of the signal puts the middle of frame f on signal sample f * hop.
constexpr int padding = frameSize / 2;

/** Upper bin (exclusive) of bands 0..65; band 66 runs from the last of these to the top bin. */
constexpr std::array<int, numBands - 1> bandEnds {
    20,   25,   29,   33,   37,   41,   45,   49,   53,   58,   64,   69,   76,   82,   90,   98,   107,
    117,  128,  139,  152,  165,  181,  197,  215,  234,  256,  279,  304,  331,  362,  394,  430,  469,
    512,  558,  608,  663,  724,  789,  861,  939,  1024, 1116, 1217, 1327, 1448, 1579, 1722, 1878, 2048,
    2233, 2435, 2655, 2896, 3158, 3444, 3756, 4096, 4466, 4870, 5311, 5792, 6316, 6888, 7512
};
// Exclusive, so the last bin read is 8190 of the 0 to 8192 the transform yields. It is also the
// size of the powers array, which no band may run past.
constexpr int lastBandEnd = numBins - 1;

/** Index into a signal of the given length, mirrored about its first and last samples
    (without repeating them) as often as it takes. */
int reflectIndex (int index, int length)
{
    // The period below would be 0 here, and the modulo would divide by it.
    if (length == 1)
        return 0;

    // One trip to the last sample and back. With length 5 the period is 8: index -2 folds to 2,
    // and index 6 becomes 8 - 6 = 2.
    const auto period = 2 * (length - 1);
    auto folded = std::abs (index) % period;
    return folded < length ? folded : period - folded;
}

float peakMagnitude (const juce::AudioBuffer<float>& buffer)
{
    auto peak = 0.0f;
    for (int channel = 0; channel < buffer.getNumChannels(); ++channel)
        peak = std::max (peak, buffer.getMagnitude (channel, 0, buffer.getNumSamples()));
    return peak;
}

/** Damaged files can decode to infinities or NaNs; they would poison every level. */
void replaceNonFinite (juce::AudioBuffer<float>& buffer)
{
    for (int channel = 0; channel < buffer.getNumChannels(); ++channel)
    {
        auto* samples = buffer.getWritePointer (channel);
        for (int i = 0; i < buffer.getNumSamples(); ++i)
            if (! std::isfinite (samples[i]))
                samples[i] = 0.0f;
    }
}

// Fills the whole destination in a single call, so the caller sizes it first. The ratio counts
// source samples per output sample: a source at twice the analysis rate gets 2. The resampler does
// not own the source, which stays the caller's to delete.
void resampleInto (juce::AudioSource& source, int numChannels, double sourceRate, juce::AudioBuffer<float>& destination)
{
    juce::ResamplingAudioSource resampler (&source, false, numChannels);
    resampler.setResamplingRatio (sourceRate / analysisRate);
    resampler.prepareToPlay (windowLength, analysisRate);
    resampler.getNextAudioBlock (juce::AudioSourceChannelInfo (destination));
    resampler.releaseResources();
}

/** The largest of values that are finite and not negative: their maximum does not depend on
    the order they are compared in, so eight runs are compared side by side. */
float largestOf (const float* values, int count)
{
    // Starting from zero is right only because no value is negative; it also makes an empty run
    // return 0.
    std::array<float, 8> lanes {};
    auto i = 0;

    for (; i + (int) lanes.size() <= count; i += (int) lanes.size())
        for (size_t lane = 0; lane < lanes.size(); ++lane)
            lanes[lane] = std::max (lanes[lane], values[(size_t) i + lane]);

    auto largest = *std::max_element (lanes.begin(), lanes.end());

    // The up to seven values left over when count is not a multiple of eight.
    for (; i < count; ++i)
        largest = std::max (largest, values[i]);

    return largest;
}

// The check returns a message about what is wrong, so an empty one means the rate is accepted.
bool isUsableRate (double rate)
{
    return data::InputGuard::checkSampleRate (rate).isEmpty();
}
} // namespace

/** The squared magnitudes of one windowed frame's real 16384-point transform. FFTW's planner is not
    thread-safe, so plans are made and destroyed under one lock; running them is safe. */
struct SampleFeatures::Transform
{
    Transform()
        : window ((size_t) hannLength)
    {
        // Dividing by hannLength - 1 makes the window symmetric, with both its first and last
        // weights at zero.
        for (int k = 0; k < hannLength; ++k)
            window[(size_t) k] = 0.5f - 0.5f * (float) std::cos (juce::MathConstants<double>::twoPi * k / (hannLength - 1));

        windowSum = std::accumulate (window.begin(), window.end(), 0.0f);

        const std::scoped_lock lock (plannerLock());
        frame = fftwf_alloc_real (frameSize);
        spectrum = fftwf_alloc_complex (frameSize / 2 + 1);
        plan = fftwf_plan_dft_r2c_1d (frameSize, frame, spectrum, FFTW_ESTIMATE);
        std::fill (frame, frame + frameSize, 0.0f);
    }

    ~Transform()
    {
        const std::scoped_lock lock (plannerLock());
        fftwf_destroy_plan (plan);
        fftwf_free (spectrum);
        fftwf_free (frame);
    }

    // A copy would destroy the same plan and free the same arrays a second time.
    Transform (const Transform&) = delete;
    Transform& operator= (const Transform&) = delete;

    /** Windows the frame that starts at the given padded sample and fills the squared
        magnitudes of the bins the bands cover. A band's peak is the root of its largest
        square: the root keeps the order, so one root a band gives the same peak as a root a bin. */
    void transformFrame (const float* frameStart)
    {
        // Outside the Hann part the frame stays zero from construction.
        for (int k = 0; k < hannLength; ++k)
            frame[hannStart + k] = frameStart[hannStart + k] * window[(size_t) k];

        // An out-of-place real-to-complex plan leaves its input intact, which is why the zeros
        // around the Hann part need writing only once.
        fftwf_execute (plan);

        for (size_t k = 0; k < (size_t) lastBandEnd; ++k)
            powers[k] = spectrum[k][0] * spectrum[k][0] + spectrum[k][1] * spectrum[k][1];
    }

    // One mutex shared by all instances, because the planner's state is global: a mutex in each
    // object would not keep two constructors apart.
    static std::mutex& plannerLock()
    {
        static std::mutex lock;
        return lock;
    }

    std::vector<float> window;
    std::array<float, lastBandEnd> powers {};
    std::vector<float> padded;
    float windowSum = 0.0f;
    float* frame = nullptr;
    fftwf_complex* spectrum = nullptr;
    fftwf_plan plan = nullptr;
};

SampleFeatures::SampleFeatures()
    : transform (std::make_unique<Transform>())
{
    audio::registerCheckedFormats (formats);
}

SampleFeatures::~SampleFeatures() = default;

// Clearing matters: a source shorter than the window overwrites only the start, and the rest has
// to be silence, not the previous sound. The duration is that of the whole source, even where only
// its first window is analysed.
void SampleFeatures::startPreparation (int numChannels, float duration)
{
    analysisSampleRate = analysisRate;
    analysisChannels = 1;
    sourceDuration = duration;
    analysisBuffer.setSize (numChannels, windowLength, false, false, true);
    analysisBuffer.clear();
}

// Returns an empty string when the buffer is ready, otherwise the reason for refusing it.
// Non-finite samples go first, since one of them would spread through the mix and the peak.
juce::String SampleFeatures::finishPreparation (float silenceThresholdDb)
{
    replaceNonFinite (analysisBuffer);

    if (analysisBuffer.getNumChannels() == 2)
    {
        // The mono mix is the mean of both channels, so sides in opposite phase cancel and may
        // then be refused as too quiet. Shrinking to one channel keeps the mix in channel 0.
        analysisBuffer.addFrom (0, 0, analysisBuffer, 1, 0, windowLength);
        analysisBuffer.applyGain (0, 0, windowLength, 0.5f);
        analysisBuffer.setSize (1, windowLength, true, false, true);
    }

    // A threshold of -40 dB becomes an amplitude of 0.01. At -100 dB or below it becomes 0, and
    // only a buffer of pure zeros is refused.
    const auto threshold = silenceThresholdDb > -100.0f ? std::pow (10.0f, silenceThresholdDb / 20.0f) : 0.0f;

    if (peakMagnitude (analysisBuffer) <= threshold)
        return "Buffer is too quiet";

    // Comes after the silence test, which has to see the level before any gain.
    normaliseToPeak (analysisBuffer, 3.0f);
    return {};
}

juce::String SampleFeatures::prepareAnalysisAudio (const juce::AudioBuffer<float>& source, double sampleRate, float silenceThresholdDb)
{
    const auto length = source.getNumSamples();
    const auto channels = std::min (source.getNumChannels(), 2);

    // Tested before anything divides by the rate or touches analysisBuffer, so a refusal here
    // leaves the previous preparation in place.
    if (length == 0 || channels == 0 || ! isUsableRate (sampleRate))
        return "No audio data";

    startPreparation (channels, (float) (length / sampleRate));

    if (sampleRate != analysisRate)
    {
        // A view of the first channels only, so that the source spreads them one to one.
        const juce::AudioBuffer<float> firstChannels (const_cast<float* const*> (source.getArrayOfReadPointers()), channels, length);
        audio::BufferAudioSource player (&firstChannels);
        resampleInto (player, channels, sampleRate, analysisBuffer);
    }
    else if (! source.hasBeenCleared())
    {
        // A source flagged as cleared skips this copy: analysisBuffer is already zero, and
        // finishPreparation then refuses it as too quiet.
        for (int channel = 0; channel < channels; ++channel)
            analysisBuffer.copyFrom (channel, 0, source, channel, 0, std::min (length, windowLength));
    }

    return finishPreparation (silenceThresholdDb);
}

juce::String SampleFeatures::prepareAnalysisAudio (const juce::File& file, float silenceThresholdDb)
{
    // Cleared before any return, so that a note about an earlier file cannot be taken for one
    // about this file.
    formatNote.clear();
    if (file.getFullPathName().isEmpty() || ! data::isRegularFile (file))
        return "File does not exist";

    juce::String refusal;
    auto reader = audio::createReaderByContent (formats, file, chosenExtensions, refusal, formatNote);
    // A refusal goes out as it is; a null reader without one is reported by the overload that
    // takes the reader.
    return refusal.isNotEmpty() ? refusal : prepareAnalysisAudio (std::move (reader), silenceThresholdDb);
}

juce::String SampleFeatures::prepareAnalysisAudio (std::unique_ptr<juce::AudioFormatReader> reader, float silenceThresholdDb)
{
    if (reader == nullptr || reader->numChannels == 0)
        return "Could not create an audio reader for the file.  File might be corrupt.";

    // Readers of our own format manager passed this already; one made elsewhere has not.
    if (const auto problem = audio::checkDecodedHeader (*reader); problem.isNotEmpty())
        return problem;

    const auto channels = (int) std::min (reader->numChannels, 2u);
    const auto fileRate = reader->sampleRate;
    startPreparation (channels, (float) ((double) reader->lengthInSamples / fileRate));

    if (fileRate != analysisRate)
    {
        // False leaves the reader with the unique_ptr, as it is still asked about read failures
        // after this source is gone.
        juce::AudioFormatReaderSource readerSource (reader.get(), false);
        resampleInto (readerSource, channels, fileRate, analysisBuffer);
    }
    else
    {
        // The minimum is taken in 64 bits, because the length of a long file may not fit an int;
        // after it the count does.
        const auto count = (int) std::min<juce::int64> (reader->lengthInSamples, windowLength);
        reader->read (&analysisBuffer, 0, count, 0, true, channels > 1);
    }

    // What a damaged file gave before its read stopped is no sound of its own.
    if (auto failure = audio::getReadFailure (*reader); failure.isNotEmpty())
        return failure;

    return finishPreparation (silenceThresholdDb);
}

// Zero unless the buffer is mono and filled, as before any preparation or after one that stopped
// with two channels. Otherwise one frame at sample 0 and one more for each full hop: three and a
// half hops give 4.
int SampleFeatures::getNumSpectrogramFrames() const noexcept
{
    if (analysisBuffer.getNumChannels() != 1 || analysisBuffer.getNumSamples() == 0)
        return 0;

    return 1 + analysisBuffer.getNumSamples() / hop;
}

SpectrogramRows SampleFeatures::computeSpectrogramDb() const
{
    const auto numRows = getNumSpectrogramFrames();

    if (numRows == 0)
        return {};

    const auto length = analysisBuffer.getNumSamples();
    const auto* signal = analysisBuffer.getReadPointer (0);
    // The method is const, yet it writes to the padded, frame and powers arrays behind this
    // pointer, so calls on one object must not overlap.
    auto& t = *transform;
    t.padded.resize ((size_t) (length + frameSize));

    // Only the ends are mirrored; the signal itself is copied as it is.
    const auto mirror = [&] (int from, int to)
    {
        for (int i = from; i < to; ++i)
            t.padded[(size_t) i] = signal[reflectIndex (i - padding, length)];
    };

    // The padding before the signal maps to indices -8192 to -1, where -1 reads sample 1: the
    // first sample is not repeated.
    mirror (0, padding);
    std::copy_n (signal, length, t.padded.begin() + padding);
    mirror (padding + length, (int) t.padded.size());

    SpectrogramRows rows ((size_t) numRows, std::vector<float> ((size_t) numBands));
    // A sine of amplitude A centred on a bin peaks at A * windowSum / 2, so this factor brings it
    // back to A.
    const auto scale = 2.0f / t.windowSum;
    auto loudest = 0.0f;

    for (int frame = 0; frame < numRows; ++frame)
    {
        // The last frame starts at or before sample length of the padded signal, so its frameSize
        // samples still fit.
        t.transformFrame (t.padded.data() + frame * hop);

        auto& row = rows[(size_t) frame];
        auto bandStart = 0;

        for (int band = 0; band < numBands; ++band)
        {
            const auto bandEnd = band < numBands - 1 ? bandEnds[(size_t) band] : lastBandEnd;
            const auto peak = std::sqrt (largestOf (t.powers.data() + bandStart, bandEnd - bandStart));
            row[(size_t) band] = peak * scale;
            loudest = std::max (loudest, row[(size_t) band]);
            bandStart = bandEnd;
        }
    }

    // Brings the loudest band to 0 dB, but with at most a gain of 100: a loudest level of 0.5 gets
    // gain 2, while 0.001 gets 100 and ends at -20 dB. The lower bound keeps an all-zero
    // spectrogram from dividing by zero.
    const auto gain = std::min (100.0f, 1.0f / std::max (1.0e-7f, loudest));

    for (auto& row : rows)
        for (auto& level : row)
        {
            const auto scaled = gain * level;
            level = std::max (floorDb, scaled > 0.0f ? 20.0f * std::log10 (scaled) : -100.0f);
        }

    return rows;
}

// Returns one mean level for each row, divided by the largest mean, then one last value for the
// dominant band: rows.size() + 1 numbers in all.
std::vector<double> SampleFeatures::computeBandFeatures (const SpectrogramRows& rows)
{
    if (rows.empty())
        return {};

    std::vector<double> features;
    features.reserve (rows.size() + 1);
    auto peakBandSum = 0;
    auto peakRows = 0;

    for (const auto& row : rows)
    {
        auto peak = 0.0f;
        auto peakBand = 0;
        auto sum = 0.0f;

        for (int band = 0; band < (int) row.size(); ++band)
        {
            // Maps floorDb to 0 and 0 dB to 1, which relies on floorDb being negative.
            const auto y = (row[(size_t) band] - floorDb) / -floorDb;
            sum += y;
            // Strictly greater, so the lower band wins a tie.
            if (y > peak)
            {
                peak = y;
                peakBand = band;
            }
        }

        // Only rows whose loudest band lies above the midpoint between the floor and 0 dB have a
        // say in the dominant band.
        if (peak > 0.5f)
        {
            peakBandSum += peakBand;
            ++peakRows;
        }

        features.push_back (row.empty() ? 0.0 : (double) (sum / (float) row.size()));
    }

    const auto largestMean = *std::max_element (features.begin(), features.end());

    // When every band sits at the floor the largest mean is 0, and the means stay 0 instead of
    // becoming NaN.
    for (auto& mean : features)
        mean = largestMean > 0.0 ? mean / largestMean : 0.0;

    // Peak bands 10 and 21 average 15.5, round to 16 and give 16 / 66, about 0.24. Without a loud
    // enough row the value is 0.
    const auto dominantBand = peakRows > 0 ? std::round ((float) peakBandSum / (float) peakRows) : 0.0f;
    features.push_back ((double) (dominantBand / (float) (numBands - 1)));
    return features;
}

// One pixel column for each row and one pixel line for each band. The width comes from the number
// of rows and the height from the first row; where a later row is shorter, the cleared image stays
// black.
juce::Image SampleFeatures::renderSpectrogramImage (const SpectrogramRows& rows)
{
    if (rows.empty() || rows.front().empty())
        return {};

    juce::ColourGradient gradient;
    gradient.addColour (0.0, juce::Colour (0xff000000));
    gradient.addColour (0.25, juce::Colour (0xff4f127b));
    gradient.addColour (0.5, juce::Colour (0xffb73779));
    gradient.addColour (0.75, juce::Colour (0xfffb8761));
    gradient.addColour (1.0, juce::Colour (0xffeeefb4));

    const auto width = (int) rows.size();
    const auto height = (int) rows.front().size();
    juce::Image image (juce::Image::RGB, width, height, true);

    for (int x = 0; x < width; ++x)
        for (int band = 0; band < std::min (height, (int) rows[(size_t) x].size()); ++band)
        {
            const auto position = juce::jlimit (0.0, 1.0, (double) (rows[(size_t) x][(size_t) band] - floorDb) / -floorDb);
            // Image lines count downwards, so the subtraction puts band 0 at the bottom.
            image.setPixelAt (x, height - 1 - band, gradient.getColourAtPosition (position));
        }

    return image;
}

void normaliseToPeak (juce::AudioBuffer<float>& buffer, float maximumGain)
{
    if (buffer.getNumSamples() == 0)
        return;

    const auto peak = peakMagnitude (buffer);
    if (peak > 0.0f)
        buffer.applyGain (std::min (maximumGain, 1.0f / peak));
}

// Reads two digits a byte. With an odd length the last digit stands alone as a low value: "abc"
// gives 0xab and 0x0c.
juce::MemoryBlock hexToBytes (const juce::String& text)
{
    juce::MemoryBlock bytes;
    for (int i = 0; i < text.length(); i += 2)
    {
        const auto value = (juce::uint8) text.substring (i, i + 2).getHexValue32();
        bytes.append (&value, 1);
    }
    return bytes;
}

// The first four bytes are the float's bits, lowest byte first: "0000803f" is 0x3f800000, or 1.0.
// Fewer than four bytes give 0, and further ones are ignored.
float hexToFloat (const juce::String& text)
{
    const auto bytes = hexToBytes (text);
    if (bytes.getSize() < 4)
        return 0.0f;

    return std::bit_cast<float> (juce::ByteOrder::littleEndianInt (bytes.getData()));
}

// Pairs each value with its index, largest first; equal values keep their input order. {0.2, 0.9,
// 0.2} gives indices 1, 0, 2. The values must hold no NaN, which would break the ordering the sort
// depends on.
std::vector<std::pair<int, float>> argsort (const std::vector<float>& values)
{
    std::vector<std::pair<int, float>> pairs;
    pairs.reserve (values.size());
    for (size_t i = 0; i < values.size(); ++i)
        pairs.emplace_back ((int) i, values[i]);

    std::stable_sort (pairs.begin(), pairs.end(), [] (const auto& a, const auto& b) { return a.second > b.second; });
    return pairs;
}
} // namespace analysis
