#pragma once

#include "view/toolkit/Tween.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

namespace view
{
/** Wave values in unit space (0 bottom, 0.5 centre, 1 top) for a phase in periods and an
    amplitude 0..1. Sine and triangle start at the centre and rise first. */
float lfoSineValue (float phase, float amplitude) noexcept;
float lfoTriangleValue (float phase, float amplitude) noexcept;
float lfoSquareValue (float phase, float amplitude) noexcept;
float lfoRampUpValue (float phase, float amplitude) noexcept;
float lfoRampDownValue (float phase, float amplitude) noexcept;
/** The random shapes draw one value per period from a seed made of the period's index, so
    the same period always looks the same, however often it is painted. */
float lfoRandomHoldValue (float phase, float amplitude) noexcept;
float lfoRandomSmoothValue (float phase, float amplitude) noexcept;

/** Draws an LFO wave across a window of beats, filled to the centre line, with a dot that
    follows the playhead. Takes no mouse input.

    The wave changes far less often than the playhead moves: it is drawn once into a picture,
    and a playhead step repaints only the dot's old and new places. */
class LFO_Display final : public juce::Component
{
public:
    enum ShapeMode
    {
        sine = 0,
        triangle,
        square,
        rampUp,
        rampDown,
        randomHold,
        randomSmooth
    };

    using ShapeFunction = float (*) (float, float) noexcept;

    LFO_Display();
    ~LFO_Display() override;

    void setColour (juce::Colour newColour);
    juce::Colour getColour() const noexcept { return colour; }
    void setShapeMode (int mode);
    int getShapeMode() const noexcept { return shapeMode; }
    void setCycles (float value, bool animate);
    float getCycles() const noexcept { return cycles; }
    void setAmplitude (float value, bool animate);
    float getAmplitude() const noexcept { return amplitude; }
    void setPhaseOffset (float value);
    float getPhaseOffset() const noexcept { return phaseOffset; }
    void setPlayheadPosition (float value);
    float getPlayheadPosition() const noexcept { return playheadPosition; }

    bool isAnimating() const noexcept { return cyclesTween.isRunning() || amplitudeTween.isRunning(); }

    /** False where no wave can be drawn: a period count that is not positive and finite, more
        than four periods per pixel, or a display under 5 px wide. Only the centre line shows then. */
    bool canDrawWave() const noexcept;

    juce::Path createSinePath() const;
    juce::Path createTrianglePath() const;
    /** Corners at the wave's jumps, for the square, ramp and sample-and-hold shapes. */
    juce::Path createSegmentedPath (ShapeFunction shape, float segmentsPerPeriod, bool linearSegments) const;
    juce::Path createSampledPath (ShapeFunction shape) const;

    /** The pixels the playhead dot touches; empty where no wave is drawn. */
    juce::Rectangle<int> getDotArea() const;

    void resized() override;
    void paint (juce::Graphics& g) override;

private:
    /** The function of the shape mode, or null for a mode without one. */
    ShapeFunction getShapeFunction() const noexcept;
    juce::Point<float> getDotCentre (ShapeFunction shape) const;
    void invalidateWave();
    void paintWave (juce::Graphics& g) const;
    void drawWave (juce::Graphics& g, const juce::Path& wave) const;
    void drawPlayheadDot (juce::Graphics& g, ShapeFunction shape) const;

    juce::Colour colour { 0xffffffff };
    int shapeMode = sine;
    float cycles = 1.0f;
    float amplitude = 1.0f;
    float phaseOffset = 0.0f;
    float playheadPosition = 0.0f;
    Tween<float> cyclesTween { *this }, amplitudeTween { *this };
    juce::AffineTransform transform;
    juce::Image wave;
    float waveScale = 0.0f;
    bool waveValid = false;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (LFO_Display)
};
} // namespace view
