/*
 * Reads item files on several threads before a folder scan and keeps the resulting nodes by full
 * path, so that the scan can fetch them instead of reading each file itself. prepare() lists the
 * files, shares them out through one atomic counter and fills the map once the reading has ended.
 * A Scope then publishes the map to its own thread, where takePrepared() moves one node out per
 * call. The map has no lock, so prepare() must have returned before anything is taken.
 */
#include "PreparedContentNodes.h"

#include "model/content/ContentFolderHandlers.h"
#include "model/content/ContentItemHandlers.h"
#include "model/content/HelperThreads.h"
#include "platform/UsableCores.h"

#include <atomic>

namespace model
{
namespace
{
// One pointer per thread: a scan on another thread sees null here and gets nothing from
// takePrepared().
thread_local PreparedContentNodes* currentNodes = nullptr;

/** Reading is bound by the processor until the disk takes over; more threads than this only
    crowd a machine the host's audio shares. */
constexpr size_t maxHelperThreads = 7;

bool isItemType (const juce::Identifier& type)
{
    return type == ids::content::drumKitType || type == ids::content::sequenceType || type == ids::content::loopType;
}

/** The item files below the folders. Linked folders are left to the scan, which knows which
    of them lead back up. */
std::vector<juce::File> collectItemFiles (const juce::Array<juce::File>& folders, const ScanShouldCancel& shouldCancel)
{
    std::vector<juce::File> files;
    juce::Array<juce::File> pending (folders);
    while (! pending.isEmpty())
    {
        if (shouldCancel != nullptr && shouldCancel())
            return {};

        const auto folder = pending.removeAndReturn (pending.size() - 1);
        for (const auto& entry : listVisibleTypedEntries (folder, juce::File::findFilesAndDirectories))
        {
            if (entry.isLink)
                continue;
            if (entry.isFolder())
                pending.add (entry.file);
            else
                files.push_back (entry.file);
        }
    }
    return files;
}
} // namespace

bool PreparedContentNodes::prepare (const ContentTypeRegistry& registry, const juce::Array<juce::File>& folders,
                                    const ScanShouldCancel& shouldCancel, const ScanProgress& progress)
{
    const auto files = collectItemFiles (folders, shouldCancel);
    const auto total = files.size();
    // Sized in advance so that each thread writes only the slots whose index it drew; the vector
    // never grows while it is shared, and the slots need no lock.
    std::vector<Prepared> read (total);
    std::atomic<size_t> nextFile { 0 }, filesRead { 0 };
    std::atomic<bool> cancelled { false };

    // Every thread takes the next file not yet taken; this one also asks for cancellation
    // and reports progress, since neither callback is meant for other threads.
    const auto readFiles = [&] (bool reports)
    {
        ContentItemReader reader;
        for (auto index = nextFile++; index < total && ! cancelled; index = nextFile++)
        {
            const auto& file = files[index];
            if (auto* handler = registry.findContentObjectForListedEntry (file, false);
                handler != nullptr && isItemType (handler->getContentType()))
                read[index] = { handler, reader.createNodeFromFile (*handler, file) };

            // Files without a fitting handler count too, otherwise the count would stay short of
            // the total.
            ++filesRead;

            if (! reports)
                continue;

            if (shouldCancel != nullptr && shouldCancel())
                cancelled = true;
            else if (progress != nullptr)
                progress (static_cast<int> (filesRead.load()), static_cast<int> (total));
        }
    };

    // One helper per 16 files, within the spare cores and the limit: 100 files on 8 usable cores
    // give min (7, min (6, 7)) = 6 helpers, and fewer than 16 files give none.
    const auto numHelpers = std::min (static_cast<size_t> (std::max (0, platform::getNumUsableCores() - 1)),
                                      std::min (total / 16, maxHelperThreads));
    shareWithHelperThreads (numHelpers, readFiles);

    if (cancelled)
        return false;

    nodes.reserve (total);
    // Slots without a valid node are dropped, so the scan reads those files itself. If overlapping
    // folders list a file twice, emplace keeps the first node.
    for (size_t index = 0; index < total; ++index)
        if (read[index].node.isValid())
            nodes.emplace (files[index].getFullPathName(), std::move (read[index]));

    if (progress != nullptr)
        progress (static_cast<int> (total), static_cast<int> (total));

    return true;
}

PreparedContentNodes::Prepared PreparedContentNodes::take (const juce::File& file)
{
    const auto found = nodes.find (file.getFullPathName());
    if (found == nodes.end())
        return {};

    // Moved out before the erase, which destroys the entry. A second take of the same file finds
    // nothing.
    auto prepared = std::move (found->second);
    nodes.erase (found);
    return prepared;
}

PreparedContentNodes::Prepared PreparedContentNodes::takePrepared (const juce::File& file)
{
    return currentNodes != nullptr ? currentNodes->take (file) : Prepared {};
}

// Remembers the pointer in force so that nested scopes restore it in reverse order. The nodes are
// only referred to and must outlive the scope, which has to end on the thread it began on.
PreparedContentNodes::Scope::Scope (PreparedContentNodes& nodes) : previous (currentNodes)
{
    currentNodes = &nodes;
}

PreparedContentNodes::Scope::~Scope()
{
    currentNodes = previous;
}
} // namespace model
