// Pictures of the similar-samples panel over the built-in map and the category dialog, for a
// person to look at; written to "screenshots" beside the test program.
#include "SimilarSamplesFixture.h"

#include "model/map/SampleCategoryChange.h"
#include "view/kit/SampleCategoryCorrectionView.h"
#include "view/map/DataViewFixture.h"
#include "view/shell/RootViewFixture.h"
#include "view/toolkit/Spinner_3Dot.h"

#include <gtest/gtest.h>

namespace
{
// The pictures of an external pad need this folder; without its kick file that part of the test is
// skipped.
const juce::File similarRockKit ("/usr/share/hydrogen/data/drumkits/GMRockKit");
constexpr int similarStripWidth = 40;
constexpr int similarStripHeight = 560;
constexpr float similarPictureScale = 3.0f;

// Gives null when the file is missing or no registered format can read it; the caller takes that
// as the sign to skip.
audio::ReferenceCountedBuffer::Ptr readDrumFile (const juce::File& file)
{
    juce::AudioFormatManager formats;
    formats.registerBasicFormats();
    std::unique_ptr<juce::AudioFormatReader> reader (formats.createReaderFor (file));
    if (reader == nullptr)
        return nullptr;
    // Reads at most one second, because the sample rate is also the number of samples in a second:
    // two seconds at 48000 Hz are cut to 48000 samples, and a shorter file is kept whole.
    const auto length = (int) std::min<juce::int64> (reader->lengthInSamples, (juce::int64) reader->sampleRate);
    audio::ReferenceCountedBuffer::Ptr buffer = new audio::ReferenceCountedBuffer (file.getFileName(), (int) reader->numChannels,
                                                                                  length, reader->sampleRate);
    reader->read (&buffer->getAudio(), 0, length, 0, true, true);
    return buffer;
}

void writeStrip (view::SimilarSamplesView& view, const char* name)
{
    // At scale 3 the strip of 40 by 560 becomes a picture of 120 by 1680 pixels.
    quarn_test::writePicture (view.createComponentSnapshot (view.getLocalBounds(), false, similarPictureScale), name);
}

/** A pad of the kit holding a sample of the open map, loaded. */
model::Sample& holdBuiltInSample (model::Map& map, model::Sample& pad, int index)
{
    map.assignSampleToDrum (pad, *map.getLibrarySample (index), index, nullptr);
    // The test marks the loading as finished itself; a panel that is opened searches just for a
    // pad whose progress has reached 1.0.
    pad.loadProgress.setValue (1.0, nullptr);
    return pad;
}
} // namespace

TEST (SimilarSamplesPictures, MapPadExternalPadAndTriedTile)
{
    // Declared before the map, so the folder is destroyed after the map that was opened from it.
    quarn_test::TemporaryFolder folder;
    auto map = data_view_test::openBuiltInMap (folder.get());
    ASSERT_NE (map, nullptr);

    kit_test::KitRoot root;
    kit_test::Stage stage;
    model::Settings settings;
    root.application->showSimilarSamplesPanel.setValue (true, nullptr);
    auto view = std::make_unique<view::SimilarSamplesView> (*map, *root.kit, settings, root.undo(),
                                                            root.application->showSimilarSamplesPanel);
    stage.addAndMakeVisible (*view);
    view->setBounds (0, 0, similarStripWidth, similarStripHeight);
    // Runs the animations to their end, so the picture shows the panel at rest and not halfway
    // through a movement.
    stage.finishAnimations();
    writeStrip (*view, "similar-no-sample");

    holdBuiltInSample (*map, root.pad (0), 40);
    root.select ({ 0 });
    stage.finishAnimations();
    // Stops the test here if tiles are missing, since positions 0 and 2 are indexed below.
    ASSERT_EQ (view->getSimilarTiles().size(), 10u);
    writeStrip (*view, "similar-map-pad");

    // The release tries tile 0 on the pad and the pointer then enters tile 2, so one picture shows
    // a selected tile and a hovered one.
    view->getSimilarTiles()[0]->mouseUp (kit_test::mouseEvent (*view->getSimilarTiles()[0], kit_test::left, { 20.0f, 20.0f }));
    view->getSimilarTiles()[2]->mouseEnter (kit_test::mouseEvent (*view->getSimilarTiles()[2], kit_test::left, { 20.0f, 20.0f }));
    stage.finishAnimations();
    writeStrip (*view, "similar-tried-tile");

    if (const auto kick = readDrumFile (similarRockKit.getChildFile ("Kick-Hard.wav")); kick != nullptr)
    {
        auto& pad = root.pad (1);
        pad.libraryUuid.setValue ("EXTERNAL", nullptr);
        pad.sampleIndex.setValue (1000000, nullptr);
        pad.samplePath.setValue (similarRockKit.getChildFile ("Kick-Hard.wav").getFullPathName(), nullptr);
        pad.sampleColour.setValue ("ff65b5d2", nullptr);
        // Buffer and progress are in place before the pad is selected, and no feature vector is
        // set, so the selection finds audio to analyse and shows the spinner.
        pad.loadedBuffer = kick;
        pad.loadProgress.setValue (1.0, nullptr);
        root.select ({ 1 });
        stage.finishAnimations();
        EXPECT_TRUE (view->getSpinner().isVisible());
        writeStrip (*view, "similar-external-analysing");

        // The analysis runs in the background, so messages have to be pumped until its tiles
        // arrive; the assertion fails if the limit passes first.
        ASSERT_TRUE (quarn_test::pumpUntil ([&view] { return ! view->getSimilarTiles().empty(); }, 20000));
        stage.finishAnimations();
        writeStrip (*view, "similar-external-analysed");
        // Drums alike sound alike: most neighbours of a kick are kicks.
        int kicks = 0;
        for (const auto& tile : view->getSimilarTiles())
            kicks += map->getLibrarySample (tile->getMapSampleIndex())->category == "kick" ? 1 : 0;
        // Five kicks are enough to pass, which leaves room for other drums that sound close to
        // one.
        EXPECT_GE (kicks, 5);
    }

    view.reset();
}

