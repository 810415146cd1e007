/*
 * Fills itself with black at alpha 140 of 255, so the map stays visible beneath, and turns the
 * application's showAdvancedSamplePanel off when pressed.
 */
#include "MapOverlay.h"

#include "model/Application.h"

namespace view
{
namespace
{
constexpr juce::uint8 dimmingAlpha = 140;
}

MapOverlay::MapOverlay (model::Application& applicationToClose) : application (applicationToClose) {}

void MapOverlay::paint (juce::Graphics& g) { g.fillAll (juce::Colours::black.withAlpha (dimmingAlpha)); }

void MapOverlay::mouseDown (const juce::MouseEvent&) { application.showAdvancedSamplePanel.setValue (false, this); }
} // namespace view
