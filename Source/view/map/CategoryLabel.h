#pragma once

#include "view/toolkit/Tween.h"

#include <juce_gui_basics/juce_gui_basics.h>

namespace view
{
/** One drum category's name written large at its place on the map display. It grows with the
    zoom and the size of its category, fades while the mouse is over it so the samples under
    it stay reachable, and dims when the filters leave nothing of its category. Clicks go
    through to the display, which does all hit testing. It paints nothing itself: the display
    stamps its letters into its frame, and its repaints make the display draw it again. */
class CategoryLabel final : public juce::Component
{
public:
    /** The map's default zoom: a zoom factor of 1 means the map is shown at this zoom. */
    static constexpr float defaultZoom = 0.01f;
    static constexpr float fontHeight = 20.0f;
    /** Seconds⁻¹: a full fade takes 0.2 s. */
    static constexpr float fadeSpeed = 5.0f;

    CategoryLabel (int categoryId, const juce::String& labelText, juce::Point<float> mapPosition, int sampleCount,
                   float mapScale);

    /** Sizes the label for a zoom relative to the default zoom; keeps its top-left corner. */
    void setZoomFactor (float factor);
    void setHovered (bool shouldBeHovered);
    void setDimmed (bool shouldBeDimmed);

    int getCategory() const noexcept { return categoryId; }
    juce::Point<float> getPosition() const noexcept { return mapPosition; }
    const juce::String& getText() const noexcept { return labelText; }
    float getTextSize() const noexcept { return textSize; }
    float getFade() const noexcept { return hoverFade.getValue(); }
    bool isHovered() const noexcept { return hovered; }
    bool isDimmed() const noexcept { return dimmed; }
    /** The letters at the label's size, placed in its bounds. */
    const juce::Path& getPath() const noexcept { return drawPath; }
    /** The colour its letters are filled with now: transparent while faded out. */
    juce::Colour getColour() const;

    void resized() override {}

private:
    const int categoryId;
    const juce::String labelText;
    const juce::Point<float> mapPosition;
    const int sampleCount;
    const float mapScale;
    juce::Path textPath, drawPath;
    float textWidth = 0.0f;
    float textSize = -1.0f;
    float lastZoomFactor = -1.0f;
    Tween<float> hoverFade { *this };
    bool hovered = false;
    bool dimmed = false;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (CategoryLabel)
};
} // namespace view
