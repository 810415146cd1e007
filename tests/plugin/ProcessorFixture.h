#pragma once

#include "audio/ControllerManager.h"
#include "model/Application.h"
#include "model/ClipPlayer.h"
#include "model/DrumKit.h"
#include "model/Sample.h"
#include "model/Settings.h"
#include "platform/Folders.h"
#include "plugin/PluginAudioProcessor.h"
#include "support/TestHelpers.h"
#include "support/WavFiles.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <memory>

// A processor as a host drives it, with the data folders of its own, without a real host.
namespace processor_fixture
{
constexpr double sampleRate = 48000.0;
constexpr int blockSize = 512;

/** A mono WAV file at the fixture's rate holding a constant level. */
inline juce::File writeLevelWav (const juce::File& file, float level = 0.5f, int numSamples = 48000)
{
    return quarn_test::writeLevelWav (file, level, numSamples, sampleRate);
}

/** Makes the processor believe it was created by the given plug-in client. */
class ScopedWrapperType
{
public:
    explicit ScopedWrapperType (juce::AudioProcessor::WrapperType type) { juce::AudioProcessor::setTypeOfNextNewPlugin (type); }

    ~ScopedWrapperType() { juce::AudioProcessor::setTypeOfNextNewPlugin (juce::AudioProcessor::wrapperType_Undefined); }
};

/** A play head that reports whatever position the test sets. */
struct TestPlayHead : juce::AudioPlayHead
{
    juce::Optional<PositionInfo> getPosition() const override { return info; }
    PositionInfo info;
};

/** Peak of the block's channels of one output bus (two channels each). */
inline float busPeak (const juce::AudioBuffer<float>& buffer, int bus, int start = 0, int count = -1)
{
    if (count < 0)
        count = buffer.getNumSamples() - start;
    return std::max (buffer.getMagnitude (bus * 2, start, count), buffer.getMagnitude (bus * 2 + 1, start, count));
}

struct HeadlessProcessor
{
    explicit HeadlessProcessor (juce::AudioProcessor::WrapperType type = juce::AudioProcessor::wrapperType_VST3)
        : wrapper (type), processor (std::make_unique<PluginAudioProcessor>())
    {
    }

    ~HeadlessProcessor()
    {
        if (prepared)
            processor->releaseResources();
    }

    void prepare (int size = blockSize)
    {
        processor->setRateAndBufferSizeDetails (sampleRate, size);
        processor->prepareToPlay (sampleRate, size);
        prepared = true;
    }

    model::Application& application() { return *processor->getApplication(); }
    model::DrumKit& kit() { return *application().getChildOfType<model::DrumKit>(); }
    model::Sample& pad (int index) { return *kit().getChildOfTypeAt<model::Sample> (index); }
    model::ClipPlayer& clipPlayer() { return *application().getChildOfType<model::ClipPlayer>(); }
    model::Settings& settings() { return *processor->getSettings(); }

    juce::AudioBuffer<float> render (juce::MidiBuffer& midi, int size = blockSize)
    {
        juce::AudioBuffer<float> buffer (processor->getTotalNumOutputChannels(), size);
        processor->processBlock (buffer, midi);
        return buffer;
    }

    juce::AudioBuffer<float> render (std::initializer_list<std::pair<int, int>> notesAtPositions, int size = blockSize)
    {
        juce::MidiBuffer midi;
        for (auto [note, position] : notesAtPositions)
            midi.addEvent (juce::MidiMessage::noteOn (1, note, 1.0f), position);
        return render (midi, size);
    }

    /** Points the pad at the file and runs the message loop and blocks until the pad sounds
        when its note arrives (the audio is loaded off the audio thread and handed over through
        the queue). Leaves the voices quiet again afterwards. */
    bool loadPad (int padIndex, const juce::File& file, int bus = -1)
    {
        pad (padIndex).samplePath.setValue (file.getFullPathName(), nullptr);
        const auto ok = quarn_test::pumpUntil (
            [&]
            {
                const auto buffer = render ({ { 36 + padIndex, 0 } });
                for (int b = 0; b < PluginAudioProcessor::numOutputBuses; ++b)
                    if ((bus < 0 || b == bus) && busPeak (buffer, b) > 0.01f)
                        return true;
                return false;
            },
            10000);
        settle();
        return ok;
    }

    /** Renders until every voice has ended (constant-level test samples are one second long). */
    void settle()
    {
        for (int i = 0; i < static_cast<int> (2.0 * sampleRate / blockSize); ++i)
            render ({});
    }

    quarn_test::TemporaryFolder folder;
    platform::Folders::ScopedOverride folders { folder.getChildFile ("roaming"), folder.getChildFile ("common") };
    ScopedWrapperType wrapper;
    std::unique_ptr<PluginAudioProcessor> processor;
    bool prepared = false;
};
} // namespace processor_fixture
