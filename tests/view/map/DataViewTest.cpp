#include "view/map/DataViewFixture.h"

#include "model/map/MapFilterModel.h"
#include "view/StyleSheet.h"
#include "view/map/CategoryLabel.h"
#include "view/map/PixelSpans.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <tuple>
#include <vector>

using data_view_test::DisplayFixture;
using data_view_test::eventAt;
using data_view_test::makePlacedData;

namespace
{
constexpr float exactZoom = 0.03125f; // a power of two: pixel pans stay exact in map units

std::unique_ptr<model::Map> spreadMap (int n, float spread, juce::int64 seed = 7, bool labelled = false)
{
    auto data = quarn_test::makeLibraryData (n, seed);
    for (auto& record : data->records)
    {
        record.tsne_x *= spread;
        record.tsne_y *= spread;
    }
    if (labelled)
    {
        // Of several sizes, some lying on one another and some reaching past the edges.
        data->categoryLabels["kick"] = { 40, -0.2f * spread, -0.1f * spread };
        data->categoryLabels["snare"] = { 300, 0.05f * spread, 0.02f * spread };
        data->categoryLabels["hihat_closed"] = { 150, 0.1f * spread, 0.05f * spread };
        data->categoryLabels["tom"] = { 1000, 0.45f * spread, -0.3f * spread };
        data->categoryLabels["clap"] = { 5, -0.4f * spread, 0.35f * spread };
    }
    return quarn_test::makeOpenMap (std::move (data));
}

juce::ModifierKeys buttons (int flags) { return juce::ModifierKeys (flags); }

/** What a cell shows, tiles compared pixel by pixel. */
bool sameCell (const view::DataView::GridCell& a, const view::DataView::GridCell& b, bool galaxy)
{
    if (! galaxy)
        return a.pointIndex == b.pointIndex && a.hitCount == b.hitCount && a.dotInset == b.dotInset
               && a.dotColour == b.dotColour && a.filteredOut == b.filteredOut;

    if (a.hasContent != b.hasContent)
        return false;
    if (! a.hasContent)
        return true;
    const juce::Image::BitmapData pa (a.tileImage, juce::Image::BitmapData::readOnly);
    const juce::Image::BitmapData pb (b.tileImage, juce::Image::BitmapData::readOnly);
    for (int y = 0; y < pa.height; ++y)
        for (int x = 0; x < pa.width; ++x)
            if (pa.getPixelColour (x, y) != pb.getPixelColour (x, y))
                return false;
    return true;
}

/** The cells whose packed pixels are not the pixels their tile has drawn on. */
int cellsPackedApartFromTheirTiles (const view::DataView& view)
{
    auto apart = 0;
    for (int i = 0; i < view.getColumns(); ++i)
        for (int j = 0; j < view.getRows(); ++j)
        {
            const auto& cell = view.getCell (i, j);
            if (! cell.hasContent)
                continue;
            const juce::Image::BitmapData pixels (cell.tileImage, juce::Image::BitmapData::readOnly);
            std::vector<std::tuple<int, int, juce::uint32>> drawn, packed;
            for (int y = 0; y < pixels.height; ++y)
                for (int x = 0; x < pixels.width; ++x)
                    if ((cell.drawnPixels[(size_t) y] >> x) & 1u)
                        drawn.emplace_back (x, y, reinterpret_cast<const juce::PixelARGB*> (pixels.getPixelPointer (x, y))->getNativeARGB());
            // A run's pixels as the frame reads them: the colour's channels in the frame's
            // order, then its alpha for each channel. A pixel within a run that no dot was
            // drawn on must be clear, and is left out.
            auto wrong = false;
            for (const auto& run : cell.stampRuns)
                for (int k = 0; k < run.width; ++k)
                {
                    const auto* colour = cell.stampBytes.data() + run.offset + 3 * k;
                    const auto* alpha = cell.stampBytes.data() + run.offset + 3 * run.width + 3 * k;
                    juce::PixelRGB shade;
                    std::memcpy (&shade, colour, 3);
                    wrong = wrong || alpha[1] != alpha[0] || alpha[2] != alpha[0];
                    juce::PixelARGB pixel (alpha[0], shade.getRed(), shade.getGreen(), shade.getBlue());
                    const auto x = run.x + k, y = (int) run.y;
                    if (x < pixels.width && y < pixels.height && ((cell.drawnPixels[(size_t) y] >> x) & 1u))
                        packed.emplace_back (x, y, pixel.getNativeARGB());
                    else
                        wrong = wrong || pixel.getNativeARGB() != 0;
                }
            std::sort (drawn.begin(), drawn.end());
            std::sort (packed.begin(), packed.end());
            apart += drawn == packed && ! wrong ? 0 : 1;
        }
    return apart;
}

std::vector<view::DataView::GridCell> copyGrid (const view::DataView& view)
{
    std::vector<view::DataView::GridCell> cells;
    for (int i = 0; i < view.getColumns(); ++i)
        for (int j = 0; j < view.getRows(); ++j)
        {
            auto cell = view.getCell (i, j);
            if (cell.tileImage.isValid())
                cell.tileImage = cell.tileImage.createCopy();
            cells.push_back (cell);
        }
    return cells;
}

juce::Image paint (view::DataView& view)
{
    juce::Image image (juce::Image::RGB, view.getWidth(), view.getHeight(), true);
    juce::Graphics g (image);
    view.paintEntireComponent (g, false);
    return image;
}

int differingPixels (const juce::Image& a, const juce::Image& b)
{
    const juce::Image::BitmapData pa (a, juce::Image::BitmapData::readOnly);
    const juce::Image::BitmapData pb (b, juce::Image::BitmapData::readOnly);
    auto count = 0;
    for (int y = 0; y < pa.height; ++y)
        for (int x = 0; x < pa.width; ++x)
            count += pa.getPixelColour (x, y) != pb.getPixelColour (x, y) ? 1 : 0;
    return count;
}

void altDrag (view::DataView& view, juce::Point<float>& mouse, juce::Point<float> delta)
{
    const auto down = mouse;
    view.mouseDown (eventAt (view, down, buttons (juce::ModifierKeys::leftButtonModifier | juce::ModifierKeys::altModifier), down));
    mouse += delta;
    view.mouseDrag (eventAt (view, mouse, buttons (juce::ModifierKeys::leftButtonModifier | juce::ModifierKeys::altModifier), down));
    view.mouseUp (eventAt (view, mouse, buttons (juce::ModifierKeys::altModifier), down));
}
} // namespace

