/*
 * Checks the category names a map display draws over its samples: their size, place, fading under
 * the mouse, dimming under a filter, and layout on a crowded map. Each test builds map data by
 * hand, shows it through DisplayFixture and reads the labels back from the view. Sample positions
 * are given in cells of 1000 map units, so 37.0 becomes 37,000. The view owns its labels, so a
 * pointer to one must not outlive the view.
 */
#include "view/map/DataViewFixture.h"

#include "model/map/MapFilterModel.h"
#include "view/map/CategoryLabel.h"

#include <gtest/gtest.h>

using data_view_test::DisplayFixture;
using data_view_test::eventAt;
using data_view_test::makePlacedData;

namespace
{
/** A map reaching 37,000 units to the right, with labels for four categories. */
std::unique_ptr<model::Map> labelledMap()
{
    auto data = makePlacedData ({ { 37.0f, 0.0f }, { -5.0f, 3.0f }, { 2.0f, -4.0f }, { 1.0f, 1.0f }, { -1.0f, -1.0f } });
    // Each row holds a number that drives the label's size, then its position in the same units as
    // the samples. 300 and 1000 both give size 55 below, so the growth has stopped by 300.
    data->categoryLabels["kick"] = { 0, -3.0f, 1.0f };
    data->categoryLabels["snare"] = { 300, 4.0f, -2.0f };
    data->categoryLabels["hihat_closed"] = { 150, 0.0f, 6.0f };
    data->categoryLabels["hihat_open"] = { 1000, 8.0f, 8.0f };
    return quarn_test::makeOpenMap (std::move (data));
}

// Matches the text as shown, so a hi-hat is looked up as "hihat closed" and not by its key with
// the underscore. Gives nullptr when no label has that text; the view keeps ownership.
const view::CategoryLabel* findLabel (const view::DataView& view, const juce::String& text)
{
    for (const auto& label : view.getCategoryLabels())
        if (label->getText() == text)
            return label.get();
    return nullptr;
}
} // namespace

TEST (CategoryLabels, SizeGrowsWithTheCategoryAndTheZoomAndHiHatsGetTheirFullNames)
{
    DisplayFixture f (labelledMap());
    auto& view = f.show (800, 500);
    f.place (0.01f);
    ASSERT_FLOAT_EQ (view.getExtentX(), 37000.0f);
    ASSERT_EQ (view.getCategoryLabels().size(), 4u);

    struct Case
    {
        const char* text;
        float size;
    };
    for (const auto c : { Case { "kick", 30.0f }, Case { "snare", 55.0f }, Case { "hihat closed", 40.0f }, Case { "hihat open", 55.0f } })
    {
        const auto* label = findLabel (view, c.text);
        ASSERT_NE (label, nullptr) << c.text;
        EXPECT_FLOAT_EQ (label->getTextSize(), c.size) << c.text;
        EXPECT_EQ (label->getHeight(), static_cast<int> (c.size)) << c.text;
    }

    f.place (0.02f);
    EXPECT_FLOAT_EQ (findLabel (view, "kick")->getTextSize(), 60.0f);
    const auto* kick = findLabel (view, "kick");
    // 400 is the middle of the 800 wide view, and the label's place is spread 1.1 times away from
    // it: -3000 map units at 0.02 are -60 pixels, times 1.1 is -66, so the centre lies at x = 334.
    EXPECT_EQ (kick->getBounds().getCentre().x, juce::roundToInt (400.0f + 1.1f * 0.02f * -3000.0f));
}

