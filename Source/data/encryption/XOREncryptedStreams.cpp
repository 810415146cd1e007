/*
 * Wraps an input and an output stream and XORs the bytes passing through with a repeating key. The
 * key byte is chosen by the position in the wrapped stream, so reading may start anywhere after a
 * seek. Applying the same key twice restores the bytes, which is why both directions share
 * applyKey. Data must be read at the positions it was written at, or the key no longer lines up.
 */
#include "XOREncryptedStreams.h"

namespace data::encryption
{
namespace
{
// An empty key would divide by zero; it leaves the bytes as they are instead.
void applyKey (juce::uint8* bytes, size_t numBytes, juce::int64 streamPosition, const juce::MemoryBlock& key) noexcept
{
    const auto keySize = (juce::int64) key.getSize();
    if (keySize == 0)
        return;

    const auto* keyBytes = static_cast<const juce::uint8*> (key.getData());
    // With a key of 4 bytes and a start at position 6, the first bytes use key bytes 2, 3 and then
    // 0.
    for (size_t i = 0; i < numBytes; ++i)
        bytes[i] ^= keyBytes[(streamPosition + (juce::int64) i) % keySize];
}
} // namespace

XOREncryptedInputStream::XOREncryptedInputStream (juce::InputStream& sourceStream, const juce::MemoryBlock& keyBytes)
    : source (sourceStream), key (keyBytes)
{
}

XOREncryptedInputStream::~XOREncryptedInputStream() = default;

juce::int64 XOREncryptedInputStream::getTotalLength() { return source.getTotalLength(); }
bool XOREncryptedInputStream::isExhausted() { return source.isExhausted(); }
juce::int64 XOREncryptedInputStream::getPosition() { return source.getPosition(); }
bool XOREncryptedInputStream::setPosition (juce::int64 newPosition) { return source.setPosition (newPosition); }

int XOREncryptedInputStream::read (void* destBuffer, int maxBytesToRead)
{
    const auto numRead = source.read (destBuffer, maxBytesToRead);
    if (numRead < 1)
        return numRead;

    // The source has already moved on: after 20 bytes read from position 100 it stands at 120, and
    // the key must start at 100.
    const auto firstBytePosition = source.getPosition() - numRead;
    applyKey (static_cast<juce::uint8*> (destBuffer), (size_t) numRead, firstBytePosition, key);
    return numRead;
}

XOREncryptedOutputStream::XOREncryptedOutputStream (juce::OutputStream& destinationStream, const juce::MemoryBlock& keyBytes)
    : destination (destinationStream), key (keyBytes)
{
}

XOREncryptedOutputStream::~XOREncryptedOutputStream()
{
    // The destination must still exist at this point, so it has to outlive this wrapper.
    destination.flush();
}

void XOREncryptedOutputStream::flush() { destination.flush(); }
bool XOREncryptedOutputStream::setPosition (juce::int64 newPosition) { return destination.setPosition (newPosition); }
juce::int64 XOREncryptedOutputStream::getPosition() { return destination.getPosition(); }

bool XOREncryptedOutputStream::write (const void* dataToWrite, size_t numberOfBytes)
{
    // The caller's bytes stay untouched: the scrambled copy is what reaches the file.
    std::vector<juce::uint8> scrambled (static_cast<const juce::uint8*> (dataToWrite),
                                        static_cast<const juce::uint8*> (dataToWrite) + numberOfBytes);
    // The position is asked for before the write, which moves it on.
    applyKey (scrambled.data(), numberOfBytes, destination.getPosition(), key);
    return destination.write (scrambled.data(), numberOfBytes);
}
} // namespace data::encryption
