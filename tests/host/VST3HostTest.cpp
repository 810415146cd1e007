#include <gtest/gtest.h>

#include "support/TestHelpers.h"

#include <juce_audio_formats/juce_audio_formats.h>
#include <juce_audio_processors/juce_audio_processors.h>

#include <cstdlib>

namespace
{
constexpr double sampleRate = 48000.0;
constexpr int blockSize = 256;

// The bundle folder that holds Contents/<architecture>/Quarn.so.
juce::String builtBundlePath()
{
    return juce::File (QUARN_VST3_BINARY).getParentDirectory().getParentDirectory().getParentDirectory().getFullPathName();
}

std::unique_ptr<juce::AudioPluginInstance> loadBuiltPlugin()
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

void writeSineWav (const juce::File& file)
{
    file.deleteFile();
    juce::WavAudioFormat wav;
    std::unique_ptr<juce::AudioFormatWriter> writer (
        wav.createWriterFor (file.createOutputStream().release(), sampleRate, 1, 16, {}, 0));
    ASSERT_NE (writer, nullptr);

    juce::AudioBuffer<float> tone (1, 24000);
    for (int i = 0; i < tone.getNumSamples(); ++i)
        tone.setSample (0, i, 0.5f * std::sin (juce::MathConstants<float>::twoPi * 220.0f * static_cast<float> (i) / 48000.0f));
    writer->writeFromAudioSampleBuffer (tone, 0, tone.getNumSamples());
}

/** The plug-in keeps its settings below the user's configuration folder; the test gives
    it a folder of its own so that nothing of the machine's user leaks in or out. */
class VST3Host : public ::testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        folder = std::make_unique<quarn_test::TemporaryFolder>();
        ::setenv ("XDG_CONFIG_HOME", folder->getChildFile ("config").getFullPathName().toRawUTF8(), 1);
    }

    static void TearDownTestSuite() { folder.reset(); }

    static inline std::unique_ptr<quarn_test::TemporaryFolder> folder;
};

/** Peak level of one output bus over a block with note 36 at its start, then more blocks
    until sound arrives: the sample is loaded off the audio thread and reaches it later. */
float playNote36 (juce::AudioPluginInstance& plugin, int busIndex)
{
    const auto* bus = plugin.getBus (false, busIndex);
    const auto firstChannel = plugin.getChannelIndexInProcessBlockBuffer (false, busIndex, 0);
    juce::AudioBuffer<float> buffer (plugin.getTotalNumOutputChannels(), blockSize);
    float peak = 0.0f;

    quarn_test::pumpUntil ([&]
                           {
                               juce::MidiBuffer midi;
                               midi.addEvent (juce::MidiMessage::noteOn (1, 36, 1.0f), 0);
                               buffer.clear();
                               plugin.processBlock (buffer, midi);

                               for (int c = 0; c < bus->getNumberOfChannels(); ++c)
                                   peak = std::max (peak, buffer.getMagnitude (firstChannel + c, 0, blockSize));
                               return peak > 0.01f;
                           },
                           20000);
    return peak;
}

/** The plug-in's own state inside what the host keeps: JUCE's hosting stores the
    component's state as base64 in a "VST3PluginState" document. A component built to
    replace its VST2 version writes it behind a VST2-compatible header ("VstW", then a
    160-byte bank whose size field at offset 156 gives the length of the data that
    follows); otherwise the state comes first (the tree's reader ignores what follows). */
juce::MemoryBlock pluginStateFromHostState (const juce::MemoryBlock& hostState)
{
    const auto xml = juce::AudioProcessor::getXmlFromBinary (hostState.getData(), static_cast<int> (hostState.getSize()));
    if (xml == nullptr || xml->getChildByName ("IComponent") == nullptr)
        return {};

    juce::MemoryBlock component;
    if (! component.fromBase64Encoding (xml->getChildByName ("IComponent")->getAllSubText()))
        return {};

    constexpr size_t headerSize = 16, bankSize = 160;
    const auto* bytes = static_cast<const juce::uint8*> (component.getData());

    if (component.getSize() < 4 || juce::ByteOrder::bigEndianInt (bytes) != juce::ByteOrder::bigEndianInt ("VstW"))
        return component;

    if (component.getSize() < headerSize + bankSize)
        return {};

    const auto size = juce::ByteOrder::bigEndianInt (bytes + headerSize + 156);
    if (headerSize + bankSize + size > component.getSize())
        return {};

    return { bytes + headerSize + bankSize, size };
}

