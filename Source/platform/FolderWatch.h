#pragma once

#include "data/ThreadShutdown.h"

#include <juce_core/juce_core.h>

#include <functional>
#include <memory>
#include <vector>

namespace platform
{
/** Tells its owner that something in or below a set of folders may have changed: an entry
    written, added, removed or moved, a folder made. It says only that something happened,
    never what, and may speak when nothing that matters changed (a hidden file, say); the
    owner looks for itself. Several changes close together may come as one notice.

    On Linux the kernel tells of changes (inotify): a thread sleeps in the system until one
    comes, every folder below the roots is watched, and folders made later are watched as they
    appear. Elsewhere nothing is told and the owner polls (see willPoll).

    The thread is its own, not one of the job threads: it sleeps in the system for as long as
    the watch lives, which would take a job thread away for good. */
class FolderWatch
{
public:
    enum class Notice
    {
        /** Something changed. */
        changed,
        /** Changes came faster than they were read and some were dropped: look at everything. */
        missedSome,
        /** No more folders can be watched (the system's limit), or the watch could not start:
            nothing more is told from now on, and the owner polls instead. */
        gaveUp
    };

    /** Called on the watch's own thread, never on the message thread. It must not block and
        must outlive nothing it captures that the owner frees: hand the notice on. */
    using Callback = std::function<void (Notice)>;

    virtual ~FolderWatch() = default;

    /** A watch of the folders that exist among roots (missing ones are left out), or nullptr
        where this system tells nothing: the owner then polls. */
    static std::unique_ptr<FolderWatch> create (const std::vector<juce::File>& roots, Callback onNotice);

    /** True where create always returns nullptr. */
    static bool willPoll() noexcept;

    /** How long the destructor waits for the thread to end; tests shorten it. */
    static inline int stopPatienceMilliseconds = data::StopDeadline::instanceMilliseconds;

    /** While it lives, watches made hold at most this many folders, as if the system's limit
        were reached there. */
    class ScopedFolderLimit
    {
    public:
        explicit ScopedFolderLimit (int folders);
        ~ScopedFolderLimit();

        ScopedFolderLimit (const ScopedFolderLimit&) = delete;
        ScopedFolderLimit& operator= (const ScopedFolderLimit&) = delete;

    private:
        const int previous;
    };

protected:
    FolderWatch() = default;
};
} // namespace platform
