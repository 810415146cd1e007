#include "WholeFileWriter.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <mutex>
#include <optional>
#include <regex>
#include <set>
#include <string>
#include <sys/file.h>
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

constexpr const char* sideFileSuffixes[] = { "-journal", "-wal", "-shm" };
constexpr std::time_t unlockableStaleAgeSeconds = 24 * 60 * 60;

/** The temporary files of this process's saves under way: a sweep never opens one, since
    closing any descriptor of a database file drops the locks its library holds on it. */
class WritesInProgress
{
public:
    static WritesInProgress& get()
    {
        static WritesInProgress writes;
        return writes;
    }

    void add (const std::string& path)
    {
        const std::scoped_lock lock (mutex);
        paths.insert (path);
    }

    void remove (const std::string& path)
    {
        const std::scoped_lock lock (mutex);
        paths.erase (path);
    }

    bool contains (const std::string& path)
    {
        const std::scoped_lock lock (mutex);
        return paths.count (path) > 0;
    }

private:
    std::mutex mutex;
    std::set<std::string> paths;
};

/** Hidden, so that folder listings skip it, and with the target's extension, so that a library
    that picks its format by the extension (an audio writer) still finds it. */
juce::File makeTemporarySibling (const juce::File& target, juce::Random& random)
{
    return target.getSiblingFile ("." + target.getFileNameWithoutExtension() + "." + juce::String::toHexString (random.nextInt64())
                                  + ".partial" + target.getFileExtension());
}

/** Creates the temporary file exclusively with its final permissions, registered as a write
    in progress and locked for as long as a descriptor of it is open; -1 and errno on failure. */
int createTemporary (const juce::File& target, const WholeFileOptions& options, juce::File& created)
{
    juce::Random random;
    for (int attempt = 0; attempt < 16; ++attempt)
    {
        const auto candidate = makeTemporarySibling (target, random);
        const auto path = candidate.getFullPathName().toStdString();
        WritesInProgress::get().add (path);
        const auto descriptor = ::open (path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, static_cast<mode_t> (options.permissions));
        if (descriptor >= 0)
        {
            // A file system without locks leaves the file to the sweep's age test alone.
            ::flock (descriptor, LOCK_EX | LOCK_NB);
            created = candidate;
            return descriptor;
        }
        const auto error = errno;
        WritesInProgress::get().remove (path);
        if (error != EEXIST)
        {
            errno = error;
            return -1;
        }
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
    save ends (a writer that throws included); its lock and registration last until then. */
struct TemporaryFileRemover
{
    int descriptor = -1;
    int lockHolder = -1;
    juce::File file;
    std::string registered;

    ~TemporaryFileRemover()
    {
        if (descriptor >= 0)
            ::close (descriptor);
        if (file != juce::File())
            ::unlink (file.getFullPathName().toRawUTF8());
        if (lockHolder >= 0)
            ::close (lockHolder);
        if (! registered.empty())
            WritesInProgress::get().remove (registered);
    }
};

struct ParsedPartialName
{
    std::string partialPath;
    bool isSideFile = false;
};

/** "." name "." hex ".partial" extension, with a database side file's suffix or without. */
std::optional<ParsedPartialName> parsePartialName (const std::string& path)
{
    static const std::regex pattern (R"(^\..+\.[0-9a-f]{1,16}\.partial(\.[^./]*?)?(-journal|-wal|-shm)?$)");
    const auto slash = path.find_last_of ('/');
    const auto name = path.substr (slash == std::string::npos ? 0 : slash + 1);
    std::smatch match;
    if (! std::regex_match (name, match, pattern))
        return std::nullopt;

    const auto suffixLength = static_cast<size_t> (match.length (2));
    return ParsedPartialName { path.substr (0, path.size() - suffixLength), suffixLength > 0 };
}

bool isOlderThan (const struct stat& info, std::time_t seconds)
{
    return std::time (nullptr) - info.st_mtime >= seconds;
}

void removeSideFiles (const std::string& partialPath)
{
    for (const auto* suffix : sideFileSuffixes)
        ::unlink ((partialPath + suffix).c_str());
}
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
    temporary.registered = temporary.file.getFullPathName().toStdString();
    // The lock lives as long as any descriptor of the file: a copy keeps it past the close
    // that reports a failed write-back, until the file is renamed or removed.
    temporary.lockHolder = ::fcntl (temporary.descriptor, F_DUPFD_CLOEXEC, 0);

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

    // Created here, so that a folder that refuses new files is reported naming the target and
    // the reason, rather than by whichever library opens the file later; kept open, so that its
    // lock tells other instances' sweeps that it is being written.
    heldDescriptor = createTemporary (target, {}, temporary);
    if (heldDescriptor < 0)
    {
        status = failure (target, errno);
        temporary = juce::File();
    }
}

PendingWholeFile::~PendingWholeFile()
{
    if (temporary != juce::File())
        ::unlink (temporary.getFullPathName().toRawUTF8());
    release();
}

void PendingWholeFile::release()
{
    if (heldDescriptor < 0)
        return;

    ::close (std::exchange (heldDescriptor, -1));
    WritesInProgress::get().remove (temporary.getFullPathName().toStdString());
}

juce::Result PendingWholeFile::commit()
{
    if (status.failed())
        return status;

    if (temporary == juce::File())
        return juce::Result::fail ("Could not write " + target.getFullPathName() + ": the new file was already moved");

    if (temporary.getSize() == 0)
        return juce::Result::fail ("Could not write " + target.getFullPathName() + ": the new file was never written");

    if (const auto committed = commitWholeFile (temporary, target, syncToDisk); committed.failed())
        return committed;

    release();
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

bool removeStalePartialFile (const juce::File& file)
{
    const auto parsed = parsePartialName (file.getFullPathName().toStdString());
    if (! parsed.has_value() || WritesInProgress::get().contains (parsed->partialPath))
        return false;

    const auto path = file.getFullPathName().toStdString();
    struct stat info {};
    if (::lstat (path.c_str(), &info) != 0 || ! S_ISREG (info.st_mode))
        return false;

    // A side file goes with its temporary file, which its writer's lock speaks for.
    if (parsed->isSideFile)
    {
        struct stat partial {};
        if (::lstat (parsed->partialPath.c_str(), &partial) == 0 || ! isOlderThan (info, stalePartialAgeSeconds))
            return false;
        return ::unlink (path.c_str()) == 0;
    }

    if (! isOlderThan (info, stalePartialAgeSeconds))
        return false;

    const auto descriptor = ::open (path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (descriptor < 0)
        return false;

    auto removed = false;
    const auto locked = ::flock (descriptor, LOCK_EX | LOCK_NB) == 0;
    const auto canLock = locked || (errno != EWOULDBLOCK && errno != EINTR);
    struct stat opened {};
    // The name must still lead to the file locked: a rename in between leaves it alone.
    if (canLock && (locked || isOlderThan (info, unlockableStaleAgeSeconds)) && ::fstat (descriptor, &opened) == 0
        && opened.st_dev == info.st_dev && opened.st_ino == info.st_ino)
    {
        removed = ::unlink (path.c_str()) == 0;
        if (removed)
            removeSideFiles (path);
    }

    ::close (descriptor);
    return removed;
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
