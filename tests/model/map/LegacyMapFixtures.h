#pragma once

#include "model/analysis/ResultsContainer.h"
#include "model/map/LibraryElement.h"

#include <juce_cryptography/juce_cryptography.h>

#include <cstring>
#include <vector>

namespace quarn_test
{
/** One sample row of a first-generation data file. */
struct LegacySample
{
    juce::String path;
    juce::String category = "kick";
    float x = 0.0f, y = 0.0f;
    float colourX = 0.0f, colourY = 0.0f;
    int mark = 0;
    std::vector<float> dna { 0.25f, 0.5f, 1.0f };
};

/** Eight hexadecimal digits per value: the float's bytes, least significant first. */
inline juce::String legacyDnaText (const std::vector<float>& values)
{
    juce::String text;
    for (const auto value : values)
    {
        juce::uint32 bits;
        std::memcpy (&bits, &value, sizeof (bits));
        for (int byte = 0; byte < 4; ++byte)
            text << juce::String::toHexString ((int) ((bits >> (8 * byte)) & 0xff)).paddedLeft ('0', 2);
    }
    return text;
}

/** The text form of a version 3 data file, "EOF" included. */
inline juce::String legacyDataText (const std::vector<LegacySample>& samples, int stage = 3)
{
    juce::MemoryOutputStream text;
    text << "version:3\nstage:" << stage << "\n";
    for (const auto& s : samples)
        text << "\"" << s.path << "\"," << s.category << "," << legacyDnaText (s.dna) << "," << s.x << "," << s.y << ","
             << s.colourX << "," << s.colourY << "," << s.mark << ",1000,1\n";
    text << "EOF";
    return text.toString();
}

/** Enciphers as the first generation did: padded to whole blocks, the last byte the pad length. */
inline juce::MemoryBlock encipherLegacyData (const juce::String& text)
{
    const auto key = analysis::getResultsContainerKey();
    juce::MemoryBlock block (text.toRawUTF8(), text.getNumBytesAsUTF8());
    juce::BlowFish (key.toRawUTF8(), (int) key.getNumBytesAsUTF8()).encrypt (block);
    return block;
}

/** Writes one first-generation map into folder: "<id>_lib.txt" and "<id>.qrz" (or the plain
    "<id>.txt" when not enciphered). Returns the settings file. */
inline juce::File writeLegacyMap (const juce::File& folder, const juce::String& id, const juce::String& name,
                                  const juce::StringArray& folders, const juce::String& dataText, bool enciphered = true,
                                  double progress = 1.0)
{
    folder.createDirectory();
    model::LibraryElement element;
    element.name.setValue (name, nullptr);
    element.uuid.setValue (id, nullptr);
    element.path.setValue (folders.joinIntoString (";"), nullptr);
    element.analysisProgress.setValue (progress, nullptr);

    const auto settings = folder.getChildFile (id + "_lib.txt");
    settings.replaceWithText (element.getValueTree().toXmlString());

    if (enciphered)
    {
        const auto bytes = encipherLegacyData (dataText);
        folder.getChildFile (id + ".qrz").replaceWithData (bytes.getData(), bytes.getSize());
    }
    else
        folder.getChildFile (id + ".txt").replaceWithText (dataText);

    return settings;
}
} // namespace quarn_test
