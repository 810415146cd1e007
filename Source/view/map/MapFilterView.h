#pragma once

#include "data/CallbackList.h"

#include <juce_gui_basics/juce_gui_basics.h>

namespace model
{
class Map;
class MapFilterModel;
} // namespace model

namespace view
{
/** The filter panel's frame: the line "Samples: F/T" over the sections that narrow the map.
    Without a filter model (no analysed map open) it stays empty. */
class MapFilterView : public juce::Component
{
public:
    MapFilterView (model::Map& map, model::MapFilterModel* filterModel);
    ~MapFilterView() override;

    /** "Samples: 5,678", or "Samples: 1,234/5,678" while filters hide some. */
    static juce::String formatCount (juce::int64 filtered, juce::int64 total);
    /** Decimal with "," between groups of three digits: 1234567 gives 1,234,567. */
    static juce::String groupDigits (juce::int64 number);

    const juce::Label& getCountLabel() const noexcept { return countLabel; }

    void paint (juce::Graphics& g) override;
    void resized() override;

private:
    void updateCount();

    model::MapFilterModel* filterModel;
    juce::Label countLabel;
    data::CallbackHandles handles;
    const char ownerToken = 0;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (MapFilterView)
};
} // namespace view
