#pragma once

#include "analysis/SampleFeatures.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <cstdint>
#include <random>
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
    /** 0 for the unaltered sound, then its variants; layered claps come after the ordinary variants. */
    int variant = 0;
};

/** One spectrogram of a sound, with the variant it was made from. */
struct Spectrogram
{
    analysis::SpectrogramRows rows;
    int variant = 0;
};

/** The category of a kit instrument's name, or -1 when the name says too little. */
int categoryFromInstrumentName (const juce::String& name);

/** The category of a General MIDI percussion note, or -1. */
int categoryFromGeneralMidiNote (int note);

/** The category of a note of the rendered AVL kits, or -1. */
int categoryFromRenderedKitNote (int note);

/** Every labelled sample of the Hydrogen kits under the folder, by their drumkit.xml. */
std::vector<Source> collectHydrogenKits (const juce::File& drumkitsFolder);

/** What a rendered file holds: one of the AVL kits (their drums are an ordinary program on
    channel 1), a General MIDI sound font's drum kit (channel 10), the font's other drum kits
    (room, power, electronic, TR-808, jazz, brush) one after another, or its melodic programs. */
enum class RenderPlan
{
    avlKit,
    generalMidiDrums,
    generalMidiDrumKits,
    generalMidiTones
};

/** One note of a rendered file: where it starts, how it is played and the category it gives. */
struct RenderedNote
{
    int channel = 1;
    int program = -1;
    int note = 0;
    int velocity = 0;
    double startSeconds = 0.0;
    double lengthSeconds = 0.0;
    int category = -1;
};
std::vector<RenderedNote> getRenderedNotes (RenderPlan plan);

/** Writes the MIDI file that a synthesiser renders into one file of the plan. */
bool writeRenderMidi (const juce::File& file, RenderPlan plan);

/** The labelled notes of a rendered file. */
std::vector<Source> collectRenderedFile (const juce::File& file, const juce::String& kit, RenderPlan plan);

/** The category that a sample's file name gives in lmms' or Sonic Pi's sample folders, or -1
    for a name that says too little; the name is taken without extension and trailing digits. */
int categoryFromSampleName (const juce::String& fileName);

/** lmms' one-shot samples: drums and latin by name, the melodic folders as "notadrum". Loops stay out. */
std::vector<Source> collectLmmsSamples (const juce::File& samplesFolder);

/** Sonic Pi's samples: drums by name, the melodic and effect families as "notadrum". */
std::vector<Source> collectSonicPiSamples (const juce::File& samplesFolder);

/** The drum patches (labelled by their note) and the melodic patches ("notadrum") of freepats. */
std::vector<Source> collectFreepats (const juce::File& freepatsFolder);

/** Reads up to the given length of a source's audio from its start. */
juce::String readSourceAudio (const Source& source, juce::AudioFormatManager& formats, double seconds,
                              juce::AudioBuffer<float>& audio, double& sampleRate);

/** Spectrograms of the source: the original first, then augmented variants (pitch, start
    offset, noise, a short room, down-mixing, another sample rate), each drawn from a generator
    seeded by the seed and the variant alone. A clap gets the given number of layered variants
    after those (see layerClap), augmented in the same way. */
std::vector<Spectrogram> makeSpectrograms (const Source& source, analysis::SampleFeatures& features,
                                           int numVariants, int numLayeredClaps, std::uint64_t seed);

/** A clap built again from copies of itself: 2 to 4 onsets 5 to 30 ms apart, every copy but the
    last cut short where the next begins, so that it is a burst, and the last keeping the tail. */
juce::AudioBuffer<float> layerClap (const juce::AudioBuffer<float>& clap, double sampleRate, std::mt19937_64& random);
} // namespace category_trainer
