#include "PreparedContentNodes.h"

#include "model/content/ContentFolderHandlers.h"

namespace model
{
namespace
{
thread_local PreparedContentNodes* currentNodes = nullptr;

bool isItemType (const juce::Identifier& type)
{
    return type == content_keys::drumKitType || type == content_keys::sequenceType || type == content_keys::loopType;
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
        for (const auto& entry : listVisibleEntries (folder, juce::File::findFilesAndDirectories))
        {
            if (entry.isSymbolicLink())
                continue;
            if (entry.isDirectory())
                pending.add (entry);
            else
                files.push_back (entry);
        }
    }
    return files;
}
} // namespace

bool PreparedContentNodes::prepare (const ContentTypeRegistry& registry, const juce::Array<juce::File>& folders,
                                    const ScanShouldCancel& shouldCancel, const ScanProgress& progress)
{
    const auto files = collectItemFiles (folders, shouldCancel);
    const auto total = static_cast<int> (files.size());
    nodes.reserve (files.size());

    for (int done = 0; done < total; ++done)
    {
        if (shouldCancel != nullptr && shouldCancel())
            return false;

        const auto& file = files[static_cast<size_t> (done)];
        if (auto* handler = registry.findContentObjectForFile (file); handler != nullptr && isItemType (handler->getContentType()))
            if (auto node = handler->createNodeFromFile (file); node.isValid())
                nodes.emplace (file.getFullPathName(), Prepared { handler, std::move (node) });

        if (progress != nullptr)
            progress (done, total);
    }

    if (progress != nullptr)
        progress (total, total);

    return true;
}

juce::ValueTree PreparedContentNodes::take (const ContentObject_Base& handler, const juce::File& file)
{
    const auto found = nodes.find (file.getFullPathName());
    if (found == nodes.end() || found->second.handler != &handler)
        return {};

    auto node = std::move (found->second.node);
    nodes.erase (found);
    return node;
}

juce::ValueTree PreparedContentNodes::takeOrCreate (const ContentObject_Base& handler, const juce::File& file)
{
    if (currentNodes != nullptr)
        if (auto node = currentNodes->take (handler, file); node.isValid())
            return node;

    return handler.createNodeFromFile (file);
}

PreparedContentNodes::Scope::Scope (PreparedContentNodes& nodes) : previous (currentNodes)
{
    currentNodes = &nodes;
}

PreparedContentNodes::Scope::~Scope()
{
    currentNodes = previous;
}
} // namespace model
