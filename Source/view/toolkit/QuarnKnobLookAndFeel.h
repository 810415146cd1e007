/*
 * Declares how the knobs are painted and what their owner may adjust. setKnobArea has to run
 * before the first paint and after a size change, because it sets the dial and its shadow.
 * drawRotarySlider then calls the two virtual methods for wedge and marker, which the range
 * variant overrides. Setters and public fields here do not trigger a repaint; the owning component
 * does that.
 */
#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace view
{
/** Draws a single-value dial: a translucent track, the value wedge from the arc origin, an
    origin marker, a baked shadow and the dial disc that leaves a 4-pixel ring visible. */
class QuarnKnobLookAndFeel : public juce::LookAndFeel_V4
{
public:
    using CustomDraw = std::function<void (juce::Graphics&, const juce::Rectangle<int>&, juce::Colour, float)>;

    // 216 and 504 degrees, clockwise from the top: a sweep of 288 degrees with a gap of 72 centred
    // at the bottom.
    static constexpr float startAngle = 1.2f * juce::MathConstants<float>::pi;
    static constexpr float endAngle = 2.8f * juce::MathConstants<float>::pi;

    QuarnKnobLookAndFeel();
    ~QuarnKnobLookAndFeel() override;

    void setKnobArea (juce::Rectangle<int> area);
    juce::Rectangle<int> getDial() const noexcept { return dial; }
    const juce::Image& getShadowImage() const noexcept { return shadowImage; }

    void drawRotarySlider (juce::Graphics& g, int x, int y, int width, int height, float sliderPos,
                           float rotaryStartAngle, float rotaryEndAngle, juce::Slider& slider) override;

    virtual void drawValueArc (juce::Graphics& g, const juce::Colour& colour, const juce::Rectangle<float>& bounds,
                               float sliderPos, float rotaryStartAngle, float rotaryEndAngle);
    virtual void drawValueMarker (juce::Graphics& g, juce::Colour colour, const juce::Rectangle<int>& bounds,
                                  float rotaryStartAngle, float rotaryEndAngle);

    // Fraction of the sweep, 0 to 1, where wedge and marker start; 0.5 is the top of the dial.
    float arcOrigin = 0.0f;
    // Replaces the plain disc on an enabled knob; it receives the dial's rectangle, the outline
    // colour after hover lightening, and the position.
    CustomDraw customDraw;

protected:
    static void fillPie (juce::Graphics& g, juce::Rectangle<float> bounds, float from, float to);

private:
    void rebuildShadow();

    juce::Rectangle<int> knobArea;
    juce::Rectangle<int> dial;
    float dialInset = 4.0f;
    // Stays invalid while the knob area is empty, and drawing then skips it.
    juce::Image shadowImage;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (QuarnKnobLookAndFeel)
};

/** The range variant: the wedge shows a range widened by 6 degrees each side; no marker. */
class QuarnRangedKnobLookAndFeel : public QuarnKnobLookAndFeel
{
public:
    // Takes fractions of the sweep; values outside 0 to 1 are kept as given and clamped when
    // drawn.
    void setRange (float start, float end) noexcept
    {
        rangeStart = start;
        rangeEnd = end;
    }

    float getRangeStart() const noexcept { return rangeStart; }
    float getRangeEnd() const noexcept { return rangeEnd; }

    void drawValueArc (juce::Graphics& g, const juce::Colour& colour, const juce::Rectangle<float>& bounds,
                       float sliderPos, float rotaryStartAngle, float rotaryEndAngle) override;
    void drawValueMarker (juce::Graphics&, juce::Colour, const juce::Rectangle<int>&, float, float) override {}

private:
    float rangeStart = 0.0f;
    float rangeEnd = 0.0f;
};
} // namespace view
