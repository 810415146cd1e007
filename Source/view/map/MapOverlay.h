#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace model
{
class Application;
}

namespace view
{
/** Dims the map while the sample details panel is open; a click on it closes that panel. */
class MapOverlay : public juce::Component
{
public:
    explicit MapOverlay (model::Application& application);

    void paint (juce::Graphics& g) override;
    void mouseDown (const juce::MouseEvent& event) override;

private:
    model::Application& application;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (MapOverlay)
};
} // namespace view
