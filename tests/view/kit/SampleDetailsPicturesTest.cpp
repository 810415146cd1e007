// Pictures of the sample details panels with real drum sounds, in both kit layouts.
#include "SampleDetailsFixtures.h"
#include "support/TestHelpers.h"
#include "view/kit/DrumSampleDetailsView.h"
#include "view/kit/QuarnMapSampleDetailsView.h"

#include <gtest/gtest.h>

namespace
{
// Renders the sample details panels with real drum sounds and writes the images out for viewing,
// with a few pixel and state checks beside them. SetUp loads four pads and places both panels on
// one stage, with the map panel hidden at first. A test selects pads and then calls picture, which
// switches the kit layout, sizes the panel, lets animations end and takes the snapshot. The panels
// follow the shared kit and application values, so a test changes those and not the panels'
// contents. Without the drum kit on the machine the tests are skipped.
struct DetailsPictures : public ::testing::Test
{
    void SetUp() override
    {
        // A skip leaves SetUp at once, so both panels stay null. TearDown still runs, and
        // resetting a null pointer does nothing.
        if (! details_test::realKit.isDirectory())
            GTEST_SKIP() << quarn_test::absentFromMachine << "needs the hydrogen-drumkits package";
        ASSERT_TRUE (details_test::loadRealSound (root.pad (0), "Kick-Hard.wav", "ffe8554e"));
        ASSERT_TRUE (details_test::loadRealSound (root.pad (1), "Snare-Hard.wav", "fff2a541"));
        ASSERT_TRUE (details_test::loadRealSound (root.pad (2), "HatClosed-Hard.wav", "ff8bd450"));
        // Pad 64 is the one the map panel is pictured with; the tests of the drum panel select
        // pads 0 to 4.
        ASSERT_TRUE (details_test::loadRealSound (root.pad (64), "Crash-Hard.wav", "ffb36ae8"));
        root.pad (0).gain.setValue (0.7, nullptr);
        root.pad (0).filter.setValue (0.3, nullptr);
        root.pad (0).shape.setValue (0.8, nullptr);
        root.pad (1).pitch.setValue (5, nullptr);
        drum = std::make_unique<view::DrumSampleDetailsView> (*root.kit, *root.application, root.undo());
        map = std::make_unique<view::QuarnMapSampleDetailsView> (*root.kit, *root.application, root.undo());
        stage.addAndMakeVisible (*drum);
        stage.addChildComponent (*map);
    }

    void TearDown() override
    {
        drum.reset();
        map.reset();
    }

    juce::Image picture (juce::Component& panel, bool grid, const char* name)
    {
        // Layout 4 stands for the grid and 0 for the row. The size has to match it: 600 by 248 for
        // the grid, 1400 by 60 for the row.
        root.kit->activeDrumLayout.setValue (grid ? 4 : 0, nullptr);
        panel.setVisible (true);
        panel.setBounds (0, 0, grid ? 600 : 1400, grid ? 248 : 60);
        // Without this the snapshot could catch a panel halfway through a transition.
        stage.finishAnimations();
        // At scale 1.0 a pixel of the image has the same coordinates as in the panel, which the
        // pixel checks of the tests rely on.
        auto image = panel.createComponentSnapshot (panel.getLocalBounds(), false, 1.0f);
        quarn_test::writePicture (image, name);
        return image;
    }

    kit_test::KitRoot root;
    kit_test::Stage stage;
    std::unique_ptr<view::DrumSampleDetailsView> drum;
    std::unique_ptr<view::QuarnMapSampleDetailsView> map;
};
} // namespace

TEST_F (DetailsPictures, OnePadInBothLayouts)
{
    root.select ({ 0 });
    EXPECT_EQ (drum->getTitleText(), "DRUM PAD: 1 [C1]");
    const auto row = picture (*drum, false, "details-one-pad-row");
    EXPECT_EQ (row.getPixelAt (drum->getNameArea().getX() + 10, 0), juce::Colour (0xffe8554e)) << "the strip in the pad's colour";
    const auto grid = picture (*drum, true, "details-one-pad-grid");
    // The grid picture is 248 high, so row 247 is its bottom line.
    EXPECT_EQ (grid.getPixelAt (10, 247), juce::Colour (0xffe8554e)) << "the second strip of a map sample";
    EXPECT_TRUE (drum->getDrumControls().isEnabled());
}

TEST_F (DetailsPictures, ThreePadsInBothLayouts)
{
    root.select ({ 0, 1, 2 });
    picture (*drum, false, "details-three-pads-row");
    picture (*drum, true, "details-three-pads-grid");
    EXPECT_TRUE (drum->getDrumControls().getMultiKnob (view::DrumControls::gain).isVisible());
}

TEST_F (DetailsPictures, AlternateKnobs)
{
    root.select ({ 0 });
    root.kit->activeDrumLayout.setValue (0, nullptr);
    root.application->showAlternateControls.setValue (true, nullptr);
    picture (*drum, false, "details-alternate-knobs-row");
    EXPECT_TRUE (drum->getDrumControls().getKnob (view::DrumControls::shapeCurve).isVisible());
}

TEST_F (DetailsPictures, AMissingFile)
{
    // Only the path is set and no sound is loaded, so the panel has to offer relocation because of
    // the missing file.
    root.pad (3).samplePath.setValue ("/old/drums/Kick Missing.wav", nullptr);
    root.select ({ 3 });
    picture (*drum, false, "details-missing-file-row");
    picture (*drum, true, "details-missing-file-grid");
    EXPECT_TRUE (drum->getRelocateButton().isVisible());
}

TEST_F (DetailsPictures, ACloudSampleInLowQualityAndDownloading)
{
    quarn_test::TemporaryFolder folder;
    root.pad (4).samplePath.setValue (details_test::cloudPath (folder.get(), "Cloud Snare 07"), nullptr);
    root.pad (4).quality.setValue (1, nullptr);
    root.pad (4).loadProgress.setValue (1.0, nullptr);
    root.select ({ 4 });
    picture (*drum, false, "details-cloud-lq-row");
    // The pad stays selected and only its progress changes, so the panel must follow the value
    // live: 0.42 is shown as 42%.
    root.pad (4).loadProgress.setValue (0.42, nullptr);
    picture (*drum, false, "details-cloud-downloading-row");
    EXPECT_EQ (drum->getSampleName().getShownText(), "Downloading... 42%");
}

TEST_F (DetailsPictures, TheMapSampleWithItsControls)
{
    juce::Array<juce::var> mapOnly { 64 };
    root.kit->selectedDrums.setValue (mapOnly, nullptr);
    // Both panels are placed at the stage's origin, so the drum panel is hidden before the map
    // panel is shown.
    drum->setVisible (false);
    picture (*map, false, "details-map-sample-row");
    picture (*map, true, "details-map-sample-grid");
}
