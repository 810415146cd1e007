/*
 * Applies one gain factor by decoding the file chunk by chunk, scaling each chunk and encoding it
 * into a pending file. The input is only read until the commit at the end, so a failure on the way
 * returns without touching it. One format object, found by the file's extension, creates both the
 * reader and the writer, which is why the type of the file carries over.
 */
#include "AudioFileGain.h"
#include "audio/AudioFileReader.h"

#include "platform/WholeFileWriter.h"

#include <juce_audio_formats/juce_audio_formats.h>

namespace export_
{
juce::Result applyGainToAudioFile (const juce::File& file, float gain)
{
    if (file.getFullPathName().isEmpty() || ! file.existsAsFile())
        return juce::Result::fail ("No input file.");

    // The negated comparison also rejects NaN, which a plain gain <= 0 test would let through. The
    // second test stops infinity.
    if (! (gain > 0.0f) || ! std::isfinite (gain))
        return juce::Result::fail ("Invalid normalization multiplier.");

    juce::AudioFormatManager formats;
    audio::registerCheckedFormats (formats);
    auto* format = formats.findFormatForFileExtension (file.getFileExtension());

    if (format == nullptr)
        return juce::Result::fail ("Unknown file format.");

    // Passing true makes the format delete the stream when it cannot build a reader. On success
    // the reader owns it.
    const std::unique_ptr<juce::AudioFormatReader> reader (format->createReaderFor (new juce::FileInputStream (file), true));

    if (reader == nullptr)
        return juce::Result::fail ("Could not open input file for reading.");

    platform::PendingWholeFile temporary (file);
    if (temporary.getStatus().failed())
        return juce::Result::fail ("Could not open output file for writing.");

    const auto numChannels = static_cast<int> (reader->numChannels);

    {
        // Writer and stream live in this inner scope so that both are gone, and the file closed,
        // before the commit below.
        auto stream = std::make_unique<juce::FileOutputStream> (temporary.getFile(), 16384);

        if (stream->failedToOpen())
            return juce::Result::fail ("Could not open output file for writing.");

        std::unique_ptr<juce::AudioFormatWriter> writer (format->createWriterFor (stream.get(), reader->sampleRate,
                                                                                   reader->numChannels,
                                                                                   static_cast<int> (reader->bitsPerSample),
                                                                                   reader->metadataValues, 0));
        if (writer == nullptr)
            return juce::Result::fail ("Could not open output file for writing.");

        // The writer took over the stream when it was created, so the unique_ptr must let go or
        // the stream would be deleted twice. The raw pointer is kept for the status check after
        // the last write.
        auto* output = stream.release();

        constexpr int chunkSize = 44100;
        juce::AudioBuffer<float> chunk (numChannels, chunkSize);

        for (juce::int64 position = 0; position < reader->lengthInSamples; position += chunkSize)
        {
            // The last chunk is usually shorter: 100000 samples are handled as 44100, 44100 and
            // 11800.
            const auto count = static_cast<int> (std::min<juce::int64> (chunkSize, reader->lengthInSamples - position));

            if (! reader->read (&chunk, 0, count, position, true, true))
                return juce::Result::fail ("Could not open input file for reading.");

            chunk.applyGain (0, count, gain);

            if (! writer->writeFromAudioSampleBuffer (chunk, 0, count))
                return juce::Result::fail ("Could not save final result.");
        }

        // Flushed here: what the writer writes when it is deleted cannot report a full disk.
        writer->flush();
        output->flush();
        if (output->getStatus().failed())
            return juce::Result::fail ("Could not save final result.");
    }

    if (temporary.commit().failed())
        return juce::Result::fail ("Could not save final result.");

    return juce::Result::ok();
}
} // namespace export_