TEST (DataViewGeometry, MappingsRoundTripAndTheWheelKeepsTheAnchorUnderTheMouse)
{
    DisplayFixture f (spreadMap (300, 20.0f));
    auto& view = f.show (800, 500);
    f.place (0.02f, { 130.0f, -70.0f });

    for (const auto p : { juce::Point<float> (0, 0), { 1234.5f, -987.25f }, { -9000.0f, 4000.0f } })
    {
        const auto back = view.screenToMap (view.mapToScreen (p));
        EXPECT_NEAR (back.x, p.x, 0.05f);
        EXPECT_NEAR (back.y, p.y, 0.05f);
        // A point lies inside the cell the grid gives it.
        const auto origin = view.cellOrigin (p);
        const auto s = view.mapToScreen (p);
        EXPECT_GE (s.x, origin.x - 1.0f);
        EXPECT_LT (s.x, origin.x + view::DataView::cellSize + 1.0f);
        EXPECT_GE (s.y, origin.y - 1.0f);
        EXPECT_LT (s.y, origin.y + view::DataView::cellSize + 1.0f);
    }

    const juce::Point<float> mouse (620.0f, 130.0f);
    const auto anchor = view.screenToMap (mouse);
    juce::MouseWheelDetails wheel { 0.0f, 0.5f, false, false, false };
    view.mouseWheelMove (eventAt (view, mouse, {}, mouse), wheel);
    f.stage.step (0.05f);
    // A second step while the first still runs builds on its target.
    view.mouseWheelMove (eventAt (view, mouse, {}, mouse), wheel);
    EXPECT_NEAR (view.getZoomTarget(), 0.045f, 0.00002f);
    f.stage.finishAnimations();

    EXPECT_NEAR (view.getZoom(), 0.045f, 0.00002f);
    EXPECT_NEAR (static_cast<float> (f.map->dataViewZoom.getValue()), view.getZoom(), 1e-6f);
    const auto after = view.mapToScreen (anchor);
    EXPECT_NEAR (after.x, mouse.x, 0.05f);
    EXPECT_NEAR (after.y, mouse.y, 0.05f);
}

TEST (DataViewGeometry, ZoomNeverLeavesItsLimits)
{
    DisplayFixture f (spreadMap (100, 10.0f));
    auto& view = f.show (600, 400);
    const juce::Point<float> mouse (100.0f, 100.0f);

    for (int i = 0; i < 40; ++i)
        view.mouseWheelMove (eventAt (view, mouse, {}, mouse), { 0.0f, 0.9f, false, false, false });
    f.stage.finishAnimations();
    EXPECT_FLOAT_EQ (view.getZoom(), 0.3f);

    // Zooming out stops short of the stored zoom's lower limit: at a share of the fit.
    for (int i = 0; i < 40; ++i)
        view.mouseWheelMove (eventAt (view, mouse, {}, mouse), { 0.0f, -0.9f, false, false, false });
    f.stage.finishAnimations();
    EXPECT_NEAR (view.getZoom(), view.getLowestZoom(), 1e-5f);

    view.mouseMagnify (eventAt (view, mouse, {}, mouse), 1000.0f);
    EXPECT_FLOAT_EQ (view.getZoom(), 0.3f);
    view.mouseMagnify (eventAt (view, mouse, {}, mouse), 0.0001f);
    EXPECT_NEAR (view.getZoom(), view.getLowestZoom(), 1e-5f);

    f.settings.shortcutZoomIn.setValue ("=+", nullptr);
    for (int i = 0; i < 30; ++i)
    {
        EXPECT_TRUE (view.keyPressed (juce::KeyPress ('+', {}, '+')));
        f.stage.finishAnimations();
    }
    EXPECT_FLOAT_EQ (view.getZoom(), 0.3f);
}

