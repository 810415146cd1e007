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
class CollapsibleFilterComponent;

/** The filter panel's frame: the line "Samples: F/T" over the four sections that narrow the
    map: keyword search, favourites, categories and the folder tree, which takes the rest.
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

    /** 0 keyword search, 1 favourites, 2 categories, 3 folder tree; null without a filter model. */
    CollapsibleFilterComponent* getSection (int index) const noexcept;

    void paint (juce::Graphics& g) override;
    void resized() override;

private:
    void updateCount();

    model::MapFilterModel* filterModel;
    juce::Label countLabel;
    std::unique_ptr<CollapsibleFilterComponent> keywordSection, favoritesSection, categoriesSection, folderTreeSection;
    data::CallbackHandles handles;
    const char ownerToken = 0;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (MapFilterView)
};
} // namespace view
