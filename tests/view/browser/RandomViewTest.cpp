/*
 * Checks the view whose four buttons load a random loop, drum kit, sequence or spliced loop. A
 * stage writes real loop files into the content folder, and rebuildContent() must run before the
 * view can pick from them. Each loop holds a sequence with the loop's own name, so the first pad's
 * file path and the clip's name together tell which loops a pick came from. Undo steps are checked
 * by their description and by undoing back to the start. With nothing to pick, a dialog gives the
 * reason and the models stay as they were.
 */
#include "BrowserFixture.h"
#include "model/content/ContentFixtures.h"
#include "model/content/LoopFile.h"

#include "view/browser/BrowserRandomView.h"
#include "view/toolkit/ConfirmationDialog.h"
#include "support/TestHelpers.h"

using browser_test::BrowserModels;

namespace
{
/** Content with loops of real Hydrogen kits, each with a sequence named after its loop. */
struct RandomStage
{
    // Fills a kit with four real samples and saves it with the sequence under User/Loops. A failed
    // ASSERT in here leaves only this helper, not the test that called it.
    void addLoop (const juce::String& name, const juce::String& hydrogenKit)
    {
        model::DrumKit kit;
        for (const auto& file : browser_test::realSamples (hydrogenKit, 4))
        {
            auto sample = std::make_unique<model::Sample>();
            sample->samplePath.setValue (file.getFullPathName(), nullptr);
            kit.addChildGroup (std::move (sample), nullptr);
        }
        content_fixtures::Sequence sequence (name);
        juce::File written;
        // Created first, as the loop file is saved into this folder.
        models.content.getChildFile ("User/Loops").createDirectory();
        const auto saved = model::saveLoopFile (name, model::makeLoopMetadata ("me"), kit, *sequence.live.clip,
                                                models.content.getChildFile ("User/Loops"), written);
        ASSERT_TRUE (saved.wasOk()) << saved.getErrorMessage();
    }

    juce::String clipName() const
    {
        // The clip is looked up anew on each call, so the name is right even if a load replaced
        // the clip object.
        auto* clip = models.player->getChildOfType<model::SequenceClip>();
        return clip != nullptr ? clip->name.getValue().toString() : juce::String();
    }

    /** The loop whose file the first pad now plays from, or empty. */
    juce::String kitLoop() const
    {
        const auto path = models.pad (0).samplePath.getValue().toString();
        // The samples of a loop are played from inside its file, so the pad's path contains
        // "Alpha.flx" or "Beta.flx". A kit from anywhere else gives an empty name, which the tests
        // treat as a wrong pick.
        for (const auto* name : { "Alpha", "Beta" })
            if (path.contains (juce::String (name) + ".flx"))
                return name;
        return {};
    }

    juce::String lastStep() const
    {
        const auto* name = models.application->getInstanceUndoManager().getUndoDescription();
        return name != nullptr ? *name : juce::String();
    }

    // Declared before the view, which is built from references to these models and has to be
    // destroyed first.
    BrowserModels models;
    view::BrowserRandomView view { *models.browser, *models.application };
};
} // namespace

TEST (BrowserRandomView, PicksNothingFromEmptyContentLeavesNoUndoStepAndSaysWhy)
{
    // Stands in for the window around the view. The view is given no reference to it: being its
    // child is the only link this test makes between the view and the dialog.
    struct Host final : public juce::Component, public view::ConfirmationDialogOwner
    {
        Host() { attachTo (this); }
    };

    RandomStage s;
    Host host;
    host.setBounds (0, 0, 400, 400);
    host.addAndMakeVisible (s.view);
    s.view.setBounds (0, 0, 400, view::BrowserRandomView::viewHeight);
    auto& dialog = host.getDialog();

    // Clicked before rebuildContent(), when no content tree has been read yet. This must give
    // another message than a tree that was read and is empty.
    s.view.getButtons()[0]->onClick (true);
    EXPECT_TRUE (dialog.isVisible());
    EXPECT_EQ (dialog.getMessageLabel().getText(), "The content folder is still being read. Try again in a moment.");

    ASSERT_TRUE (s.models.rebuildContent());
    const auto padBefore = s.models.pad (0).samplePath.getValue().toString();
    // In button order: loop, drum kit, sequence, splice. The splice takes both its halves from
    // loops, so it also reports a missing loop.
    const char* const expected[] = { "There is no Loop in the content folder yet.", "There is no Drum Kit in the content folder yet.",
                                     "There is no Sequence in the content folder yet.", "There is no Loop in the content folder yet." };
    for (size_t i = 0; i < s.view.getButtons().size(); ++i)
    {
        // Hidden before each click, so a dialog left over from the button before cannot pass for a
        // new one.
        dialog.setVisible (false);
        s.view.getButtons()[i]->onClick (true);
        EXPECT_TRUE (dialog.isVisible()) << i;
        EXPECT_EQ (dialog.getMessageLabel().getText(), expected[i]);
    }
    quarn_test::writePicture (host.createComponentSnapshot (host.getLocalBounds()), "browser-random-nothing-to-pick");
    EXPECT_FALSE (s.models.application->getInstanceUndoManager().canUndo());
    EXPECT_EQ (s.models.pad (0).samplePath.getValue().toString(), padBefore);
}

