#pragma once

#include "data/CallbackList.h"

#include <juce_gui_basics/juce_gui_basics.h>

namespace model
{
class DrumKit;
class Map;
class Settings;
} // namespace model

namespace view
{
/** The map display. Until the drawing of the samples is built it shows what the map holds:
    its name, its number of samples and its state. */
class DataView : public juce::Component
{
public:
    DataView (model::Map& map, model::DrumKit& drumKit, model::Settings& settings);
    ~DataView() override;

    /** The lines shown: name, sample count, state. */
    juce::StringArray getSummary() const;

    bool keyPressed (const juce::KeyPress&) override { return false; }
    void paint (juce::Graphics& g) override;

private:
    void mapChanged();
    model::Map& map;
    data::CallbackHandles handles;
    const char ownerToken = 0;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (DataView)
};
} // namespace view
