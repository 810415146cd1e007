#pragma once

#include "midi_drum_translation/Translators.h"

#include <juce_core/juce_core.h>

#include <cstdint>
#include <memory>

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
