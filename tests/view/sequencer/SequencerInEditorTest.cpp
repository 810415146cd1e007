/*
 * Shows the sequencer inside the whole editor, to check how it fits in among its neighbours. Both
 * tests fill the models, build the root view, switch on the panels through the application's flags
 * and let the host settle before they look at any component. They then find the parts by title or
 * panel name, measure them and write a picture.
 */
#include "support/TestHelpers.h"
#include "view/shell/RootViewFixture.h"

#include <gtest/gtest.h>

TEST (SequencerInTheEditor, TheTopBarsSequencerButtonShowsThePanelOverTheLiveClip)
{
    quarn_test::RootViewModels models;
    for (int i = 0; i < 16; ++i)
    {
        // Channel i plays pad i. Channels 0, 4, 8 and 12 get a note at the start of each of the 8
        // beats, so the picture has something to show.
        auto* channel = models.clip->addChildGroup (std::make_unique<model::SequenceChannel>(), nullptr);
        channel->target.setValue (i, nullptr);
        if (i % 4 == 0)
            for (int beat = 0; beat < 8; ++beat)
                channel->addNote (0, beat * 960, beat * 960 + 239, 1.0f, nullptr);
    }
    auto root = models.makeRootView();
    models.application->showSequencerPanel.setValue (true, nullptr);
    models.host.settle();

    juce::Component* panel = nullptr;
    for (auto* child : root->getChildren())
        if (child->getTitle() == "Sequencer" && child->isVisible())
            panel = child;
    ASSERT_NE (panel, nullptr);
    EXPECT_GT (panel->getHeight(), 300);
    quarn_test::writePicture (root->createComponentSnapshot (root->getLocalBounds(), false, 1.0f), "sequencer-in-editor");
}

namespace
{
// Searches depth first: a child's own title is tested before its descendants, and the first match
// wins. Hidden children are not returned themselves, but the search still goes on below them. The
// result is null when nothing matches.
juce::Component* findTitled (juce::Component& parent, const juce::String& title)
{
    for (auto* child : parent.getChildren())
    {
        if (child->getTitle() == title && child->isVisible())
            return child;
        if (auto* found = findTitled (*child, title))
            return found;
    }
    return nullptr;
}
} // namespace

// At the editor's default size (1200 x 750) with the pinned browser open the sequencer is
// narrower than its bottom strip's two groups: every button of both selectors stays whole.
TEST (SequencerInTheEditor, TheBottomStripsButtonsStayWholeBesideTheOpenBrowser)
{
    quarn_test::RootViewModels models;
    const auto content = models.folder.getChildFile ("content");
    ASSERT_TRUE (content.createDirectory().wasOk());
    models.browserSettings->mainContentFolder.setValue (content.getFullPathName(), nullptr);
    models.kit->activeDrumLayout.setValue (2, nullptr);
    models.application->pinBrowserPanel.setValue (true, nullptr);
    auto root = models.makeRootView();
    models.application->showSequencerPanel.setValue (true, nullptr);
    models.application->showBrowserPanel.setValue (true, nullptr);
    models.host.settle();

    auto* sequencer = root->findPanel (view::MainContentComponent::Panel::sequencer);
    ASSERT_NE (sequencer, nullptr);
    const auto shown = root->getLocalArea (sequencer, sequencer->getLocalBounds());
    // Guards the premise of the test: in a wider sequencer the buttons would fit anyway, and the
    // checks below would prove nothing.
    ASSERT_LT (shown.getWidth(), 470) << "the sequencer beside the kit block and the browser";
    for (const auto* title : { "16th triplets", "64th triplets", "Mirror Edit off", "Mirror every beat", "Mirror every 2 beats",
                               "Mirror every 4 beats" })
    {
        auto* button = findTitled (*sequencer, title);
        ASSERT_NE (button, nullptr) << title;
        // The buttons lie at other depths of the tree than the panel, so both rectangles are
        // brought into the root's coordinates before they are compared. contains() wants the whole
        // button inside, so one cut off by a single pixel fails.
        const auto bounds = root->getLocalArea (button, button->getLocalBounds());
        EXPECT_TRUE (shown.contains (bounds)) << title << " " << bounds.toString() << " in the sequencer's " << shown.toString();
    }
    quarn_test::writePicture (root->createComponentSnapshot (root->getLocalBounds(), false, 1.0f), "sequencer-beside-the-browser");
}
