/*
 * Tests the welcome screen's two paths. With a content folder set, clicking the continue button
 * dismisses the screen; without one, the click slides in a folder view, and the screen is
 * dismissed when that view reports that it has finished. The fixture supplies a model tree, a
 * stage for the animations and a host that records what the screen asks of it. Layout is checked
 * against the slide and hover values at chosen moments.
 */
#include "support/TestHelpers.h"
#include "ToolkitTestHelpers.h"
#include "model/content/BrowserModel.h"
#include "model/content/BrowserSettings.h"
#include "model/Core.h"
#include "model/Settings.h"
#include "support/TestProcessor.h"
#include "view/toolkit/WelcomeScreen.h"

#include <gtest/gtest.h>

using toolkit_test::mouseEvent;

namespace
{
struct FolderView final : public view::WelcomeScreen::ContentFolderView
{
    void addOnFinished (data::CallbackHandles& handles, std::function<void()> callback) override
    {
        finished.addToHandleList (handles, std::move (callback), &handles);
    }

    // Public so that a test can fire it and play the part of the user finishing the folder setup.
    data::CallbackList<> finished;
};

struct Host final : public view::WelcomeScreen::Host
{
    void dismiss (view::WelcomeScreen&) override { ++dismissals; }

    std::unique_ptr<view::WelcomeScreen::ContentFolderView> createContentFolderView (juce::AudioProcessor&, model::BrowserModel&,
                                                                                     model::BrowserSettings& settings,
                                                                                     model::Settings&) override
    {
        askedFor = &settings;
        auto view = std::make_unique<FolderView>();
        // A non-owning pointer, kept because ownership passes to the caller; it is valid only as
        // long as that caller keeps the view.
        created = view.get();
        return view;
    }

    int dismissals = 0;
    model::BrowserSettings* askedFor = nullptr;
    FolderView* created = nullptr;
};

struct WelcomeFixture : public ::testing::Test
{
    WelcomeFixture()
    {
        // The core takes ownership of each group, and the returned pointers let the tests reach
        // the settings directly.
        browser = core.addChildGroup (std::make_unique<model::BrowserModel>(), nullptr);
        browserSettings = browser->addChildGroup (std::make_unique<model::BrowserSettings>(), nullptr);
        core.addChildGroup (std::make_unique<model::Settings>(), nullptr);
    }

    std::unique_ptr<view::WelcomeScreen> open (bool withContentFolder)
    {
        // The folder is set before the screen is built, because the screen already has or lacks a
        // folder view straight after construction.
        if (withContentFolder)
            browserSettings->mainContentFolder.setValue (folder.get().getFullPathName(), nullptr);
        auto screen = std::make_unique<view::WelcomeScreen> (host, processor, &core);
        stage.addAndMakeVisible (*screen);
        stage.setBounds (0, 0, 1200, 800);
        screen->setBounds (0, 0, 1200, 800);
        return screen;
    }

    void click (view::WelcomeScreen& screen)
    {
        auto& button = screen.getContinueButton();
        button.mouseDown (mouseEvent (button, toolkit_test::centreOf (button)));
        button.mouseUp (mouseEvent (button, toolkit_test::centreOf (button)));
    }

    toolkit_test::Stage stage;
    quarn_test::TestProcessor processor;
    quarn_test::TemporaryFolder folder;
    model::Core core;
    model::BrowserModel* browser = nullptr;
    model::BrowserSettings* browserSettings = nullptr;
    Host host;
};
} // namespace

TEST_F (WelcomeFixture, LaysOutTheGreetingAroundTheCentre)
{
    auto screen = open (true);
    EXPECT_EQ (screen->getTitleLabel().getText(), "QUARN 2");
    EXPECT_EQ (screen->getTitleLabel().getBounds(), juce::Rectangle<int> (100, 310, 1000, 104));
    EXPECT_EQ (screen->getSubtitleLabel().getBounds(), juce::Rectangle<int> (100, 440, 1000, 48));
    EXPECT_EQ (screen->getContinueButton().getBounds(), juce::Rectangle<int> (550, 558, 100, 100));
    EXPECT_FALSE (screen->getContinueButton().isToggleable());
    EXPECT_EQ (screen->getContentFolderView(), nullptr);
}