// The stored zoom may go down to 0.002, where a map of a few thousand units is a speck of a few
// pixels: wheel, keys and pinch stop zooming out near the fit instead. (The zoom slider sets the
// stored zoom over its whole range, as a restored view does.)
TEST (DataViewGeometry, ZoomingOutStopsNearTheFitAndNeverShrinksTheMapToASpeck)
{
    DisplayFixture f (spreadMap (100, 10.0f));
    auto& view = f.show (600, 400);
    const auto fit = view.getFitZoom();
    ASSERT_GT (fit * 0.5f, 0.002f) << "the map's fit must lie well above the stored zoom's lower limit";
    const juce::Point<float> mouse (300.0f, 200.0f);
    const auto nearTheFit = [&] { return view.getZoom() >= fit * 0.5f && view.getZoom() <= fit; };

    for (int i = 0; i < 60; ++i)
        view.mouseWheelMove (eventAt (view, mouse, {}, mouse), { 0.0f, -0.9f, false, false, false });
    f.stage.finishAnimations();
    EXPECT_TRUE (nearTheFit()) << "wheel: zoom " << view.getZoom() << ", fit " << fit;

    view.resetView();
    view.mouseMagnify (eventAt (view, mouse, {}, mouse), 0.0001f);
    EXPECT_TRUE (nearTheFit()) << "pinch: zoom " << view.getZoom();

    view.resetView();
    for (int i = 0; i < 40; ++i)
    {
        view.keyPressed (juce::KeyPress ('-', {}, '-'));
        f.stage.finishAnimations();
    }
    EXPECT_TRUE (nearTheFit()) << "keys: zoom " << view.getZoom();
    EXPECT_FLOAT_EQ (static_cast<float> (f.map->dataViewZoom.getValue()), view.getZoom());
    quarn_test::writePicture (f.stage.createComponentSnapshot (f.stage.getLocalBounds(), false, 1.0f), "map-zoomed-out-as-far-as-it-goes");
}

TEST (DataViewGeometry, TheFirstFitIsClampedAndAMapWithoutExtentFitsAtTheDefaultZoom)
{
    struct Case
    {
        std::vector<juce::Point<float>> places;
        float expectedZoom;
    };
    const Case cases[] = {
        { { { 0.0f, 0.0f } }, 0.01f },                                 // one point at the origin: no extent at all
        { { { 0.0f, 0.0f }, { 0.0005f, -0.0003f } }, 0.3f },          // tiny extent: the fit is clamped
        { { { -2.0f, 5.0f }, { 2.0f, -5.0f } }, 500.0f / 2.0f * 0.9f / 5000.0f },    // the height decides
        { { { -20.0f, 5.0f }, { 20.0f, -5.0f } }, 1000.0f / 2.0f * 0.9f / 20000.0f }, // the width decides
    };

    for (const auto& c : cases)
    {
        DisplayFixture f (quarn_test::makeOpenMap (makePlacedData (c.places)));
        auto& view = f.show (1000, 500);
        EXPECT_FLOAT_EQ (view.getZoom(), juce::jlimit (0.002f, 0.3f, c.expectedZoom));
        EXPECT_FLOAT_EQ (static_cast<float> (f.map->dataViewZoom.getValue()), view.getZoom());
        EXPECT_FALSE (static_cast<bool> (f.map->hasPerformedInitialZoom.getValue())) << "the untouched fit keeps following the size";
    }

    // Once moved by the user, a new display keeps the stored view.
    DisplayFixture f (spreadMap (50, 10.0f));
    f.map->hasPerformedInitialZoom.setValue (true, nullptr);
    f.map->dataViewZoom.setValue (0.05f, nullptr);
    f.map->dataViewX.setValue (120.0f, nullptr);
    f.map->dataViewY.setValue (-40.0f, nullptr);
    auto& view = f.show (700, 400);
    EXPECT_FLOAT_EQ (view.getZoom(), 0.05f);
    EXPECT_EQ (view.getTranslation(), juce::Point<float> (120.0f, -40.0f));

    // A double click on empty space fits again.
    view.mouseMove (eventAt (view, { 1.0f, 1.0f }, {}, { 1.0f, 1.0f }));
    ASSERT_EQ (view.getHoveredPoint(), -1);
    view.mouseDoubleClick (eventAt (view, { 1.0f, 1.0f }, {}, { 1.0f, 1.0f }));
    EXPECT_FLOAT_EQ (view.getZoom(), view.getFitZoom());
    EXPECT_EQ (view.getTranslation(), juce::Point<float>());
}

// The zoom slider lies over the display's right edge: a fit must not put samples under it.
TEST (DataViewGeometry, AFitKeepsTheSamplesClearOfTheControlsOnTheRight)
{
    DisplayFixture f (quarn_test::makeOpenMap (makePlacedData ({ { -20.0f, 5.0f }, { 20.0f, -5.0f } })));
    f.map->hasPerformedInitialZoom.setValue (false, nullptr);
    auto& view = f.show (1000, 500);
    view.setFitRightInset (36);
    view.resetView();
    const auto rightmost = view.mapToScreen ({ 20000.0f, -5000.0f });
    EXPECT_LT (rightmost.x, 1000.0f - 36.0f) << "the rightmost sample lies under the zoom slider";
    EXPECT_FLOAT_EQ (view.getZoom(), (500.0f - 36.0f) * 0.9f / 20000.0f);
}

