#include <gtest/gtest.h>

#include "plugin/PluginAudioProcessor.h"

namespace
{
juce::AudioProcessor::BusesLayout makeLayout (std::initializer_list<juce::AudioChannelSet> outputs)
{
    juce::AudioProcessor::BusesLayout layout;
    for (const auto& set : outputs)
        layout.outputBuses.add (set);
    return layout;
}

juce::AudioProcessor::BusesLayout sixteenBuses (juce::AudioChannelSet main, int oddBus = -1,
                                                juce::AudioChannelSet odd = {})
{
    juce::AudioProcessor::BusesLayout layout;
    layout.outputBuses.add (main);
    for (int bus = 1; bus < 16; ++bus)
        layout.outputBuses.add (bus == oddBus ? odd : juce::AudioChannelSet::stereo());
    return layout;
}
} // namespace

TEST (PluginAudioProcessor, DeclaresSixteenActiveStereoOutputsAndNoInput)
{
    PluginAudioProcessor processor;
    ASSERT_EQ (processor.getBusCount (false), 16);
    EXPECT_EQ (processor.getBusCount (true), 0);
    for (int bus = 0; bus < 16; ++bus)
    {
        auto* output = processor.getBus (false, bus);
        ASSERT_NE (output, nullptr);
        EXPECT_EQ (output->getName(), "Ch: " + juce::String (bus + 1));
        EXPECT_TRUE (output->isEnabled());
        EXPECT_EQ (output->getCurrentLayout(), juce::AudioChannelSet::stereo());
    }
    EXPECT_EQ (processor.getTotalNumOutputChannels(), 32);
}

TEST (PluginAudioProcessor, AcceptsOnlyOneOrSixteenCompatibleBuses)
{
    PluginAudioProcessor processor;
    const auto stereo = juce::AudioChannelSet::stereo();
    const auto mono = juce::AudioChannelSet::mono();

    EXPECT_TRUE (processor.isBusesLayoutSupported (makeLayout ({ stereo })));
    EXPECT_TRUE (processor.isBusesLayoutSupported (sixteenBuses (stereo)));
    EXPECT_TRUE (processor.isBusesLayoutSupported (sixteenBuses (mono)));
    EXPECT_TRUE (processor.isBusesLayoutSupported (sixteenBuses (stereo, 5, juce::AudioChannelSet::disabled())));
    EXPECT_FALSE (processor.isBusesLayoutSupported (sixteenBuses (stereo, 3, mono)));
    EXPECT_FALSE (processor.isBusesLayoutSupported (makeLayout ({ stereo, stereo })));
    EXPECT_FALSE (processor.isBusesLayoutSupported (makeLayout ({ juce::AudioChannelSet::disabled() })));
}

TEST (PluginAudioProcessor, RendersSilence)
{
    PluginAudioProcessor processor;
    processor.prepareToPlay (48000.0, 256);

    juce::AudioBuffer<float> buffer (32, 256);
    for (int channel = 0; channel < buffer.getNumChannels(); ++channel)
        juce::FloatVectorOperations::fill (buffer.getWritePointer (channel), 0.5f, buffer.getNumSamples());
    juce::MidiBuffer midi;
    midi.addEvent (juce::MidiMessage::noteOn (1, 36, 1.0f), 0);

    processor.processBlock (buffer, midi);

    for (int channel = 0; channel < buffer.getNumChannels(); ++channel)
        EXPECT_EQ (buffer.getMagnitude (channel, 0, buffer.getNumSamples()), 0.0f);
    processor.releaseResources();
}
