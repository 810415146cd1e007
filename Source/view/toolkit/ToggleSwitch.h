/*
 * Declares a switch that separates its state, an int, from its position, a tween value between 0
 * and 1. Its owner can drive it with setState() or bind it to a data value, and a converter pair
 * translates between the two. Radii, component size and tween value together determine the track
 * and thumb rectangles.
 */
#pragma once

#include "HoverDetector.h"
#include "TooltipSource.h"
#include "Tween.h"

namespace data
{
class DataValue;
}

namespace view
{
/** The two-state slide switch: a rounded track blending from the off to the on colour and
    a round thumb sliding with an eased animation. A click toggles, a vertical drag sets;
    it can follow and write a data value through two converters. */
class ToggleSwitch : public juce::Component, public TooltipSource
{
public:
    static constexpr int horizontal = 0;
    static constexpr int vertical = 1;

    ToggleSwitch (int orientation, const juce::String& tooltip);
    ~ToggleSwitch() override;

    void setColours (juce::Colour off, juce::Colour on, juce::Colour thumb, const juce::DropShadow& shadow);
    void setColours (juce::Colour track, juce::Colour thumb, const juce::DropShadow& shadow);
    void setLabels (const juce::String& on, const juce::String& off);
    void setLabelFont (const juce::Font& font);
    void setThumbRange (float newTrackRadius, float newThumbRadius);

    // immediate skips the slide; notify writes the new state to the bound value, if there is one.
    void setState (int newState, bool immediate, bool notify);
    int getState() const noexcept { return state; }

    // fromValue should return 0 or 1, since a click computes 1 - state. The value is not owned.
    void attachToDataValue (data::DataValue* value, std::function<int (juce::var&)> fromValue,
                            std::function<juce::var (int)> toValue);
    void attachToBoolValue (data::DataValue* value);

    juce::Rectangle<float> getTrack() const noexcept { return track; }
    juce::Rectangle<float> getThumb() const noexcept { return thumb; }
    // Raw animation progress without easing, so it is not proportional to the thumb's place.
    float getPosition() const noexcept { return tween.getValue(); }

    void mouseDown (const juce::MouseEvent& event) override;
    void mouseDrag (const juce::MouseEvent& event) override;
    void mouseUp (const juce::MouseEvent& event) override;
    void enablementChanged() override;
    HoverDetector& getHoverDetector() noexcept { return hoverDetector; }

    void paint (juce::Graphics& g) override;
    void resized() override;

    static constexpr float slideSpeed = 5.0f;

private:
    void layoutThumb();
    void slideTo (int target);

    int orientation;
    juce::Colour offColour { 0xff555555 };
    juce::Colour onColour { 0xff555555 };
    juce::Colour thumbColour { 0xffd3d3d3 };
    juce::DropShadow thumbShadow { juce::Colour (0x90000000), 4, { 0, 0 } };
    juce::String onText, offText;
    juce::Font labelFont;
    int state = 0;
    HoverDetector hoverDetector { *this };
    float thumbRadius = 20.0f;
    float trackRadius = 10.0f;
    // Set once a drag passes the threshold, and cleared by the next mouseDown().
    bool dragged = false;
    juce::Rectangle<float> track, thumb;
    juce::Path thumbPath;
    Tween<float> tween { *this };
    // Not owned, and may dangle after the value is destroyed, so setState() checks the
    // subscription before using it.
    data::DataValue* boundValue = nullptr;
    std::function<juce::var (int)> toValue;
    std::function<int (juce::var&)> fromValue;
    // Declared after the tween and converters, so the subscriptions are destroyed before them.
    data::CallbackHandles hoverHandles, valueHandles;
    // Its address, distinct for each switch, is what identifies the owner; the content is not
    // used.
    const char ownerTag = 0;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ToggleSwitch)
};
} // namespace view
