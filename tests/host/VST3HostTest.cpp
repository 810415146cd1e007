#include <gtest/gtest.h>

#include "BuiltPlugin.h"
#include "support/TestHelpers.h"

#include <cstdlib>

namespace
{
using namespace quarn_host;

std::unique_ptr<juce::AudioPluginInstance> loadBuiltPlugin()
{
    juce::String error;
    auto instance = quarn_host::loadBuiltPlugin (error);
    EXPECT_TRUE (error.isEmpty()) << error;
    return instance;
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
    ASSERT_GT (state.getSize(), 0u);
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
