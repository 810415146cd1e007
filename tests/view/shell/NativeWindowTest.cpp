/*
 * Puts the editor and its container into a real X window, twenty times over the same models, and
 * checks that the size asked of the window reaches the container and the editor and survives
 * hiding and showing again. The window is declared last in the loop, so it goes before the
 * container it shows, and the container before the editor.
 */
#include "RootViewFixture.h"

#include "support/NativeWindow.h"
#include "support/TestProcessor.h"
#include "view/PluginAudioProcessorEditor.h"
#include "view/PluginAudioProcessorEditorContainer.h"

#include "support/TestHelpers.h"

#include <gtest/gtest.h>

namespace
{
using Container = view::PluginAudioProcessorEditorContainer;

/** The sizes a user drags the window through: the smallest, the default and larger ones. */
const juce::Rectangle<int> windowSizes[] = {
    { Container::minimumWidth, Container::minimumHeight },
    { view::PluginAudioProcessorEditor::defaultWidth, view::PluginAudioProcessorEditor::defaultHeight },
    { 1600, 1000 },
    { 1900, 1060 },
};

TEST (NativeWindow, TheEditorShowsResizesHidesAndClosesInARealWindowManyTimes)
{
    // Comes first, since the skip returns from the test before any model or component exists.
    if (! quarn_test::isDisplayAvailable())
        GTEST_SKIP() << quarn_test::absentFromMachine << "no X display: run under xvfb-run";

    quarn_test::RootViewModels models;
    quarn_test::TestProcessor processor;
    bool editorOpened = false;

    for (int opening = 0; opening < 20; ++opening)
    {
        SCOPED_TRACE ("opening " + std::to_string (opening));
        auto editor = std::make_unique<view::PluginAudioProcessorEditor> (processor, models.core, models.library,
                                                                          models.settings, models.browser,
                                                                          models.account, models.manager, editorOpened);
        Container container (processor, editor.get(), models.settings, false);
        quarn_test::NativeWindow window (container);

        ASSERT_TRUE (window.show());
        ASSERT_TRUE (container.isShowing());

        // Takes the sizes in turn, each one five times in the twenty openings: opening 6 gets
        // index 2, which is 1600 by 1000. The rectangles start at zero, so they compare directly
        // with local bounds.
        const auto& size = windowSizes[opening % std::size (windowSizes)];
        ASSERT_TRUE (window.resize (size.getWidth(), size.getHeight())) << "X has " << window.getXBounds().toString();
        EXPECT_EQ (container.getLocalBounds(), size);
        EXPECT_EQ (editor->getLocalBounds(), size);
        ASSERT_NE (editor->getMainContent(), nullptr);
        EXPECT_TRUE (editor->getMainContent()->isShowing());

        ASSERT_TRUE (window.hide());
        EXPECT_FALSE (container.isShowing());
        ASSERT_TRUE (window.show());
        // The position is dropped before the comparison, since only the size has to survive
        // hiding.
        EXPECT_EQ (window.getXBounds().withZeroOrigin(), size);
    }
}
} // namespace