/** What a host hands back: the plug-in's state as the component's state. */
juce::MemoryBlock hostStateFromPluginState (const juce::MemoryBlock& pluginState)
{
    juce::XmlElement xml ("VST3PluginState");
    xml.createNewChildElement ("IComponent")->addTextElement (pluginState.toBase64Encoding());
    juce::MemoryBlock result;
    juce::AudioProcessor::copyXmlToBinary (xml, result);
    return result;
}

juce::MemoryBlock stateWithPad0 (juce::AudioPluginInstance& plugin, const juce::File& sample)
{
    juce::MemoryBlock hostState;
    plugin.getStateInformation (hostState);
    const auto state = pluginStateFromHostState (hostState);
    auto tree = juce::ValueTree::readFromData (state.getData(), state.getSize());
    EXPECT_TRUE (tree.hasType ("Application"));

    auto pad0 = tree.getChildWithName ("DrumKit").getChildWithName ("Sample");
    EXPECT_TRUE (pad0.isValid());
    pad0.setProperty ("sample_path", sample.getFullPathName(), nullptr);

    juce::MemoryOutputStream out;
    tree.writeToStream (out);
    return hostStateFromPluginState (out.getMemoryBlock());
}
} // namespace

TEST_F (VST3Host, LoadsTheBuiltBundleWithSixteenStereoOutputsAndPadParameters)
{
    auto plugin = loadBuiltPlugin();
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

    // The pads' parameters come first; JUCE adds its MIDI controller stand-ins behind them.
    const auto& parameters = plugin->getParameters();
    ASSERT_GE (parameters.size(), 128);
    EXPECT_EQ (parameters[0]->getName (64), "Sample 1 Gain");
    EXPECT_EQ (parameters[3 * 8]->getName (64), "Sample 4 Gain");
    EXPECT_EQ (parameters[127]->getName (64), "Sample 16 Pitch_fine");
}

TEST_F (VST3Host, RestoredPadPlaysOnTheFirstBusAndSurvivesASaveIntoASecondInstance)
{
    const auto sample = folder->getChildFile ("tone.wav");
    writeSineWav (sample);

    auto first = loadBuiltPlugin();
    ASSERT_NE (first, nullptr);

    // Hosts restore a project before they start the audio.
    const auto state = stateWithPad0 (*first, sample);
    first->setStateInformation (state.getData(), static_cast<int> (state.getSize()));
    quarn_test::pumpMessages (50);

    first->prepareToPlay (sampleRate, blockSize);
    EXPECT_GT (playNote36 (*first, 0), 0.01f);
    first->releaseResources();

    juce::MemoryBlock saved;
    first->getStateInformation (saved);
    ASSERT_GT (pluginStateFromHostState (saved).getSize(), 0u);
    first.reset();

    auto second = loadBuiltPlugin();
    ASSERT_NE (second, nullptr);
    second->setStateInformation (saved.getData(), static_cast<int> (saved.getSize()));
    quarn_test::pumpMessages (50);

    second->prepareToPlay (sampleRate, blockSize);
    EXPECT_GT (playNote36 (*second, 0), 0.01f);
    second->releaseResources();
}

/** A host creates the editor and deletes it again, many times over one instance: each time the
    plug-in builds its container and root view and takes them down. (Attaching the view to a
    window of this program is left out: the plug-in runs its own message thread with its own
    X connection here, and Xlib aborts the program on the first property change of the window.) */
TEST_F (VST3Host, CreatesAndDeletesItsEditorRepeatedly)
{
    auto plugin = loadBuiltPlugin();
    ASSERT_NE (plugin, nullptr);
    ASSERT_TRUE (plugin->hasEditor());

    for (int opening = 0; opening < 20; ++opening)
    {
        std::unique_ptr<juce::AudioProcessorEditor> editor (plugin->createEditorIfNeeded());
        ASSERT_NE (editor, nullptr) << "opening " << opening;
        EXPECT_EQ (plugin->getActiveEditor(), editor.get());
        EXPECT_EQ (editor->getWidth(), 1200) << "the plug-in reports its editor's default size";
        EXPECT_EQ (editor->getHeight(), 750);
        quarn_test::pumpMessages (10);
        editor.reset();
        EXPECT_EQ (plugin->getActiveEditor(), nullptr);
    }
}
