// Pictures of the kit panel with real drum sounds, one per state worth looking at.
#include "KitTestFixtures.h"
#include "audio/SampleBufferLoader.h"
#include "model/Settings.h"
#include "support/TestHelpers.h"
#include "view/kit/DrumKitComponent.h"

#include <gtest/gtest.h>

namespace
{
// Sounds installed on the system, not files of this project. The fixture skips its tests when the
// folder is absent.
const juce::File rockKit ("/usr/share/hydrogen/data/drumkits/GMRockKit");

// One row of the sound table: a file name inside the kit folder, the category stored on the pad,
// and the pad colour as hex text with alpha first.
struct RealPad
{
    const char* file;
    const char* category;
    const char* colour;
};

const std::vector<RealPad> realPads {
    { "Kick-Hard.wav", "kick", "ffe8554e" },       { "Snare-Hard.wav", "snare", "fff2a541" },
    { "HatClosed-Hard.wav", "hihat_closed", "ff8bd450" }, { "HatOpen-Hard.wav", "hihat_open", "ff47c6b8" },
    { "Tom1-Hard.wav", "tom", "ff5a8de0" },         { "Tom2-Hard.wav", "tom", "ff6f6ae8" },
    { "Crash-Hard.wav", "cymbal_crash", "ffb36ae8" }, { "Ride-Hard.wav", "cymbal_ride", "ffe86ac9" },
    { "HandClap.wav", "clap", "ffe88a6a" },         { "Cowbell-Hard.wav", "cowbell", "ffd4c850" },
    { "SideStick-Hard.wav", "claverim", "ff50d48a" }, { "Splash-Hard.wav", "cymbal_crash", "ff50b4d4" },
    { "HatPedal-Hard.wav", "hihat_closed", "ff9a9ad4" }, { "SnareRimshot-Hard.wav", "snare", "ffd49a50" },
    { "Bell-Hard.wav", "cowbell", "ffc8d450" },     { "24Ride-1.wav", "cymbal_ride", "ffd45050" },
};

/** Loads the file as the engine would and marks the pad loaded. */
void loadPad (model::Sample& sample, const RealPad& pad)
{
    // An ASSERT in this helper leaves only the helper, so after an unreadable file the failure is
    // recorded and the caller still goes on to the next pad.
    const auto file = rockKit.getChildFile (pad.file);
    juce::AudioFormatManager formats;
    formats.registerBasicFormats();
    std::unique_ptr<juce::AudioFormatReader> reader (formats.createReaderFor (file));
    ASSERT_NE (reader, nullptr) << file.getFullPathName();

    // Keeps at most two seconds. At 44100 Hz the cap is 88200 frames: a file of 30000 frames is
    // read whole, one of 200000 is cut to 88200.
    const auto length = (int) std::min<juce::int64> (reader->lengthInSamples, (juce::int64) reader->sampleRate * 2);
    audio::ReferenceCountedBuffer::Ptr buffer = new audio::ReferenceCountedBuffer (pad.file, (int) reader->numChannels, length, reader->sampleRate);
    reader->read (&buffer->getAudio(), 0, length, 0, true, true);

    sample.libraryUuid.setValue ("EXTERNAL", nullptr);
    sample.sampleIndex.setValue (1000000, nullptr);
    sample.samplePath.setValue (file.getFullPathName(), nullptr);
    sample.sampleCategory.setValue (pad.category, nullptr);
    sample.sampleColour.setValue (pad.colour, nullptr);
    // The buffer is in place before the progress becomes 1.0, so whatever reacts to that change
    // already finds the sound.
    sample.loadedBuffer = buffer;
    sample.loadProgress.setValue (1.0, nullptr);
}

// Fixture for rendering the panel to images. Unlike the model and the stage, the panel is not
// built with the fixture: a test first sets the layout and fills the pads, then calls makePanel,
// and only after that may it call render.
struct KitPictures : public ::testing::Test
{
    // Skipping here keeps the test body from running, so no pad is filled from a folder that does
    // not exist.
    void SetUp() override
    {
        if (! rockKit.isDirectory())
            GTEST_SKIP() << quarn_test::absentFromMachine << "needs the hydrogen-drumkits package";
    }

    // Reuses the 16 sounds in turn when more pads are asked for: pad 16 gets entry 0 again and pad
    // 63 gets entry 15.
    void fill (int count)
    {
        for (int i = 0; i < count; ++i)
            loadPad (root.pad (i), realPads[(size_t) i % realPads.size()]);
    }

