#pragma once

#include "midi_drum_translation/Translators.h"

#include <juce_core/juce_core.h>

#include <cstdint>
#include <memory>

namespace export_
{
/** What the render start hands to the MIDI render thread. */
struct MidiRenderSettings
{
    /** 0 mixdown (one file), 1 stems (one file per channel); any other value fails. */
    std::uint8_t stems = 0;
    bool includeShuffle = true;
    /** Maps pad indices to output notes; null keeps the stored notes (36 + pad). */
    std::unique_ptr<midi_drum_translation::Translator_Base> translator;
    juce::String fileNameTemplate;
};

/** What the render start hands to the audio render thread. */
struct AudioRenderSettings
{
    bool normalize = false;
    /** Writes the first pass of the sequence. */
    bool renderLeadIn = true;
    /** Plays a second pass and writes it, so that sounds from the end ring into its start. */
    bool renderLoop = false;
    /** Writes the ring-out after the last pass. */
    bool renderTail = false;
    /** One file per pad instead of one mixdown. */
    bool stems = false;
    double sampleRate = 44100.0;
    /** 16 or 24 for PCM, 32 for floating point. */
    int bitsPerSample = 16;
};
} // namespace export_
