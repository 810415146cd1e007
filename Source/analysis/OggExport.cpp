#include "OggExport.h"
#include "audio/AudioFileReader.h"

#include "platform/WholeFileWriter.h"

#include <juce_audio_formats/juce_audio_formats.h>

namespace analysis
{
namespace
{
constexpr int bitsPerSample = 32;
constexpr int qualityOption = 8; // "256 kbps" in the format's list

/** Limits on what a source's header may claim before its samples are copied. */
constexpr unsigned maximumChannels = 64;
constexpr double maximumSampleRate = 768000.0;
constexpr juce::int64 maximumLength = juce::int64 (1) << 32;

bool isPlausible (const juce::AudioFormatReader& reader)
{
    return reader.numChannels > 0 && reader.numChannels <= maximumChannels
           && reader.sampleRate > 0.0 && reader.sampleRate <= maximumSampleRate
           && reader.lengthInSamples >= 0 && reader.lengthInSamples <= maximumLength;
}

juce::Result writeOgg (juce::AudioFormatReader& reader, juce::OutputStream& output)
{
    auto stream = std::make_unique<platform::BorrowedOutputStream> (output);
    juce::OggVorbisAudioFormat format;
    std::unique_ptr<juce::AudioFormatWriter> writer (format.createWriterFor (stream.get(), reader.sampleRate,
                                                                             reader.numChannels, bitsPerSample,
                                                                             {}, qualityOption));
    if (writer == nullptr)
        return juce::Result::fail ("Could not write OGG file");
    stream.release();

    if (! writer->writeFromAudioReader (reader, 0, reader.lengthInSamples))
        return juce::Result::fail ("Could not write OGG file");

    // The last pages go out as the writer is deleted; the save still sees whether they arrived.
    writer.reset();
    return juce::Result::ok();
}
} // namespace

juce::String exportSampleAsOgg (const juce::File& source, const juce::File& destinationFolder)
{
    if (source.getFullPathName().isEmpty() || source.isDirectory())
        return "No source sample";
    if (! destinationFolder.isDirectory())
        return "No destination folder";

    juce::AudioFormatManager formats;
    audio::registerCheckedFormats (formats);
    const std::unique_ptr<juce::AudioFormatReader> reader (formats.createReaderFor (source));
    if (reader == nullptr || ! isPlausible (*reader))
        return {};

    // The name comes from outside: the target must stay a direct child of the folder.
    const auto target = destinationFolder.getChildFile (source.getFileNameWithoutExtension() + ".ogg");
    if (target.getParentDirectory() != destinationFolder || target.isDirectory())
        return "Could not write to output file";

    // A failed export never leaves a partial file under the final name nor loses the older one.
    auto encoded = juce::Result::ok();
    const auto saved = platform::saveFileWhole (target, [&reader, &encoded] (juce::OutputStream& output)
    {
        encoded = writeOgg (*reader, output);
        return encoded;
    });

    if (saved.wasOk())
        return {};

    return encoded.failed() ? encoded.getErrorMessage() : "Could not write to output file";
}
} // namespace analysis
