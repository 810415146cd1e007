#include "OggExport.h"

#include <juce_audio_formats/juce_audio_formats.h>

namespace analysis
{
namespace
{
constexpr int outputBufferSize = 32768;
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

juce::String writeOgg (juce::AudioFormatReader& reader, const juce::File& target)
{
    auto stream = std::make_unique<juce::FileOutputStream> (target, outputBufferSize);
    if (stream->failedToOpen() || stream->getStatus().failed())
        return "Could not write to output file";

    juce::OggVorbisAudioFormat format;
    std::unique_ptr<juce::AudioFormatWriter> writer (format.createWriterFor (stream.get(), reader.sampleRate,
                                                                             reader.numChannels, bitsPerSample,
                                                                             {}, qualityOption));
    if (writer == nullptr)
        return "Could not write OGG file";
    stream.release();

    if (! writer->writeFromAudioReader (reader, 0, reader.lengthInSamples))
        return "Could not write OGG file";

    writer.reset();
    return {};
}
} // namespace

juce::String exportSampleAsOgg (const juce::File& source, const juce::File& destinationFolder)
{
    if (source.getFullPathName().isEmpty() || source.isDirectory())
        return "No source sample";
    if (! destinationFolder.isDirectory())
        return "No destination folder";

    juce::AudioFormatManager formats;
    formats.registerBasicFormats();
    const std::unique_ptr<juce::AudioFormatReader> reader (formats.createReaderFor (source));
    if (reader == nullptr || ! isPlausible (*reader))
        return {};

    // The name comes from outside: the target must stay a direct child of the folder.
    const auto target = destinationFolder.getChildFile (source.getFileNameWithoutExtension() + ".ogg");
    if (target.getParentDirectory() != destinationFolder || target.isDirectory())
        return "Could not write to output file";

    // Written beside the target and moved over it only when complete, so a failed export
    // never leaves a partial file under the final name nor loses the older one.
    juce::TemporaryFile temporary (target, juce::TemporaryFile::useHiddenFile);
    if (auto error = writeOgg (*reader, temporary.getFile()); error.isNotEmpty())
        return error;

    return temporary.overwriteTargetFileWithTemporary() ? juce::String() : "Could not write to output file";
}
} // namespace analysis
