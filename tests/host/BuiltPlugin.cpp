/*
 * Loads the built VST3 bundle through JUCE's hosting and converts between the state a host stores
 * and the plug-in's own tree. Saved state is unwrapped from XML and base64, then from a VST2-style
 * header if one is there. stateWithPad0 runs the round trip: save, unwrap, edit the tree, wrap
 * again. Failures come back as a null instance or an empty block.
 */
#include "BuiltPlugin.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <cmath>

namespace quarn_host
{
juce::String builtBundlePath()
{
    // Three parents up from Contents/<architecture>/Quarn.so is the bundle folder itself.
    return juce::File (QUARN_VST3_BINARY).getParentDirectory().getParentDirectory().getParentDirectory().getFullPathName();
}

std::unique_ptr<juce::AudioPluginInstance> loadBuiltPlugin (juce::String& error)
{
    juce::VST3PluginFormat format;
    juce::OwnedArray<juce::PluginDescription> types;
    format.findAllTypesForFile (types, builtBundlePath());
    if (types.isEmpty())
    {
        error = "could not load " + builtBundlePath();
        return {};
    }

    return format.createInstanceFromDescription (*types[0], sampleRate, blockSize, error);
}

void writeSineWav (const juce::File& file)
{
    // A JUCE file output stream appends to an existing file, so an old one must go first.
    file.deleteFile();
    juce::WavAudioFormat wav;
    std::unique_ptr<juce::AudioFormatWriter> writer (
        wav.createWriterFor (file.createOutputStream().release(), sampleRate, 1, 16, {}, 0));
    if (writer == nullptr)
        return;

    // 24000 frames at 48000 Hz make the half second.
    juce::AudioBuffer<float> tone (1, 24000);
    for (int i = 0; i < tone.getNumSamples(); ++i)
        tone.setSample (0, i, 0.5f * std::sin (juce::MathConstants<float>::twoPi * 220.0f * static_cast<float> (i) / 48000.0f));
    writer->writeFromAudioSampleBuffer (tone, 0, tone.getNumSamples());
}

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

    // The length test comes first so that four bytes exist to compare.
    if (component.getSize() < 4 || juce::ByteOrder::bigEndianInt (bytes) != juce::ByteOrder::bigEndianInt ("VstW"))
        return component;

    if (component.getSize() < headerSize + bankSize)
        return {};

    // The size field sits at 16 + 156 = 172, the last four bytes before the data at 176. A size of
    // 1000 therefore needs a component of at least 1176 bytes.
    const auto size = juce::ByteOrder::bigEndianInt (bytes + headerSize + 156);
    if (headerSize + bankSize + size > component.getSize())
        return {};

    return { bytes + headerSize + bankSize, size };
}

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

    // Looking up a child of an invalid tree gives another invalid tree, so one check after the
    // chain covers every step.
    auto pad0 = tree.getChildWithName ("DrumKit").getChildWithName ("Sample");
    if (! tree.hasType ("Application") || ! pad0.isValid())
        return {};

    // pad0 refers to the same node as the one inside tree, so writing tree out includes this
    // change.
    pad0.setProperty ("sample_path", sample.getFullPathName(), nullptr);

    juce::MemoryOutputStream out;
    tree.writeToStream (out);
    return hostStateFromPluginState (out.getMemoryBlock());
}
} // namespace quarn_host
