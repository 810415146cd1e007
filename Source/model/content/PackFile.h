#pragma once

#include <juce_core/juce_core.h>

#include <memory>
#include <optional>
#include <set>

namespace model
{
/** A single-file key/value store for content files (drum kits, loops) and the sample audio
    they carry, kept in an SQLite database with one table of byte-string entries.

    Every file holds a plain "data_type" text and a plain 4-byte "version". A file created
    here also holds its own random key, under which its other keys are scrambled, and the
    values its writers ask for. Each write is committed at once. Every operation returns a
    result instead of throwing. An instance is used by one thread at a time. */
class PackFile
{
public:
    ~PackFile();

    /** Creates a new file; fails when a file that is not empty is at the path already. The pointer is emptied first
        and holds the new instance on success. */
    static juce::Result create (const juce::File& path, const juce::String& dataType, std::unique_ptr<PackFile>& pack);

    enum class Access
    {
        readOnly,
        /** Read-only, holding the file's read lock from the opening to the closing: for a
            reader that takes a few entries and closes at once, which then takes the lock and
            looks for a journal to roll back once rather than at every read. A write from
            another connection fails while it is open. */
        readOnlyHeld,
        readWrite
    };

    /** Opens an existing file, read-only unless asked otherwise; the pointer is handled as for
        create(). A file whose database holds anything but the one table of entries is refused
        before any entry is read, and a query that runs too long, or on a thread asked to
        exit, fails. */
    static juce::Result open (const juce::File& path, std::unique_ptr<PackFile>& pack, Access access = Access::readOnly);

    /** Fetches the value under the key, unscrambled when asked and the file is scrambled. */
    juce::Result getData (const juce::String& key, juce::MemoryBlock& data, bool unscramble);

    /** The unscrambled value as UTF-8 text up to its first zero byte; the text is unchanged on failure. */
    juce::Result getString (const juce::String& key, juce::String& text);

    /** The unscrambled value as a little-endian 32-bit integer; it must be exactly 4 bytes. */
    juce::Result getInt (const juce::String& key, int& value);

    /** Stores the bytes under the key and commits; a scrambled copy when asked and the file
        is scrambled. A failed commit is rolled back. */
    juce::Result setData (const juce::String& key, const void* data, size_t numBytes, bool scramble);
    juce::Result setData (const juce::String& key, const juce::MemoryBlock& data);
    juce::Result setInt (const juce::String& key, int value);
    juce::Result setString (const juce::String& key, const juce::String& text);

    /** Stores a whole file, never scrambled, read through a memory mapping. */
    juce::Result setDataFromFile (const juce::String& key, const juce::File& source);

    /** Copies one value into another pack file, unscrambling and scrambling again when asked. */
    juce::Result copyDataTo (const juce::String& key, PackFile& target, const juce::String& targetKey, bool scrambled);

    /** Writes the value as stored to the target file, replacing it. */
    juce::Result extractToFile (const juce::String& key, const juce::File& target);

    /** Writes the value under an entry name to the file of that name inside the folder.
        Entry names come from pack files, so names that would lead outside the folder are refused. */
    juce::Result extractToFolder (const juce::String& entryName, const juce::File& folder);

    /** Every key of the file; on a scrambled file each is unscrambled, which alters the names
        of the plain identity entries. */
    juce::Result getKeys (std::set<juce::String>& keys);

    juce::String getLastError() const;

    juce::String getPath() const { return path.getFullPathName(); }
    int getVersion() const noexcept { return version; }
    const juce::String& getDataType() const noexcept { return dataType; }

private:
    class Store;

    PackFile (const juce::File& path, std::unique_ptr<Store> store);

    static juce::MemoryBlock fileKeyEntryName();
    static juce::MemoryBlock plainKey (const juce::String& key);
    juce::MemoryBlock scrambleKey (const juce::String& key) const;
    void scrambleValue (juce::MemoryBlock& value) const;
    std::optional<juce::String> unscrambleKey (const juce::MemoryBlock& storedKey) const;
    juce::Result storeAndCommit (const juce::MemoryBlock& storedKey, const void* data, size_t numBytes);

    juce::File path;
    juce::MemoryBlock fileKey;
    int version = -1;
    juce::String dataType;
    std::unique_ptr<Store> store;

    JUCE_DECLARE_NON_COPYABLE (PackFile)
};
} // namespace model
