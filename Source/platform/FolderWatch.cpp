#include "FolderWatch.h"

#include "data/FileNames.h"
#include "data/ThreadShutdown.h"

#include <atomic>
#include <cstring>
#include <filesystem>
#include <map>
#include <string>

#if JUCE_LINUX
 #include <cerrno>
 #include <poll.h>
 #include <sys/eventfd.h>
 #include <sys/inotify.h>
 #include <unistd.h>
#endif

namespace platform
{
namespace
{
std::atomic<int> folderLimit { -1 };
} // namespace

FolderWatch::ScopedFolderLimit::ScopedFolderLimit (int folders) : previous (folderLimit.exchange (folders))
{
}

FolderWatch::ScopedFolderLimit::~ScopedFolderLimit()
{
    folderLimit = previous;
}

#if JUCE_LINUX
namespace
{
/** Hidden entries are no content (the scan skips them), and SQLite's files beside a database
    being written come and go with every write. */
bool isWorthTelling (const char* name)
{
    if (name == nullptr || name[0] == 0)
        return true;
    if (name[0] == '.')
        return false;

    const std::string text (name);
    for (const std::string suffix : { "-journal", "-wal", "-shm" })
        if (text.size() > suffix.size() && text.compare (text.size() - suffix.size(), suffix.size(), suffix) == 0)
            return false;

    return true;
}

/** The thread reads the kernel's events and owns everything it reads with, so that a stop that
    gives up on it leaves it nothing freed under it. */
class WatchThread final : public juce::Thread
{
public:
    WatchThread (const std::vector<juce::File>& rootFolders, FolderWatch::Callback callback)
        : juce::Thread ("Folder watch"), onNotice (std::move (callback))
    {
        for (const auto& root : rootFolders)
            roots.push_back (root.getFullPathName().toStdString());

        // errno is the calling thread's: what went wrong is kept here for the watch's own thread to tell.
        events = ::inotify_init1 (IN_NONBLOCK | IN_CLOEXEC);
        if (events < 0)
            setUpError = errno;
        wake = ::eventfd (0, EFD_NONBLOCK | EFD_CLOEXEC);
        if (wake < 0 && setUpError == 0)
            setUpError = errno;
    }

    ~WatchThread() override
    {
        for (const int descriptor : { events, wake })
            if (descriptor >= 0)
                ::close (descriptor);
    }

    /** Any thread: ends the wait in poll. */
    void wakeUp() const
    {
        if (wake >= 0)
        {
            const std::uint64_t one = 1;
            [[maybe_unused]] const auto written = ::write (wake, &one, sizeof (one));
        }
    }

    void run() override
    {
        if (events < 0 || wake < 0)
        {
            giveUp ("the system refused a watch (" + juce::String (std::strerror (setUpError)) + ")");
            return;
        }

        // Watched here rather than by the owner, so that a slow disk holds no one but this thread.
        for (const auto& root : roots)
            if (! watchTree (root))
                return;

        // What changed while the folders were being watched one by one was told by no one.
        onNotice (FolderWatch::Notice::changed);

        alignas (inotify_event) char buffer[16 * 1024];
        while (! threadShouldExit())
        {
            pollfd waits[] = { { events, POLLIN, 0 }, { wake, POLLIN, 0 } };
            if (::poll (waits, 2, -1) < 0)
            {
                if (errno == EINTR)
                    continue;
                giveUp ("waiting for its events failed (" + juce::String (std::strerror (errno)) + ")");
                return;
            }

            if ((waits[1].revents & POLLIN) != 0 || threadShouldExit())
                return;

            const auto length = ::read (events, buffer, sizeof (buffer));
            if (length <= 0)
                continue;

            bool changed = false;
            for (ssize_t offset = 0; offset < length;)
            {
                const auto& event = *reinterpret_cast<const inotify_event*> (buffer + offset);
                offset += static_cast<ssize_t> (sizeof (inotify_event) + event.len);

                if ((event.mask & IN_Q_OVERFLOW) != 0)
                {
                    // Folders made among the dropped events are watched now: a folder watched
                    // already keeps its watch.
                    for (const auto& root : roots)
                        if (! watchTree (root))
                            return;

                    onNotice (FolderWatch::Notice::missedSome);
                    continue;
                }

                if ((event.mask & IN_IGNORED) != 0)
                {
                    watched.erase (event.wd);
                    continue;
                }

                const auto* name = event.len > 0 ? event.name : nullptr;
                if (! isWorthTelling (name))
                    continue;

                // A folder made or moved in may hold entries already: they are watched from here,
                // and the owner's look at the folder finds what came before.
                if ((event.mask & IN_ISDIR) != 0 && (event.mask & (IN_CREATE | IN_MOVED_TO)) != 0 && name != nullptr)
                    if (const auto parent = watched.find (event.wd); parent != watched.end())
                        if (! watchTree (parent->second + "/" + name))
                            return;

                changed = true;
            }

            if (changed)
                onNotice (FolderWatch::Notice::changed);
        }
    }

private:
    /** Watches the folder and every visible folder below it, links not followed. False when
        the watch gave up. */
    bool watchTree (const std::string& folder)
    {
        namespace fs = std::filesystem;
        std::error_code error;
        if (! fs::is_directory (fs::symlink_status (folder, error)))
            return true;

        if (! watchFolder (folder))
            return false;

        fs::recursive_directory_iterator entries (folder, fs::directory_options::skip_permission_denied, error);
        for (const fs::recursive_directory_iterator end; ! error && entries != end && ! threadShouldExit(); entries.increment (error))
        {
            std::error_code typeError;
            const auto& entry = *entries;
            if (entry.is_symlink (typeError) || ! entry.is_directory (typeError))
                continue;

            const auto& path = entry.path().native();
            if (path[path.find_last_of ('/') + 1] == '.')
            {
                entries.disable_recursion_pending();
                continue;
            }

            if (! watchFolder (path))
                return false;
        }

        return true;
    }

