#pragma once

#include <juce_core/juce_core.h>

#include <cstddef>
#include <cstdint>

namespace quarn_fuzz
{
/** Encrypts a map database image page by page under the map-file key, as the product's file
    system writes it, and stores it in the file. The image is what SQLite sees once the pages
    are decrypted; a partial last page is padded with zeros. False when the image is empty. */
bool writeEncryptedMapImage (const juce::File& file, const std::uint8_t* image, std::size_t size);

/** The decrypted image of a map file: the inverse of writeEncryptedMapImage. Empty when a
    page does not decrypt. */
juce::MemoryBlock readDecryptedMapImage (const juce::File& file);

/** Reads the map file every way the product does: its model, its library data with the
    layout tidied, and every sample's file resolved. The first refusal, or empty. */
juce::String readMapFileAsTheProductDoes (const juce::File& file);
} // namespace quarn_fuzz