// The fourth tile's caption has two lines: both must lie inside the tile and the view.
TEST (BrowserRandomView, EveryCaptionFitsUnderItsPicture)
{
    RandomStage s;
    s.view.setBounds (0, 0, 300, view::BrowserRandomView::viewHeight);
    for (const auto& button : s.view.getButtons())
    {
        auto& caption = button->getCaption();
        // The text starts below the top indent, so the height has to hold the indent and all lines
        // of the text.
        EXPECT_GE (caption.getHeight(), caption.getTextHeight() + caption.getTopIndent()) << caption.getText();
        EXPECT_LE (button->getBottom(), s.view.getHeight());
    }
    quarn_test::writePicture (quarn_test::renderComponent (s.view, 300, view::BrowserRandomView::viewHeight), "browser-random-captions");
}

TEST (BrowserRandomView, ALoopLoadsAMatchingPairInOneUndoStepAndSplicesMayMix)
{
    RandomStage s;
    s.addLoop ("Alpha", "GMRockKit");
    s.addLoop ("Beta", "ColomboAcousticDrumkit");
    // Gamma and Delta belong to no loop. They lie in the content as bait: if a loop pick or a
    // splice drew from all kits or all sequences, kitLoop() would be empty or the clip would be
    // called Delta.
    BrowserModels::writeRealKit (s.models.content.getChildFile ("User/Kits"), "Gamma", browser_test::realSamples ("GMRockKit", 3));
    content_fixtures::writeSequenceFile (s.models.content.getChildFile ("User/Beats/Delta.qnd"), "Delta");
    ASSERT_TRUE (s.models.rebuildContent());
    const auto padBefore = s.models.pad (0).samplePath.getValue().toString();
    const auto clipBefore = s.clipName();

    // One matching pair could be luck, so the pick is repeated; if the halves were drawn
    // separately and evenly from two loops, ten matches in a row would come up about once in 1024
    // runs.
    for (int i = 0; i < 10; ++i)
    {
        s.view.loadRandomLoop();
        ASSERT_NE (s.kitLoop(), "") << s.models.pad (0).samplePath.getValue().toString() << " / " << s.clipName() << " / " << s.lastStep();
        EXPECT_EQ (s.kitLoop(), s.clipName()) << "the loop button keeps kit and sequence together";
        EXPECT_EQ (s.lastStep(), "Load Random Loop");
    }

    // One undo per pick restores the kit and the sequence together.
    for (int i = 0; i < 10; ++i)
        s.models.application->getInstanceUndoManager().undo();
    EXPECT_EQ (s.models.pad (0).samplePath.getValue().toString(), padBefore);
    EXPECT_EQ (s.clipName(), clipBefore);

    // Collects the distinct pairs of kit and sequence. Four are possible with two loops, and
    // asking for three leaves room for chance: with even draws, sixty splices that stay within two
    // pairs are practically impossible.
    std::set<juce::String> pairs;
    for (int i = 0; i < 60; ++i)
    {
        s.view.loadRandomSplicedLoop();
        pairs.insert (s.kitLoop() + "+" + s.clipName());
    }
    for (const auto& pair : pairs)
        EXPECT_TRUE (pair == "Alpha+Alpha" || pair == "Alpha+Beta" || pair == "Beta+Alpha" || pair == "Beta+Beta") << pair;
    EXPECT_GE (pairs.size(), 3u) << "sixty splices of two loops mix them";

    // Back to the empty pads and first clip, so that each pick below changes something: loading the kit
    // the pads already hold is no change, and leaves no undo step.
    for (auto& undo = s.models.application->getInstanceUndoManager(); undo.canUndo();)
        undo.undo();
    ASSERT_EQ (s.models.pad (0).samplePath.getValue().toString(), padBefore);

    struct Case
    {
        std::function<void()> pick;
        const char* step;
    };
    const Case cases[] = { { [&] { s.view.loadRandomDrumKit(); }, "Load random Drum Kit" },
                           { [&] { s.view.loadRandomSequence(); }, "Load random Sequence" } };
    for (const auto& c : cases)
    {
        c.pick();
        EXPECT_EQ (s.lastStep(), c.step);
    }
}

TEST (BrowserRandomView, LaysOutFourCentredButtonsAndFillsTheBrowsersRandomSection)
{
    RandomStage s;
    // The height of 10 is there to be overruled: the view keeps its own fixed height whatever it
    // is given.
    s.view.setBounds (0, 0, 300, 10);
    EXPECT_EQ (s.view.getHeight(), view::BrowserRandomView::viewHeight);
    ASSERT_EQ (s.view.getButtons().size(), 4u);
    for (size_t i = 0; i < 4; ++i)
        EXPECT_EQ (s.view.getButtons()[i]->getBounds(), juce::Rectangle<int> (8 + 72 * static_cast<int> (i), 8, 68, 103));
    auto help = s.view.getHelpSection();
    ASSERT_NE (help, nullptr);
    quarn_test::writePicture (quarn_test::renderComponent (s.view, 300, 120), "browser-random");
}
