/*
 * Places map badges on a test stage and checks their geometry, text, colours and response to the
 * mouse. Tests add maps to the library models, wrap them with makeBadge and then change map values
 * or send mouse events, so most checks are of a badge that already exists and has to follow its
 * map. A shared callback counter separates clicks handed to the host from clicks the badge handles
 * itself by opening a map.
 */
#include "view/map/LibraryViewFixtures.h"

#include "model/map/Map.h"
#include "view/map/LibraryElement.h"
#include "view/StyleSheet.h"

namespace
{
using library_views_test::LibraryModels;

struct LibraryBadgeFixture : public ::testing::Test, public LibraryModels
{
    // The caller owns the badge, and the stage just shows it as a child. Every badge made here
    // raises the same counter, so expected counts add up over a whole test.
    std::unique_ptr<view::LibraryElement> makeBadge (model::LibraryElement* map)
    {
        auto badge = std::make_unique<view::LibraryElement> (map, application);
        stage.addAndMakeVisible (*badge);
        badge->setBounds (0, 0, 200, 150);
        badge->setOnClick ([this] (view::LibraryElement&) { ++callbacks; });
        return badge;
    }

    void click (view::LibraryElement& badge)
    {
        // A release alone is enough for a click on the badge. The point (100, 60) lies inside the
        // circle at the default 200 by 150 size.
        badge.mouseUp (toolkit_test::mouseEvent (badge, { 100.0f, 60.0f }));
    }

    int callbacks = 0;
};
} // namespace

TEST_F (LibraryBadgeFixture, GeometryAtTheBrowsersSizeAndWhenScaled)
{
    auto& map = addMap ("Acoustic Kits", uuidOf (1));
    auto badge = makeBadge (&map);
    // The name takes 25 of the 150 pixels in height, which leaves a square of 125. It is centred
    // at (200 - 125) / 2 = 37 after rounding down, and the circle is inset by 5 on each side. The
    // edit button ends at 130 + 32 = 162, the square's right edge.
    EXPECT_EQ (badge->getSquareBounds(), juce::Rectangle<int> (37, 0, 125, 125));
    EXPECT_EQ (badge->getCircleBounds(), juce::Rectangle<int> (42, 5, 115, 115));
    EXPECT_EQ (badge->getNameLabel().getBounds(), juce::Rectangle<int> (0, 125, 200, 25));
    ASSERT_NE (badge->getEditButton(), nullptr);
    EXPECT_EQ (badge->getEditButton()->getBounds(), juce::Rectangle<int> (130, 0, 32, 32));
    EXPECT_EQ (badge->getNameLabel().getText(), "Acoustic Kits");
    EXPECT_EQ (badge->getShownText(), "AK");

    // The name's height scales to 25 * 1.4 = 35, so the square shrinks to 150 - 35 = 115. The
    // circle's inset stays 5 on each side, giving 105.
    badge->setScale (1.4f);
    EXPECT_EQ (badge->getNameLabel().getHeight(), 35);
    EXPECT_EQ (badge->getCircleBounds().getWidth(), 105);
}

TEST_F (LibraryBadgeFixture, PercentageWhileBuildingIsTruncated)
{
    struct Case
    {
        double progress;
        const char* shown;
    };
    // Rounding would show 0.999 as "100%" on a map that is still being built. At exactly 1.0 the
    // percentage gives way to the acronym.
    const Case cases[] = { { 0.0, "0%" }, { 0.5, "50%" }, { 0.999, "99%" }, { 1.0, "AK" } };

    auto& map = addMap ("Acoustic Kits", uuidOf (1));
    auto badge = makeBadge (&map);
    for (const auto& c : cases)
    {
        map.analysisProgress.setValue (c.progress, nullptr);
        EXPECT_EQ (badge->getShownText(), c.shown) << c.progress;
    }

    map.analysisProgress.setValue (0.5, nullptr);
    badge->setDisplayOnly (true);
    EXPECT_EQ (badge->getShownText(), "AK") << "a picture of the map never shows progress";
    EXPECT_FALSE (badge->getNameLabel().isVisible());
}

