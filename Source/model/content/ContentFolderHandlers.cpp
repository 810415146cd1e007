/*
 * Turns folders on disk into content tree nodes and finds the way back from a node to its folder.
 * All three types scan through ContentObject_Folder::scanFolder, which takes a node read ahead or
 * asks the registry for a handler, lets that handler fill the node, and sorts the children at the
 * end. Plain folders keep only a name and get their place from their parent, while shortcuts and
 * additional roots keep a full path. Operations report errors as text, and an empty text means
 * success.
 */
#include "ContentFolderHandlers.h"

#include "data/FileNames.h"
#include "model/content/PreparedContentNodes.h"
#include "platform/PathText.h"

#include <algorithm>
#include <filesystem>

namespace model
{
namespace
{
// The parent of a file system root is the root itself, which is true of no other folder.
bool isDriveRoot (const juce::File& folder)
{
    return folder.getParentDirectory() == folder;
}

/** A folder "X_flx" beside a loop file "X.flx" (or "X_qdpk" beside "X.qdpk") holds that
    file's extracted samples, not content of its own. */
bool isExtractionFolderOfFile (const juce::File& folder)
{
    if (isDriveRoot (folder))
        return false;

    const auto name = folder.getFileName();
    for (const auto* extension : { "flx", "qdpk" })
    {
        const auto suffix = juce::String ("_") + extension;
        if (! name.endsWith (suffix))
            continue;

        // For "Beat_flx" the base is "Beat", and the folder counts as extracted samples only if
        // "Beat.flx" lies beside it. Without that file it is scanned like any other folder.
        const auto base = name.substring (0, name.lastIndexOf (suffix));
        if (folder.getParentDirectory().getChildFile (base + "." + extension).existsAsFile())
            return true;
    }

    return false;
}
/** A link to the folder being scanned or to one above it would make the scan endless. The
    comparison is of the real paths' bytes: a link's target may name what is no text. */
bool leadsBackUp (const data::FileNames::TypedEntry& entry, const juce::File& scannedFolder)
{
    // Plain folders only lead further down, so the cost of resolving real paths is spent on links
    // alone.
    if (! entry.isLink)
        return false;

    namespace fs = std::filesystem;
    std::error_code error;
    const auto target = fs::canonical (fs::path (entry.file.getFullPathName().toStdString()), error).native();
    // A link that cannot be resolved, such as a broken one, leads nowhere and so cannot make a
    // loop.
    if (error)
        return false;
    const auto scanned = fs::canonical (fs::path (scannedFolder.getFullPathName().toStdString()), error).native();
    if (error)
        return false;
    // Scanning "/c/User/Kits", a link to "/c/User" leads up, because a slash follows the shared
    // part; one to "/c/Us" does not, as an "e" follows. "/" needs its own test, since the
    // character after it is no slash.
    return scanned == target || target == "/" || (scanned.size() > target.size() && scanned.compare (0, target.size(), target) == 0
                                                  && scanned[target.size()] == '/');
}
} // namespace

std::vector<data::FileNames::TypedEntry> listVisibleTypedEntries (const juce::File& folder, int whatToFind,
                                                                  const juce::String& pattern)
{
    // Hidden entries are left out whatever the caller passes, so the scans that use this listing
    // agree on what is visible.
    auto entries = data::FileNames::listTyped (folder, whatToFind | juce::File::ignoreHiddenFiles, pattern);
    // A FIFO, socket or device is never content: opening one may wait for ever.
    entries.erase (std::remove_if (entries.begin(), entries.end(),
                                   [] (const data::FileNames::TypedEntry& entry)
                                   { return ! entry.isRegularFile() && ! entry.isFolder(); }),
                   entries.end());
    return entries;
}

juce::Array<juce::File> listVisibleEntries (const juce::File& folder, int whatToFind, const juce::String& pattern)
{
    juce::Array<juce::File> files;
    for (const auto& entry : listVisibleTypedEntries (folder, whatToFind, pattern))
        files.add (entry.file);

    return files;
}

ContentObject_Folder::ContentObject_Folder (const ContentTypeRegistry& registry)
    : ContentObject_Base (registry, ids::content::folderType)
{
}

bool ContentObject_Folder::canHandleFile (const juce::File& fileOrFolder) const
{
    return fileOrFolder.isDirectory();
}

// Only the name is stored, so renaming or moving a folder changes the location of everything below
// it without touching those nodes.
ResourcePath ContentObject_Folder::getResourcePath (const juce::File& parentLocation, const juce::ValueTree& node) const
{
    return childLocation (parentLocation, node[ids::content::name].toString());
}

// Changes the disk first and the tree only after that has worked, so a refusal at any step leaves
// the node as it was.
juce::String ContentObject_Folder::rename (juce::ValueTree& node, const juce::String& newName)
{
    auto parent = node.getParent();
    if (! parent.isValid() || isContentRoot (node))
        return "Can't rename the root folder";

    if (newName.isEmpty())
        return "No new folder name";

    // A name that would have to be altered to become legal is refused, not altered silently, and
    // one with a path separator must not move the folder elsewhere.
    if (juce::File::createLegalFileName (newName) != newName || ! isSinglePathComponent (newName))
        return "New name is not a valid folder name";

    const auto folder = getPlainFile (getRegistry().getDiskPath (node));
    if (! folder.has_value() || ! folder->isDirectory() || isDriveRoot (*folder))
        return "Unable to rename the folder on disk";

    const auto target = folder->getSiblingFile (newName);
    // Needed because moveFileTo deletes what is at its target before it moves. Renaming a folder
    // to the name it already has is refused here as well.
    if (target.exists())
        return "A folder already exists with this name";

    if (! folder->moveFileTo (target))
        return "Unable to rename the folder on disk";

    node.setProperty (ids::content::name, newName, nullptr);
    // The children are kept in order, and the new name may belong in another place among them.
    sortContentChildren (getRegistry(), parent);
    return {};
}

juce::String ContentObject_Folder::deleteFromDisk (juce::ValueTree& node)
{
    return getRegistry().deleteFolderFromDisk (node);
}

// The invalid node returned for a folder of extracted samples makes scanFolder leave that folder
// out, together with everything in it.
juce::ValueTree ContentObject_Folder::createNodeFromFile (const juce::File& fileOrFolder) const
{
    if (! fileOrFolder.isDirectory() || isExtractionFolderOfFile (fileOrFolder))
        return {};

    return juce::ValueTree (ids::content::folderType, { { ids::content::name, fileOrFolder.getFileName() } });
}

// Appends to what the node already holds; a caller that wants a fresh list has to empty the node
// first, as the refresh of the installed packs does.
juce::String ContentObject_Folder::scanFolder (juce::ValueTree& node, const juce::File& folder, bool recursive,
                                               const ScanShouldCancel& shouldCancel, const ScanProgress& progress) const
{
    if (! folder.isDirectory())
        return "Folder does not exist: " + folder.getFullPathName();

    const auto& registry = getRegistry();

    for (const auto& entry : listVisibleTypedEntries (folder, juce::File::findFilesAndDirectories))
    {
        // An item read ahead was a file, not a link, found by the same handlers a moment ago.
        auto [handler, child] = PreparedContentNodes::takePrepared (entry.file);
        if (handler == nullptr)
        {
            // Has to come before a handler is asked: the recursion below would otherwise enter the
            // link and come back to this folder again and again.
            if (leadsBackUp (entry, folder))
                continue;

            handler = registry.findContentObjectForListedEntry (entry.file, entry.isFolder());
            if (handler != nullptr)
                child = handler->createNodeFromFile (entry.file);
        }

        // Entries without a handler, and those their handler makes no node for, are passed over
        // without an error.
        if (handler != nullptr && child.isValid())
        {
            // The text returned by the child's scan is not passed on, so one unreadable subfolder
            // does not end the scan of its neighbours. A cancellation is noticed by the check
            // below.
            if (recursive)
                handler->scanFolder (child, entry.file, true, shouldCancel, progress);

            node.appendChild (child, nullptr);
        }

        // Asked after each entry, so a cancelled scan leaves the node with the children found so
        // far, unsorted.
        if (shouldCancel != nullptr && shouldCancel())
            return "File scan was cancelled";
    }

    sortContentChildren (registry, node);
    return {};
}

ContentObject_ShortcutFolder::ContentObject_ShortcutFolder (const ContentTypeRegistry& registry)
    : ContentObject_Base (registry, ids::content::shortcutFolderType)
{
}

// Accepts no file, so shortcut nodes are made by calling createNodeFromFile directly, as
// buildContentRoots does for the older kits.
bool ContentObject_ShortcutFolder::canHandleFile (const juce::File&) const
{
    return false;
}

// The parent's location plays no part, since the target is a full path. One that is not absolute
// gives an empty path, so it is not resolved against some other folder.
ResourcePath ContentObject_ShortcutFolder::getResourcePath (const juce::File&, const juce::ValueTree& node) const
{
    const auto target = node[ids::content::target].toString();
    return platform::PathText::isAbsolute (target) ? ResourcePath (target) : ResourcePath();
}

juce::String ContentObject_ShortcutFolder::rename (juce::ValueTree&, const juce::String&)
{
    return "@todo";
}

juce::String ContentObject_ShortcutFolder::deleteFromDisk (juce::ValueTree&)
{
    return "@todo";
}

// Stores the full path beside the name, so the name can be replaced without losing the folder.
juce::ValueTree ContentObject_ShortcutFolder::createNodeFromFile (const juce::File& fileOrFolder) const
{
    if (! fileOrFolder.isDirectory())
        return {};

    return juce::ValueTree (ids::content::shortcutFolderType, { { ids::content::name, fileOrFolder.getFileName() },
                                                                { ids::content::target, fileOrFolder.getFullPathName() } });
}

// The node keeps its shortcut type, while its children are the same as those of a plain folder.
juce::String ContentObject_ShortcutFolder::scanFolder (juce::ValueTree& node, const juce::File& folder, bool recursive,
                                                       const ScanShouldCancel& shouldCancel,
                                                       const ScanProgress& progress) const
{
    return ContentObject_Folder (getRegistry()).scanFolder (node, folder, recursive, shouldCancel, progress);
}

ContentObject_AdditionalContentRoot::ContentObject_AdditionalContentRoot (const ContentTypeRegistry& registry)
    : ContentObject_Base (registry, ids::content::additionalFolderType)
{
}

bool ContentObject_AdditionalContentRoot::canHandleFile (const juce::File& fileOrFolder) const
{
    return fileOrFolder.isDirectory();
}

// Answers only for nodes of its own type; others get an empty path. The stored path is used as it
// is, without the parent's location.
ResourcePath ContentObject_AdditionalContentRoot::getResourcePath (const juce::File&, const juce::ValueTree& node) const
{
    if (! node.hasType (ids::content::additionalFolderType))
        return {};

    return ResourcePath (node[ids::content::resourcePath].toString());
}

// Changes only the name shown. The location comes from the stored path, so the folder on disk
// keeps its own name.
juce::String ContentObject_AdditionalContentRoot::rename (juce::ValueTree& node, const juce::String& newName)
{
    if (newName.isEmpty())
        return "Invalid name";

    node.setProperty (ids::content::name, newName, nullptr);
    return {};
}

juce::String ContentObject_AdditionalContentRoot::deleteFromDisk (juce::ValueTree&)
{
    return "Unable to delete.";
}

// A root is accepted even when it is no readable folder at the moment, and its node then says that
// it does not exist. Other missing folders give an invalid node.
juce::ValueTree ContentObject_AdditionalContentRoot::createNodeFromFile (const juce::File& folder) const
{
    const auto driveRoot = isDriveRoot (folder);
    if (! folder.isDirectory() && ! driveRoot)
        return {};

    // A root has no file name of its own, so one is put together from its label and path: "Data"
    // at "/" gives "Data (/)".
    const auto name = driveRoot ? folder.getVolumeLabel() + " (" + folder.getFullPathName().toUpperCase() + ")"
                                : folder.getFileName();

    // The node is also written as the top of the folder's own database, so it carries a path and a
    // model version like the content root.
    return juce::ValueTree (ids::content::additionalFolderType, { { ids::content::name, name },
                                                                  { ids::content::resourcePath, folder.getFullPathName() },
                                                                  { ids::content::exists, folder.isDirectory() },
                                                                  { ids::content::modelVersion, 20221004 } });
}

// The given folder is what gets scanned, not the path in the node, so the caller has to pass a
// node made from that same folder.
juce::String ContentObject_AdditionalContentRoot::scanFolder (juce::ValueTree& node, const juce::File& folder,
                                                              bool recursive, const ScanShouldCancel& shouldCancel,
                                                              const ScanProgress& progress) const
{
    return ContentObject_Folder (getRegistry()).scanFolder (node, folder, recursive, shouldCancel, progress);
}
} // namespace model