// The first fit is made at whatever size the display first has: a panel sliding in beside it, or
// a window restored at another size, then narrows it. Until the user moves the view it keeps
// fitting, and so does the view of the map saved and opened again; once moved, it stays.
TEST (DataViewGeometry, AnUntouchedFitFollowsTheDisplaysSizeAcrossAReopeningUntilTheUserMovesIt)
{
    DisplayFixture f (quarn_test::makeOpenMap (makePlacedData ({ { -20.0f, 5.0f }, { 20.0f, -5.0f } })));
    auto& view = f.show (1000, 500);
    view.setFitRightInset (36);
    const auto fitsIn = [&view] (int width)
    {
        return juce::approximatelyEqual (view.getZoom(), ((float) width / 2.0f - 36.0f) * 0.9f / 20000.0f)
               && view.mapToScreen ({ 20000.0f, -5000.0f }).x < (float) width - 36.0f;
    };
    view.setBounds (0, 0, 400, 500);
    view.updateLayoutIfNeeded();
    EXPECT_TRUE (fitsIn (400)) << "a narrowed display keeps the samples of its untouched fit in view; zoom " << view.getZoom();

    // The view as saved and opened again at yet another size.
    auto& reopened = f.show (300, 500);
    reopened.setFitRightInset (36);
    reopened.setBounds (0, 0, 320, 500);
    reopened.updateLayoutIfNeeded();
    EXPECT_TRUE (juce::approximatelyEqual (reopened.getZoom(), (160.0f - 36.0f) * 0.9f / 20000.0f)) << reopened.getZoom();

    // A zoom of the user's own is kept through a resize.
    reopened.mouseWheelMove (eventAt (reopened, { 100.0f, 100.0f }, {}, { 100.0f, 100.0f }), juce::MouseWheelDetails { 0.0f, 0.5f, false, false, false });
    reopened.updateLayoutIfNeeded();
    f.stage.finishAnimations();
    const auto zoomed = reopened.getZoom();
    reopened.setBounds (0, 0, 600, 500);
    reopened.updateLayoutIfNeeded();
    EXPECT_FLOAT_EQ (reopened.getZoom(), zoomed);
    EXPECT_TRUE (static_cast<bool> (f.map->hasPerformedInitialZoom.getValue()));
}

TEST (DataViewGrid, AnIncrementalPanGivesExactlyThePictureOfAFullRebuild)
{
    for (const auto mode : { 0, 1 })
    {
        for (const auto filtered : { false, true })
        {
            DisplayFixture f (spreadMap (3000, 40.0f));
            f.map->mapMode.setValue (mode, nullptr);
            auto& view = f.show (600, 400);
            f.place (exactZoom);
            if (filtered)
                f.map->getFilterModel()->addFilter (std::make_unique<model::filter::Filter_Category> (juce::BigInteger (0b101)), nullptr);
            view.updateLayoutIfNeeded();

            juce::Point<float> mouse (300.0f, 200.0f);
            const juce::Point<float> pans[] = { { 7, 3 }, { 30, -45 }, { -100, 13 }, { 5, 200 }, { -1, -1 }, { 22, 0 }, { -650, 10 }, { 3, 44 } };
            for (const auto delta : pans)
            {
                const auto down = mouse;
                view.mouseDown (eventAt (view, down, buttons (juce::ModifierKeys::leftButtonModifier | juce::ModifierKeys::altModifier), down));
                mouse += delta;
                view.mouseDrag (eventAt (view, mouse, buttons (juce::ModifierKeys::leftButtonModifier | juce::ModifierKeys::altModifier), down));
                view.mouseUp (eventAt (view, mouse, buttons (juce::ModifierKeys::altModifier), down));
                view.updateLayoutIfNeeded();

                const auto incremental = copyGrid (view);
                view.rebuildGrid (true, false);
                const auto full = copyGrid (view);
                ASSERT_EQ (incremental.size(), full.size());
                auto differing = 0;
                for (size_t i = 0; i < full.size(); ++i)
                    differing += sameCell (incremental[i], full[i], mode == 1) ? 0 : 1;
                EXPECT_EQ (differing, 0) << "mode " << mode << (filtered ? " filtered" : "") << " after pan " << delta.toString();
            }
        }
    }
}

