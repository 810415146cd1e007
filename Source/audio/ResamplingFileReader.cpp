/*
 * Turns an audio file into a stream of blocks at the caller's sample rate, folded down to one
 * channel. A successful open builds the chain from reader to resampler and must come before
 * readNextBlock, which pulls its block through readInto and then mixes or duplicates channels.
 * Equal rates bypass the resampler.
 */
#include "ResamplingFileReader.h"
#include "audio/AudioFileReader.h"
#include "data/RegularFile.h"

namespace audio
{
ResamplingFileReader::ResamplingFileReader()
{
    audio::registerCheckedFormats (formats);
}

juce::String ResamplingFileReader::open (const juce::File& file, double newTargetSampleRate)
{
    // The resampler holds a bare pointer to the reader source, so it goes first.
    resampler.reset();
    readerSource.reset();

    auto* reader = data::isRegularFile (file) ? formats.createReaderFor (file) : nullptr;
    if (reader == nullptr)
        return "Could not create reader for file";

    readerSource = std::make_unique<juce::AudioFormatReaderSource> (reader, true);
    numFileChannels = (int) reader->numChannels;
    resampler = std::make_unique<juce::ResamplingAudioSource> (readerSource.get(), false, numFileChannels);

    targetSampleRate = newTargetSampleRate;
    fileSampleRate = reader->sampleRate;
    needsResampling = fileSampleRate != targetSampleRate;
    // Input frames per output frame: a 96000 Hz file read at 48000 Hz gives 2.0.
    resampler->setResamplingRatio (fileSampleRate / targetSampleRate);
    // Zero makes the next non-empty read prepare the chain and size scratch for this file's
    // channel count.
    preparedBlockSize = 0;
    samplesRead = 0;
    mixDown = numFileChannels > 1;
    return {};
}

bool ResamplingFileReader::readNextBlock (const AudioBufferRegion& region)
{
    if (readerSource == nullptr || region.buffer == nullptr)
        return true;

    const auto numSamples = region.numSamples;

    if (numSamples > preparedBlockSize)
    {
        resampler->prepareToPlay (numSamples, targetSampleRate);
        preparedBlockSize = numSamples;

        if (mixDown)
            scratch.setSize (numFileChannels, numSamples);
    }

    auto& destination = *region.buffer;

    if (mixDown)
    {
        readInto (scratch, 0, numSamples);
        // Equal weights average the channels: stereo samples 0.8 and 0.4 give 0.6.
        const auto gain = 1.0f / (float) numFileChannels;
        destination.copyFrom (0, region.startSample, scratch.getReadPointer (0), numSamples, gain);

        for (int channel = 1; channel < numFileChannels; ++channel)
            destination.addFrom (0, region.startSample, scratch, channel, 0, numSamples, gain);
    }
    else
    {
        readInto (destination, region.startSample, numSamples);

        if (destination.getNumChannels() > 1)
        {
            // Copied before the gain is applied, or channel 1 would be halved twice.
            destination.copyFrom (1, region.startSample, destination, 0, region.startSample, numSamples);
            destination.applyGain (0, region.startSample, numSamples, 0.5f);
            destination.applyGain (1, region.startSample, numSamples, 0.5f);
        }
    }

    // Counts frames delivered at the target rate, including silence past the file's end.
    samplesRead += numSamples;
    return readerSource->getNextReadPosition() >= readerSource->getTotalLength();
}

void ResamplingFileReader::readInto (juce::AudioBuffer<float>& destination, int startSample, int numSamples)
{
    const juce::AudioSourceChannelInfo info (&destination, startSample, numSamples);

    if (needsResampling)
        resampler->getNextAudioBlock (info);
    else
        readerSource->getNextAudioBlock (info);
}
} // namespace audio
