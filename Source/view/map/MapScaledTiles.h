#pragma once

#include "view/map/MapCells.h"
#include "view/map/MapFraming.h"

#include <juce_graphics/juce_graphics.h>

#include <memory>
#include <vector>

namespace view
{
/** The Galaxy tiles kept from the last layout, shown scaled to the present zoom while tiles
    for it are drawn on a worker: laid into one picture once, clear between their dots, at
    their places in the frame they were laid out for, the margin cells included, and read line
    by line on every frame of the zoom, so that a frame costs its own pixels, however many kept
    pixels it shows. Owned by the display's frame; message thread only. */
class MapScaledTiles
{
public:
    /** The picture is made again from the cells on the next frame that scales them. */
    void forget() noexcept { kept.valid = false; }
    /** Makes room for a grid's picture ahead of a zoom's first frame. */
    void reserve (int columns, int rows);
    /** Stamps the cells laid out at one framing into a frame of another, of the same grid. */
    void stamp (const juce::Image::BitmapData& target, const MapCells& cells, const MapFraming& laidOut, const MapFraming& now);

private:
    void prepare (const MapCells& cells, const MapFraming& laidOut);

    struct KeptPicture
    {
        std::unique_ptr<juce::PixelARGB[]> pixels;
        size_t capacity = 0;
        juce::Point<int> origin;
        int width = 0, height = 0, stride = 0;
        /** The part the dots reach, cleared between them; the rest is never read. */
        juce::Rectangle<int> reached;
        bool valid = false;
    };
    KeptPicture kept;
    /** For each column and row of the frame, the column and row of the kept picture it shows;
        where it shows none, the clear column past each line and the row -1. */
    std::vector<int> scaledColumns, scaledRows;
    /** The kept line the frame's last line showed, read out through the columns: its colour
        channels in the frame's order and each channel's alpha. */
    std::vector<juce::uint8> shownColours, shownAlphas;
};
} // namespace view