TEST_F (LibraryBadgeFixture, ClicksOpenFinishedMapsAndHandEverythingElseToTheHost)
{
    auto& building = addMap ("Building", uuidOf (1), 0.4);
    auto& fresh = addMap ("Fresh", uuidOf (2), 0.0);
    // The file has to exist with the entry's uuid before the click, because this badge really
    // opens it.
    const auto file = contentFolder.getChildFile ("QuarnMaps/Done.qnmap2");
    library_views_test::writeSmallMapFile (file, "Done", uuidOf (3));
    auto& done = addMap ("Done", uuidOf (3));
    done.setResourcePath (model::ResourcePath (model::ResourcePath::escapeField (file.getFullPathName())));

    // A badge built from three colours has no map behind it, so its click can only go to the
    // callback.
    auto createBadge = std::make_unique<view::LibraryElement> (juce::Colours::grey, juce::Colours::grey, juce::Colours::grey);
    createBadge->setOnClick ([this] (view::LibraryElement&) { ++callbacks; });
    click (*createBadge);
    EXPECT_EQ (callbacks, 1);

    // A map at 0.4 and one at 0.0 both count as unfinished: two more callbacks and no map opened.
    click (*makeBadge (&building));
    click (*makeBadge (&fresh));
    EXPECT_EQ (callbacks, 3);
    EXPECT_EQ (application->getChildOfType<model::Map>(), nullptr);

    application->showMapBrowserPanel.setValue (true, nullptr);
    auto doneBadge = makeBadge (&done);
    click (*doneBadge);
    EXPECT_EQ (callbacks, 3);
    ASSERT_NE (application->getChildOfType<model::Map>(), nullptr);
    EXPECT_FALSE (static_cast<bool> (application->showMapBrowserPanel.getValue()));

    // The release that ends a drag-scroll of the grid is no click.
    auto buildingBadge = makeBadge (&building);
    // The two points are 90 pixels apart vertically. The map is unfinished, so a plain click would
    // have raised the counter to 4.
    buildingBadge->mouseUp (toolkit_test::mouseEvent (*buildingBadge, { 100.0f, 100.0f }, false, { 100.0f, 10.0f }));
    EXPECT_EQ (callbacks, 3);
}

TEST_F (LibraryBadgeFixture, FinishedMapThatFailsToOpenSaysWhyAndKeepsThePanel)
{
    auto& broken = addMap ("Broken", uuidOf (1));
    // This file is not created, so opening fails although the entry counts as finished. The
    // failure goes to the stage's dialog and not to the host callback.
    broken.setResourcePath (model::ResourcePath (
        model::ResourcePath::escapeField (contentFolder.getChildFile ("gone.qnmap2").getFullPathName())));
    application->showMapBrowserPanel.setValue (true, nullptr);

    auto badge = makeBadge (&broken);
    click (*badge);
    EXPECT_EQ (callbacks, 0);
    EXPECT_TRUE (static_cast<bool> (application->showMapBrowserPanel.getValue()));
    auto& dialog = stage.getDialog();
    EXPECT_TRUE (dialog.isVisible());
    EXPECT_EQ (dialog.getMessageLabel().getText(), "Map file does not exist");
}

TEST_F (LibraryBadgeFixture, EditButtonOnlyForWritableMapsAndOnlyOnHover)
{
    auto& readOnly = addMap ("Factory", uuidOf (1), 1.0, true);
    auto& writable = addMap ("Mine", uuidOf (2), 0.3);
    EXPECT_EQ (makeBadge (&readOnly)->getEditButton(), nullptr);

    auto badge = makeBadge (&writable);
    auto* edit = badge->getEditButton();
    ASSERT_NE (edit, nullptr);
    EXPECT_FALSE (edit->isShown());

    // Hover is reported through the detector, not the badge itself. The animation has to be run to
    // its end before the button and the hover amount reach their final state.
    badge->getHoverDetector().mouseEnter (toolkit_test::mouseEvent (*badge, { 100.0f, 60.0f }));
    stage.finishAnimations();
    EXPECT_TRUE (edit->isShown());
    EXPECT_FLOAT_EQ (badge->getHoverAmount(), 1.0f);
    EXPECT_EQ (badge->getNameLabel().findColour (juce::Label::textColourId), juce::Colour (view::style::colours::text::highlight));

    // The edit button needs both press and release, and it ends in the same host callback as a
    // click on an unfinished map.
    edit->mouseDown (toolkit_test::mouseEvent (*edit, { 16.0f, 16.0f }));
    edit->mouseUp (toolkit_test::mouseEvent (*edit, { 16.0f, 16.0f }));
    EXPECT_EQ (callbacks, 1);
}

TEST_F (LibraryBadgeFixture, ColoursAndRingFollowTheMap)
{
    auto& map = addMap ("Mine", uuidOf (1));
    auto badge = makeBadge (&map);
    map.colour1.setValue ("ff112233", nullptr);
    // Text without hex digits reads as 0, which is fully transparent black and not an error.
    map.colour3.setValue ("xyz", nullptr);
    EXPECT_EQ (badge->getColours()[0], juce::Colour (0xff112233));
    EXPECT_EQ (badge->getColours()[2], juce::Colour (0x00000000));

    // Taken after the colour changes, so the loaded state is what separates the two pictures.
    const auto before = toolkit_test::snapshot (*badge);
    map.isLoaded.setValue (true, nullptr);
    EXPECT_TRUE (badge->isShownLoaded());
    // The circle's top is at y = 5, so (100, 8) tested below is 3 pixels inside it at the middle.
    const auto after = toolkit_test::snapshot (*badge);
    // The ring is white on the circle's edge.
    EXPECT_EQ (after.getPixelAt (100, 8).getBrightness() > 0.9f, true);
    EXPECT_TRUE (toolkit_test::differ (before, after));
}