TEST (DataViewGrid, WhatAPanOrZoomDrawsFromWhatItKeptIsThePictureDrawnAfresh)
{
    for (const auto mode : { 0, 1 })
    {
        for (const auto filtered : { false, true })
        {
            // Many samples, so that Galaxy draws the small squares of big maps, and sparse
            // edges, so that Earth shades cells by how full they are; category labels over them,
            // dimmed where the filter leaves nothing of their category.
            DisplayFixture f (spreadMap (view::DataView::manySamples, 60.0f, 11, true));
            f.map->mapMode.setValue (mode, nullptr);
            auto& view = f.show (600, 400);
            f.place (exactZoom);
            if (filtered)
                f.map->getFilterModel()->addFilter (std::make_unique<model::filter::Filter_Category> (juce::BigInteger (0b101)), nullptr);
            (void) paint (view);

            juce::Point<float> mouse (300.0f, 200.0f);
            const juce::Point<float> steps[] = { { 7, 3 }, { 22, 22 }, { -100, 13 }, { 0, 0 }, { 5, 200 }, { -1, -1 }, { -650, 10 }, { 0, 0 }, { 3, 44 } };
            for (size_t n = 0; n < std::size (steps); ++n)
            {
                const auto delta = steps[n];
                if (delta.isOrigin())
                {
                    f.map->dataViewZoom.setValue (n < 5 ? exactZoom * 2.0f : exactZoom, nullptr);
                }
                else
                {
                    const auto down = mouse;
                    view.mouseDown (eventAt (view, down, buttons (juce::ModifierKeys::leftButtonModifier | juce::ModifierKeys::altModifier), down));
                    mouse += delta;
                    view.mouseDrag (eventAt (view, mouse, buttons (juce::ModifierKeys::leftButtonModifier | juce::ModifierKeys::altModifier), down));
                    view.mouseUp (eventAt (view, mouse, buttons (juce::ModifierKeys::altModifier), down));
                }

                // A Galaxy zoom's tiles, drawn away from the frame, are settled here at once.
                view.updateLayoutIfNeeded();
                const auto kept = paint (view);
                view.redrawEverything();
                const auto afresh = paint (view);
                EXPECT_EQ (differingPixels (kept, afresh), 0) << "mode " << mode << (filtered ? " filtered" : "") << " after step " << n;
                EXPECT_EQ (cellsPackedApartFromTheirTiles (view), 0) << "mode " << mode << (filtered ? " filtered" : "") << " after step " << n;
                if (n + 1 == std::size (steps))
                    quarn_test::writePicture (kept, juce::String ("map-") + (mode == 0 ? "earth" : "galaxy") + (filtered ? "-filtered" : "")
                                                        + "-50k-after-pans-and-zooms");
            }
        }
    }
}

TEST (DataViewGrid, SamplesClearedFromTheMapAndPannedOverAreDrawnAsAMapWithoutThemFromTheStart)
{
    // The pans after the clearing draw their bands from what the display kept of the points.
    const auto hide = [] (model::Map& map)
    {
        std::vector<juce::uint64> changed;
        for (int i = 0; i < 3000; i += 7)
        {
            map.setPointVisible (i, false);
            changed.push_back ((juce::uint64) i);
        }
        map.onSamplesChanged.call (changed, nullptr);
    };
    const auto panAround = [] (view::DataView& view)
    {
        juce::Point<float> mouse (300.0f, 200.0f);
        for (const auto delta : { juce::Point<float> { 22, 22 }, { -70, 5 }, { 3, -90 } })
        {
            const auto down = mouse;
            mouse += delta;
            view.mouseDown (
                eventAt (view, down, buttons (juce::ModifierKeys::leftButtonModifier | juce::ModifierKeys::altModifier), down));
            view.mouseDrag (
                eventAt (view, mouse, buttons (juce::ModifierKeys::leftButtonModifier | juce::ModifierKeys::altModifier), down));
            view.mouseUp (eventAt (view, mouse, buttons (juce::ModifierKeys::altModifier), down));
            view.updateLayoutIfNeeded();
        }
    };
    for (const auto mode : { 0, 1 })
    {
        DisplayFixture cleared (spreadMap (3000, 40.0f));
        cleared.map->mapMode.setValue (mode, nullptr);
        auto& clearedView = cleared.show (600, 400);
        cleared.place (exactZoom);
        (void) paint (clearedView);
        hide (*cleared.map);
        clearedView.updateLayoutIfNeeded();
        (void) paint (clearedView);
        panAround (clearedView);

        DisplayFixture without (spreadMap (3000, 40.0f));
        without.map->mapMode.setValue (mode, nullptr);
        hide (*without.map);
        auto& withoutView = without.show (600, 400);
        without.place (exactZoom);
        panAround (withoutView);

        EXPECT_EQ (differingPixels (paint (clearedView), paint (withoutView)), 0) << "mode " << mode;
    }
}