TEST (CategoryLabels, LabelsFadeUnderTheMouseAndDimWhenTheFiltersLeaveNothingOfTheirCategory)
{
    DisplayFixture f (labelledMap());
    auto& view = f.show (800, 500);
    f.place (0.01f);
    auto* snare = findLabel (view, "snare");
    ASSERT_NE (snare, nullptr);
    bool clicksSelf = true, clicksChildren = true;
    snare->getInterceptsMouseClicks (clicksSelf, clicksChildren);
    EXPECT_FALSE (clicksSelf || clicksChildren) << "clicks go through to the map";

    // The display draws the labels into the frame it keeps: a fade shows in the next frame, as
    // a frame drawn afresh shows it.
    const auto paint = [&view]
    {
        juce::Image image (juce::Image::RGB, view.getWidth(), view.getHeight(), true);
        juce::Graphics g (image);
        view.paintEntireComponent (g, false);
        return image;
    };
    // Paints the frame as the display holds it, then forces a redraw and paints again. A label
    // change that did not reach the kept frame makes the two differ; taking the first picture
    // after the redraw would hide that.
    const auto sameAsAfresh = [&]
    {
        const auto kept = paint();
        view.redrawEverything();
        return ! toolkit_test::differ (kept, paint());
    };
    const auto shown = paint();

    const auto over = snare->getBounds().getCentre().toFloat();
    view.mouseMove (eventAt (view, over, {}, over));
    EXPECT_TRUE (snare->isHovered());
    // Half the fade takes 0.1, so the further 0.15 below runs past its end, and the value must
    // stop at exactly 0 rather than go under it.
    f.stage.step (0.1f);
    EXPECT_NEAR (snare->getFade(), 0.5f, 0.01f);
    EXPECT_TRUE (sameAsAfresh()) << "half faded";
    f.stage.step (0.15f);
    EXPECT_FLOAT_EQ (snare->getFade(), 0.0f);
    EXPECT_TRUE (sameAsAfresh()) << "faded out";
    EXPECT_TRUE (toolkit_test::differ (shown, paint()));
    view.mouseMove (eventAt (view, { 2.0f, 2.0f }, {}, { 2.0f, 2.0f }));
    f.stage.finishAnimations();
    EXPECT_FLOAT_EQ (snare->getFade(), 1.0f);
    EXPECT_FALSE (toolkit_test::differ (shown, paint())) << "shown again as before";

    for (const auto& label : view.getCategoryLabels())
        EXPECT_FALSE (label->isDimmed());
    // Bit 0 alone lets just the first category through, which is kick: its label stays lit while
    // the snare's dims.
    f.map->getFilterModel()->addFilter (std::make_unique<model::filter::Filter_Category> (juce::BigInteger (0b1)), nullptr);
    EXPECT_FALSE (findLabel (view, "kick")->isDimmed());
    EXPECT_TRUE (findLabel (view, "snare")->isDimmed());
    EXPECT_TRUE (sameAsAfresh()) << "dimmed";
    f.map->getFilterModel()->clearAllFilters();
    EXPECT_FALSE (findLabel (view, "snare")->isDimmed());
}

TEST (CategoryLabels, AMapWithoutLabelRowsOrPointsShowsNone)
{
    DisplayFixture plain (quarn_test::makeOpenMap (makePlacedData ({ { 1.0f, 1.0f } })));
    EXPECT_TRUE (plain.show (300, 200).getCategoryLabels().empty());

    DisplayFixture empty (std::make_unique<model::Map>());
    EXPECT_TRUE (empty.show (300, 200).getCategoryLabels().empty());
}

// A map of one's own with a handful of samples: its categories lie close together and one lies at
// its right end, where the zoom slider covers the display. At the fit every label is whole in
// view, clear of the slider, and none lies on another.
TEST (CategoryLabels, TheLabelsOfASmallMapNeitherOverlapNorRunUnderTheZoomSlider)
{
    auto data = makePlacedData ({ { -4.0f, -1.0f }, { -3.0f, 1.5f }, { -1.0f, 0.5f }, { 0.5f, -0.5f }, { 1.0f, 1.0f },
                                  { 2.0f, 0.0f }, { 3.5f, -1.0f }, { 4.0f, 1.0f } });
    // Four labels are crowded into less than one cell around the middle, from -0.5 to 0.4, and the
    // fifth sits at 3.8, just short of the rightmost sample at 4.0.
    data->categoryLabels["kick"] = { 2, -0.5f, 0.2f };
    data->categoryLabels["snare"] = { 2, 0.0f, 0.0f };
    data->categoryLabels["tom"] = { 1, 0.4f, 0.3f };
    data->categoryLabels["clap"] = { 1, -0.3f, -0.4f };
    data->categoryLabels["hihat_closed"] = { 1, 3.8f, 0.1f };
    DisplayFixture f (quarn_test::makeOpenMap (std::move (data)));
    f.map->hasPerformedInitialZoom.setValue (false, nullptr);
    auto& view = f.show (700, 420);
    constexpr int sliderInset = 36;
    // The inset must be set before the reset, as the fit takes it into account: 700 less 36 leaves
    // 664 pixels for the labels.
    view.setFitRightInset (sliderInset);
    view.resetView();
    view.updateLayoutIfNeeded();
    ASSERT_EQ (view.getCategoryLabels().size(), 5u);

    const auto room = view.getLocalBounds().withTrimmedRight (sliderInset);
    const auto& labels = view.getCategoryLabels();
    for (size_t i = 0; i < labels.size(); ++i)
    {
        const auto& label = *labels[i];
        EXPECT_TRUE (room.contains (label.getBounds())) << label.getText() << " " << label.getBounds().toString();
        for (size_t j = i + 1; j < labels.size(); ++j)
            EXPECT_FALSE (label.getBounds().intersects (labels[j]->getBounds())) << label.getText() << " lies on " << labels[j]->getText();
    }
    quarn_test::writePicture (f.stage.createComponentSnapshot (f.stage.getLocalBounds(), false, 1.0f), "map-small-category-labels");

    // Zoomed in, a label whose category lies out of view goes with it, as the samples do.
    f.place (0.3f, { 3800.0f, 0.0f });
    // At 0.3 a shift of 3,800 map units moves the map by 1,140 pixels, more than the 700 the view
    // is wide, which carries the kick label out of it.
    const auto* kick = findLabel (view, "kick");
    ASSERT_NE (kick, nullptr);
    EXPECT_FALSE (kick->getBounds().intersects (view.getLocalBounds()));
}
