#include <gtest/gtest.h>

#include <juce_audio_processors/juce_audio_processors.h>

namespace
{
// The bundle folder that holds Contents/<architecture>/Quarn.so.
juce::String builtBundlePath()
{
    return juce::File (QUARN_VST3_BINARY).getParentDirectory().getParentDirectory().getParentDirectory().getFullPathName();
}

std::unique_ptr<juce::AudioPluginInstance> loadBuiltPlugin (double sampleRate, int blockSize)
{
    juce::VST3PluginFormat format;
    juce::OwnedArray<juce::PluginDescription> types;
    format.findAllTypesForFile (types, builtBundlePath());
    if (types.isEmpty())
        return {};

    juce::String error;
    auto instance = format.createInstanceFromDescription (*types[0], sampleRate, blockSize, error);
    EXPECT_TRUE (error.isEmpty()) << error;
    return instance;
}
} // namespace

TEST (VST3Host, LoadsTheBuiltBundleWithSixteenStereoOutputs)
{
    auto plugin = loadBuiltPlugin (48000.0, 256);
    ASSERT_NE (plugin, nullptr) << "could not load " << builtBundlePath();

    EXPECT_EQ (plugin->getName(), "Quarn");
    EXPECT_TRUE (plugin->acceptsMidi());
    EXPECT_EQ (plugin->getBusCount (true), 0);
    ASSERT_EQ (plugin->getBusCount (false), 16);
    for (int bus = 0; bus < 16; ++bus)
    {
        EXPECT_EQ (plugin->getBus (false, bus)->getName(), "Ch: " + juce::String (bus + 1));
        EXPECT_EQ (plugin->getBus (false, bus)->getCurrentLayout(), juce::AudioChannelSet::stereo());
    }

    plugin->prepareToPlay (48000.0, 256);
    juce::AudioBuffer<float> buffer (plugin->getTotalNumOutputChannels(), 256);
    juce::MidiBuffer midi;
    plugin->processBlock (buffer, midi);
    plugin->releaseResources();
}
