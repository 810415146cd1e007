#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

namespace category_trainer
{
/** The first wave of a Gravis Ultrasound patch (.pat, the freepats format) as audio; a looping
    wave is repeated over its loop until it lasts at least minimumSeconds. Returns an empty
    text on success. */
juce::String readGusPatch (const juce::File& file, double minimumSeconds, juce::AudioBuffer<float>& audio, double& sampleRate);
} // namespace category_trainer
