#pragma once

// The 64-pad kit the kit benches measure: the view tests' model root, with what the kit
// panel takes beside it and the pad contents the benches load.
#include "audio/SampleBufferLoader.h"
#include "model/Settings.h"
#include "view/kit/DrumKitComponent.h"
#include "view/kit/KitTestFixtures.h"

#include <cmath>
#include <vector>

namespace kit_bench
{
struct BenchKit : kit_test::KitRoot
{
    /** Unsized, so that a bench times the first layout where it wants to. */
    std::unique_ptr<view::DrumKitComponent> makePanel()
    {
        return std::make_unique<view::DrumKitComponent> (*kit, *application, settings, undo(), thumbnails->get(), loader);
    }

    /** Every playable pad holds 0.3 s of a decaying tone of its own, as the engine loads it. */
    void loadTones()
    {
        for (int i = 0; i < model::DrumKit::numPlayablePads; ++i)
        {
            auto& sample = pad (i);
            audio::ReferenceCountedBuffer::Ptr buffer = new audio::ReferenceCountedBuffer ("bench", 1, 13230, 44100.0);
            for (int s = 0; s < buffer->getAudio().getNumSamples(); ++s)
                buffer->getAudio().setSample (0, s, std::sin ((float) s * 0.05f * (float) (i + 1)) * std::exp (-(float) s / 3000.0f));
            sample.samplePath.setValue ("/bench/pad" + juce::String (i) + ".wav", nullptr);
            sample.loadedBuffer = buffer;
        }
    }

    /** The tones as a finished load shows them: a colour each and the progress full. */
    void markTonesLoaded()
    {
        for (int i = 0; i < model::DrumKit::numPlayablePads; ++i)
        {
            pad (i).sampleColour.setValue (juce::String::toHexString ((juce::int64) (0xff203040u + (juce::uint32) i * 0x030507u)), nullptr);
            pad (i).loadProgress.setValue (1.0, nullptr);
        }
    }

    std::vector<model::Sample*> pads (int count)
    {
        std::vector<model::Sample*> result;
        for (int i = 0; i < count; ++i)
            result.push_back (&pad (i));
        return result;
    }

    model::Settings settings;
    audio::SampleBufferLoader loader { false };
};

/** 10 s of stereo audio on a pad, loaded, with an empty file of its own under the temporary
    folder for its path; the file goes with the fixture. */
struct LongSampleOnPad
{
    explicit LongSampleOnPad (model::Sample& sample)
    {
        file.replaceWithText ("");
        audio::ReferenceCountedBuffer::Ptr buffer = new audio::ReferenceCountedBuffer ("long", 2, 441000, 44100.0);
        for (int c = 0; c < 2; ++c)
            for (int s = 0; s < 441000; ++s)
                buffer->getAudio().setSample (c, s, std::sin ((float) s * 0.01f) * std::exp (-(float) s / 100000.0f));
        sample.samplePath.setValue (file.getFullPathName(), nullptr);
        sample.sampleColour.setValue ("ff50b4d4", nullptr);
        sample.loadedBuffer = buffer;
        sample.loadProgress.setValue (1.0, nullptr);
    }

    ~LongSampleOnPad() { file.deleteFile(); }

    LongSampleOnPad (const LongSampleOnPad&) = delete;
    LongSampleOnPad& operator= (const LongSampleOnPad&) = delete;

    const juce::File file = juce::File::getSpecialLocation (juce::File::tempDirectory).getNonexistentChildFile ("quarn_long", ".wav");
};
} // namespace kit_bench
