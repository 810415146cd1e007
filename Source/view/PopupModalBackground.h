#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace view
{
/** A dark layer over the whole root view, under the pop-ups, that catches clicks outside them. */
class PopupModalBackground : public juce::Component
{
public:
    PopupModalBackground();

    std::function<void()> onClick;

    void mouseDown (const juce::MouseEvent& event) override;
    void paint (juce::Graphics& g) override;
};
} // namespace view