    bool watchFolder (const std::string& folder)
    {
        constexpr auto mask = IN_CREATE | IN_DELETE | IN_MODIFY | IN_CLOSE_WRITE | IN_ATTRIB | IN_MOVED_FROM | IN_MOVED_TO
                              | IN_DELETE_SELF | IN_MOVE_SELF | IN_ONLYDIR | IN_DONT_FOLLOW | IN_EXCL_UNLINK;

        const auto limit = folderLimit.load();
        const auto descriptor = limit >= 0 && static_cast<int> (watched.size()) >= limit
                                    ? (errno = ENOSPC, -1)
                                    : ::inotify_add_watch (events, folder.c_str(), mask);
        if (descriptor >= 0)
        {
            watched[descriptor] = folder;
            return true;
        }

        // A folder gone or closed to us meanwhile is no reason to stop watching the others.
        if (errno == ENOENT || errno == EACCES || errno == ENOTDIR)
            return true;

        giveUp (errno == ENOSPC ? juce::String ("the system's limit of watched folders was reached at " + data::FileNames::describe (folder))
                                : "a folder could not be watched (" + juce::String (std::strerror (errno)) + ")");
        return false;
    }

    void giveUp (const juce::String& why)
    {
        juce::Logger::writeToLog ("Folder watch: " + why + "; the folders are looked at now and then instead");
        onNotice (FolderWatch::Notice::gaveUp);
    }

    const FolderWatch::Callback onNotice;
    std::vector<std::string> roots;
    std::map<int, std::string> watched;
    int events = -1;
    int wake = -1;
    /** The errno of a failed set-up, read on the owner's thread where the calls were made. */
    int setUpError = 0;
};

class KernelFolderWatch final : public FolderWatch
{
public:
    KernelFolderWatch (const std::vector<juce::File>& roots, Callback onNotice)
        : thread (std::make_unique<WatchThread> (roots, std::move (onNotice)))
    {
        thread->startThread();
    }

    ~KernelFolderWatch() override
    {
        thread->signalThreadShouldExit();
        thread->wakeUp();
        data::stopThreadOrLeaveIt (std::move (thread), stopPatienceMilliseconds);
    }

private:
    std::unique_ptr<WatchThread> thread;
};
} // namespace

std::unique_ptr<FolderWatch> FolderWatch::create (const std::vector<juce::File>& roots, Callback onNotice)
{
    return std::make_unique<KernelFolderWatch> (roots, std::move (onNotice));
}

bool FolderWatch::willPoll() noexcept
{
    return false;
}
#else
std::unique_ptr<FolderWatch> FolderWatch::create (const std::vector<juce::File>&, Callback)
{
    return nullptr;
}

bool FolderWatch::willPoll() noexcept
{
    return true;
}
#endif
} // namespace platform
