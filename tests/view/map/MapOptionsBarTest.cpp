/*
 * Checks that the map options bar and the map's values follow each other, whichever side changes
 * first. BarFixture shows a bar over a map of twenty samples and counts the writes to mapMode,
 * which tells a click that changes the mode from one that leaves it alone. Animations are moved on
 * by stepping the stage, so their halfway state can be measured. The last test builds a bar over a
 * map that was never opened.
 */
#include "view/toolkit/ToolkitTestHelpers.h"

#include "model/DrumKit.h"
#include "model/map/MapFilterModel.h"
#include "model/map/MapFixtures.h"
#include "support/TestHelpers.h"
#include "view/map/MapOptionsBarView.h"
#include "view/toolkit/IconButton.h"
#include "view/toolkit/MinimiseMaximiseIndicator.h"
#include "view/toolkit/PanelHeader.h"

#include <gtest/gtest.h>

namespace
{
// A click takes both a press and a release, here at the same point in the button. The handlers are
// called directly, so no window is needed.
void clickButton (view::IconButton& button)
{
    const auto centre = toolkit_test::centreOf (button);
    button.mouseDown (toolkit_test::mouseEvent (button, centre));
    button.mouseUp (toolkit_test::mouseEvent (button, centre));
}

struct BarFixture
{
    BarFixture()
    {
        // The name is set before the bar exists, so the label has to read it while being built.
        map->getLibraryElement()->name.setValue ("Acoustic Kits", nullptr);
        bar = std::make_unique<view::MapOptionsBarView> (*map, kit, nullptr);
        stage.addAndMakeVisible (*bar);
        bar->setBounds (0, 0, 122, 168);
        map->mapMode.addCallback (handles, [this] (juce::var&) { ++modeWrites; }, this);
        // Zeroed after the callback is registered, so that a call made during registration would
        // not be counted.
        modeWrites = 0;
    }

    ~BarFixture()
    {
        // The callback captures this fixture, so it is unhooked before anything else is taken
        // down.
        handles.clear();
        bar.reset();
    }

    toolkit_test::Stage stage;
    std::unique_ptr<model::Map> map = quarn_test::makeOpenMap (quarn_test::makeLibraryData (20));
    model::DrumKit kit;
    std::unique_ptr<view::MapOptionsBarView> bar;
    data::CallbackHandles handles;
    int modeWrites = 0;
};
} // namespace

TEST (MapOptionsBar, ModeButtonsAndTheMapModeFollowEachOtherAndTheActiveOneWritesNothing)
{
    BarFixture f;
    EXPECT_EQ (f.bar->getMapNameLabel().getText(), "Acoustic Kits");
    EXPECT_TRUE (f.bar->getModeButton (0).getToggleState());
    EXPECT_FALSE (f.bar->getModeButton (1).getToggleState());

    clickButton (f.bar->getModeButton (0));
    EXPECT_EQ (f.modeWrites, 0) << "the mode that is on stays on and writes nothing";
    EXPECT_TRUE (f.bar->getModeButton (0).getToggleState());

    clickButton (f.bar->getModeButton (1));
    EXPECT_EQ (static_cast<int> (f.map->mapMode.getValue()), 1);
    EXPECT_EQ (f.modeWrites, 1);
    EXPECT_FALSE (f.bar->getModeButton (0).getToggleState());

    // This time the value is written and the buttons must follow. Mode 2 also disables the hover
    // button, and mode 0 enables it again.
    f.map->mapMode.setValue (2, nullptr);
    EXPECT_TRUE (f.bar->getModeButton (2).getToggleState());
    EXPECT_FALSE (f.bar->getModeButton (1).getToggleState());
    EXPECT_FALSE (f.bar->getTriggerOnHoverButton().isEnabled());
    f.map->mapMode.setValue (0, nullptr);
    EXPECT_TRUE (f.bar->getTriggerOnHoverButton().isEnabled());

    clickButton (f.bar->getTriggerOnHoverButton());
    EXPECT_TRUE (static_cast<bool> (f.map->triggerOnHover.getValue()));
}

TEST (MapOptionsBar, TheFiltersHeaderTogglesThePanelAndClearAllShowsWhileFiltersAreActive)
{
    BarFixture f;
    auto& header = f.bar->getFiltersHeader();
    // The event belongs to the header but is handed to the bar, whose own mouseDown handles
    // presses there.
    f.bar->mouseDown (toolkit_test::mouseEvent (header, { 30.0f, 10.0f }));
    EXPECT_TRUE (static_cast<bool> (f.map->mapFiltersShowHide.getValue()));
    // Half open after 0.15 seconds, and fully open only once the animation is finished.
    f.stage.step (0.15f);
    EXPECT_NEAR (f.bar->getFiltersIndicator().getOpenAmount(), 0.5f, 0.02f);
    f.stage.finishAnimations();
    EXPECT_FLOAT_EQ (f.bar->getFiltersIndicator().getOpenAmount(), 1.0f);
    f.bar->mouseDown (toolkit_test::mouseEvent (header, { 30.0f, 10.0f }));
    EXPECT_FALSE (static_cast<bool> (f.map->mapFiltersShowHide.getValue()));

    EXPECT_FALSE (f.bar->getClearFiltersButton().isVisible());
    f.map->getFilterModel()->addFilter (std::make_unique<model::filter::Filter_Favorites>(), nullptr);
    EXPECT_TRUE (f.bar->getClearFiltersButton().isVisible());
    f.bar->getClearFiltersButton().pressFromCaption();
    EXPECT_FALSE (f.map->getFilterModel()->hasFilters());
    EXPECT_FALSE (f.bar->getClearFiltersButton().isVisible());

    // The header ends flush with the bar's right and bottom edges: 1 + 121 = 122 and 148 + 20 =
    // 168. The 16-pixel button sits inside it, 2 pixels from its top and bottom and 4 from the
    // right.
    EXPECT_EQ (f.bar->getFiltersHeader().getBounds(), juce::Rectangle<int> (1, 148, 121, 20));
    EXPECT_EQ (f.bar->getClearFiltersButton().getBounds(), juce::Rectangle<int> (102, 150, 16, 16));
    quarn_test::writePicture (f.bar->createComponentSnapshot (f.bar->getLocalBounds(), false, 2.0f), "map-options-bar");
}

TEST (MapOptionsBar, WithoutAMapTheNameSaysSoAndClearingDoesNothing)
{
    model::Map empty;
    model::DrumKit kit;
    view::MapOptionsBarView bar (empty, kit, nullptr);
    bar.setBounds (0, 0, 122, 168);
    EXPECT_EQ (bar.getMapNameLabel().getText(), "no map loaded");
    // Without an open map the button is visible although no filter was added, so pressing it must
    // be harmless.
    EXPECT_TRUE (bar.getClearFiltersButton().isVisible());
    bar.getClearFiltersButton().pressFromCaption();
}
