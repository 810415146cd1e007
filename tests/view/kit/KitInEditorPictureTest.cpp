// The whole editor with the kit panel in place, pads holding real drum sounds.
#include "support/TestHelpers.h"
#include "view/kit/DrumKitComponent.h"
#include "view/shell/RootViewFixture.h"

#include <gtest/gtest.h>

// Passes with or without the drum sounds on disk. The visibility and pad count checks need only
// the models, and the sounds just fill the picture written at the end.
TEST (KitInEditor, TheRootViewShowsTheKitPanelWithItsPads)
{
    const juce::File kitFolder ("/usr/share/hydrogen/data/drumkits/TR808EmulationKit");
    quarn_test::RootViewModels models;
    auto root = models.makeRootView (1200, 750);
    models.host.settle();

    view::DrumKitComponent* panel = nullptr;
    for (auto* child : root->getChildren())
        if (auto* found = dynamic_cast<view::DrumKitComponent*> (child))
            panel = found;
    ASSERT_NE (panel, nullptr);
    EXPECT_TRUE (panel->isVisible());
    EXPECT_EQ (panel->getPads().size(), (size_t) models.kit->getActiveLayout().padCount);

    // On a machine without this folder the block is skipped and the picture shows pads without
    // these sounds.
    if (kitFolder.isDirectory())
    {
        juce::AudioFormatManager formats;
        formats.registerBasicFormats();
        int pad = 0;
        for (const auto& entry : juce::RangedDirectoryIterator (kitFolder, false, "*.wav;*.flac"))
        {
            if (pad >= 8)
                break;
            std::unique_ptr<juce::AudioFormatReader> reader (formats.createReaderFor (entry.getFile()));
            // A file no registered format can read is skipped before the counter moves, so the
            // next readable file takes the same pad.
            if (reader == nullptr)
                continue;
            // Keeps at most one second of sound, because sampleRate frames last one second: a 3 s
            // file at 44100 Hz is cut to 44100 frames.
            const auto length = (int) std::min<juce::int64> (reader->lengthInSamples, (juce::int64) reader->sampleRate);
            audio::ReferenceCountedBuffer::Ptr buffer = new audio::ReferenceCountedBuffer ("808", (int) reader->numChannels, length, reader->sampleRate);
            reader->read (&buffer->getAudio(), 0, length, 0, true, true);
            auto& sample = *models.kit->getChildOfTypeAt<model::Sample> (pad);
            sample.samplePath.setValue (entry.getFile().getFullPathName(), nullptr);
            // Gives each pad its own colour without carrying into the alpha byte: pad 1 gets
            // ff5a8ac0 and pad 7 gets fff6c6c0.
            sample.sampleColour.setValue (juce::String::toHexString ((juce::int64) (0xff4080c0u + (juce::uint32) pad * 0x1a0a00u)), nullptr);
            sample.loadedBuffer = buffer;
            sample.loadProgress.setValue (1.0, nullptr);
            ++pad;
        }
    }

    juce::Array<juce::var> selection { 1 };
    models.kit->selectedDrums.setValue (selection, nullptr);
    models.host.settle();
    quarn_test::writePicture (root->createComponentSnapshot (root->getLocalBounds(), false, 1.0f), "kit-in-editor");
}
