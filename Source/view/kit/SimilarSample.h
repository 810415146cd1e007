#pragma once

#include "data/CallbackList.h"
#include "view/toolkit/Tween.h"

#include <juce_gui_basics/juce_gui_basics.h>

namespace view
{
/** One tile of the similar-samples column: a square in the sample's colour that tries the map
    sample on the followed pad when clicked and can be dragged onto another pad. The centre
    tile (map sample index -1) stands for the pad's own sample and is not dragged. */
class SimilarSample : public juce::Component
{
public:
    SimilarSample (int mapSampleIndex, juce::Colour colour);
    ~SimilarSample() override;

    /** The square is 0.8 of the tile's shorter side times the scale. */
    void setScale (float newScale);
    void deselect();

    int getMapSampleIndex() const noexcept { return mapSampleIndex; }
    juce::Colour getTileColour() const noexcept { return tileColour; }
    bool isSelected() const noexcept { return selected; }
    float getScale() const noexcept { return scale; }
    juce::Rectangle<float> getSquare() const noexcept { return { squareX, squareY, squareW, squareH }; }

    /** Its place in the result list: -1 for the centre tile, 0.. for the neighbours. */
    int position = -1;

    /** What a pad receives when the tile is dropped on it. */
    juce::var getDragDescription() const;

    /** The tile's colours at its scale: the main fill and the hue-shifted one it is drawn in. */
    juce::Colour getScaledColour() const;
    juce::Colour getDrawnColour() const;

    data::CallbackList<const SimilarSample&> onClicked;

    void mouseEnter (const juce::MouseEvent& event) override;
    void mouseExit (const juce::MouseEvent& event) override;
    void mouseDrag (const juce::MouseEvent& event) override;
    void mouseUp (const juce::MouseEvent& event) override;
    void paint (juce::Graphics& g) override;
    void resized() override;

private:
    const int mapSampleIndex;
    const juce::Colour tileColour;
    bool selected = false;
    float scale = 1.0f;
    float squareX = 0.0f, squareY = 0.0f, squareW = 0.0f, squareH = 0.0f;
    Tween<float> hover { *this }, selection { *this }, flash { *this };

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (SimilarSample)
};
} // namespace view
