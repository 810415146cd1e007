#pragma once

#include "data/CallbackList.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

namespace model
{
class MapFilterModel;
}

namespace view
{
class IconButton;
class LabelButton;

/** The "Favorites" section: a tick box that shows only the liked samples, and a button that
    resets every rating of the map after asking. */
class MapFilter_Favorites : public juce::Component
{
public:
    static constexpr int rowHeight = 24;
    static constexpr int iconSize = 16;

    explicit MapFilter_Favorites (model::MapFilterModel* model);
    ~MapFilter_Favorites() override;

    void applyFilter();
    void showResetDialog();
    /** Clears every liked and disliked rating of the map and tells the map which changed. */
    void resetFavourites();

    IconButton& getShowToggle() noexcept { return *showToggle; }
    IconButton& getResetButton() noexcept { return *resetButton; }

    void paint (juce::Graphics&) override {}
    void resized() override;

private:
    model::MapFilterModel* model;
    std::unique_ptr<IconButton> showToggle;
    std::unique_ptr<LabelButton> showCaption;
    std::unique_ptr<IconButton> resetButton;
    data::CallbackHandles handles, buttonHandles;
    const char ownerTag = 0;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (MapFilter_Favorites)
};
} // namespace view
