#pragma once

#include <juce_audio_formats/juce_audio_formats.h>

#include <memory>

namespace audio
{
/** A reader the product's own code can ask, after a read, whether the read was cut short
    because the file turned out to be damaged: the framework's read calls do not say. */
class FailingReader
{
public:
    virtual ~FailingReader() = default;

    /** Why the reads so far stopped early, empty while they did not. */
    virtual juce::String getReadFailure() const = 0;
};

/** The FLAC format with a reader of our own. The framework's reader copies as many channels
    as the stream's header declares out of each frame, whatever the frame holds; this one
    ends the read (silence from there on, and a failure to tell) at the first frame whose
    channels, sample size or rate differ from the header, and refuses a file whose first
    frame does. The writer is the framework's. */
class CheckedFlacFormat : public juce::FlacAudioFormat
{
public:
    juce::AudioFormatReader* createReaderFor (juce::InputStream* stream, bool deleteStreamIfOpeningFails) override;

    /** Why the last stream this thread offered was refused, empty when it was not FLAC at all. */
    static juce::String getLastRefusal();
};
} // namespace audio
