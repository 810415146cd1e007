/*
 * Plays one note of a sample through a fixed chain: resampling, optional phase flip, low and high
 * pass filters, shape, fade and release envelopes, then level and pan. Parameters arrive through
 * parameterChanged(), which stores them and either recomputes what depends on them or marks it
 * dirty. For a note, setSample() comes first and start() second; start() turns the stored amounts,
 * the velocity and random draws into the offsets that hold for that note. process() then uses up
 * the start delay and hands the rest of each block to render(), while advanceReadPosition()
 * follows the resampler's position to find where the sample ends, which isFinished() reports.
 */
#include "support/ReferenceVoiceImpl.h"

#include "engine/QuarnSample.h"

#include <cmath>

namespace quarn_test
{
using engine::QuarnSample;
using engine::EnvelopePoint;

namespace
{
// These two limits span the logarithmic cutoff scale, and they are also where the filters switch
// off: a low pass at 22000 Hz or above and a high pass at 20 Hz or below are skipped.
constexpr double lowestFrequency = 20.0;
constexpr double highestFrequency = 22000.0;
// The level of a note whose velocity counts for nothing, so that velocity alone makes a note quiet
// but not silent.
constexpr double velocityLevelFloor = 0.063095734448019325; // 10^-1.2, -24 dB
// 1000 seconds. The cap keeps the conversion to an int sample count in range: at 192 kHz it gives
// 192 million samples.
constexpr double maxStartDelayMs = 1.0e6;

using Point = EnvelopePoint;

// Each point holds its type, position in samples, level and curve. The positions start at 0 and
// are filled in by updateShape(); the curves of points 0 and 2 follow the shapeCurve parameter.
constexpr ReferenceEnvelope<4>::Points shapeDefaults { { { Point::power, 0, 1.0f, 3.0f },
                                                      { Point::linear, 0, 1.0f, 1.0f },
                                                      { Point::power, 0, 1.0f, 3.0f },
                                                      { Point::linear, 0, 1.0f, 1.0f } } };

constexpr ReferenceEnvelope<4>::Points fadeDefaults { { { Point::power, 0, 1.0f, 1.0f },
                                                     { Point::linear, 0, 1.0f, 1.0f },
                                                     { Point::power, 0, 1.0f, 3.0f },
                                                     { Point::linear, 0, 1.0f, 1.0f } } };

constexpr ReferenceEnvelope<2>::Points releaseDefaults { { { Point::power, 0, 1.0f, 3.0f },
                                                        { Point::linear, 0, 1.0f, 1.0f } } };

// Clamping comes before the cast because converting a double outside the range of int is
// undefined. Negative values become 0, and so does NaN, since std::max keeps its first argument
// when the comparison fails.
int toSamples (double value)
{
    return (int) std::min (2147483647.0, std::max (0.0, value));
}

/** One step of the state-variable recurrence; returns {low, high}. */
inline std::pair<float, float> filterStep (float x, float& s1, float& s2, float g, float r2, float h) noexcept
{
    // Solves the implicit equation of the two integrators directly, with h as the precomputed
    // divisor. Each state must be read for band or low before it is overwritten, so the order of
    // these lines matters.
    const auto high = (x - s1 * r2 - s1 * g - s2) * h;
    const auto band = high * g + s1;
    s1 = high * g + band;
    const auto low = band * g + s2;
    s2 = band * g + low;
    return { low, high };
}

/** Keeps a decaying state from sinking into denormals. */
float flushTiny (float value) noexcept
{
    return std::abs (value) < 1.0e-15f ? 0.0f : value;
}
} // namespace

// Without a sample rate the old coefficients stay; prepareToPlay() computes them again once the
// rate is known. q must be above zero, since the damping r2 is its reciprocal.
void ReferenceVoiceImpl::StereoFilter::setCoefficients (float cutoff, float q, double sampleRate)
{
    if (sampleRate <= 0.0)
        return;

    // Held just below half the sample rate, where the tangent would run off to infinity.
    const auto fs = (float) sampleRate;
    // At 44100 Hz the cutoff is held at 21609 Hz, so even the top of the cutoff range, 22000 Hz,
    // gives a finite g.
    g = std::tan (juce::MathConstants<float>::pi * std::min (cutoff, 0.49f * fs) / fs);
    r2 = 1.0f / q;
    h = 1.0f / (1.0f + r2 * g + g * g);
}

// Filters the region in place. An inactive filter leaves the signal alone, and its state is
// carried through apart from the flushing of tiny values.
void ReferenceVoiceImpl::applyFilters (const audio::AudioBufferRegion& region)
{
    auto& buffer = *region.buffer;
    const auto stereo = buffer.getNumChannels() > 1;
    float scratchRight = 0.0f;
    auto* left = buffer.getWritePointer (0, region.startSample);
    auto* right = stereo ? buffer.getWritePointer (1, region.startSample) : &scratchRight;
    // For a mono buffer the stride of 0 makes every read and write of the right channel land on
    // scratchRight, so the loop needs no branch for the channel count.
    const auto rightStride = stereo ? 1 : 0;

    const auto useLowPass = lowPassActive;
    const auto useHighPass = highPassActive;
    const auto lg = lowPass.g, lr2 = lowPass.r2, lh = lowPass.h;
    const auto hg = highPass.g, hr2 = highPass.r2, hh = highPass.h;
    // The states are worked on as local copies and must be written back after the loop; otherwise
    // the next block would start from old values and click.
    auto lowL1 = lowPass.s1[0], lowL2 = lowPass.s2[0], lowR1 = lowPass.s1[1], lowR2 = lowPass.s2[1];
    auto highL1 = highPass.s1[0], highL2 = highPass.s2[0], highR1 = highPass.s1[1], highR2 = highPass.s2[1];

    // Both channels and both filters in one pass, so their recurrences run side by side.
    for (int i = 0; i < region.numSamples; ++i)
    {
        auto l = left[i];
        auto r = right[i * rightStride];

        if (useLowPass)
        {
            l = filterStep (l, lowL1, lowL2, lg, lr2, lh).first;
            r = filterStep (r, lowR1, lowR2, lg, lr2, lh).first;
        }

        if (useHighPass)
        {
            // The high pass takes the output of the low pass when both are active, so together
            // they leave a band.
            l = filterStep (l, highL1, highL2, hg, hr2, hh).second;
            r = filterStep (r, highR1, highR2, hg, hr2, hh).second;
        }

        left[i] = l;
        right[i * rightStride] = r;
    }

    // Flushing once per block is enough to stop a silent input from leaving the states decaying
    // for long.
    lowPass.s1 = { flushTiny (lowL1), flushTiny (lowR1) };
    lowPass.s2 = { flushTiny (lowL2), flushTiny (lowR2) };
    highPass.s1 = { flushTiny (highL1), flushTiny (highR1) };
    highPass.s2 = { flushTiny (highL2), flushTiny (highR2) };
}

ReferenceVoiceImpl::ReferenceVoiceImpl()
    : shapeTemplate (shapeDefaults),
      releaseTemplate (releaseDefaults),
      fadeTemplate (fadeDefaults)
{
    shapeEnvelope.setPoints (shapeTemplate);
    fadeEnvelope.setPoints (fadeTemplate);
    releaseEnvelope.setPoints (releaseTemplate);
}

ReferenceVoiceImpl::~ReferenceVoiceImpl()
{
    // Takes the voice off the sample's listeners, so that a sample that lives longer does not call
    // a destroyed voice.
    reset();
}

// Maps a cutoff to 0..1 on a logarithmic scale, where equal steps are equal musical intervals:
// about 663 Hz, the geometric mean of the limits, gives 0.5. The early returns also keep zero and
// negative values away from the logarithm.
double ReferenceVoiceImpl::normaliseFrequency (double frequency)
{
    if (frequency <= lowestFrequency)
        return 0.0;

    if (frequency >= highestFrequency)
        return 1.0;

    return (std::log (frequency) - std::log (lowestFrequency)) / (std::log (highestFrequency) - std::log (lowestFrequency));
}

double ReferenceVoiceImpl::denormaliseFrequency (double normalised)
{
    const auto frequency = std::exp (std::log (lowestFrequency)
                                     + (std::log (highestFrequency) - std::log (lowestFrequency)) * normalised);
    // The exponential can land slightly outside the limits through rounding, even for an input of
    // exactly 0 or 1.
    return juce::jlimit (lowestFrequency, highestFrequency, frequency);
}

// Either sign gives a result that rises with velocity. At velocity 0.25 an amount of 12 gives 3,
// while -12 gives -9; a positive amount has no effect at velocity 0 and a negative one has none at
// velocity 1.
double ReferenceVoiceImpl::velocityAmount (double amount, double velocity) const
{
    return amount >= 0.0 ? amount * velocity : amount * (1.0 - velocity);
}

float ReferenceVoiceImpl::getLevel() const noexcept
{
    return gain * velocityLevel * (muted ? 0.0f : 1.0f) * headroom;
}

void ReferenceVoiceImpl::setLowPass (float cutoff)
{
    lowPassCutoff = cutoff;
    // Active is decided by the cutoff alone, so moving the cutoff to the open end of the range
    // takes the filter out of render().
    lowPassActive = cutoff < (float) highestFrequency;
    lowPass.setCoefficients (cutoff, resonance, sampleRate);
}

void ReferenceVoiceImpl::setHighPass (float cutoff)
{
    highPassCutoff = cutoff;
    highPassActive = cutoff > (float) lowestFrequency;
    highPass.setCoefficients (cutoff, resonance, sampleRate);
}

// Recomputes both filters after a change of resonance or sample rate, without touching the active
// flags. A negative cutoff falls back to the open end of its filter's range.
void ReferenceVoiceImpl::updateFilterCoefficients()
{
    lowPass.setCoefficients (lowPassCutoff < 0.0f ? (float) highestFrequency : lowPassCutoff, resonance, sampleRate);
    highPass.setCoefficients (highPassCutoff < 0.0f ? (float) lowestFrequency : highPassCutoff, resonance, sampleRate);
}

// Sets how many sample frames the resampler reads per output sample. A 44100 Hz sample played at
// 48000 Hz gives 0.91875, and 12 semitones up double that to 1.8375. Pitch is in semitones and
// pitchFine in hundredths of one.
void ReferenceVoiceImpl::updatePitch()
{
    auto speed = 1.0;
    const auto sampleRateOfSample = source.getSampleRate();

    if (sampleRateOfSample > 0.0 && sampleRate > 0.0 && sampleRateOfSample != sampleRate)
        speed = sampleRateOfSample / sampleRate;

    // With snap on, velocity moves the pitch in whole semitones only; the random and fine offsets
    // stay continuous.
    const auto velocityOffset = velocityPitchSnap ? std::round (velocityPitchOffset) : velocityPitchOffset;
    const auto offset = pitchFine / 100.0 + pitch + randomPitchOffset + velocityOffset;

    resamplingRatio = std::min (maxResamplingRatio, std::pow (2.0, offset / 12.0) * speed);
    resampler.setResamplingRatio (resamplingRatio);
    // Fade and release positions are counted in output samples and divided by this ratio, so a new
    // ratio makes both out of date.
    fadeDirty = true;
    releaseDirty = true;
}

void ReferenceVoiceImpl::updatePan()
{
    const auto theta = (float) (pan + randomPanOffset + 0.5 * velocityPanOffset) * juce::MathConstants<float>::halfPi;
    leftGain = std::cos (theta);
    rightGain = std::sin (theta);
}

// Turns the shape amount into envelope points: below 0.5 a decay, above it an attack, and at
// exactly 0.5 no envelope at all. Only the template changes here; start() hands it to the
// envelope, so a sounding note keeps its points.
void ReferenceVoiceImpl::updateShape()
{
    const auto amount = juce::jlimit (0.0, 1.0, 0.5 * velocityShapeOffset + shape + randomShapeOffset);
    const auto fs = sampleRate;

    if (amount < 0.5)
    {
        // Full level for 20 ms, then a decay to silence.
        shapeTemplate[0].position = 0;
        shapeTemplate[0].level = 1.0f;
        shapeTemplate[1].position = 0;
        shapeTemplate[1].level = 1.0f;
        shapeTemplate[2].position = (int) (0.02 * fs);
        shapeTemplate[2].level = 1.0f;
        // The decay ends between 0.05 s at amount 0 and nearly 1.5 s just below 0.5. An amount of
        // 0.25 gives 0.775 s, which is 37200 samples at 48 kHz.
        shapeTemplate[3].position = (int) ((std::min (amount, 0.5) * 2.0 * 1.45 + 0.05) * fs);
        shapeTemplate[3].level = 0.0f;
    }
    else if (amount > 0.5)
    {
        // An attack of up to 0.2 s, then full level.
        const auto attack = (int) ((amount - 0.5) * 2.0 * 0.2 * fs);
        shapeTemplate[0].position = 0;
        shapeTemplate[0].level = 0.0f;

        for (size_t i = 1; i < 4; ++i)
        {
            // The last three points share one position, so the level stays at 1 once the attack is
            // over. An amount of 0.75 gives 0.1 s, or 4800 samples at 48 kHz.
            shapeTemplate[i].position = attack;
            shapeTemplate[i].level = 1.0f;
        }
    }

    shapeActive = amount != 0.5;
}

void ReferenceVoiceImpl::updateFadeEnvelope()
{
    if (sampleRate != 0.0 && fadeDirty)
    {
        // Output samples per second of sample time.
        const auto rate = sampleRate / resamplingRatio;
        // Positions count from sampleStart because the envelope is rewound when the note starts
        // there. A fade that would end before the start is clamped to 0 and drops out.
        const auto fadeIn = toSamples (std::max (0.0, fadeInEnd - sampleStart) * rate);
        const auto fadeOut = toSamples (std::max (0.0, fadeOutStart - sampleStart) * rate);
        const auto end = toSamples (std::max (0.0, sampleEnd - sampleStart) * rate);

        fadeTemplate[0].position = 0;
        fadeTemplate[0].level = 0.0f;
        fadeTemplate[1].position = fadeIn;
        fadeTemplate[1].level = 1.0f;
        fadeTemplate[2].position = fadeOut;
        fadeTemplate[2].level = 1.0f;
        fadeTemplate[3].position = end;
        fadeTemplate[3].level = 0.0f;

        fadeEnvelope.setPoints (fadeTemplate);
        fadeEnvelope.rewind();
        fadeDirty = false;
        // With no fade-in and a fade-out that begins at the end there is nothing to shape, so
        // render() skips the envelope.
        fadeActive = fadeIn > 0 || fadeOut < end;
    }
    else
    {
        fadeActive = false;
    }
}

void ReferenceVoiceImpl::updateReleaseEnvelope()
{
    if (sampleRate != 0.0 && releaseDirty)
    {
        releaseTemplate[1].position = toSamples (releaseTime * sampleRate / resamplingRatio);
        releaseTemplate[1].level = 0.0f;
        releaseDirty = false;
    }

    // Done even when nothing is dirty: isFinished() compares the envelope's position with its last
    // point, so a position left from the previous note would end the new one at once.
    releaseEnvelope.setPoints (releaseTemplate);
    releaseEnvelope.rewind();
}

// Gain, mute, pan, pitch, filter and phase changes reach a sounding note. Envelope points, start
// position and the random and velocity amounts are only read by start(), so they wait for the next
// note. Unknown ids are ignored.
void ReferenceVoiceImpl::parameterChanged (int id, double value)
{
    switch (id)
    {
        // Squared for a finer control at low levels: 0.5 gives a factor of 0.25, about -12 dB.
        case QuarnSample::gain:             gain = (float) (value * value); break;
        case QuarnSample::mute:             muted = value > 0.5; break;
        case QuarnSample::pan:              pan = value; updatePan(); break;
        case QuarnSample::pitch:            pitch = (float) value; updatePitch(); break;
        case QuarnSample::pitchFine:        pitchFine = (float) value; updatePitch(); break;
        case QuarnSample::lowPassCutoff:    setLowPass ((float) value); break;
        case QuarnSample::highPassCutoff:   setHighPass ((float) value); break;
        case QuarnSample::filterResonance:  resonance = (float) value; updateFilterCoefficients(); break;
        case QuarnSample::shape:            shape = (float) value; updateShape(); break;
        case QuarnSample::shapeCurve:
        {
            // The two halves meet at an exponent of 1 for value 0. A value of 1 gives 4 and -1
            // gives 1/4, so opposite values bend the curve by reciprocal exponents.
            const auto exponent = (float) (value >= 0.0 ? 3.0 * value + 1.0 : 1.0 / (1.0 - 3.0 * value));
            shapeTemplate[0].curve = exponent;
            shapeTemplate[2].curve = exponent;
            break;
        }
        case QuarnSample::fixedVelocity:    fixedVelocity = value > 0.5; break;
        case QuarnSample::phaseFlip:        phaseFlipOn = value > 0.5; phaseFlip.setEnabled (phaseFlipOn); break;
        case QuarnSample::gateMode:         gateMode = value == 1.0; break;
        case QuarnSample::release:          releaseTime = value; releaseDirty = true; break;
        case QuarnSample::sampleStart:      sampleStart = value; fadeDirty = true; break;
        case QuarnSample::fadeInEnd:        fadeInEnd = value; fadeDirty = true; break;
        case QuarnSample::fadeOutStart:     fadeOutStart = value; fadeDirty = true; break;
        case QuarnSample::sampleEnd:        sampleEnd = value; fadeDirty = true; break;
        case QuarnSample::randomVelocity:   randomVelocityAmount = value; break;
        case QuarnSample::randomShape:      randomShapeAmount = value; break;
        case QuarnSample::randomPitch:      randomPitchAmount = value; break;
        case QuarnSample::randomFilter:     randomFilterAmount = value; break;
        case QuarnSample::randomTime:       randomTimeAmount = value; break;
        case QuarnSample::randomPan:        randomPanAmount = value; break;
        case QuarnSample::randomPanMirror:  randomPanMirror = value >= 0.5; break;
        case QuarnSample::velocityToGain:   velocityToGain = value; break;
        case QuarnSample::velocityToPan:    velocityToPan = value; break;
        case QuarnSample::velocityToShape:  velocityToShape = value; break;
        case QuarnSample::velocityToFilter: velocityToFilter = value; break;
        case QuarnSample::velocityToPitch:  velocityToPitch = value; break;
        case QuarnSample::velocityPitchSnap: velocityPitchSnap = value > 0.5; break;
        case QuarnSample::velocityToTime:   velocityToTime = value; break;
        default: break;
    }
}

void ReferenceVoiceImpl::prepareToPlay (int newBlockSize, double newSampleRate)
{
    audio::Voice::Impl::prepareToPlay (newBlockSize, newSampleRate);

    // Sized once for the fastest ratio, so that pitching up never makes the resampler
    // reallocate on the audio thread.
    resampler.setResamplingRatio (maxResamplingRatio);
    resampler.prepareToPlay (newBlockSize, newSampleRate);
    resampler.setResamplingRatio (resamplingRatio);

    // The coefficients depend on the sample rate, so this has to follow the base class call.
    updateFilterCoefficients();
    lowPass.reset();
    highPass.reset();

    phaseFlip.prepareToPlay (newBlockSize, newSampleRate);
    shapeEnvelope.prepareToPlay (newBlockSize, newSampleRate);
    fadeEnvelope.prepareToPlay (newBlockSize, newSampleRate);
    releaseEnvelope.prepareToPlay (newBlockSize, newSampleRate);
    // The envelope positions are sample counts and no longer fit if the rate has changed.
    fadeDirty = true;
    releaseDirty = true;
}

void ReferenceVoiceImpl::releaseResources()
{
    audio::Voice::Impl::releaseResources();
    source.releaseResources();
    resampler.releaseResources();
    lowPass.reset();
    highPass.reset();
    phaseFlip.releaseResources();
}

// Clears the resampler and filter history so that nothing of the previous sample sounds in the
// next. It also ends a release in progress, which start() does not do, so a voice that was
// released needs this call before its next note.
void ReferenceVoiceImpl::setSample (audio::SampleBase* newSample)
{
    sample = newSample;
    source.setSample (newSample);
    resampler.flushBuffers();
    lowPass.reset();
    highPass.reset();

    if (sampleRate > 0.0)
    {
        if (const auto* quarnSample = dynamic_cast<const QuarnSample*> (newSample))
        {
            const auto length = quarnSample->getLengthInSamples();
            fadeTemplate[2] = { Point::power, length, 1.0f, fadeTemplate[2].curve };
            fadeTemplate[3] = { Point::linear, length, 0.0f, fadeTemplate[3].curve };
        }
    }

    releaseActive = false;
}

// Fixes everything that velocity and chance decide for this note. Several random draws happen only
// when their amount is set, so reordering the steps, or adding a draw, changes which random value
// the later ones receive.
void ReferenceVoiceImpl::start (int, double velocity)
{
    started = true;

    const auto sampleRateOfSample = source.getSampleRate();
    // The start time is in seconds of the sample, so it is converted with the sample's own rate:
    // 0.5 s at 44100 Hz is frame 22050. framesUsed counts on from here.
    readStart = sampleStart > 0.0 && sampleRate > 0.0 ? (int) (sampleRateOfSample * sampleStart) : 0;
    source.setPosition (readStart);
    framesUsed = 0;
    subSampleOffset = 0.0;
    outputEnded = false;

    // Shape.
    randomShapeOffset = randomShapeAmount > 0.0 ? nextRandom() * randomShapeAmount : 0.0;
    velocityShapeOffset = velocityToShape > 0.0 ? velocityToShape * velocity
                        : velocityToShape < 0.0 ? (1.0 - velocity) * velocityToShape
                                                : 0.0;
    updateShape();
    shapeEnvelope.setPoints (shapeTemplate);
    shapeEnvelope.rewind();

    // Level.
    auto x = 1.0;

    // velocityToGain blends between a constant 1 and the velocity itself: 0.4 at velocity 0.5
    // gives 0.8.
    if (! fixedVelocity)
        x = velocityToGain < 1.0 ? 1.0 - velocityToGain + velocityToGain * velocity : velocity;

    if (randomVelocityAmount > 0.0)
        x += 2.0 * (nextRandom() - 1.0) * randomVelocityAmount;

    // A square curve above the floor: x = 0.5 gives about 0.297. Negative x is caught first, since
    // squaring it would make the note louder again.
    velocityLevel = (float) (x < 0.0    ? velocityLevelFloor
                             : x >= 1.0 ? 1.0
                                        : velocityLevelFloor + (1.0 - velocityLevelFloor) * x * x);

    // Start delay.
    startDelay = 0;

    if (velocityToTime != 0.0 || randomTimeAmount > 0.0)
    {
        // Positive amounts delay hard notes and negative ones soft notes. With -40 ms and velocity
        // 0.25 the delay is 30 ms, or 1440 samples at 48 kHz.
        const auto velocityMs = velocityToTime >= 0.0 ? velocityToTime * velocity : -velocityToTime * (1.0 - velocity);
        const auto ms = std::min (maxStartDelayMs, nextRandom() * randomTimeAmount + velocityMs);
        startDelay = std::max (0, (int) (ms / 1000.0 * sampleRate));
    }

    // Pitch.
    randomPitchOffset = randomPitchAmount > 0.0 ? (2.0 * nextRandom() - 1.0) * randomPitchAmount : 0.0;
    velocityPitchOffset = velocityAmount (velocityToPitch, velocity);
    updatePitch();

    // Pan.
    randomPanOffset = 0.0;

    if (randomPanAmount > 0.0)
    {
        randomPanOffset = (2.0 * nextRandom() - 1.0) * randomPanAmount * 0.5;

        // Half of the notes move to the other side: subtracting twice the distance from the centre
        // turns a pan of 0.8 into 0.2, with the random offset kept on top.
        if (randomPanMirror && random.nextBool())
            randomPanOffset -= 2.0 * (pan - 0.5);
    }

    velocityPanOffset = velocityAmount (velocityToPan, velocity);
    updatePan();

    // Filters.
    if (randomFilterAmount > 0.0 || velocityToFilter != 0.0)
    {
        // Both are switched on so that the offset below is applied even to a filter that was fully
        // open; setLowPass() and setHighPass() then switch off whichever still ends up open.
        lowPassActive = true;
        highPassActive = true;
    }

    if (lowPassActive || highPassActive)
    {
        // One offset moves both cutoffs on the logarithmic scale, so they shift by the same
        // interval unless a limit stops them. An offset of 0.1 about doubles the frequency.
        const auto offset = (2.0 * nextRandom() - 1.0) * randomFilterAmount + velocityAmount (velocityToFilter, velocity);

        if (lowPassActive)
            setLowPass ((float) denormaliseFrequency (juce::jlimit (0.0, 1.0, normaliseFrequency (lowPassCutoff) + offset)));

        if (highPassActive)
            setHighPass ((float) denormaliseFrequency (juce::jlimit (0.0, 1.0, normaliseFrequency (highPassCutoff) + offset)));
    }

    // These must follow updatePitch(), which sets the ratio they divide by and marks both as
    // dirty, so that each note gets fresh points.
    updateFadeEnvelope();
    updateReleaseEnvelope();
}

// Outside gate mode the note ignores this and plays to the end of the sample. In gate mode it only
// starts the release; a second call starts that release over.
void ReferenceVoiceImpl::noteOff (int)
{
    if (! gateMode)
        return;

    releaseActive = true;
    releaseEnvelope.rewind();
}

bool ReferenceVoiceImpl::isFinished() const
{
    if (! started || sample == nullptr)
        return true;

    if (outputEnded)
        return true;

    // The release envelope is processed only once noteOff() has made it active, so a held note
    // does not end here.
    return gateMode && releaseEnvelope.getPosition() > releaseEnvelope.getPoints()[1].position;
}

void ReferenceVoiceImpl::reset()
{
    if (sample != nullptr)
        sample->removeParameterListener (this);

    sample = nullptr;
    source.setSample (nullptr);
    started = false;
}

// Spends the start delay first, across blocks if needed. With a delay of 700 and blocks of 512
// samples, the first block is silent, and the second has 188 silent samples and 324 rendered ones.
// Nothing else moves on during the delay, so a release begun in it waits for the sound.
void ReferenceVoiceImpl::process (const audio::AudioBufferRegion& region, const TransportSnapshot* position)
{
    if (sample == nullptr)
    {
        region.buffer->clear (region.startSample, region.numSamples);
        return;
    }

    if (startDelay >= region.numSamples)
    {
        region.buffer->clear (region.startSample, region.numSamples);
        startDelay -= region.numSamples;
        return;
    }

    if (startDelay > 0)
    {
        region.buffer->clear (region.startSample, startDelay);
        const audio::AudioBufferRegion rest { region.buffer, region.startSample + startDelay, region.numSamples - startDelay };
        startDelay = 0;
        render (rest, position);
        return;
    }

    render (region, position);
}

// Expects a sample to be set, as process() has checked. The envelopes come after the filters, so
// they also shape what the filters let ring on.
void ReferenceVoiceImpl::render (const audio::AudioBufferRegion& region, const TransportSnapshot* position)
{
    resampler.getNextAudioBlock (juce::AudioSourceChannelInfo (region.buffer, region.startSample, region.numSamples));

    if (phaseFlipOn)
        phaseFlip.process (region, position);

    if (lowPassActive || highPassActive)
        applyFilters (region);

    if (shapeActive)
        shapeEnvelope.process (region, position);

    if (fadeActive)
        fadeEnvelope.process (region, position);

    if (releaseActive)
        releaseEnvelope.process (region, position);

    const auto level = getLevel();
    region.buffer->applyGain (0, region.startSample, region.numSamples, level * leftGain);

    if (region.buffer->getNumChannels() > 1)
        region.buffer->applyGain (1, region.startSample, region.numSamples, level * rightGain);

    // The resampler fills the whole block even when the sample ends inside it, so the part after
    // the end is cleared here.
    const auto sounding = advanceReadPosition (region.numSamples);

    if (sounding < region.numSamples)
        region.buffer->clear (region.startSample + sounding, region.numSamples - sounding);
}

// Must be called once for each rendered block with the same length, or the position drifts from
// the resampler's. Once the end has been found it returns 0 and later blocks are cleared whole.
int ReferenceVoiceImpl::advanceReadPosition (int numSamples)
{
    if (outputEnded)
        return 0;

    // Steps through the frames exactly as the resampler does; returns how many output
    // samples were rendered before the read position passed the end of the sample.
    const auto step = [this] (int& frames, double& offset)
    {
        // Adds the ratio step by step instead of multiplying, so that rounding builds up the same
        // way. At a ratio of 1.5, two steps from 0 move on by 1 and then 2 frames and leave an
        // offset of 0.
        offset += resamplingRatio;

        while (offset >= 1.0)
        {
            ++frames;
            offset -= 1.0;
        }
    };

    // The first pass works on copies, so that if the end lies in this block the second pass can
    // start again from the untouched members.
    auto frames = framesUsed;
    auto offset = subSampleOffset;

    for (int i = 0; i < numSamples; ++i)
        step (frames, offset);

    // The end is only searched for in the block where it falls.
    if (! sample->isFinished (readStart + frames))
    {
        framesUsed = frames;
        subSampleOffset = offset;
        return numSamples;
    }

    for (int i = 0; i < numSamples; ++i)
    {
        step (framesUsed, subSampleOffset);

        if (sample->isFinished (readStart + framesUsed))
        {
            outputEnded = true;
            // The output sample whose step passes the end still counts as sounding, hence the + 1.
            return i + 1;
        }
    }

    return numSamples;
}
} // namespace quarn_test
