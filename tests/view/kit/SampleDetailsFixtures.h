#pragma once

#include "KitTestFixtures.h"
#include "audio/ReferenceCountedBuffer.h"
#include "model/ResourcePath.h"
#include "model/Sample.h"

#include <juce_audio_formats/juce_audio_formats.h>

namespace details_test
{
inline const juce::File realKit ("/usr/share/hydrogen/data/drumkits/GMRockKit");

/** Gives the pad a sample of that path and a loaded buffer of a few silent samples, as the
    engine leaves a loaded pad. */
inline void fakeLoad (model::Sample& sample, const juce::String& path, const juce::String& colour = "ff4080c0")
{
    sample.samplePath.setValue (path, nullptr);
    sample.sampleColour.setValue (colour, nullptr);
    sample.loadedBuffer = new audio::ReferenceCountedBuffer ("test", 1, 16, 44100.0);
    sample.loadProgress.setValue (1.0, nullptr);
}

/** Loads a real drum sound of the hydrogen kit as the engine would; false when it is missing. */
inline bool loadRealSound (model::Sample& sample, const char* fileName, const char* colour, int sampleIndex = 1000000)
{
    const auto file = realKit.getChildFile (fileName);
    juce::AudioFormatManager formats;
    formats.registerBasicFormats();
    std::unique_ptr<juce::AudioFormatReader> reader (formats.createReaderFor (file));
    if (reader == nullptr)
        return false;
    const auto length = (int) std::min<juce::int64> (reader->lengthInSamples, (juce::int64) reader->sampleRate);
    audio::ReferenceCountedBuffer::Ptr buffer = new audio::ReferenceCountedBuffer (fileName, (int) reader->numChannels, length, reader->sampleRate);
    reader->read (&buffer->getAudio(), 0, length, 0, true, true);
    sample.libraryUuid.setValue ("EXTERNAL", nullptr);
    sample.sampleIndex.setValue (sampleIndex, nullptr);
    sample.samplePath.setValue (file.getFullPathName(), nullptr);
    sample.sampleColour.setValue (colour, nullptr);
    sample.loadedBuffer = buffer;
    sample.loadProgress.setValue (1.0, nullptr);
    return true;
}

/** A cloud reference whose local folder is the given one: "URL|base|folder|stem|wav,ogg". */
inline juce::String cloudPath (const juce::File& folder, const juce::String& stem)
{
    return model::ResourcePath::createUrlPath ("https://example.com/map/", folder.getFullPathName(), stem, "wav,ogg");
}
} // namespace details_test
