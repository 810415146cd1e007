#pragma once

#include "audio/ReferenceCountedBuffer.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <functional>
#include <memory>

namespace audio
{
/** The most channels a WAV file may declare. The framework's WAV reader names each channel of
    a file without a channel mask by counting up its speaker enumeration, which runs out (and
    is undefined behaviour) past a few hundred: a crafted header must never reach it. */
constexpr int maxWavChannels = 64;

/** Registers the formats every reader of audio files uses: the framework's basic formats, with
    WAV files checked for a sane channel count before the framework reads them. */
void registerCheckedFormats (juce::AudioFormatManager& formats);

/** Decodes at most the first 10 seconds of a file into the stereo buffer an engine sample
    plays: converted to the target rate, faded out when cut at 10 s, and normalised to peak
    with at most double gain. Runs on the loader's pool threads, polling shouldExit between
    steps. Every failure (also cancellation) gives an empty reference. */
ReferenceCountedBuffer::Ptr readAudioFile (const juce::File& file,
                                           const juce::String& name,
                                           double targetSampleRate,
                                           const std::function<bool()>& shouldExit);

/** The same from a stream, which is owned from here on. */
ReferenceCountedBuffer::Ptr readAudioStream (std::unique_ptr<juce::InputStream> stream,
                                             const juce::String& name,
                                             double targetSampleRate,
                                             const std::function<bool()>& shouldExit);
} // namespace audio