TEST (DataViewGrid, AColourBlendedOverASpanAtOnceIsTheFrameworksBlendPixelByPixel)
{
    // Spans shorter than a block, a block and over, with and without room for a whole block
    // past them, in colours from clear to opaque; the pixels past a span stay as they were.
    const int counts[] = { 0, 1, 3, 4, 5, 15, 16, 17, 31, 32, 47, 100 };
    const int roomsPast[] = { 0, 1, 12, 15, 16, 40 };
    const juce::uint8 alphas[] = { 0, 1, 0x80, 0xe5, 0xff };
    juce::Random random (17);
    for (const auto count : counts)
        for (const auto past : roomsPast)
            for (const auto alpha : alphas)
            {
                const auto colour = juce::Colour ((juce::uint8) random.nextInt (256), (juce::uint8) random.nextInt (256),
                                                  (juce::uint8) random.nextInt (256), alpha)
                                        .getPixelARGB();
                std::vector<juce::PixelRGB> pixels ((size_t) (count + past + 2)), expected;
                for (auto& pixel : pixels)
                    pixel.setARGB (0xff, (juce::uint8) random.nextInt (256), (juce::uint8) random.nextInt (256), (juce::uint8) random.nextInt (256));
                expected = pixels;
                for (int x = 1; x < 1 + count; ++x)
                    expected[(size_t) x].blend (colour);

                view::pixel_spans::blendColour (pixels.data() + 1, count, count + past, colour);
                auto differing = 0;
                for (size_t x = 0; x < pixels.size(); ++x)
                    differing += pixels[x].getNativeARGB() != expected[x].getNativeARGB() ? 1 : 0;
                EXPECT_EQ (differing, 0) << count << " pixels, room for " << past << " more, alpha " << (int) alpha;
            }
}

TEST (DataViewGrid, ReadyBytesBlendedOverASpanAtOnceAreTheFrameworksBlendPixelByPixel)
{
    // A tile's run as a frame stamps it: spans shorter than a block, a block and over, with and
    // without room for a whole block past them; colours from clear to opaque, premultiplied as
    // a tile's are, and brighter than their alpha, which the framework holds at 255. The bytes
    // past a span stay as they were.
    const int counts[] = { 0, 1, 3, 4, 5, 15, 16, 17, 31, 32, 47, 66 };
    const int roomsPast[] = { 0, 1, 12, 15, 16, 40 };
    const juce::uint8 alphas[] = { 0, 1, 0x80, 0xe5, 0xff };
    juce::Random random (23);
    for (const auto count : counts)
        for (const auto past : roomsPast)
            for (const auto alpha : alphas)
                for (const auto premultiplied : { true, false })
                {
                    std::vector<juce::PixelRGB> pixels ((size_t) (count + past + 2)), expected;
                    for (auto& pixel : pixels)
                        pixel.setARGB (0xff, (juce::uint8) random.nextInt (256), (juce::uint8) random.nextInt (256), (juce::uint8) random.nextInt (256));
                    expected = pixels;
                    // The ready bytes, with the sixteen past the alphas a block may read.
                    std::vector<juce::uint8> ready ((size_t) (6 * count + 16));
                    for (int x = 0; x < count; ++x)
                    {
                        const auto channel = [&] { return (juce::uint8) random.nextInt (premultiplied ? alpha + 1 : 256); };
                        const juce::PixelARGB colour (alpha, channel(), channel(), channel());
                        expected[(size_t) x + 1].blend (colour);
                        juce::PixelRGB shade;
                        shade.set (colour);
                        std::memcpy (ready.data() + 3 * x, &shade, 3);
                        std::memset (ready.data() + 3 * count + 3 * x, alpha, 3);
                    }

                    auto* bytes = reinterpret_cast<juce::uint8*> (pixels.data() + 1);
                    view::pixel_spans::blendPremultiplied (bytes, ready.data(), ready.data() + 3 * count, 3 * count,
                                                           3 * (count + past));
                    auto differing = 0;
                    for (size_t x = 0; x < pixels.size(); ++x)
                        differing += std::memcmp (&pixels[x], &expected[x], 3) != 0 ? 1 : 0;
                    EXPECT_EQ (differing, 0) << count << " pixels, room for " << past << " more, alpha " << (int) alpha
                                             << (premultiplied ? "" : ", brighter than its alpha");
                }
}

