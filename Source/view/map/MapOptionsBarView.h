#pragma once

#include "data/CallbackList.h"
#include "view/toolkit/HelpItem.h"
#include "view/toolkit/Tween.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <array>

namespace data
{
class UndoManager;
}

namespace model
{
class DrumKit;
class Map;
} // namespace model

namespace view
{
class IconButton;
class LabelButton;
class MinimiseMaximiseIndicator;
class PanelHeader;

/** The bar over the map's right side: the open map's name, the "Trigger on Hover" toggle, the
    Earth, Galaxy and List mode buttons, and the "MAP FILTERS" header that shows or hides the
    filter panel, with a button that clears every filter. Everything it shows is a value of
    the open map or its filter model. */
class MapOptionsBarView : public juce::Component, public HelpItemSource
{
public:
    static constexpr int numModes = 3;

    MapOptionsBarView (model::Map& map, model::DrumKit& drumKit, data::UndoManager* undoManager);
    ~MapOptionsBarView() override;

    IconButton& getTriggerOnHoverButton() noexcept { return *triggerOnHoverButton; }
    IconButton& getModeButton (int mode) noexcept { return *modeButtons[(size_t) mode]; }
    IconButton& getClearFiltersButton() noexcept { return *clearFiltersButton; }
    PanelHeader& getFiltersHeader() noexcept { return *filtersHeader; }
    MinimiseMaximiseIndicator& getFiltersIndicator() noexcept { return *filtersIndicator; }
    const juce::Label& getMapNameLabel() const noexcept { return mapNameLabel; }

    void mouseDown (const juce::MouseEvent& event) override;
    void paint (juce::Graphics& g) override;
    void resized() override;
    std::vector<std::unique_ptr<HelpItem_Base>> getHelpItems() override;

private:
    void modeClicked (int mode);

    model::Map& map;
    juce::Label mapNameLabel;
    std::unique_ptr<IconButton> triggerOnHoverButton;
    std::array<std::unique_ptr<IconButton>, numModes> modeButtons;
    std::array<std::unique_ptr<LabelButton>, numModes> modeLabels;
    std::unique_ptr<PanelHeader> filtersHeader;
    std::unique_ptr<MinimiseMaximiseIndicator> filtersIndicator;
    std::unique_ptr<IconButton> clearFiltersButton;
    Tween<float> showHideTween { *this };
    data::CallbackHandles handles;
    const char ownerToken = 0;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (MapOptionsBarView)
};
} // namespace view
