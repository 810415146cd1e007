#include "support/TestHelpers.h"
#include "view/shell/RootViewFixture.h"

#include <gtest/gtest.h>

TEST (SequencerInTheEditor, TheTopBarsSequencerButtonShowsThePanelOverTheLiveClip)
{
    quarn_test::RootViewModels models;
    for (int i = 0; i < 16; ++i)
    {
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
