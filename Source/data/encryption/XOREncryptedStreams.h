#pragma once

#include <juce_core/juce_core.h>

namespace data::encryption
{
/** Reads through a stream, undoing XOREncryptedOutputStream: each byte is combined with the
    key byte chosen by its absolute position, so reads of any size and seeks give the same bytes.
    This is obfuscation only, never protection for a secret. */
class XOREncryptedInputStream : public juce::InputStream
{
public:
    /** The source is not owned and must outlive this stream; the key is copied. */
    XOREncryptedInputStream (juce::InputStream& source, const juce::MemoryBlock& key);
    ~XOREncryptedInputStream() override;

    juce::int64 getTotalLength() override;
    bool isExhausted() override;
    int read (void* destBuffer, int maxBytesToRead) override;
    juce::int64 getPosition() override;
    bool setPosition (juce::int64 newPosition) override;

private:
    juce::InputStream& source;
    juce::MemoryBlock key;

    JUCE_DECLARE_NON_COPYABLE (XOREncryptedInputStream)
};

/** Writes through to a file's stream, combining each byte with the key byte chosen by its
    absolute position in the file. Obfuscation only, never protection for a secret. */
class XOREncryptedOutputStream : public juce::OutputStream
{
public:
    /** The destination is not owned, must outlive this stream and is flushed, never closed, at its end; the key is copied. */
    XOREncryptedOutputStream (juce::OutputStream& destination, const juce::MemoryBlock& key);
    ~XOREncryptedOutputStream() override;

    void flush() override;
    bool setPosition (juce::int64 newPosition) override;
    juce::int64 getPosition() override;
    bool write (const void* dataToWrite, size_t numberOfBytes) override;

private:
    juce::OutputStream& destination;
    juce::MemoryBlock key;

    JUCE_DECLARE_NON_COPYABLE (XOREncryptedOutputStream)
};
} // namespace data::encryption