TEST_F (WelcomeFixture, WithAContentFolderAClickDismisses)
{
    auto screen = open (true);
    click (*screen);
    EXPECT_EQ (host.dismissals, 1);
    EXPECT_EQ (host.created, nullptr);
}

TEST_F (WelcomeFixture, WithoutAContentFolderTheFolderViewSlidesInAndItsFinishDismisses)
{
    auto screen = open (false);
    ASSERT_NE (screen->getContentFolderView(), nullptr);
    EXPECT_EQ (host.askedFor, browserSettings);
    EXPECT_FALSE (screen->getContentFolderView()->isVisible());
    // Centred across, (1200 - 600) / 2 = 300, but one full screen height below its resting place:
    // 200 + 800 = 1000.
    EXPECT_EQ (screen->getContentFolderView()->getBounds(), juce::Rectangle<int> (300, 1000, 600, 400));

    click (*screen);
    EXPECT_EQ (host.dismissals, 0);
    EXPECT_TRUE (screen->getContentFolderView()->isVisible());

    stage.step (0.375f); // halfway: the ease-in-out curve is at one half
    EXPECT_EQ (screen->getContentFolderView()->getY(), 200 + 400);
    // The greeting moves up by as much as the folder view does, half of the 800 pixel height.
    EXPECT_EQ (screen->getTitleLabel().getY(), 310 - 400);

    screen->setBounds (0, 0, 1000, 600); // the offset follows the slide value in every layout
    // At 600 high the title rests at 210, because the centre is 100 pixels higher, and half the
    // slide is now 300 pixels.
    EXPECT_EQ (screen->getTitleLabel().getY(), 210 - 300);

    // Brings the total to 0.775 s, past the 0.75 s slide, so the final positions are exact.
    stage.step (0.4f);
    screen->setBounds (0, 0, 1200, 800);
    EXPECT_EQ (screen->getContentFolderView()->getBounds(), juce::Rectangle<int> (300, 200, 600, 400));
    EXPECT_EQ (screen->getTitleLabel().getY(), 310 - 800);
    // The end of the slide does not dismiss the screen; that waits for the finished callback.
    EXPECT_EQ (host.dismissals, 0);

    host.created->finished.call (nullptr);
    EXPECT_EQ (host.dismissals, 1);
}

TEST_F (WelcomeFixture, HoverGrowsAndBobsTheButtonAndLeavingStopsIt)
{
    auto screen = open (true);
    auto& button = screen->getContinueButton();
    // Hover events go to a separate detector, not to the button, whose own bounds change as it
    // grows and bobs.
    screen->getHoverDetector().mouseEnter (mouseEvent (button, toolkit_test::centreOf (button)));
    EXPECT_TRUE (screen->isBobbing());

    stage.step (0.2f); // the growth takes 0.15 s
    EXPECT_FLOAT_EQ (screen->getHoverAmount(), 1.0f);
    stage.step (0.05f); // bob phase 0.25: the full 5 pixels down
    // Full hover widens the button from 100 to 120 about its resting centre, 558 + 50 = 608, to
    // which the bob adds its 5 pixels.
    EXPECT_EQ (button.getWidth(), 120);
    EXPECT_EQ (button.getBounds().getCentreY(), 608 + 5);

    screen->getHoverDetector().mouseExit (mouseEvent (button, { -500.0f, -500.0f }));
    // Slightly more than the 0.15 s that the hover animation takes, so the button is back to its
    // resting size.
    stage.step (0.16f);
    EXPECT_EQ (button.getWidth(), 100);
    EXPECT_FALSE (screen->isBobbing());
}

TEST_F (WelcomeFixture, AnotherRootSkipsTheFirstRunSetup)
{
    // This root is not a core, so no folder view is made although no content folder is set; a null
    // root gives the same result.
    model::Settings notACore;
    view::WelcomeScreen screen (host, processor, &notACore);
    EXPECT_EQ (screen.getContentFolderView(), nullptr);
    view::WelcomeScreen none (host, processor, nullptr);
    EXPECT_EQ (none.getContentFolderView(), nullptr);
}
