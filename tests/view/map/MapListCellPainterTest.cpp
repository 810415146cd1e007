/*
 * Paints two rows of a map list straight into an image, cell by cell and without a table, then
 * checks single pixels. Row 0 is drawn as selected, over its background, in the top 20 pixels; row
 * 1 is drawn unselected and without a background beneath it, so each band can be examined on its
 * own.
 */
#include "model/map/MapFixtures.h"
#include "model/map/MapFilterModel.h"
#include "model/map/MapListModel.h"
#include "view/map/MapListCellPainter.h"

#include <gtest/gtest.h>

using quarn_test::makeLibraryData;
using quarn_test::makeOpenMap;

TEST (MapListCellPainter, PaintsTheCellsOfARow)
{
    const auto map = makeOpenMap (makeLibraryData (6));
    model::MapListModel list (*map, *map->getFilterModel());
    list.setCellPainter (std::make_unique<view::MapListCellPainter>());
    list.sortOrderChanged (0, true);
    const int widths[] = { 20, 20, 160, 100, 160 };
    // The width is the sum of the five columns, 20 + 20 + 160 + 100 + 160 = 460, and the height is
    // two rows of 20.
    juce::Image image (juce::Image::ARGB, 460, 40, true);
    {
        juce::Graphics g (image);
        int x = 0;
        for (int column = 1; column <= 5; ++column)
        {
            // Origins add up, so the second setOrigin lands at (x, 20); restoring the state lets
            // the next column count from the left edge again.
            juce::Graphics::ScopedSaveState state (g);
            g.setOrigin (x, 0);
            list.paintRowBackground (g, 0, widths[column - 1], 20, true);
            list.paintCell (g, 0, column, widths[column - 1], 20, true);
            g.setOrigin (0, 20);
            list.paintCell (g, 1, column, widths[column - 1], 20, false);
            x += widths[column - 1];
        }
        // Six samples give no row 99: the call only has to return.
        list.paintCell (g, 99, 3, 100, 20, false);
    }

    if (const auto out = juce::SystemStats::getEnvironmentVariable ("QUARN_TEST_IMAGE_DIR", {}); out.isNotEmpty())
        juce::PNGImageFormat().writeImageToStream (image, *juce::File (out).getChildFile ("map_list_cells.png").createOutputStream());

    EXPECT_EQ (image.getPixelAt (10, 10).getARGB(), map->getPointColour (0));        // colour square
    // The mask drops the blue byte, so only alpha, red and green must match exactly.
    EXPECT_EQ (image.getPixelAt (30, 10).getARGB() & 0xffffff00u, 0xffffa500u & 0xffffff00u); // liked star
    const auto hasInk = [&image] (int x0, int y0, int w)
    {
        for (int y = y0; y < y0 + 20; ++y)
            for (int x = x0; x < x0 + w; ++x)
                if (image.getPixelAt (x, y).getAlpha() > 0 && image.getPixelAt (x, y).getBrightness() > 0.5f)
                    return true;
        return false;
    };
    EXPECT_TRUE (hasInk (48, 20, 120));  // file name text of row 1
    EXPECT_FALSE (hasInk (30, 20, 10) && image.getPixelAt (30, 30).getAlpha() > 30); // faint outline star
}
