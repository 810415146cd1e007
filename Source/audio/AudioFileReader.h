#pragma once

#include "audio/ReferenceCountedBuffer.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <functional>
#include <memory>

namespace audio
{
/** The most channels an audio file may declare. The framework's WAV reader names each channel
    of a file without a channel mask by counting up its speaker enumeration, which runs out (and
    is undefined behaviour) past a few hundred, and its AIFF reader stalls on frames wider than
    its read buffer: a crafted header must never reach either. */
constexpr int maxFileChannels = 64;

/** Why a decoded header may not be read, empty when it may: its channel count, bits per
    sample, rate and length. Every reader sizes buffers (and a resampler by the ratio of
    rates) from these fields, so they are checked once, here, for every path. */
juce::String checkDecodedHeader (const juce::AudioFormatReader&);

/** Why the reads from a reader of the checked formats stopped early (a FLAC frame unlike its
    stream's header, say), empty while they did not. The framework's read calls return silence
    from there on without saying so: whoever keeps what it read asks this afterwards. */
juce::String getReadFailure (const juce::AudioFormatReader&);

/** Registers the formats every reader of audio files uses: the framework's basic formats,
    each refusing a header that fails checkDecodedHeader, with WAV and AIFF headers walked for
    what the framework's own readers trip over before that. */
void registerCheckedFormats (juce::AudioFormatManager& formats);

/** A reader from formats registered by registerCheckedFormats. When none is made, problem
    tells why a decoded header was refused, and stays empty when no format could read the
    bytes at all. */
std::unique_ptr<juce::AudioFormatReader> createCheckedReader (juce::AudioFormatManager& formats,
                                                              std::unique_ptr<juce::InputStream> stream,
                                                              juce::String& problem);
std::unique_ptr<juce::AudioFormatReader> createCheckedReader (juce::AudioFormatManager& formats, const juce::File& file,
                                                              juce::String& problem);

/** The registered format whose signature the stream's first bytes carry (WAV, AIFF, FLAC or
    Ogg), nullptr for any other content. Leaves the stream where it was. */
juce::AudioFormat* findFormatByContent (juce::AudioFormatManager& formats, juce::InputStream& stream);

/** A reader from formats registered by registerCheckedFormats, chosen by what the file holds
    rather than by its name (by its name only when the content carries no known signature),
    among the formats reading the chosen extensions (lower case, no dots; any format while
    empty). When none is made, problem tells why, and stays empty when no format could read
    the file at all. note tells when the name says another format than the file holds. */
std::unique_ptr<juce::AudioFormatReader> createReaderByContent (juce::AudioFormatManager& formats, const juce::File& file,
                                                                const juce::StringArray& chosenExtensions,
                                                                juce::String& problem, juce::String& note);

/** The end of the reason a file is left out for holding a format not chosen. */
constexpr const char* formatNotChosenEnding = ", a format not chosen for this map";

/** Decodes at most the first 10 seconds of a file into the stereo buffer an engine sample
    plays: converted to the target rate, faded out when cut at 10 s, and normalised to peak
    with at most double gain. Runs on the loader's pool threads, polling shouldExit between
    steps and between blocks of the decode. Every failure (also cancellation) gives an empty
    reference. */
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
