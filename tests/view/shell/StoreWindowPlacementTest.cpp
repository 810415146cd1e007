#include "RootViewFixture.h"

#include "model/online/ExpansionManagerModel.h"
#include "view/OwnedWindowPlacer.h"
#include "support/TestHelpers.h"

#include <gtest/gtest.h>

namespace
{
using Rect = juce::Rectangle<int>;

juce::Component* findStoreWindow()
{
    auto& desktop = juce::Desktop::getInstance();
    for (int i = 0; i < desktop.getNumComponents(); ++i)
        if (auto* window = desktop.getComponent (i); window != nullptr && window->getName() == "Expansion Browser")
            return window;
    return nullptr;
}

TEST (StoreWindowPlacement, CentresOverTheOwnerAndStaysInsideTheDisplay)
{
    const Rect display (0, 0, 1920, 1080);
    const juce::BorderSize<int> titleBar (24, 0, 0, 0);
    const struct
    {
        const char* what;
        Rect owner;
        juce::Point<int> size;
        juce::BorderSize<int> frame;
        Rect expected;
    } cases[] = {
        { "centred over the owner", { 300, 200, 1200, 750 }, { 600, 400 }, {}, { 600, 375, 600, 400 } },
        { "owner at the origin before it is placed", { 0, 0, 1200, 750 }, { 1200, 800 }, {}, { 0, 0, 1200, 800 } },
        { "owner hanging off the bottom right", { 1700, 900, 1200, 750 }, { 1200, 800 }, {}, { 720, 280, 1200, 800 } },
        { "owner off the top left", { -1000, -800, 1200, 750 }, { 1200, 800 }, {}, { 0, 0, 1200, 800 } },
        { "its title bar stays reachable", { 0, 0, 400, 300 }, { 600, 400 }, titleBar, { 0, 24, 600, 400 } },
        { "larger than the display", { 0, 0, 1200, 750 }, { 2400, 1500 }, titleBar, { 0, 24, 1920, 1056 } },
    };

    for (const auto& c : cases)
        EXPECT_EQ (view::OwnedWindowPlacer::placeOver (c.owner, c.size, display, c.frame), c.expected) << c.what;
}

TEST (StoreWindowPlacement, AStoreRestoredAtStartWaitsForTheMainWindowAndOpensOnTheScreen)
{
    // The store (1200 x 800) fits on the screen whole.
    ASSERT_TRUE (quarn_test::screenIsAtLeastTheSmallestAssumed());
    quarn_test::RootViewModels models;
    models.core.addChildGroup (std::make_unique<model::ExpansionManagerModel>(), nullptr);
    // Restored open, as the saved state of the last run has it.
    models.application->showExpansionBrowser.setValue (true, nullptr);
    const auto root = models.makeRootView();

    auto* store = findStoreWindow();
    ASSERT_NE (store, nullptr);
    EXPECT_FALSE (store->isVisible()) << "shown before the main window is on the screen, at " << store->getBounds().toString();

    // The main window goes on the screen with its bottom right beyond the display's edge.
    const auto* display = juce::Desktop::getInstance().getDisplays().getPrimaryDisplay();
    ASSERT_NE (display, nullptr);
    const auto area = display->userArea;
    models.host.setTopLeftPosition (area.getRight() - 400, area.getBottom() - 300);
    models.host.addToDesktop (0);
    models.host.setVisible (true);

    ASSERT_EQ (findStoreWindow(), store);
    EXPECT_TRUE (store->isVisible());
    EXPECT_TRUE (area.contains (store->getScreenBounds())) << store->getScreenBounds().toString();

    // Moved aside by the user, closed and opened again while the main window shows: at once,
    // where the user left it, not back over the main window.
    const Rect leftAt (area.getX() + 20, area.getY() + 30, store->getWidth(), store->getHeight());
    store->setBounds (leftAt);
    models.application->showExpansionBrowser.setValue (false, nullptr);
    EXPECT_EQ (findStoreWindow(), nullptr);
    models.host.setTopLeftPosition (area.getX() + 100, area.getY() + 100);
    models.application->showExpansionBrowser.setValue (true, nullptr);
    auto* reopened = findStoreWindow();
    ASSERT_NE (reopened, nullptr);
    EXPECT_TRUE (reopened->isVisible());
    EXPECT_EQ (reopened->getScreenBounds(), leftAt);

    // Left hanging off the screen's right edge: it comes back whole, at the height it was left.
    reopened->setTopLeftPosition (area.getRight() - 100, leftAt.getY());
    models.application->showExpansionBrowser.setValue (false, nullptr);
    models.application->showExpansionBrowser.setValue (true, nullptr);
    auto* clamped = findStoreWindow();
    ASSERT_NE (clamped, nullptr);
    EXPECT_TRUE (area.contains (clamped->getScreenBounds())) << clamped->getScreenBounds().toString();
    EXPECT_EQ (clamped->getScreenBounds().getY(), leftAt.getY());
    EXPECT_EQ (clamped->getScreenBounds().getRight(), area.getRight());

    models.application->showExpansionBrowser.setValue (false, nullptr);
    models.host.removeFromDesktop();
}
} // namespace