TEST (DataViewGrid, AGalaxyZoomFrameKeepsItsTilesAndTheSettledPictureIsTheFullRedraw)
{
    // What happens between the zoom and the arrival of the tiles drawn for it.
    enum class Then
    {
        nothing,
        pan,
        zoomAgain,
        zoomBack,
        filter,
        earth
    };
    struct Case
    {
        const char* name;
        float zoom;
        Then then;
        bool scaledAfter;
    };
    const Case cases[] = {
        { "zoom in", 1.3f, Then::nothing, true },    { "zoom out", 0.7f, Then::nothing, true },
        { "zoom, then pan", 1.2f, Then::pan, true }, { "zoom twice", 1.2f, Then::zoomAgain, true },
        { "zoom and back", 1.5f, Then::zoomBack, false }, { "zoom, then filter", 1.2f, Then::filter, false },
        { "zoom, then Earth", 1.2f, Then::earth, false },
    };

    DisplayFixture f (spreadMap (view::DataView::manySamples, 60.0f, 11));
    for (const auto& c : cases)
    {
        f.map->mapMode.setValue (1, nullptr);
        f.map->getFilterModel()->clearAllFilters();
        auto& view = f.show (600, 400);
        f.place (exactZoom);
        (void) paint (view);
        const auto before = copyGrid (view);

        juce::Point<float> mouse (300.0f, 200.0f);
        f.map->dataViewZoom.setValue (exactZoom * c.zoom, nullptr);
        (void) paint (view);
        switch (c.then)
        {
            case Then::nothing: break;
            case Then::pan:
                // Slow enough to leave no inertia behind.
                for (int i = 0; i < 10; ++i)
                    altDrag (view, mouse, { 3.0f, -2.0f });
                break;
            case Then::zoomAgain: f.map->dataViewZoom.setValue (exactZoom * c.zoom * c.zoom, nullptr); break;
            case Then::zoomBack: f.map->dataViewZoom.setValue (exactZoom, nullptr); break;
            case Then::filter:
                f.map->getFilterModel()->addFilter (std::make_unique<model::filter::Filter_Category> (juce::BigInteger (0b101)), nullptr);
                break;
            case Then::earth: f.map->mapMode.setValue (0, nullptr); break;
        }
        auto kept = paint (view);

        EXPECT_EQ (view.isShowingScaledTiles(), c.scaledAfter) << c.name;
        if (c.scaledAfter)
        {
            // The frame drew no tile: the cells hold what they held before the zoom.
            const auto during = copyGrid (view);
            ASSERT_EQ (during.size(), before.size()) << c.name;
            auto redrawn = 0;
            for (size_t i = 0; i < before.size(); ++i)
                redrawn += sameCell (before[i], during[i], true) ? 0 : 1;
            EXPECT_EQ (redrawn, 0) << c.name;
        }

        // Painted as the program paints on every repaint, so that a redraw overtaken by the pan's
        // inertia is asked for again.
        ASSERT_TRUE (quarn_test::pumpUntil ([&]
        {
            (void) paint (view);
            return ! view.isShowingScaledTiles() && ! view.isRedrawingTiles();
        })) << c.name;
        kept = paint (view);
        view.redrawEverything();
        EXPECT_EQ (differingPixels (kept, paint (view)), 0) << c.name;
        f.view.reset();
    }
}

TEST (DataViewGrid, TheKeptTilesScaledShowEachSampleWhereTheNewZoomAndPanPutIt)
{
    // A lattice of samples far apart, so that each dot stands alone.
    // Wide enough that zooming out from the exact zoom stays above the zoom-out limit near the
    // fit, small enough to be seen whole at the exact zoom.
    std::vector<juce::Point<float>> places;
    for (int i = -8; i <= 8; ++i)
        for (int j = -5; j <= 5; ++j)
            places.push_back ({ static_cast<float> (i), static_cast<float> (j) });
    DisplayFixture f (quarn_test::makeOpenMap (makePlacedData (places)));
    f.map->mapMode.setValue (1, nullptr);
    const auto background = juce::Colour (view::style::colours::map::background);

    struct Case
    {
        float zoom;
        juce::Point<float> pan;
    };
    for (const auto& c : { Case { 1.6f, {} }, Case { 0.6f, {} }, Case { 1.3f, { 45.0f, -20.0f } }, Case { 2.5f, { -30.0f, 12.0f } } })
    {
        auto& view = f.show (600, 400);
        f.place (exactZoom);
        (void) paint (view);
        juce::Point<float> mouse (300.0f, 200.0f);
        const auto wheelBy = [&] (float factor)
        {
            // About the mouse, as the wheel zooms, to the end of the zoom's animation.
            view.mouseWheelMove (eventAt (view, { 420.0f, 130.0f }, {}, { 420.0f, 130.0f }), { 0.0f, factor - 1.0f, false, false, false });
            f.stage.step (1.0f);
        };
        // The samples the kept tiles hold: those in the frame they were drawn for.
        const auto inView = [&]
        {
            std::vector<bool> in;
            for (const auto& point : f.map->getPoints())
                in.push_back (view.getLocalBounds().reduced (4).contains (view.mapToScreen ({ point.x, point.y }).roundToInt()));
            return in;
        };
        std::vector<bool> kept;
        const auto expectEverySampleShown = [&] (const char* when)
        {
            const auto scaled = paint (view);
            ASSERT_TRUE (view.isShowingScaledTiles()) << c.zoom << " " << when;
            auto shown = 0, missing = 0;
            const auto& points = f.map->getPoints();
            for (size_t i = 0; i < points.size(); ++i)
            {
                const auto at = view.mapToScreen ({ points[i].x, points[i].y }).roundToInt();
                if (! kept[i] || ! scaled.getBounds().reduced (4).contains (at))
                    continue;
                ++shown;
                missing += scaled.getPixelAt (at.x, at.y) == background ? 1 : 0;
            }
            EXPECT_GT (shown, 20) << c.zoom << " " << when;
            EXPECT_EQ (missing, 0) << c.zoom << " " << when;
        };

        // Panned while the tiles are still on their way.
        kept = inView();
        wheelBy (c.zoom);
        if (! c.pan.isOrigin())
        {
            altDrag (view, mouse, c.pan);
            // The pan glides on after the button goes up, on a timer: tiles drawn for a framing
            // the glide has since moved are rightly refused, so the glide ends before they are asked for.
            ASSERT_TRUE (quarn_test::pumpUntil ([&] { return ! view.isInertiaRunning(); })) << c.zoom;
        }
        expectEverySampleShown ("zoomed");

        // The tiles for that zoom arrive with no frame painted, and the wheel turns back:
        // the frame scales the tiles that arrived, not the ones it scaled before.
        ASSERT_TRUE (quarn_test::pumpUntil ([&] { return ! view.isRedrawingTiles(); })) << c.zoom;
        const auto arrivedAt = view.getZoom();
        kept = inView();
        wheelBy (1.0f / c.zoom);
        expectEverySampleShown ("zoomed back as the tiles arrived");

        // Back at the zoom of the tiles that arrived, which are laid out again rather than
        // waited for, panned by whole and part cells, then zoomed back: the tiles as the pan
        // moved them.
        f.map->dataViewZoom.setValue (arrivedAt, nullptr);
        (void) paint (view);
        ASSERT_FALSE (view.isShowingScaledTiles()) << c.zoom;
        for (int i = 0; i < 10; ++i)
            altDrag (view, mouse, { -5.3f, 3.1f });
        (void) paint (view);
        kept = inView();
        wheelBy (1.0f / c.zoom);
        expectEverySampleShown ("panned and zoomed back again");
        f.view.reset();
    }
}

