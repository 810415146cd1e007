/*
 * Checks how the plugin editor, the container that holds it and the root view inside it keep their
 * sizes and lifetimes in step with the models. The editor tests build an editor over a fresh set
 * of models. An application group added to the core brings the root view and a stored window size
 * that drives the editor; removing the group takes the root view away. Resizes travel the other
 * way, from container or editor into the stored size, while a size fitted to the screen is not
 * written back. One test stands apart and covers the shared style instance.
 */
#include "audio/ControllerManager.h"
#include "model/Application.h"
#include "model/content/BrowserModel.h"
#include "model/Core.h"
#include "model/map/Library.h"
#include "model/online/NotificationsModel.h"
#include "model/Settings.h"
#include "online/UserAccount.h"
#include "view/PluginAudioProcessorEditor.h"
#include "support/TestHelpers.h"
#include "support/TestProcessor.h"
#include "view/MainContentComponent.h"
#include "view/PluginAudioProcessorEditorContainer.h"
#include "view/Style.h"

#include <gtest/gtest.h>

#include <thread>

namespace
{

// The models an editor is built over, a fresh set for each test. Declare it before the editor and
// the container, so that they are destroyed first: the editor follows the core and settings held
// here, and sets editorOpened.
struct EditorModels
{
    // Present already, so that no root view schedules a check with the notification service.
    EditorModels() { core.addChildGroup (std::make_unique<model::NotificationsModel>(), nullptr); }

    std::unique_ptr<view::PluginAudioProcessorEditor> makeEditor()
    {
        return std::make_unique<view::PluginAudioProcessorEditor> (processor, core, library, settings, browser, account,
                                                                   manager, editorOpened);
    }

