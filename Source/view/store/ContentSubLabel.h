#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace view
{
/** A group header of the store's grid: large text over a full-width bar. */
class ContentSubLabel : public juce::Component
{
public:
    explicit ContentSubLabel (const juce::String& text);

    juce::String getText() const { return label.getText(); }
    juce::Rectangle<float> getBarBounds() const { return bar.getRectangle().getBoundingBox(); }

    void resized() override;

private:
    juce::Label label;
    juce::DrawableRectangle bar;
};
} // namespace view
