#pragma once

#include <juce_core/juce_core.h>

#include <functional>

namespace platform
{
struct WholeFileOptions
{
    /** The permissions the file is created with (the umask still applies); never widened or
        narrowed afterwards, so a secret is not readable by others even for a moment. */
    unsigned int permissions = 0666;
    /** Off only for a batch of files that is synced as a whole once it is complete. */
    bool syncToDisk = true;
};

/** Writes into the stream; a failure's message is passed on unless the stream itself failed,
    whose reason (a full disk, say) says more. */
using StreamWriter = std::function<juce::Result (juce::OutputStream&)>;

/** Saves a file so that it is either replaced whole or left as it was: the bytes go into a
    hidden temporary file in the target's folder, which is synced and then renamed over the
    target. A failure leaves the old file untouched and no temporary file behind, and its
    message names the file and the reason ("Could not write <file>: disk full"). */
juce::Result saveFileWhole (const juce::File& target, const void* data, size_t numBytes, const WholeFileOptions& options = {});
juce::Result saveFileWhole (const juce::File& target, const juce::MemoryBlock& data, const WholeFileOptions& options = {});
/** The text's UTF-8 bytes, as they are. */
juce::Result saveFileWhole (const juce::File& target, const juce::String& text, const WholeFileOptions& options = {});
juce::Result saveFileWhole (const juce::File& target, const StreamWriter& write, const WholeFileOptions& options = {});

/** Lends the stream of a save to a writer that deletes the stream it is given (JUCE's
    AudioFormatWriter), so that what the writer writes as it goes is still checked by the save. */
class BorrowedOutputStream final : public juce::OutputStream
{
public:
    explicit BorrowedOutputStream (juce::OutputStream& streamToUse) : stream (streamToUse) {}

    void flush() override { stream.flush(); }
    bool setPosition (juce::int64 newPosition) override { return stream.setPosition (newPosition); }
    juce::int64 getPosition() override { return stream.getPosition(); }
    bool write (const void* data, size_t numBytes) override { return stream.write (data, numBytes); }

private:
    juce::OutputStream& stream;
};

/** For files that another library opens by path (a database, an audio writer, a download):
    makes a hidden, empty temporary file beside the target for the writer to fill and close;
    commit() then syncs it and moves it into place. Unless committed, the temporary file is
    removed when this object goes. Until then it is held as a write in progress (see
    removeStalePartialFile), so that no sweep of the folder takes it from the writer. */
class PendingWholeFile
{
public:
    explicit PendingWholeFile (const juce::File& target, bool syncToDisk = true);
    ~PendingWholeFile();

    /** Failed when the target cannot be written (its folder is missing). */
    const juce::Result& getStatus() const noexcept { return status; }
    /** Where the writer writes. */
    const juce::File& getFile() const noexcept { return temporary; }
    const juce::File& getTarget() const noexcept { return target; }

    /** Syncs the finished file and renames it over the target. Call only once the writer has
        closed it. A file the writer left empty was never written, and fails. */
    juce::Result commit();

private:
    void release();

    juce::File target;
    juce::File temporary;
    bool syncToDisk;
    juce::Result status { juce::Result::ok() };
    int heldDescriptor = -1;

    JUCE_DECLARE_NON_COPYABLE (PendingWholeFile)
};

/** The last step alone, for a finished file whose side name is fixed by its format (a
    download's "<target>.partial"): syncs it, renames it over the target, syncs the folder.
    On failure the finished file stays where it is. */
juce::Result commitWholeFile (const juce::File& finished, const juce::File& target, bool syncToDisk = true);

/** As commitWholeFile, but never over a file already at the target: one that another writer
    made there meanwhile stays, and so does the finished file, for the caller to remove. */
juce::Result commitNewWholeFile (const juce::File& finished, const juce::File& target, bool syncToDisk = true);

/** Removes a hidden temporary file that a save of this program's (saveFileWhole,
    PendingWholeFile) left behind when it was killed midway, with the database side files
    ("-journal", "-wal", "-shm") of it, and such a side file whose temporary file is gone; true
    when something was removed. Any other name is left alone, and so is a write in progress: one
    of this process's own, or any whose writer still holds the file's lock, which every save
    takes as it creates the file (another instance's, sharing the folder). A file made less
    than stalePartialAgeSeconds ago is kept too, for the instant between its creation and its
    lock; on a file system without locks, one less than a day old. */
bool removeStalePartialFile (const juce::File& file);

/** How old an unlocked temporary file must be before it counts as left behind. */
inline constexpr int stalePartialAgeSeconds = 60;

/** Makes everything written unsynced on the folder's disk durable, its renames included: the
    last step of a batch of files (an installed expansion) that is synced once as a whole. */
juce::Result syncFolder (const juce::File& folder);
} // namespace platform