    quarn_test::TestProcessor processor;
    model::Core core;
    model::Library library;
    model::Settings settings;
    model::BrowserModel browser;
    online::UserAccount account;
    audio::ControllerManager manager { juce::Thread::getCurrentThreadId(), false };
    bool editorOpened = false;
};

// Two threads ask for the instance at once; whichever comes first creates it, and both must get
// the same pointer. Each thread writes its own slot of seen, and the join comes before the slots
// are read, so the test itself has no data race.
TEST (StyleInstance, IsCreatedOnceUnderTheSharedLockAndDeleted)
{
    // Clears an instance that an earlier test in the same process may have left.
    view::Style::deleteInstance();
    ASSERT_EQ (view::styleInstance.load(), nullptr);

    view::Style* seen[2] = {};
    std::thread other ([&seen] { seen[1] = view::Style::getInstance(); });
    seen[0] = view::Style::getInstance();
    other.join();

    EXPECT_NE (seen[0], nullptr);
    EXPECT_EQ (seen[0], seen[1]);
    EXPECT_EQ (view::styleInstance.load(), seen[0]);

    view::Style::deleteInstance();
    EXPECT_EQ (view::styleInstance.load(), nullptr);
    // Deleting with no instance left must do no harm.
    view::Style::deleteInstance();
}

TEST (PluginEditorShell, TheEditorMarksItselfOpenedOutsideMaschineHosts)
{
    // The two refused names differ in letter case and in what follows the shared word, so neither
    // may matter to the match.
    EXPECT_TRUE (view::PluginAudioProcessorEditor::countsAsOpened ("Reaper"));
    EXPECT_FALSE (view::PluginAudioProcessorEditor::countsAsOpened ("Maschine 2"));
    EXPECT_FALSE (view::PluginAudioProcessorEditor::countsAsOpened ("MASCHINE.exe"));

    EditorModels models;
    const auto editor = models.makeEditor();
    EXPECT_TRUE (models.editorOpened) << "the test program is no maschine host";
}

TEST (PluginEditorShell, TheContainerShowsTheEditorAndDeletesItOnlyWhenOwning)
{
    EditorModels models;

    // The inner block ends the container's life while kept still owns the editor. Afterwards the
    // editor must be alive and without a parent, ready for another container.
    auto kept = models.makeEditor();
    {
        view::PluginAudioProcessorEditorContainer container (models.processor, kept.get(), models.settings, false);
        EXPECT_TRUE (container.isResizable());
        EXPECT_EQ (kept->getParentComponent(), &container);
        container.setSize (900, 600);
        EXPECT_EQ (kept->getBounds(), juce::Rectangle<int> (0, 0, 900, 600));
    }
    EXPECT_EQ (kept->getParentComponent(), nullptr);

    // release() gives up the test's ownership, so the container has to delete the editor. The safe
    // pointer turns null when that happens, which lets the test look afterwards without touching
    // freed memory.
    juce::Component::SafePointer<juce::Component> owned (models.makeEditor().release());
    {
        view::PluginAudioProcessorEditorContainer container (models.processor,
                                                             static_cast<view::PluginAudioProcessorEditor*> (owned.getComponent()),
                                                             models.settings, true);
    }
    EXPECT_EQ (owned.getComponent(), nullptr);
}

TEST (PluginEditorShell, TheAutomaticScaleGrowsOnlyPastTheReferenceSize)
{
    EditorModels models;
    const auto editor = models.makeEditor();

    // The expected scales equal 1 + 0.75 * (r - 1), where r is the smaller of width / 1550 and
    // height / 825, but at least 1. For 2325 x 1650 the ratios are 1.5 and 2, so r = 1.5 and the
    // scale is 1.375; 3100 x 1650 has r = 2 and gives 1.75. 1200 x 750 lies below the reference
    // and stays at 1.
    const struct
    {
        int width, height;
        float scale;
    } cases[] = { { 1550, 825, 1.0f }, { 2325, 1650, 1.375f }, { 1200, 750, 1.0f }, { 3100, 1650, 1.75f } };

    for (const auto& c : cases)
    {
        editor->setSize (c.width, c.height);
        EXPECT_FLOAT_EQ (view::PluginAudioProcessorEditor::getScaleFactor (editor->getScaleTransform()), c.scale)
            << c.width << "x" << c.height;
    }
}

// Follows one application from its arrival in the core to its removal while the editor stays open;
// the root view must come and go with it.
TEST (PluginEditorShell, TheRootViewFollowsTheApplicationAndTheFixedScale)
{
    ASSERT_TRUE (quarn_test::screenIsAtLeastTheSmallestAssumed()) << "a stored size is fitted to the screen";
    EditorModels models;
    const auto editor = models.makeEditor();
    EXPECT_EQ (editor->getMainContent(), nullptr);

    auto* app = models.core.addChildGroup (std::make_unique<model::Application>(), nullptr);
    ASSERT_NE (editor->getMainContent(), nullptr);
    EXPECT_EQ (editor->getBounds().getWidth(), 1200) << "the stored default window size applies";

    // With automatic scaling off, the editor's size no longer decides the scale and uiScale
    // applies.
    models.settings.autoUiScaleWithResize.setValue (false, nullptr);
    models.settings.uiScale.setValue (2.0, nullptr);
    // The editor is sized in outer pixels, the root view in its own unscaled units: 1600 x 900 at
    // scale 2 leaves 800 x 450. The stored window size is the outer one.
    editor->setSize (1600, 900);
    EXPECT_EQ (editor->getMainContent()->getBounds(), juce::Rectangle<int> (0, 0, 800, 450));
    EXPECT_DOUBLE_EQ (static_cast<double> (app->uiScale.getValue()), 2.0);
    EXPECT_EQ (static_cast<int> (app->windowWidth.getValue()), 1600);
    EXPECT_EQ (static_cast<int> (app->windowHeight.getValue()), 900);

    models.settings.uiScale.setValue (1.0, nullptr);
    EXPECT_EQ (editor->getMainContent()->getWidth(), 1600) << "a scale change lays out at once";

    // The values arrive one after the other: the width applies first and gives 1200 x 900, then
    // the height of 0 is ignored.
    app->windowWidth.setValue (1200, nullptr);
    app->windowHeight.setValue (0, nullptr);
    EXPECT_EQ (editor->getWidth(), 1200);
    EXPECT_EQ (editor->getHeight(), 900) << "a stored size of 0 leaves the editor as it is";

    models.core.removeGivenChildGroup (app, nullptr);
    EXPECT_EQ (editor->getMainContent(), nullptr);
}

// The editor fits its size to the screen it opens on (a margin less than the screen): the sizes
// below fit the smallest screen the window tests assume, 1280 x 1024.
TEST (PluginEditorShell, AnEditorOpensAtTheSizeRestoredWithTheState)
{
    ASSERT_TRUE (quarn_test::screenIsAtLeastTheSmallestAssumed());
    EditorModels models;
    auto restored = std::make_unique<model::Application>();
    restored->windowWidth.setValue (1220, nullptr);
    restored->windowHeight.setValue (820, nullptr);
    auto* app = models.core.addChildGroup (std::move (restored), nullptr);

    // The editor comes after the state, as in a host or the standalone program at start.
    const auto editor = models.makeEditor();
    EXPECT_EQ (editor->getLocalBounds(), juce::Rectangle<int> (1220, 820));
    EXPECT_EQ (static_cast<int> (app->windowWidth.getValue()), 1220);
    EXPECT_EQ (static_cast<int> (app->windowHeight.getValue()), 820);
    ASSERT_NE (editor->getMainContent(), nullptr);
    EXPECT_EQ (editor->getMainContent()->getBounds(), editor->getLocalBounds());

    // The container takes its first size from the editor, not the reverse.
    view::PluginAudioProcessorEditorContainer container (models.processor, editor.get(), models.settings, false);
    EXPECT_EQ (container.getLocalBounds(), juce::Rectangle<int> (1220, 820));
}

// A size stored on a larger screen is the user's: a smaller screen shows the editor fitted to it
// and keeps the stored size for the next larger one, whether the size comes before the editor
// (at start) or after it (a restored state). Only a resize stores a size.
TEST (PluginEditorShell, AStoredSizeLargerThanTheScreenIsFittedToItAndKept)
{
    // The sizes are derived from the real screen, so the stored one is too large on any machine: a
    // 1920 x 1080 screen gets 3840 x 2160.
    const auto* display = juce::Desktop::getInstance().getDisplays().getPrimaryDisplay();
    ASSERT_NE (display, nullptr);
    const auto screen = display->totalArea;

    EditorModels models;
    auto restored = std::make_unique<model::Application>();
    restored->windowWidth.setValue (screen.getWidth() * 2, nullptr);
    restored->windowHeight.setValue (screen.getHeight() * 2, nullptr);
    auto* app = models.core.addChildGroup (std::move (restored), nullptr);
    const auto editor = models.makeEditor();
    // Below the screen size, since fitting leaves a margin, and above half of it, so that a
    // collapse to a tiny editor fails too. On 1280 x 1024 the width must lie in 641 to 1279 and
    // the height in 513 to 1023.
    const auto fitsTheScreen = [&]
    {
        return editor->getWidth() < screen.getWidth() && editor->getHeight() < screen.getHeight()
               && editor->getWidth() > screen.getWidth() / 2 && editor->getHeight() > screen.getHeight() / 2;
    };
    EXPECT_TRUE (fitsTheScreen()) << editor->getBounds().toString() << " on " << screen.toString();
    EXPECT_EQ (static_cast<int> (app->windowWidth.getValue()), screen.getWidth() * 2) << "the stored size is kept";
    EXPECT_EQ (static_cast<int> (app->windowHeight.getValue()), screen.getHeight() * 2);

    // In a window: the window takes the editor's size, and lays the editor out again.
    view::PluginAudioProcessorEditorContainer container (models.processor, editor.get(), models.settings, false);
    EXPECT_TRUE (fitsTheScreen()) << editor->getBounds().toString() << " on " << screen.toString();
    EXPECT_EQ (container.getLocalBounds(), editor->getBounds());
    EXPECT_EQ (static_cast<int> (app->windowWidth.getValue()), screen.getWidth() * 2);
    EXPECT_EQ (static_cast<int> (app->windowHeight.getValue()), screen.getHeight() * 2);

    // A stored size changed while the window is open must be fitted again, and the fitted size
    // must not be written back.
    app->windowWidth.setValue (screen.getWidth() * 3, nullptr);
    app->windowHeight.setValue (screen.getHeight() * 3, nullptr);
    EXPECT_TRUE (fitsTheScreen()) << editor->getBounds().toString() << " on " << screen.toString();
    EXPECT_EQ (static_cast<int> (app->windowWidth.getValue()), screen.getWidth() * 3);
    EXPECT_EQ (static_cast<int> (app->windowHeight.getValue()), screen.getHeight() * 3);
    EXPECT_EQ (container.getLocalBounds(), editor->getBounds());

    // A state restored while the editor shows in its window is shown the same way.
    models.core.removeGivenChildGroup (app, nullptr);
    auto later = std::make_unique<model::Application>();
    later->windowWidth.setValue (screen.getWidth() * 2, nullptr);
    later->windowHeight.setValue (screen.getHeight() * 2, nullptr);
    app = models.core.addChildGroup (std::move (later), nullptr);
    EXPECT_TRUE (fitsTheScreen()) << editor->getBounds().toString() << " on " << screen.toString();
    EXPECT_EQ (container.getLocalBounds(), editor->getBounds());
    EXPECT_EQ (static_cast<int> (app->windowWidth.getValue()), screen.getWidth() * 2);
    EXPECT_EQ (static_cast<int> (app->windowHeight.getValue()), screen.getHeight() * 2);

    // Unlike the fitted sizes above, a size given to the container goes through to the stored
    // values.
    container.setSize (1000, 700);
    EXPECT_EQ (static_cast<int> (app->windowWidth.getValue()), 1000) << "the user's resize is stored";
    EXPECT_EQ (static_cast<int> (app->windowHeight.getValue()), 700);
}

// One editor and one container stay open while two applications come in turn. The second size is
// smaller both ways, so a leftover of the first would show.
TEST (PluginEditorShell, AnApplicationReopensAtTheSizeItWasLeftAt)
{
    ASSERT_TRUE (quarn_test::screenIsAtLeastTheSmallestAssumed());
    EditorModels models;
    auto kept = models.makeEditor();
    view::PluginAudioProcessorEditorContainer container (models.processor, kept.get(), models.settings, false);

    // The first application comes at start, the second as a restored state replaces it.
    for (const auto size : { juce::Point<int> (1220, 900), juce::Point<int> (1100, 800) })
    {
        auto restored = std::make_unique<model::Application>();
        restored->windowWidth.setValue (size.x, nullptr);
        restored->windowHeight.setValue (size.y, nullptr);
        auto* app = models.core.addChildGroup (std::move (restored), nullptr);

        EXPECT_EQ (kept->getWidth(), size.x);
        EXPECT_EQ (kept->getHeight(), size.y);
        EXPECT_EQ (container.getLocalBounds(), kept->getBounds());
        EXPECT_EQ (static_cast<int> (app->windowWidth.getValue()), size.x) << "the stored size is kept";
        EXPECT_EQ (static_cast<int> (app->windowHeight.getValue()), size.y);
        // Removal comes last, so that the next pass meets a core without an application, as the
        // first one did.
        models.core.removeGivenChildGroup (app, nullptr);
    }
}

// Opens 20 containers in turn over the same editor. A border or margin taken off at each opening
// would add up, and the assertions stop the test at the first pass that loses a pixel.
TEST (PluginEditorShell, ReopeningTheContainerKeepsTheDefaultSizeWithoutShrinking)
{
    EditorModels models;
    auto kept = models.makeEditor();
    models.core.addChildGroup (std::make_unique<model::Application>(), nullptr);

    for (int opening = 0; opening < 20; ++opening)
    {
        view::PluginAudioProcessorEditorContainer container (models.processor, kept.get(), models.settings, false);
        ASSERT_EQ (container.getBounds().getWidth(), view::PluginAudioProcessorEditor::defaultWidth);
        ASSERT_EQ (container.getBounds().getHeight(), view::PluginAudioProcessorEditor::defaultHeight);
        ASSERT_EQ (kept->getBounds(), container.getLocalBounds());
    }
}

TEST (PluginEditorShell, ResizingTheContainerOrTheEditorKeepsBothTheSameSize)
{
    EditorModels models;
    auto kept = models.makeEditor();
    auto* app = models.core.addChildGroup (std::make_unique<model::Application>(), nullptr);
    view::PluginAudioProcessorEditorContainer container (models.processor, kept.get(), models.settings, false);

    // The last size is larger than 1280 x 1024, the smallest screen the window tests assume: a
    // direct resize is kept as given, not fitted.
    for (const auto size : { juce::Point<int> (1000, 650), juce::Point<int> (1500, 900), juce::Point<int> (2400, 1500) })
    {
        container.setSize (size.x, size.y);
        EXPECT_EQ (kept->getBounds(), container.getLocalBounds());
        EXPECT_EQ (static_cast<int> (app->windowWidth.getValue()), size.x);
    }

    // Here the size goes upwards: the container adapts to the editor, which must stay at its top
    // left corner.
    kept->setSize (1111, 777);
    EXPECT_EQ (container.getWidth(), 1111);
    EXPECT_EQ (container.getHeight(), 777);
    EXPECT_EQ (kept->getPosition(), juce::Point<int>());

    models.settings.showCornerResizer.setValue (true, nullptr);
    EXPECT_EQ (container.getNumChildComponents(), 3) << "the corner resizer joins the editor and the border";
    models.settings.showCornerResizer.setValue (false, nullptr);
    EXPECT_EQ (container.getNumChildComponents(), 2);
}
} // namespace
