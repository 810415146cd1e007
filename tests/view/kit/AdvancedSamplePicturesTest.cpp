// Pictures of the advanced sample panel with real drum sounds.
#include "KitTestFixtures.h"
#include "support/TestHelpers.h"
#include "view/kit/AdvancedSampleView.h"

#include <gtest/gtest.h>

namespace
{
// SetUp tests for this folder before any file in it is opened, and each name handed to
// loadRealSample is resolved against it.
const juce::File advancedRockKit ("/usr/share/hydrogen/data/drumkits/GMRockKit");

// Decodes the file on the calling thread and fills the fields of the pad that the panel reads, so
// no loader has to run. It returns void because ASSERT_NE leaves the function with a plain return.
void loadRealSample (model::Sample& sample, const char* fileName, const char* colour)
{
    const auto file = advancedRockKit.getChildFile (fileName);
    juce::AudioFormatManager formats;
    formats.registerBasicFormats();
    std::unique_ptr<juce::AudioFormatReader> reader (formats.createReaderFor (file));
    ASSERT_NE (reader, nullptr) << file.getFullPathName();

    const auto length = (int) reader->lengthInSamples;
    audio::ReferenceCountedBuffer::Ptr buffer = new audio::ReferenceCountedBuffer (fileName, (int) reader->numChannels, length, reader->sampleRate);
    reader->read (&buffer->getAudio(), 0, length, 0, true, true);

    sample.samplePath.setValue (file.getFullPathName(), nullptr);
    sample.sampleIndex.setValue (1000000, nullptr);
    sample.sampleColour.setValue (colour, nullptr);
    sample.loadedBuffer = buffer;
    // Written last: whoever reacts to the progress reaching 1 finds the buffer, path and colour
    // already in place.
    sample.loadProgress.setValue (1.0, nullptr);
}

struct AdvancedPictures : public ::testing::Test
{
    void SetUp() override
    {
        // A machine without the drum kit skips the pictures and does not fail them.
        if (! advancedRockKit.isDirectory())
            GTEST_SKIP() << quarn_test::absentFromMachine << "needs the hydrogen-drumkits package";

        loadRealSample (root.pad (0), "Snare-Hard.wav", "fff2a541");
        loadRealSample (root.pad (1), "Kick-Hard.wav", "ffe8554e");
        loadRealSample (root.pad (2), "Crash-Hard.wav", "ffb36ae8");
        stage.addAndMakeVisible (*view);
        view->setBounds (0, 0, 1100, 248);
    }

    juce::Image render (const char* name)
    {
        // Tweens are run to their end first, so that a picture shows the settled state and not a
        // frame in between.
        stage.finishAnimations();
        auto image = view->createComponentSnapshot (view->getLocalBounds(), false, 1.0f);
        quarn_test::writePicture (image, name);
        return image;
    }

    // The order matters: view is built from cache and root and therefore stands last, which also
    // destroys it before both of them and before the stage it was added to.
    kit_test::KitRoot root;
    kit_test::Stage stage;
    juce::AudioThumbnailCache cache { 4 };
    std::unique_ptr<view::AdvancedSampleView> view = std::make_unique<view::AdvancedSampleView> (cache, *root.application);
};
} // namespace

TEST_F (AdvancedPictures, PlaybackForOneAndThreePads)
{
    root.pad (0).noteResponse.setValue (1, nullptr);
    view->setSamples ({ &root.pad (0) });
    // An active envelope handle brings up the read-out, so the picture includes it.
    view->getPlayback().onHandleActive (true);
    const auto one = render ("advanced-playback-one");
    // The waveform area is relative to the playback tab, while the snapshot is of the whole view,
    // hence the shift by the tab's position.
    const auto waveform = view->getPlayback().getWaveformArea().translated (view->getPlayback().getX(), view->getPlayback().getY());
    // Somewhere along the middle line the waveform is drawn in the pad's colour.
    bool foundColour = false;
    // Pad 0 has the colour fff2a541, whose red is 0xf2 and so lies above the threshold of 0xc0.
    // The scan stops at the first such pixel.
    for (int x = waveform.getX(); x < waveform.getRight() && ! foundColour; ++x)
        foundColour = one.getPixelAt (x, waveform.getCentreY()).getRed() > 0xc0;
    EXPECT_TRUE (foundColour);

    juce::Range<float> zoom (0.0f, 0.25f);
    view->getPlayback().getZoomBar().setRange (zoom);
    // The bar's handler is called by hand after its range is set, so that the waveform follows to
    // the first quarter of the sound.
    view->getPlayback().getZoomBar().onRangeChanged (zoom);
    render ("advanced-playback-zoomed");

    view->getPlayback().getReverseButton().setToggleState (true, true, true);
    render ("advanced-playback-reversed");

    root.pad (1).chokeGroup.setValue (1, nullptr);
    root.pad (2).noteResponse.setValue (1, nullptr);
    view->setSamples ({ &root.pad (0), &root.pad (1), &root.pad (2) });
    render ("advanced-playback-three");
}

TEST_F (AdvancedPictures, ModulationForOneAndThreePads)
{
    root.application->advancedSamplePanelTab.setValue (1, nullptr);
    root.pad (0).randomizePan.setValue (35.0, nullptr);
    root.pad (0).velocityModPitch.setValue (3.0, nullptr);
    view->setSamples ({ &root.pad (0) });
    render ("advanced-modulation-one");

    // The gain row goes off only when all selected pads have a fixed velocity; one pad left
    // without it would keep the slider enabled.
    for (int i = 0; i < 3; ++i)
        root.pad (i).fixedVelocity.setValue (true, nullptr);
    view->setSamples ({ &root.pad (0), &root.pad (1), &root.pad (2) });
    render ("advanced-modulation-three-fixed-velocity");
    EXPECT_FALSE (view->getModulation().getVelocityView().getRow (0).slider->isEnabled());
}
