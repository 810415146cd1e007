#pragma once

#include "analysis/SampleFeatures.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <cstdint>
#include <vector>

namespace category_trainer
{
/** One labelled sound: where its audio comes from and which kit it belongs to. */
struct Source
{
    juce::String kit;
    juce::File file;
    int category = 0;
    /** Where the sound starts in a rendered file that holds many notes; 0 for single files. */
    double startSeconds = 0.0;
};

/** One network input with its label. */
struct Example
{
    analysis::SpectrogramRows rows;
    int category = 0;
    int source = 0;
};

/** The category of a kit instrument's name, or -1 when the name says too little. */
int categoryFromInstrumentName (const juce::String& name);

/** The category of a General MIDI percussion note, or -1. */
int categoryFromGeneralMidiNote (int note);

/** The category of a note of the rendered AVL kits, or -1. */
int categoryFromRenderedKitNote (int note);

/** Every labelled sample of the Hydrogen kits under the folder, by their drumkit.xml. */
std::vector<Source> collectHydrogenKits (const juce::File& drumkitsFolder);

/** The notes a rendered kit file plays: note, velocity and start in seconds. */
struct RenderedNote
{
    int note = 0;
    int velocity = 0;
    double startSeconds = 0.0;
};
std::vector<RenderedNote> getRenderedNotes();

/** Writes the MIDI file that a synthesiser renders into one kit file; the kits' sound fonts
    hold their drums as an ordinary program, so the notes go to channel 1. */
bool writeRenderMidi (const juce::File& file);

/** The labelled notes of every rendered kit file (*.wav) in the folder. */
std::vector<Source> collectRenderedKits (const juce::File& folder);

/** The drum patches (labelled by their note) and the melodic patches ("notadrum") of freepats. */
std::vector<Source> collectFreepats (const juce::File& freepatsFolder);

/** Reads up to the given length of a source's audio from its start. */
juce::String readSourceAudio (const Source& source, juce::AudioFormatManager& formats, double seconds,
                              juce::AudioBuffer<float>& audio, double& sampleRate);

/** Spectrograms of the source: the original first, then augmented variants (pitch, start
    offset, noise), each drawn from a generator seeded by the seed and the variant alone. */
std::vector<analysis::SpectrogramRows> makeSpectrograms (const Source& source, analysis::SampleFeatures& features,
                                                         int numVariants, std::uint64_t seed);
} // namespace category_trainer