    // Animations are finished after the resize and before the snapshot, so the picture shows the
    // final state. At scale 1.0 one image pixel equals one panel unit, which lets tests use
    // component bounds as pixel positions.
    juce::Image render (int width, int height)
    {
        panel->setBounds (0, 0, width, height);
        stage.finishAnimations();
        return panel->createComponentSnapshot (panel->getLocalBounds(), false, 1.0f);
    }

    kit_test::KitRoot root;
    model::Settings settings;
    audio::SampleBufferLoader loader { false };
    kit_test::Stage stage;
    std::unique_ptr<view::DrumKitComponent> panel;

    void makePanel()
    {
        panel = std::make_unique<view::DrumKitComponent> (*root.kit, *root.application, settings, root.undo(),
                                                          root.thumbnails->get(), loader);
        stage.addAndMakeVisible (*panel);
    }
};

juce::Colour pixelOf (const juce::Image& image, juce::Point<int> p)
{
    return image.getPixelAt (p.x, p.y);
}
} // namespace

// Mainly produces pictures for a person to look at. The one automatic check is that the centre of
// a selected pad differs from the panel's corner pixel, which would fail for a blank image.
TEST_F (KitPictures, LayoutsWithSelectionHoverMuteAndSolo)
{
    struct Case
    {
        int layout, width, height;
        const char* name;
    };
    const std::vector<Case> cases {
        { 0, 1000, 330, "kit-layout0" }, { 1, 1000, 420, "kit-layout1" }, { 2, 700, 680, "kit-layout2" }, { 3, 1000, 750, "kit-layout3" },
    };

    for (const auto& c : cases)
    {
        root.kit->activeDrumLayout.setValue (c.layout, nullptr);
        // Runs after the layout is set, because the number of pads to fill comes from the active
        // layout.
        fill (root.kit->getActiveLayout().padCount);
        makePanel();
        // The states are applied once the panel exists, so the picture shows it reacting to
        // changes. Hover belongs to the pad component and not to the model, so it has to be set
        // again on each new panel.
        root.select ({ 0, 2, 5 });
        root.pad (3).mute.setValue (true, nullptr);
        root.pad (6).soloState.setValue (1, nullptr);
        root.pad (1).isLockedFromRandom.setValue (true, nullptr);
        panel->getPad (4)->setHovered (true, true);

        const auto image = render (c.width, c.height);
        quarn_test::writePicture (image, c.name);

        const auto selectedPad = panel->getPad (2)->getBounds();
        EXPECT_NE (pixelOf (image, selectedPad.getCentre()), pixelOf (image, { 1, 1 })) << c.name;
        // Drops the panel before the next round changes the layout and the samples. Each picture
        // thus comes from a fresh panel, while the kit itself carries on from one round to the
        // next.
        panel.reset();
    }
}

// Puts two unusual pads side by side: pad 5 has no buffer, a path that leads nowhere and progress
// -1, and so counts as missing, while pad 9 is a low quality cloud sample stopped at 0.4.
TEST_F (KitPictures, MissingLowQualityAndClearHighlight)
{
    root.kit->activeDrumLayout.setValue (1, nullptr);
    fill (16);
    makePanel();

    root.pad (5).loadedBuffer = nullptr;
    root.pad (5).samplePath.setValue ("/nowhere/Snare.wav", nullptr);
    root.pad (5).loadProgress.setValue (-1, nullptr);
    EXPECT_TRUE (panel->getPad (5)->isMissing());

    root.pad (9).samplePath.setValue ("URL|https://example.com|/tmp/Map|kick|wav,ogg", nullptr);
    root.pad (9).quality.setValue (1, nullptr);
    root.pad (9).loadProgress.setValue (0.4, nullptr);
    EXPECT_TRUE (panel->getDownloadHighQualityButton().isVisible());
    root.kit->hilightToDownloadHq.setValue (true, nullptr);
    quarn_test::writePicture (render (1000, 420), "kit-missing-and-lq");

    // The first highlight is switched off before the second goes on, so each picture shows one of
    // them alone.
    root.kit->hilightToDownloadHq.setValue (false, nullptr);
    root.kit->hilightToClear.setValue (true, nullptr);
    const auto image = render (1000, 420);
    quarn_test::writePicture (image, "kit-clear-all-highlight");
    const auto centre = panel->getPad (0)->getBounds().getCentre();
    EXPECT_GT (pixelOf (image, centre).getRed(), pixelOf (image, centre).getBlue());
}