TEST (DataViewGrid, GalaxyDotsShrinkWithTheZoomAndBigMapsUseSmallSquares)
{
    DisplayFixture f (spreadMap (200, 10.0f));
    auto& view = f.show (400, 300);
    f.map->mapMode.setValue (1, nullptr);

    struct Case
    {
        float zoom, dot;
    };
    const auto logZoomAt = [] (float share) { return std::exp (std::log (0.002f) + share * (std::log (0.3f) - std::log (0.002f))); };
    for (const auto c : { Case { 0.3f, 22.0f }, Case { 0.002f, 2.0f }, Case { logZoomAt (0.3f), 2.0f }, Case { logZoomAt (0.2f), 2.0f },
                          Case { logZoomAt (0.65f), 2.0f + 20.0f * 0.5f } })
    {
        f.place (c.zoom);
        EXPECT_NEAR (view.getGalaxyDotSize(), c.dot, 0.01f) << "zoom " << c.zoom;
    }

    std::vector<juce::Point<float>> places;
    for (int i = 0; i < view::DataView::manySamples; ++i)
        places.push_back ({ static_cast<float> (i % 250) * 0.04f - 5.0f, static_cast<float> (i / 250) * 0.05f - 5.0f });
    DisplayFixture big (quarn_test::makeOpenMap (makePlacedData (places)));
    big.map->mapMode.setValue (1, nullptr);
    auto& bigView = big.show (400, 300);
    big.place (0.3f);
    EXPECT_FLOAT_EQ (bigView.getGalaxyDotSize(), 2.0f);
    places.pop_back();
    DisplayFixture fewer (quarn_test::makeOpenMap (makePlacedData (places)));
    auto& fewerView = fewer.show (400, 300);
    fewer.place (0.3f);
    EXPECT_FLOAT_EQ (fewerView.getGalaxyDotSize(), 22.0f);
}

TEST (DataViewGrid, EarthShowsPassingSamplesBeforeFilteredOnesAndTheSelectionAlways)
{
    // Three samples in one cell: 0 kick, 1 snare, 2 clap.
    DisplayFixture f (quarn_test::makeOpenMap (makePlacedData ({ { 0.1f, 0.1f }, { 0.2f, 0.2f }, { 0.3f, 0.3f } })));
    auto& view = f.show (440, 440);
    f.place (0.022f);
    const auto cell = view.cellOf ({ 200.0f, 200.0f });
    ASSERT_EQ (cell, view.cellOf ({ 300.0f, 300.0f }));
    EXPECT_EQ (view.getCell (cell.x, cell.y).pointIndex, 2) << "the last sample wins without filters";
    EXPECT_EQ (view.getCell (cell.x, cell.y).hitCount, 3);

    f.map->getFilterModel()->addFilter (std::make_unique<model::filter::Filter_Category> (juce::BigInteger (0b010)), nullptr);
    view.updateLayoutIfNeeded();
    EXPECT_EQ (view.getCell (cell.x, cell.y).pointIndex, 1);
    EXPECT_FALSE (view.getCell (cell.x, cell.y).filteredOut);

    f.map->getFilterModel()->removeFilters<model::filter::Filter_Category> (true, nullptr);
    f.map->getFilterModel()->addFilter (std::make_unique<model::filter::Filter_Category> (juce::BigInteger (0b1000)), nullptr);
    view.updateLayoutIfNeeded();
    EXPECT_TRUE (view.getCell (cell.x, cell.y).filteredOut);
    EXPECT_EQ (view.getCell (cell.x, cell.y).dotColour, juce::Colour (0xff3c3c3c));
    EXPECT_EQ (view.getCell (cell.x, cell.y).dotInset, 3.0f);

    view.selectMapSample (1, false, false);
    EXPECT_EQ (view.getCell (cell.x, cell.y).pointIndex, 1);
    view.selectMapSample (-1, false, false);
    EXPECT_EQ (view.getCell (cell.x, cell.y).pointIndex, 0) << "the cell gets its own sample back";
}
