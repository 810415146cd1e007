#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <memory>

/** What the tests that load the built VST3 bundle share: loading it the way a host does,
    and reaching the plug-in's own state inside what JUCE's hosting hands back. */
namespace quarn_host
{
constexpr double sampleRate = 48000.0;
constexpr int blockSize = 256;

/** The bundle folder that holds Contents/<architecture>/Quarn.so. */
juce::String builtBundlePath();

/** A new instance of the built plug-in; call on the message thread. Null when the bundle
    cannot be loaded, with the reason in error. */
std::unique_ptr<juce::AudioPluginInstance> loadBuiltPlugin (juce::String& error);

/** Half a second of a 220 Hz tone, mono, 16 bit. */
void writeSineWav (const juce::File& file);

/** The plug-in's own state inside what a host keeps: JUCE's hosting stores the
    component's state as base64 in a "VST3PluginState" document. A component built to
    replace its VST2 version writes it behind a VST2-compatible header ("VstW", then a
    160-byte bank whose size field at offset 156 gives the length of the data that
    follows); otherwise the state comes first (the tree's reader ignores what follows). */
juce::MemoryBlock pluginStateFromHostState (const juce::MemoryBlock& hostState);

/** What a host hands back: the plug-in's state as the component's state. */
juce::MemoryBlock hostStateFromPluginState (const juce::MemoryBlock& pluginState);

/** The plug-in's current state with the sample on the first pad, as a host would restore it. */
juce::MemoryBlock stateWithPad0 (juce::AudioPluginInstance& plugin, const juce::File& sample);
} // namespace quarn_host
