#pragma once

#include "model/map/MapListModel.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

namespace view
{
/** The look of the map's sample list: the selected row's band, the colour square, the
    favourite star and the cell texts. Installed into the list model by the view that shows
    the list. */
class MapListCellPainter : public model::MapListModel::CellPainter
{
public:
    MapListCellPainter();
    ~MapListCellPainter() override;

    void paintRowBackground (juce::Graphics&, int width, int height, bool selected) override;
    void paintCell (juce::Graphics&, const model::MapListCell&, int width, int height, bool selected) override;

private:
    juce::Colour selectedBackground, textColour, selectedTextColour;
    std::unique_ptr<juce::Drawable> filledStar, outlineStar;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (MapListCellPainter)
};
} // namespace view
