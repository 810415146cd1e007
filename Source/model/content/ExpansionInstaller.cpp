/*
 * Installs an expansion from an archive by unpacking it into a staging folder and then renaming
 * that folder into place. The installer's extension picks the way of unpacking, and both ways end
 * in the same extraction, which checks the whole archive directory before it writes the first
 * entry. Errors travel up as text, with empty text for success; the cancel message is passed on
 * word for word, so a caller can tell a cancelled install from a failed one. Progress and cancel
 * requests come in as callbacks. Adding the result to the browser is a separate step that reads
 * the folder on disk, so it has to follow a successful install.
 */
#include "ExpansionInstaller.h"

#include "data/FileNames.h"
#include "data/InputGuard.h"
#include "data/RegularFile.h"
#include "model/content/BrowserModel.h"
#include "model/content/ContentObject.h"
#include "model/content/ContentPackHandlers.h"
#include "model/content/ExpansionMetadata.h"
#include "platform/PathText.h"
#include "platform/Trash.h"
#include "platform/WholeFileWriter.h"

#include <algorithm>
#include <atomic>
#include <cstdio>

namespace model
{
namespace
{
// With 64 blocks between two looks at the cancel request, full blocks of this size put 1 MiB
// between them.
constexpr int streamBufferSize = 16384;

/** No existing component between the folder and the file may be a link, so a write through
    the path lands where its name says. One walk down from the folder, each step a single
    component: the name was bounded in depth before. */
bool staysInside (const juce::File& folder, const juce::File& file)
{
    // The prefix ends in a separator, so that "/packs/Synth 2" does not pass as lying inside
    // "/packs/Synth". The folder itself is refused too.
    const auto separator = juce::File::getSeparatorString();
    const auto base = folder.getFullPathName();
    const auto prefix = base.endsWith (separator) ? base : base + separator;
    const auto path = file.getFullPathName();
    if (! path.startsWith (prefix) || path.length() == prefix.length())
        return false;

    // For "a/b/c.txt" the loop looks at "a" and "a/b" but not at the file itself. A link in the
    // last place is left to the callers: writeEntry removes it and processPackageMetadata refuses
    // it.
    const auto components = juce::StringArray::fromTokens (path.substring (prefix.length()), separator, {});
    auto step = folder;
    for (int i = 0; i < components.size() - 1; ++i)
    {
        step = juce::File (step.getFullPathName() + separator + components[i]);
        // Asked before exists(), which can answer false for a link whose target is missing; the
        // walk would then stop without having seen the link.
        if (step.isSymbolicLink())
            return false;
        // Nothing can exist below a missing folder, so no link can follow.
        if (! step.exists())
            break;
    }

    return true;
}

/** What the archive's own directory says of an entry, beyond what the framework's reader
    shows: its checksum and where its compressed data lies. */
struct StoredEntry
{
    // CRC-32 of the uncompressed bytes, compared once the entry has been written.
    juce::uint32 crc = 0;
    juce::int64 compressedSize = 0;
    juce::int64 uncompressedSize = 0;
    // Where the entry's local header starts, counted from the start of the archive.
    juce::int64 localOffset = 0;
    // One past the last compressed byte, so the next entry may start exactly here.
    juce::int64 dataEnd = 0;
};

// CRC-32 as ZIP uses it, taken block by block. It takes and returns a finished checksum: the
// inversion on entry undoes the one made on return, so blocks chained from 0 give the same value
// as one call over all the bytes. No bytes at all leave 0, which is what an empty entry stores.
juce::uint32 updateCrc (juce::uint32 crc, const void* data, size_t numBytes)
{
    // Built on the first call only; the language makes that initialisation thread-safe.
    static const auto table = []
    {
        std::array<juce::uint32, 256> values {};
        for (juce::uint32 i = 0; i < 256; ++i)
        {
            auto value = i;
            // Each step shifts out one bit and folds in the reflected polynomial when that bit was
            // set. For i = 128, seven shifts bring the value to 1 and the eighth gives 0xedb88320.
            for (int bit = 0; bit < 8; ++bit)
                value = (value & 1) != 0 ? 0xedb88320u ^ (value >> 1) : value >> 1;
            values[i] = value;
        }
        return values;
    }();

    crc = ~crc;
    const auto* bytes = static_cast<const juce::uint8*> (data);
    for (size_t i = 0; i < numBytes; ++i)
        crc = table[(crc ^ bytes[i]) & 0xff] ^ (crc >> 8);
    return ~crc;
}

// Takes up to four bytes, starting from the last and most significant one: the bytes 50 4b 05 06
// become 0x06054b50.
juce::uint32 readLittleEndian (const juce::uint8* bytes, int numBytes)
{
    juce::uint32 value = 0;
    for (int i = numBytes; --i >= 0;)
        value = (value << 8) | bytes[i];
    return value;
}

// A read that comes up short counts as a failure, so callers do not go on to parse a half-filled
// buffer.
bool readAt (juce::FileInputStream& stream, juce::int64 position, void* buffer, int numBytes)
{
    return stream.setPosition (position) && stream.read (buffer, numBytes) == numBytes;
}

/** Reads the central directory as the framework's reader does (the last end record), and
    where each entry's compressed data ends. */
juce::String readStoredEntries (const juce::File& archive, std::vector<StoredEntry>& entries)
{
    const juce::String corrupt ("Expansion installer is corrupt.");
    juce::FileInputStream stream (archive);
    // A file that cannot be opened counts as empty and is refused by the size check below.
    const auto fileSize = stream.openedOk() ? stream.getTotalLength() : 0;
    constexpr int endRecordSize = 22;
    if (fileSize < endRecordSize)
        return corrupt;

    // The end record is 22 bytes, followed by a comment whose length is a 16-bit number. It
    // therefore starts within the last 65557 bytes, or anywhere in a shorter file.
    const auto tailSize = (int) std::min<juce::int64> (fileSize, endRecordSize + 65535);
    juce::HeapBlock<juce::uint8> tail ((size_t) tailSize);
    if (! readAt (stream, fileSize - tailSize, tail.get(), tailSize))
        return corrupt;

    int endRecord = -1;
    // The search starts where a whole record still just fits and runs backwards, so an archive
    // without a comment matches at once and the last record wins over earlier ones.
    for (int i = tailSize - endRecordSize; i >= 0 && endRecord < 0; --i)
        if (readLittleEndian (tail + i, 4) == 0x06054b50)
            endRecord = i;
    if (endRecord < 0)
        return corrupt;

    const auto numEntries = (int) readLittleEndian (tail + endRecord + 10, 2);
    const auto directorySize = (juce::int64) readLittleEndian (tail + endRecord + 12, 4);
    const auto directoryOffset = (juce::int64) readLittleEndian (tail + endRecord + 16, 4);
    // Both values are 32-bit numbers held in 64 bits, so their sum cannot overflow. The size is
    // also held to a limit before it decides how much memory is allocated.
    if (directoryOffset + directorySize > fileSize
        || data::InputGuard::checkSize ((size_t) directorySize, data::inputLimits::packEntry).isNotEmpty())
        return corrupt;

    // The extra byte keeps the allocation from having size zero when the directory is empty.
    juce::HeapBlock<juce::uint8> directory ((size_t) directorySize + 1);
    if (! readAt (stream, directoryOffset, directory.get(), (int) directorySize))
        return corrupt;

    entries.clear();
    juce::int64 position = 0;
    for (int i = 0; i < numEntries; ++i)
    {
        constexpr int recordSize = 46;
        // The fixed 46 bytes must lie within the directory before a field of the record is read.
        if (position + recordSize > directorySize || readLittleEndian (directory + position, 4) != 0x02014b50)
            return corrupt;

        const auto* record = directory + position;
        StoredEntry entry;
        entry.crc = readLittleEndian (record + 16, 4);
        entry.compressedSize = readLittleEndian (record + 20, 4);
        entry.uncompressedSize = readLittleEndian (record + 24, 4);
        entry.localOffset = readLittleEndian (record + 42, 4);
        const auto nameSize = readLittleEndian (record + 28, 2);
        // Checked before the name is viewed in place, since the view below points straight into
        // the directory buffer.
        if (position + recordSize + nameSize > directorySize)
            return corrupt;

        // The name as stored: a name that is not UTF-8 would be read past its end as text.
        const std::string_view name (reinterpret_cast<const char*> (record + recordSize), nameSize);
        if (! data::FileNames::isUsable (name))
            return "Refused entry name in archive: " + data::FileNames::describe (name);

        // Steps over the name, the extra field and the comment. A record with an 8-byte name and
        // neither of the others takes 46 + 8 = 54 bytes. Lengths that lead past the directory are
        // caught by the bounds check of the next round.
        position += recordSize + nameSize + readLittleEndian (record + 30, 2) + readLittleEndian (record + 32, 2);

        // The local header has name and extra lengths of its own, which may differ from the
        // directory's, so the end of the data can only be worked out from here.
        juce::uint8 local[30];
        if (! readAt (stream, entry.localOffset, local, (int) sizeof (local)) || readLittleEndian (local, 4) != 0x04034b50)
            return corrupt;

        // A header at offset 0 with an 8-byte name, no extra field and 100 compressed bytes ends
        // at 0 + 30 + 8 + 0 + 100 = 138.
        entry.dataEnd = entry.localOffset + (juce::int64) sizeof (local) + readLittleEndian (local + 26, 2)
                        + readLittleEndian (local + 28, 2) + entry.compressedSize;
        // Entry data has to end before the directory begins.
        if (entry.dataEnd > directoryOffset)
            return corrupt;

        entries.push_back (entry);
    }

    // Entries whose data overlap share compressed bytes: a few kilobytes could then stand for
    // any number of large files.
    auto byOffset = entries;
    // Sorts a copy, because the entries themselves must stay in directory order to match the
    // framework's indexes. Once sorted, comparing neighbours is enough: after data ending at 138,
    // an entry at 138 passes and one at 137 is refused.
    std::sort (byOffset.begin(), byOffset.end(), [] (const auto& a, const auto& b) { return a.localOffset < b.localOffset; });
    for (size_t i = 1; i < byOffset.size(); ++i)
        if (byOffset[i].localOffset < byOffset[i - 1].dataEnd)
            return "Expansion installer has entries that share data.";

    return {};
}

// Works on the sizes the directory declares, before anything is unpacked. The caller must already
// have made sure that both lists hold the same number of entries, since they are paired by index.
juce::String checkSizes (const juce::ZipFile& zip, const std::vector<StoredEntry>& entries, const InstallerArchiveLimits& limits,
                         const juce::File& targetFolder)
{
    juce::int64 total = 0, compressedTotal = 0;
    for (int i = 0; i < (int) entries.size(); ++i)
    {
        const auto& stored = entries[(size_t) i];
        const auto size = zip.getEntry (i)->uncompressedSize;
        // The limits here use the framework's size while writeEntry stops at the stored one, so
        // the two must agree for the limits to hold for what is written.
        if (size != stored.uncompressedSize)
            return "Expansion installer is corrupt.";

        // Entries up to the free size are exempt, however well they compress. With a ratio of 100,
        // for example, 1,000 compressed bytes may stand for 100,000; a compressed size of 0 is
        // counted as 1.
        if (size > limits.ratioFreeBytes && size > limits.maxEntryRatio * std::max<juce::int64> (1, stored.compressedSize))
            return "Archive entry expands too far: " + zip.getEntry (i)->filename;

        total += size;
        compressedTotal += stored.compressedSize;
        // Tested within the loop, so adding up stops at the first entry that goes over the limit.
        if (total > limits.maxUnpackedBytes)
            return "Expansion installer unpacks to more than " + juce::File::descriptionOfSizeInBytes (limits.maxUnpackedBytes) + ".";
    }

    // The same test for the archive as a whole, with the ratio limit meant for the sum.
    if (total > limits.ratioFreeBytes && total > limits.maxArchiveRatio * std::max<juce::int64> (1, compressedTotal))
        return "Expansion installer expands too far.";

    if (targetFolder.getBytesFreeOnVolume() < total)
        return "Not enough free disk space to install the Expansion: " + juce::File::descriptionOfSizeInBytes (total) + " needed.";

    return {};
}

/** Every name is bounded before any is resolved: resolving and checking a name costs in
    proportion to its length times its depth. */
juce::String checkNames (const juce::ZipFile& zip, const InstallerArchiveLimits& limits)
{
    for (int i = 0; i < zip.getNumEntries(); ++i)
    {
        const auto& name = zip.getEntry (i)->filename;
        // Measured in UTF-8 bytes, so a name in a non-Latin script reaches the limit with fewer
        // characters.
        if (name.getNumBytesAsUTF8() > (size_t) limits.maxEntryNameBytes)
            return "Refused entry name in archive: " + name.substring (0, 64) + "...";

        // Depth is the number of separators of either kind: "a/b/c.txt" has 2, and so has the
        // folder entry "a/b/".
        int depth = 0;
        for (auto c = name.getCharPointer(); ! c.isEmpty(); ++c)
            if (*c == '/' || *c == '\\')
                ++depth;
        if (depth > limits.maxEntryDepth)
            return "Refused entry name in archive: " + name.substring (0, 64) + "...";
    }
    return {};
}

/** Blocks written between two looks at the cancel request within one entry: small entries
    are only ever asked about before they start. */
constexpr int blocksBetweenCancelChecks = 64;

/** Writes without syncing: an install syncs once, after its last entry. */
juce::String writeEntry (juce::ZipFile& zip, int index, const juce::File& file, const StoredEntry& stored,
                         const InstallShouldCancel& shouldCancel)
{
    // An archive may list a file without listing its folder, or list the folder later.
    if (! file.getParentDirectory().createDirectory())
        return "Could not create folder: " + file.getParentDirectory().getFullPathName();

    // Opening a link for writing would write to its target, and a folder in this place could not
    // be opened as a file. An existing plain file needs no removal, as "wb" empties it; of two
    // entries with the same name, the later one stays.
    if (file.isSymbolicLink() || file.isDirectory())
        if (! file.deleteRecursively())
            return "Could not replace: " + file.getFullPathName();

    // The stream reads through the zip object, which must outlive it.
    const std::unique_ptr<juce::InputStream> input (zip.createStreamForEntry (index));
    if (input == nullptr)
        return "Failed to open archive entry: " + file.getFileName();

    const auto failure = "Failed to write file: " + file.getFullPathName();
    // The deleter closes the file on every early return; the normal end closes it by hand to see
    // the result.
    std::unique_ptr<std::FILE, int (*) (std::FILE*)> output (std::fopen (file.getFullPathName().toRawUTF8(), "wb"), &std::fclose);
    if (output == nullptr)
        return failure;

    // The stored size bounds what is written, whatever the compressed data would expand to.
    juce::HeapBlock<char> buffer (streamBufferSize);
    juce::int64 written = 0;
    juce::uint32 crc = 0;
    int blocks = 0;
    while (written < stored.uncompressedSize)
    {
        // The last block shrinks to what is left: 20,000 bytes are read as 16,384 and then 3,616.
        const auto wanted = (int) std::min<juce::int64> (streamBufferSize, stored.uncompressedSize - written);
        const auto read = input->read (buffer, wanted);
        // Data that ends early or cannot be decoded leaves the loop here and is reported by the
        // size comparison after it.
        if (read <= 0)
            break;

        if (std::fwrite (buffer, 1, (size_t) read, output.get()) != (size_t) read)
            return failure;

        crc = updateCrc (crc, buffer, (size_t) read);
        written += read;

        if (++blocks % blocksBetweenCancelChecks == 0 && shouldCancel != nullptr && shouldCancel())
        {
            // Closed first, because Windows does not delete a file that is still open this way.
            output.reset();
            file.deleteFile();
            return cancelledInstallMessage;
        }
    }

    // Closing writes out what the C library still buffers, so a full disk may show only here. The
    // pointer is released first, or its deleter would close the file a second time.
    if (std::fclose (output.release()) != 0 || written != stored.uncompressedSize)
        return failure;

    // The checksum is known only after the last byte, so a damaged file is already on disk at this
    // point; an install discards it with its staging folder.
    if (crc != stored.crc)
        return "Archive entry is damaged: " + zip.getEntry (index)->filename;

    return {};
}

// Writes one entry below the target. Links are refused outright, then the name is resolved, and
// only then is the disk touched.
juce::String extractEntry (juce::ZipFile& zip, int index, const juce::File& target, const StoredEntry& stored,
                          const InstallShouldCancel& shouldCancel)
{
    const auto* entry = zip.getEntry (index);
    const auto name = entry->filename;

    if (entry->isSymbolicLink)
        return "Refused link entry in archive: " + name;

    const auto isFolder = name.endsWithChar ('/') || name.endsWithChar ('\\');
    const auto file = platform::PathText::resolveInside (target, isFolder ? name.dropLastCharacters (1) : name);
    // resolveInside judges the name, while staysInside looks at what is on the disk along that
    // path.
    if (! file.has_value() || ! staysInside (target, *file))
        return "Refused entry name in archive: " + name;

    if (isFolder)
        return file->createDirectory() ? juce::String() : "Could not create folder: " + file->getFullPathName();

    // A negative size turns into a huge number in the cast, so its sign is tested on the original
    // value as well.
    if (const auto tooLarge = data::InputGuard::checkSize (static_cast<size_t> (entry->uncompressedSize),
                                                           data::inputLimits::packEntry);
        tooLarge.isNotEmpty() || entry->uncompressedSize < 0)
        return "Archive entry too large: " + name;

    return writeEntry (zip, index, *file, stored, shouldCancel);
}

// Lower case and without the dot: "Synth.EXW" gives "exw". A dot that belongs to a folder does not
// count, so "/packs.v2/Synth" gives an empty text.
juce::String installerExtension (const juce::File& installer)
{
    const auto path = installer.getFullPathName();
    const auto dot = path.lastIndexOfChar ('.');
    const auto separator = juce::jmax (path.lastIndexOfChar ('\\'), path.lastIndexOfChar ('/'));
    if (dot < 0 || dot < separator)
        return {};

    return path.substring (dot).toLowerCase().trimCharactersAtStart (".");
}

// Turns an unpacked "metadata.json" into "meta.tesx" with the thumbnail's bytes held inside it.
// The image has to be read before the "images" folder is deleted, and the JSON goes last, once its
// replacement is saved.
juce::String processPackageMetadata (const juce::File& temporary)
{
    juce::MemoryBlock jsonBytes;
    juce::String error;
    juce::ValueTree metadata;
    if (! data::InputGuard::readFile (temporary.getChildFile ("metadata.json"), data::inputLimits::serverReply, jsonBytes, error)
        || readExpansionMetadata (jsonBytes.toString(), metadata).isNotEmpty())
        return "Could not read Expansion metadata.";

    const auto images = metadata.getChildWithName (ids::content::imagesType);
    if (! images.isValid())
        return "Expansion metadata is corrupt.";

    auto thumbnail = images.getChildWithProperty (ids::content::key, "thumbnail");
    if (! thumbnail.isValid())
        return "Expansion metadata is corrupt, missing image data.";

    // The image's name comes from the package: it may only name a file the package unpacked.
    const auto image = platform::PathText::resolveInside (temporary, thumbnail[ids::content::file].toString());
    if (! image.has_value() || ! staysInside (temporary, *image) || image->isSymbolicLink() || ! image->existsAsFile())
        return "Expansion metadata is corrupt, missing image file.";

    juce::MemoryBlock imageBytes;
    if (! data::InputGuard::readFile (*image, data::inputLimits::packEntry, imageBytes, error))
        return "Could not read Expansion image file.";

    // A ValueTree is a handle to shared data, so setting the property here also changes the tree
    // that is saved below.
    thumbnail.setProperty (ids::content::data, imageBytes, nullptr);
    temporary.getChildFile ("images").deleteRecursively();

    // JUCE's FileOutputStream appends to an existing file, so an older one has to be out of the
    // way first.
    const auto metaFile = temporary.getChildFile ("meta.tesx");
    if (metaFile.exists() && platform::Trash::moveToTrash (metaFile).isNotEmpty())
        return "Could not remove existing metadata file.";

    {
        juce::FileOutputStream output (metaFile, streamBufferSize);
        if (output.failedToOpen())
            return "Could not save Expansion metadata.";

        metadata.writeToStream (output);
        // Buffered bytes may fail only when flushed, so the status is asked after this.
        output.flush();
        if (output.getStatus().failed())
            return "Could not save Expansion metadata.";
    }

    temporary.getChildFile ("metadata.json").deleteFile();
    return {};
}

// Unpacks in two passes into the same folder: the package first, then the single ".exz" archive
// found in it. Files of the inner archive replace package files of the same name. Only the second
// pass is given the progress callback, so progress does not run to the end twice.
juce::String unpackPackage (const juce::File& installer, const juce::File& temporary, const InstallShouldCancel& shouldCancel,
                            const InstallProgress& progress)
{
    {
        juce::ZipFile zip (installer);
        // One of the two metadata files is enough, but only "metadata.json" is converted
        // afterwards.
        const auto hasPackMeta = zip.getIndexOfFileName ("tes_pack.meta") >= 0;
        const auto hasMetadata = zip.getIndexOfFileName ("metadata.json") >= 0;
        if (! hasPackMeta && ! hasMetadata)
            return "Expansion installer is corrupt [1].";

        if (zip.getIndexOfFileName ("images/cover.jpg") < 0)
            return "Expansion installer is corrupt [2].";

        if (const auto error = extractInstallerArchive (installer, temporary, {}, shouldCancel); error.isNotEmpty())
            return error == cancelledInstallMessage ? error : juce::String ("Could not read Expansion installer.");

        if (hasMetadata)
            if (const auto error = processPackageMetadata (temporary); error.isNotEmpty())
                return error;
    }

    // Only the top level is searched, and there must be exactly one match, as nothing would tell
    // which of several to install.
    const auto archives = data::FileNames::listUsable (temporary, juce::File::findFiles, false, "*.exz");
    if (archives.size() != 1)
        return "Expansion installer is corrupt [3].";

    if (const auto error = extractInstallerArchive (archives.getFirst(), temporary, {}, shouldCancel, progress); error.isNotEmpty())
        return error == cancelledInstallMessage ? error : juce::String ("Corrupt Expansion installer.");

    // Its contents now lie beside it, and whatever stays in this folder becomes part of the
    // installed expansion.
    archives.getFirst().deleteFile();
    return {};
}

/** The name keeps its stem whole, so leftovers are found by the expansion's name. */
juce::File unusedChild (const juce::File& folder, const juce::String& name)
{
    // With "Synth.previous-1" present, "Synth.previous" gives "Synth.previous-2". This only finds
    // a free name; the caller creates or renames to it.
    for (int n = 1;; ++n)
        if (const auto child = folder.getChildFile (name + "-" + juce::String (n)); ! child.exists())
            return child;
}

juce::String writeMetadata (const juce::ValueTree& metadata, const juce::File& folder)
{
    // Synced with the rest of the staged expansion.
    const auto saved = platform::saveFileWhole (folder.getChildFile ("meta.tesx"), [&metadata] (juce::OutputStream& output)
    {
        metadata.writeToStream (output);
        return juce::Result::ok();
    }, { 0666, false });

    // Keeps what follows the last ": " of the message, or the whole message if there is none.
    return saved.wasOk() ? juce::String()
                         : "Could not install Expansion metadata to disk. | " + saved.getErrorMessage().fromLastOccurrenceOf (": ", false, false);
}

/** Swaps the staged expansion in by renames, after one sync of all it holds: a failure at
    any step leaves the installed expansion as it was, and an interruption leaves at most the
    replaced one in the staging folder, where no scan looks. */
juce::String replaceDestination (const juce::File& staging, const juce::File& destination)
{
    if (destination.existsAsFile())
        return "Could not create Expansion folder: a file is in the way: " + destination.getFullPathName();

    // Synced before the first rename, so that after a power cut the final name does not stand for
    // files whose contents had not reached the disk.
    if (platform::syncFolder (staging).failed())
        return "Error: Could not move Expansion to final location: " + destination.getFullPathName();

    // Stays an empty File when nothing was installed before; the steps below take that as having
    // nothing to put back or throw away.
    juce::File previous;
    if (destination.isDirectory())
    {
        // Becomes a sibling of the staged folder, such as "Synth.previous-1". The part before the
        // number is what restoreInterruptedExpansionInstalls and removeInstallLeftovers search
        // for, so the three must agree on it.
        previous = unusedChild (staging.getParentDirectory(), destination.getFileName() + ".previous");
        if (! destination.moveFileTo (previous))
            return "Could not remove existing Expansion content: " + destination.getFullPathName();
    }

    if (! staging.moveFileTo (destination))
    {
        // Puts the old expansion back. If this fails too, it stays under its ".previous" name,
        // where the next restore looks for it.
        if (previous != juce::File())
            previous.moveFileTo (destination);
        return "Error: Could not move Expansion to final location: " + destination.getFullPathName();
    }

    // The renames themselves are made durable too.
    platform::syncFolder (destination.getParentDirectory());

    // The replaced expansion goes to the trash from the staging folder, so restoring it from
    // there never makes a second listed copy.
    if (previous != juce::File() && platform::Trash::moveToTrash (previous).isNotEmpty())
        previous.deleteRecursively();

    return {};
}

// Everything up to the last line works in the staging folder only, so an error or a cancel before
// then leaves the installed expansion untouched.
juce::String unpackAndReplace (const juce::File& installer, const juce::File& staging, const juce::File& destination,
                               const juce::ValueTree& metadata, const InstallShouldCancel& shouldCancel,
                               const InstallProgress& progress)
{
    const auto extension = installerExtension (installer);
    if (extension == "pkz" || extension == "exz")
    {
        if (const auto error = extractInstallerArchive (installer, staging, {}, shouldCancel, progress); error.isNotEmpty())
            return error == cancelledInstallMessage ? error : juce::String ("Corrupt Expansion installer.");
    }
    else if (extension == "exw")
    {
        if (const auto error = unpackPackage (installer, staging, shouldCancel, progress); error.isNotEmpty())
            return error;
    }
    else
    {
        return "Unknown Expansion installer file type.";
    }

    // Written after unpacking, so that metadata given by the caller takes the place of a
    // "meta.tesx" from the archive.
    if (metadata.isValid())
        if (const auto error = writeMetadata (metadata, staging); error.isNotEmpty())
            return error;

    // The last look at the cancel request: once the swap has begun, it runs to its end.
    if (shouldCancel != nullptr && shouldCancel())
        return cancelledInstallMessage;

    return replaceDestination (staging, destination);
}

/** Leftovers of an earlier install of the same expansion: a replaced copy goes back where no
    new one arrived, else to the trash as it would have; half-unpacked ones go. */
void removeInstallLeftovers (const juce::File& destination, const juce::File& stagingFolder)
{
    // Has to come first. A ".previous" folder may be the only copy of an expansion, and the loop
    // below would move it to the trash.
    restoreInterruptedExpansionInstalls (destination.getParentDirectory());

    const auto name = destination.getFileName();
    for (const auto& leftover : data::FileNames::listUsable (stagingFolder, juce::File::findDirectories))
    {
        // The dot in the pattern keeps expansions apart: "Synth" matches "Synth.previous-1" but
        // not "Synth 2.previous-1".
        const auto isReplaced = leftover.getFileName().startsWith (name + ".previous");
        if (isReplaced && platform::Trash::moveToTrash (leftover).isEmpty())
            continue;
        // Reached by a replaced copy only when the trash would not take it. Half-unpacked folders
        // are deleted without trying the trash.
        if (isReplaced || leftover.getFileName().startsWith (name + ".installing"))
            leftover.deleteRecursively();
    }
}

// Null except while a ScopedInstallEntryHook exists, and then it points into that object. Being
// atomic, it can be read by an install on another thread.
std::atomic<const std::function<void (const juce::File&)>*> installEntryHook { nullptr };
} // namespace

//==============================================================================
juce::String extractInstallerArchive (const juce::File& archive, const juce::File& targetFolder, const InstallerArchiveLimits& limits,
                                      const InstallShouldCancel& shouldCancel, const InstallProgress& progress)
{
    juce::ZipFile zip (archive);
    const auto count = zip.getNumEntries();
    if (count <= 0)
        return "Expansion installer is corrupt.";

    // Bounds the work before the directory is parsed a second time.
    if (count > data::inputLimits::packEntry.maxCount)
        return "Expansion installer holds too many entries.";

    std::vector<StoredEntry> entries;
    if (const auto error = readStoredEntries (archive, entries); error.isNotEmpty())
        return error;
    // From here on, both lists are used with the same index.
    if ((int) entries.size() != count)
        return "Expansion installer is corrupt.";

    if (const auto created = targetFolder.createDirectory(); created.failed())
        return "Could not create folder: " + targetFolder.getFullPathName();

    // Names come before sizes, because checkSizes quotes an entry's name in its message and relies
    // on its length being bounded.
    if (const auto error = checkNames (zip, limits); error.isNotEmpty())
        return error;

    if (const auto error = checkSizes (zip, entries, limits, targetFolder); error.isNotEmpty())
        return error;

    for (int i = 0; i < count; ++i)
    {
        // Runs between entries, so not before the first one, and not at all for an archive with a
        // single entry.
        if (const auto* hook = installEntryHook.load(); hook != nullptr && i > 0)
            (*hook) (archive);

        // Files written so far stay in the target folder; removing them is up to the caller.
        if (shouldCancel != nullptr && shouldCancel())
            return cancelledInstallMessage;

        if (const auto error = extractEntry (zip, i, targetFolder, entries[(size_t) i], shouldCancel); error.isNotEmpty())
            return error;

        // Counts entries, not bytes: with four entries the steps are 0.25, 0.5, 0.75 and 1,
        // however large each one is.
        if (progress != nullptr)
            progress ((double) (i + 1) / count);
    }

    return {};
}

juce::File getExpansionStagingFolder (const juce::File& installedPacksFolder)
{
    return installedPacksFolder.getSiblingFile ("Packs Installing");
}

// A ".previous" folder without an installed counterpart means that an install stopped between the
// two renames of replaceDestination, so the old copy is moved back.
void restoreInterruptedExpansionInstalls (const juce::File& installedPacksFolder)
{
    const auto staging = getExpansionStagingFolder (installedPacksFolder);
    for (const auto& previous : data::FileNames::listUsable (staging, juce::File::findDirectories, false, "*.previous*"))
    {
        // Cuts at the last ".previous", so "Synth.previous-1" gives "Synth", and an expansion
        // whose own name contains that text keeps it.
        const auto name = previous.getFileName().upToLastOccurrenceOf (".previous", false, false);
        const auto destination = installedPacksFolder.getChildFile (name);
        // Where a destination exists, the old copy stays for removeInstallLeftovers. If there are
        // two old copies, the first one restored takes the place and the other remains.
        if (isSinglePathComponent (name) && ! destination.exists())
            previous.moveFileTo (destination);
    }
}

juce::String getExpansionInstallDestination (const juce::File& installedPacksFolder, const juce::File& installer,
                                             juce::File& destination)
{
    // The stem ends at the last dot, so ".exz" has an empty one and "...exw" the stem "..".
    const auto name = installer.getFileName();
    // Only the last extension goes: "Synth.v2.exz" installs into "Synth.v2". The destination is
    // set only when the stem is accepted.
    const auto stem = name.containsChar ('.') ? name.upToLastOccurrenceOf (".", false, false) : name;
    if (! isSinglePathComponent (stem))
        return "Invalid Expansion installer file name: " + installer.getFileName();

    destination = installedPacksFolder.getChildFile (stem);
    return {};
}

juce::String installExpansionFromInstaller (const juce::File& destination, const juce::File& installer, const juce::ValueTree& metadata,
                                            const InstallShouldCancel& shouldCancel, const InstallProgress& progress)
{
    if (installer == juce::File() || ! data::isRegularFile (installer))
        return "Expansion install file does not exist.";

    // The destination is replaced as a whole: it must be one named folder, never a root.
    if (destination == juce::File() || destination.getParentDirectory() == destination
        || ! isSinglePathComponent (destination.getFileName()))
        return "Invalid Expansion folder: " + destination.getFullPathName();

    // Staged beside the installed-packs folder: renames into it stay on one volume, and no
    // content scan lists a half-made or replaced copy.
    const auto stagingFolder = getExpansionStagingFolder (destination.getParentDirectory());
    // Must run before the new staging folder is made, whose ".installing" name it would otherwise
    // match and delete.
    removeInstallLeftovers (destination, stagingFolder);

    if (! destination.getParentDirectory().createDirectory() || ! stagingFolder.createDirectory())
        return "Could not create Expansion folder: " + destination.getParentDirectory().getFullPathName();

    const auto staging = unusedChild (stagingFolder, destination.getFileName() + ".installing");
    if (! staging.createDirectory())
        return "Could not create a temporary folder for the Expansion.";

    // The error is kept rather than returned at once, so that the cleanup below runs on every
    // outcome.
    const auto error = unpackAndReplace (installer, staging, destination, metadata, shouldCancel, progress);
    // After a successful swap the folder has been renamed away and there is nothing to delete;
    // after a failure this removes what was unpacked.
    staging.deleteRecursively();
    return error;
}

juce::String addInstalledExpansionToBrowser (const juce::File& installedFolder, BrowserModel& browser)
{
    if (! installedFolder.isDirectory())
        return "Installed Expansion folder does not exist: " + installedFolder.getFullPathName();

    const auto& tree = browser.getContentTree();
    auto root = tree.isValid() ? tree.getChildWithName (ids::content::packsInstalledRootType) : juce::ValueTree();
    const auto* handler = browser.getContentTypes().getContentObjectOfClass<ContentObject_Expansion>();
    if (! root.isValid() || handler == nullptr)
        return "Could not save to Browser";

    // Built before old entries are removed, so an unreadable folder leaves the browser's list as
    // it was.
    auto node = handler->createNodeFromFile (installedFolder);
    if (! node.isValid())
        return "Could not save to Browser";

    // The files on disk are the new ones now: every entry of the same id or folder goes.
    const auto id = node[ids::content::id].toString();
    const auto folder = node[ids::content::folder].toString();
    // Counts down, because a removal shifts only the children after it, which have been visited
    // already.
    for (auto i = root.getNumChildren(); --i >= 0;)
    {
        const auto child = root.getChild (i);
        // Two empty ids do not count as the same expansion; without an id, only the folder
        // decides.
        if (child.hasType (ids::content::expansionType)
            && ((id.isNotEmpty() && child[ids::content::id].toString() == id) || child[ids::content::folder].toString() == folder))
            root.removeChild (i, nullptr);
    }

    root.appendChild (node, nullptr);
    sortContentChildren (browser.getContentTypes(), root);
    return {};
}
// The global pointer leads to this object's own member, so the object must outlive every install
// that may call the hook.
ScopedInstallEntryHook::ScopedInstallEntryHook (std::function<void (const juce::File&)> hookToUse)
    : hook (std::move (hookToUse))
{
    // Only one may exist at a time: the destructor sets the pointer to null and does not bring
    // back an earlier hook.
    jassert (installEntryHook.load() == nullptr);
    installEntryHook = &hook;
}

ScopedInstallEntryHook::~ScopedInstallEntryHook()
{
    installEntryHook = nullptr;
}
} // namespace model
