#include "WholeFileWriter.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>

namespace platform
{
namespace
{
juce::String describeError (int error)
{
    switch (error)
    {
        case ENOSPC:
        case EDQUOT:
        case EFBIG: return "disk full";
        case EISDIR: return "it is a folder";
        case EACCES:
        case EPERM: return "the folder is read-only";
        case EROFS: return "the disk is read-only";
        case ENOENT:
        case ENOTDIR: return "the folder does not exist";
        default: return std::strerror (error);
    }
}

juce::Result failure (const juce::File& target, int error)
{
    return juce::Result::fail ("Could not write " + target.getFullPathName() + ": " + describeError (error));
}

juce::Result syncPath (const juce::File& file, int flags)
{
    const auto descriptor = ::open (file.getFullPathName().toRawUTF8(), flags | O_CLOEXEC);
    if (descriptor < 0)
        return juce::Result::fail (std::strerror (errno));

    const auto synced = ::fsync (descriptor) == 0;
    const auto error = errno;
    ::close (descriptor);
    return synced ? juce::Result::ok() : juce::Result::fail (std::strerror (error));
}

/** Hidden, so that folder listings skip it, and with the target's extension, so that a library
    that picks its format by the extension (an audio writer) still finds it. */
juce::File makeTemporarySibling (const juce::File& target, juce::Random& random)
{
    return target.getSiblingFile ("." + target.getFileNameWithoutExtension() + "." + juce::String::toHexString (random.nextInt64())
                                  + ".partial" + target.getFileExtension());
}

/** Creates the temporary file exclusively with its final permissions; -1 and errno on failure. */
int createTemporary (const juce::File& target, const WholeFileOptions& options, juce::File& created)
{
    juce::Random random;
    for (int attempt = 0; attempt < 16; ++attempt)
    {
        const auto candidate = makeTemporarySibling (target, random);
        const auto descriptor = ::open (candidate.getFullPathName().toRawUTF8(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC,
                                        static_cast<mode_t> (options.permissions));
        if (descriptor >= 0)
        {
            created = candidate;
            return descriptor;
        }
        if (errno != EEXIST)
            return -1;
    }
    errno = EEXIST;
    return -1;
}

/** Checks that fail before anything is written. A folder in the target's place is found by the
    rename, as the writers have always reported it: the file was written, it could not replace. */
juce::Result checkTarget (const juce::File& target)
{
    if (target == juce::File() || target.getFileName().isEmpty())
        return juce::Result::fail ("Could not write the file: it has no name");
    if (! target.getParentDirectory().isDirectory())
        return failure (target, ENOENT);
    return juce::Result::ok();
}

/** Renames the finished temporary file over the target and makes the rename durable. */
juce::Result moveIntoPlace (const juce::File& temporary, const juce::File& target, bool syncToDisk)
{
    if (::rename (temporary.getFullPathName().toRawUTF8(), target.getFullPathName().toRawUTF8()) != 0)
        return failure (target, errno);

    if (syncToDisk)
        if (const auto synced = syncPath (target.getParentDirectory(), O_RDONLY | O_DIRECTORY); synced.failed())
            return juce::Result::fail ("Could not write " + target.getFullPathName() + ": " + synced.getErrorMessage());

    return juce::Result::ok();
}

/** Renames without replacing: fails with EEXIST when the target exists, however close another
    writer's file came to the check. A file system that cannot rename so takes a hard link; one
    that has neither (FAT) is checked first, with the race that leaves. */
bool renameIfAbsent (const char* from, const char* to)
{
    if (::renameat2 (AT_FDCWD, from, AT_FDCWD, to, RENAME_NOREPLACE) == 0)
        return true;
    if (errno != EINVAL && errno != ENOSYS)
        return false;

    if (::link (from, to) == 0)
    {
        // The finished file is in place; its side name left behind is only untidy.
        ::unlink (from);
        return true;
    }
    if (errno != EPERM && errno != ENOTSUP && errno != EOPNOTSUPP)
        return false;

    struct stat existing;
    if (::lstat (to, &existing) == 0)
    {
        errno = EEXIST;
        return false;
    }
    return ::rename (from, to) == 0;
}

/** Buffered writes to a descriptor that remember the first error, so that a short write
    (a full disk) is seen however the caller checks. */
class DescriptorOutputStream final : public juce::OutputStream
{
public:
    explicit DescriptorOutputStream (int fileDescriptor) : descriptor (fileDescriptor) { buffer.ensureSize (bufferSize); }

    int getError() const noexcept { return error; }

    void flush() override { flushBuffer(); }

    bool setPosition (juce::int64 newPosition) override
    {
        if (! flushBuffer())
            return false;
        if (::lseek (descriptor, static_cast<off_t> (newPosition), SEEK_SET) < 0)
            return fail (errno);
        position = newPosition;
        return true;
    }

    juce::int64 getPosition() override { return position; }

    bool write (const void* data, size_t numBytes) override
    {
        if (error != 0)
            return false;
        if (numBytes == 0)
            return true;

        if (buffered + numBytes > bufferSize && ! flushBuffer())
            return false;

        if (numBytes >= bufferSize)
        {
            if (! writeAll (data, numBytes))
                return false;
        }
        else
        {
            std::memcpy (static_cast<char*> (buffer.getData()) + buffered, data, numBytes);
            buffered += numBytes;
        }

        position += static_cast<juce::int64> (numBytes);
        return true;
    }

private:
    static constexpr size_t bufferSize = 65536;

    bool fail (int code)
    {
        error = code;
        return false;
    }

    bool writeAll (const void* data, size_t numBytes)
    {
        auto* bytes = static_cast<const char*> (data);
        while (numBytes > 0)
        {
            const auto written = ::write (descriptor, bytes, numBytes);
            if (written < 0 && errno == EINTR)
                continue;
            if (written <= 0)
                return fail (written < 0 ? errno : ENOSPC);
            bytes += written;
            numBytes -= static_cast<size_t> (written);
        }
        return true;
    }

    bool flushBuffer()
    {
        if (error != 0)
            return false;
        const auto pending = std::exchange (buffered, size_t {});
        return pending == 0 || writeAll (buffer.getData(), pending);
    }

    int descriptor;
    juce::MemoryBlock buffer;
    size_t buffered = 0;
    juce::int64 position = 0;
    int error = 0;
};

/** Closes and removes the temporary file unless it was moved into place, whatever way the
    save ends (a writer that throws included). */
struct TemporaryFileRemover
{
    int descriptor = -1;
    juce::File file;

    ~TemporaryFileRemover()
    {
        if (descriptor >= 0)
            ::close (descriptor);
        if (file != juce::File())
            ::unlink (file.getFullPathName().toRawUTF8());
    }
};
} // namespace

juce::Result saveFileWhole (const juce::File& target, const void* data, size_t numBytes, const WholeFileOptions& options)
{
    return saveFileWhole (target, [data, numBytes] (juce::OutputStream& out)
    {
        out.write (data, numBytes);
        return juce::Result::ok();
    }, options);
}

juce::Result saveFileWhole (const juce::File& target, const juce::MemoryBlock& data, const WholeFileOptions& options)
{
    return saveFileWhole (target, data.getData(), data.getSize(), options);
}

juce::Result saveFileWhole (const juce::File& target, const juce::String& text, const WholeFileOptions& options)
{
    return saveFileWhole (target, text.toRawUTF8(), text.getNumBytesAsUTF8(), options);
}

juce::Result saveFileWhole (const juce::File& target, const StreamWriter& write, const WholeFileOptions& options)
{
    if (const auto checked = checkTarget (target); checked.failed())
        return checked;

    TemporaryFileRemover temporary;
    temporary.descriptor = createTemporary (target, options, temporary.file);
    if (temporary.descriptor < 0)
        return failure (target, errno);

    {
        DescriptorOutputStream stream (temporary.descriptor);
        const auto written = write (stream);
        stream.flush();

        if (stream.getError() != 0)
            return failure (target, stream.getError());
        if (written.failed())
            return written;
    }

    if (options.syncToDisk && ::fsync (temporary.descriptor) != 0)
        return failure (target, errno);

    // Some file systems report a failed write-back only when the file is closed.
    const auto closed = ::close (std::exchange (temporary.descriptor, -1)) == 0;
    if (! closed)
        return failure (target, errno);

    if (const auto moved = moveIntoPlace (temporary.file, target, options.syncToDisk); moved.failed())
        return moved;

    temporary.file = juce::File();
    return juce::Result::ok();
}

//==============================================================================
PendingWholeFile::PendingWholeFile (const juce::File& targetFile, bool shouldSync)
    : target (targetFile), syncToDisk (shouldSync)
{
    status = checkTarget (target);
    if (status.failed())
        return;

    // Created and removed at once, so that a folder that refuses new files is reported here,
    // naming the target and the reason, rather than by whichever library opens the file later.
    const auto descriptor = createTemporary (target, {}, temporary);
    if (descriptor < 0)
    {
        status = failure (target, errno);
        temporary = juce::File();
        return;
    }
    ::close (descriptor);
    ::unlink (temporary.getFullPathName().toRawUTF8());
}

PendingWholeFile::~PendingWholeFile()
{
    if (temporary != juce::File())
        ::unlink (temporary.getFullPathName().toRawUTF8());
}

juce::Result PendingWholeFile::commit()
{
    if (status.failed())
        return status;

    if (const auto committed = commitWholeFile (temporary, target, syncToDisk); committed.failed())
        return committed;

    temporary = juce::File();
    return juce::Result::ok();
}

juce::Result commitWholeFile (const juce::File& finished, const juce::File& target, bool syncToDisk)
{
    if (! finished.existsAsFile())
        return juce::Result::fail ("Could not write " + target.getFullPathName() + ": the new file was never written");

    if (target.isDirectory())
        return failure (target, EISDIR);

    if (syncToDisk)
        if (const auto synced = syncPath (finished, O_RDONLY); synced.failed())
            return juce::Result::fail ("Could not write " + target.getFullPathName() + ": " + synced.getErrorMessage());

    return moveIntoPlace (finished, target, syncToDisk);
}

juce::Result commitNewWholeFile (const juce::File& finished, const juce::File& target, bool syncToDisk)
{
    if (! finished.existsAsFile())
        return juce::Result::fail ("Could not write " + target.getFullPathName() + ": the new file was never written");

    if (syncToDisk)
        if (const auto synced = syncPath (finished, O_RDONLY); synced.failed())
            return juce::Result::fail ("Could not write " + target.getFullPathName() + ": " + synced.getErrorMessage());

    if (! renameIfAbsent (finished.getFullPathName().toRawUTF8(), target.getFullPathName().toRawUTF8()))
        return failure (target, errno);

    if (syncToDisk)
        if (const auto synced = syncPath (target.getParentDirectory(), O_RDONLY | O_DIRECTORY); synced.failed())
            return juce::Result::fail ("Could not write " + target.getFullPathName() + ": " + synced.getErrorMessage());

    return juce::Result::ok();
}

juce::Result syncFolder (const juce::File& folder)
{
    const auto descriptor = ::open (folder.getFullPathName().toRawUTF8(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (descriptor < 0)
        return juce::Result::fail ("Could not sync " + folder.getFullPathName() + ": " + describeError (errno));

    // Syncs the whole file system the folder is on: the data of every file in it too.
    const auto synced = ::syncfs (descriptor) == 0;
    const auto error = errno;
    ::close (descriptor);
    return synced ? juce::Result::ok() : juce::Result::fail ("Could not sync " + folder.getFullPathName() + ": " + describeError (error));
}
} // namespace platform