TEST (SimilarSamplesPictures, CategoryDialogForASnareWithKickChosen)
{
    kit_test::KitRoot root;
    kit_test::Stage stage;
    auto& pad = root.pad (0);
    // The dialog gets a path, a colour and a category but no audio buffer.
    pad.samplePath.setValue (similarRockKit.getChildFile ("Snare-Hard.wav").getFullPathName(), nullptr);
    pad.sampleColour.setValue ("ffe0a040", nullptr);
    pad.sampleCategory.setValue ("snare", nullptr);

    view::SampleCategoryCorrectionView dialog (root.application->showSampleCategoryCorrectionPanel, pad, root.undo());
    stage.addAndMakeVisible (dialog);
    quarn_test::writePicture (dialog.createComponentSnapshot (dialog.getLocalBounds(), false, 1.0f), "category-snare");

    auto& kick = dialog.getCategoryButton (0);
    const auto centre = kick.getLocalBounds().getCentre().toFloat();
    // Press and release are both sent at the button's centre, as a real click would do.
    kick.mouseDown (kit_test::mouseEvent (kick, kit_test::left, centre));
    kick.mouseUp (kit_test::mouseEvent (kick, kit_test::left, centre));
    stage.finishAnimations();
    EXPECT_TRUE (dialog.getSaveButton().isEnabled());
    quarn_test::writePicture (dialog.createComponentSnapshot (dialog.getLocalBounds(), false, 1.0f), "category-snare-kick-chosen");
}

TEST (SimilarSamplesPictures, TheWholeEditorWithThePanelOpen)
{
    quarn_test::RootViewModels models;
    // Set before the root view is made, so the editor is built with the panel open.
    models.application->showSimilarSamplesPanel.setValue (true, nullptr);
    auto root = models.makeRootView (1200, 750);
    // The map joins the application's model tree, and the test goes on with what addChildGroup
    // returns.
    auto* map = models.application->addChildGroup (data_view_test::openBuiltInMap (models.folder.get()), nullptr);
    ASSERT_NE (map, nullptr);

    // Spreads the pads over the library: pad 0 gets sample 100, pad 1 gets 137 and pad 7 gets 359.
    for (int pad = 0; pad < 8; ++pad)
        holdBuiltInSample (*map, *models.kit->getChildOfTypeAt<model::Sample> (pad), 100 + 37 * pad);

    // Pad 2 holds sample 174, so the panel shows the neighbours of that one.
    juce::Array<juce::var> selection { 2 };
    models.kit->selectedDrums.setValue (selection, nullptr);
    models.host.settle();
    quarn_test::writePicture (root->createComponentSnapshot (root->getLocalBounds(), false, 1.0f), "similar-in-editor");

    models.application->showSampleCategoryCorrectionPanel.setValue (true, nullptr);
    models.host.settle();
    quarn_test::writePicture (root->createComponentSnapshot (root->getLocalBounds(), false, 1.0f), "category-in-editor");
    models.application->showSampleCategoryCorrectionPanel.setValue (false, nullptr);
    // Runs the message loop after the dialog is closed, while the view and its models still exist.
    quarn_test::pumpMessages (400);
}
