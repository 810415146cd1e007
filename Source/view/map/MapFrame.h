#pragma once

#include "view/map/MapCells.h"
#include "view/map/MapFraming.h"
#include "view/map/MapLettering.h"
#include "view/map/MapScaledTiles.h"
#include "view/map/MapStamps.h"

#include <juce_graphics/juce_graphics.h>

#include <vector>

namespace view
{
/** The picture of the map display below its marks: the grid of cells and the framing they
    were laid out at, the background with its watermark, the category labels' letters, and
    the frame composed from them, kept until something changes. It knows no component and no
    model; the display fills its cells and its labels' runs. Owned by the display; message
    thread only. */
class MapFrame
{
public:
    MapCells& getCells() noexcept { return cells; }
    const MapCells& getCells() const noexcept { return cells; }
    /** Where the view stood when the cells were last laid out. */
    const MapFraming& getLaidOut() const noexcept { return laidOut; }
    MapBackground& getBackground() noexcept { return background; }
    std::vector<LabelLettering>& getLabels() noexcept { return labels; }
    const std::vector<LabelLettering>& getLabels() const noexcept { return labels; }

    /** Sizes the grid for the display, keeping the cells it keeps. */
    void resize (int width, int height)
    {
        if (cells.resizeFor (width, height))
            scaledTiles.forget();
    }
    /** The cells are about to be laid out afresh at this framing. */
    void startLayout (const MapFraming& framing) noexcept
    {
        dirty = true;
        scaledTiles.forget();
        laidOut = framing;
    }
    /** Takes a grid of Galaxy tiles laid out away from the message thread. */
    void install (std::vector<GridCell> grid, const MapFraming& framing, juce::Point<int> origin)
    {
        cells.install (std::move (grid), origin);
        scaledTiles.forget();
        laidOut = framing;
    }
    /** The next frame lays out its letters anew, keeping nothing from earlier frames. */
    void forgetLettering() noexcept
    {
        background.forgetRuns();
        labels.clear();
    }

    void markDirty() noexcept { dirty = true; }
    bool isDirty() const noexcept { return dirty; }
    void markComposed() noexcept { dirty = false; }
    /** Whether the kept frame is not the picture of this framing's cells. */
    bool needsComposing (const MapFraming& now) const noexcept
    {
        return dirty || image.getWidth() != now.width || image.getHeight() != now.height;
    }

    /** Composes the frame at the present framing: in Galaxy the cells' tiles, or the kept tiles
        scaled while `scaled`; in Earth a disc per filled cell, in the colour at the cell's
        index in `discColours`. The labels' letters lie over the cells. */
    void compose (const MapFraming& now, bool galaxy, bool scaled, const std::vector<juce::Colour>& discColours);
    const juce::Image& getImage() const noexcept { return image; }

private:
    MapCells cells;
    MapFraming laidOut;
    MapBackground background;
    std::vector<LabelLettering> labels;
    map_stamps::DiscMasks discMasks;
    MapScaledTiles scaledTiles;
    /** The background, watermark, cells and labels as last composed. */
    juce::Image image;
    bool dirty = true;
};
} // namespace view
