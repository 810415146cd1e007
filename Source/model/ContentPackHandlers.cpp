/*
 * Handles two kinds of content node: the root that gathers installed packs and a single expansion
 * folder. The root claims no file, refuses rename and delete, and leaves scanning to the plain
 * folder handler. An expansion is recognised by two files in its folder; one supplies the content
 * tree, the other the metadata, which also overrides the tree's id and name. The folder name
 * stored in the node is what getResourcePath later joins to the parent location.
 */
#include "ContentPackHandlers.h"

#include "data/InputGuard.h"
#include "model/ContentFolderHandlers.h"

namespace model
{
namespace
{
const juce::Identifier metadataType ("metadata");
const juce::Identifier idKey ("id");

// A failed read gives an invalid tree and the error text is dropped, so callers learn that it
// failed but not why.
juce::ValueTree readTreeFile (const juce::File& file)
{
    juce::MemoryBlock bytes;
    juce::String error;
    if (! data::InputGuard::readFile (file, data::inputLimits::contentDatabase, bytes, error))
        return {};

    return data::InputGuard::readValueTree (bytes, data::inputLimits::contentDatabase, error);
}
} // namespace

ContentObject_PackInstalledRoot::ContentObject_PackInstalledRoot (const ContentTypeRegistry& registry)
    : ContentObject_Base (registry, content_keys::packsInstalledRootType)
{
}

bool ContentObject_PackInstalledRoot::canHandleFile (const juce::File&) const
{
    return false;
}

ResourcePath ContentObject_PackInstalledRoot::getResourcePath (const juce::File& parentLocation, const juce::ValueTree&) const
{
    // The disk name is fixed here because the node's own name, "Expansions", is a label and not
    // the folder's name.
    return ResourcePath (parentLocation.getChildFile ("Packs Installed").getFullPathName());
}

juce::String ContentObject_PackInstalledRoot::rename (juce::ValueTree&, const juce::String&)
{
    return "Not supported";
}

juce::String ContentObject_PackInstalledRoot::deleteFromDisk (juce::ValueTree&)
{
    return "Not supported";
}

juce::ValueTree ContentObject_PackInstalledRoot::createNodeFromFile (const juce::File&) const
{
    return juce::ValueTree (content_keys::packsInstalledRootType, { { content_keys::name, "Expansions" } });
}

juce::String ContentObject_PackInstalledRoot::scanFolder (juce::ValueTree& node, const juce::File& folder, bool recursive,
                                                          const ScanShouldCancel& shouldCancel,
                                                          const ScanProgress& progress) const
{
    return ContentObject_Folder (getRegistry()).scanFolder (node, folder, recursive, shouldCancel, progress);
}

ContentObject_Expansion::ContentObject_Expansion (const ContentTypeRegistry& registry)
    : ContentObject_Base (registry, content_keys::expansionType)
{
}

bool ContentObject_Expansion::canHandleFile (const juce::File& folder) const
{
    return folder.isDirectory() && folder.getChildFile ("meta.tesx").existsAsFile()
           && folder.getChildFile ("tes_index.dat").existsAsFile();
}

ResourcePath ContentObject_Expansion::getResourcePath (const juce::File& parentLocation, const juce::ValueTree& node) const
{
    return childLocation (parentLocation, node[content_keys::folder].toString());
}

juce::String ContentObject_Expansion::rename (juce::ValueTree&, const juce::String&)
{
    return "@todo";
}

juce::String ContentObject_Expansion::deleteFromDisk (juce::ValueTree& node)
{
    return getRegistry().deleteFolderFromDisk (node);
}

juce::ValueTree ContentObject_Expansion::createNodeFromFile (const juce::File& folder) const
{
    // Checked again here, so a direct call with some other folder gives an invalid node before
    // either file is read.
    if (! canHandleFile (folder))
        return {};

    auto node = readTreeFile (folder.getChildFile ("tes_index.dat"));
    const auto metadata = readTreeFile (folder.getChildFile ("meta.tesx"));
    // The index must have the expansion type at its root, while the metadata only has to be a
    // valid tree.
    if (! node.hasType (content_keys::expansionType) || ! metadata.isValid())
        return {};

    // The index may bring a metadata child of its own. getChildWithName returns the first match,
    // so the old child would hide the one appended below.
    if (auto stale = node.getChildWithName (metadataType); stale.isValid())
        node.removeChild (stale, nullptr);

    node.appendChild (metadata, nullptr);

    // Id and name are replaced together: metadata without an id leaves both as the index had them.
    if (const auto id = metadata[idKey].toString(); id.isNotEmpty())
    {
        node.setProperty (idKey, id, nullptr);
        node.setProperty (content_keys::name, metadata[content_keys::name].toString(), nullptr);
    }

    // Taken from the disk and not from the index, so a renamed folder still resolves.
    node.setProperty (content_keys::folder, folder.getFileName(), nullptr);
    return node;
}
} // namespace model
