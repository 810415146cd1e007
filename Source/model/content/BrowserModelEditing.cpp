/*
 * Carries the user's edits from tree nodes to the disk. A node is resolved to a location through
 * the type registry, the location to a file, and the file is tested against the content,
 * additional and legacy kit folders before the edit goes ahead. Paste and new folder change the
 * disk themselves, then append a node to the tree and sort its siblings, so a failed disk step
 * leaves the tree as it was. Rename and delete pass the node to the handler of its type once the
 * location is accepted. Failures come back as a Result with a message, except that a new folder
 * reports them as an invalid tree.
 */
#include "BrowserModel.h"

#include "data/FileNames.h"
#include "data/RegularFile.h"
#include "model/content/BrowserModelDetail.h"
#include "model/content/ContentFolderHandlers.h"
#include "platform/Launcher.h"
#include "platform/PathText.h"
#include "platform/WholeFileWriter.h"

// The browser model's edits of the content on disk: paste, new folder, rename, delete, reveal,
// each kept inside the content folders.
namespace model
{
using namespace browser_model_detail;

namespace
{
// The folder must exist as a directory at the time of asking, so a content folder on an unmounted
// drive contains nothing. With allowFolderItself false, only what lies below the folder passes.
bool isSameOrInside (const juce::File& file, const juce::File& folder, bool allowFolderItself)
{
    if (folder == juce::File() || ! folder.isDirectory())
        return false;

    return file.isAChildOf (folder) || (allowFolderItself && file == folder);
}

// Only a space starts a new word and the other letters keep their case: "drum kit" becomes "Drum
// Kit", while "drumKit" becomes "DrumKit".
juce::String capitaliseWords (const juce::String& text)
{
    auto result = text.trim();
    bool upperNext = true;
    juce::String capitalised;
    for (auto character : result)
    {
        capitalised << juce::String::charToString (upperNext ? juce::CharacterFunctions::toUpperCase (character) : character);
        upperNext = character == ' ';
    }

    return capitalised;
}
/** A copy is whole or not made: the framework's copyFileTo counts the bytes it buffered, not
    those written, and a full disk leaves a cut-off copy reported as made. */
juce::Result copyFileWhole (const juce::File& source, const juce::File& destination)
{
    if (const auto error = data::checkRegularFile (source); error.isNotEmpty())
        return juce::Result::fail (error);

    juce::FileInputStream input (source);
    if (input.failedToOpen())
        return juce::Result::fail ("Could not read " + source.getFullPathName() + ": " + input.getStatus().getErrorMessage());

    return platform::saveFileWhole (destination,
                                    [&input, &source] (juce::OutputStream& output)
                                    {
                                        // The length is taken before the copy and compared with
                                        // the bytes passed on. A source that grows from 100 to 120
                                        // bytes meanwhile fails one of the tests: either 120 were
                                        // copied against 100 expected, or 100 were copied and the
                                        // stream is not at its end.
                                        const auto expected = input.getTotalLength();
                                        if (output.writeFromInputStream (input, -1) != expected || input.getStatus().failed()
                                            || ! input.isExhausted())
                                            return juce::Result::fail ("Could not read " + source.getFullPathName());
                                        return juce::Result::ok();
                                    });
}

/** Linked folders are not followed: they may lead back up into the folder being copied. */
juce::Result copyWhole (const juce::File& source, const juce::File& destination)
{
    // A source that is itself a link to a folder is followed; the skip below applies only to links
    // found inside it.
    if (! source.isDirectory())
        return copyFileWhole (source, destination);

    if (const auto made = destination.createDirectory(); made.failed())
        return made;

    for (const auto& file : data::FileNames::listUsable (source, juce::File::findFilesAndDirectories))
    {
        if (file.isDirectory() && file.isSymbolicLink())
            continue;

        // Stops at the first failure and leaves what was already copied; removing it is up to the
        // caller.
        if (const auto copied = copyWhole (file, destination.getChildFile (file.getFileName())); copied.failed())
            return copied;
    }

    return juce::Result::ok();
}
} // namespace

// The comparison goes by path, hence the refusal of "." and ".." segments first:
// "/Content/../Other" begins like a child of "/Content" but leads out of it.
bool BrowserModel::liesInsideContent (const juce::File& file, bool orIsARoot) const
{
    if (file == juce::File() || hasRelativeSegments (file))
        return false;

    if (contentFolder.isNotEmpty() && isSameOrInside (file, juce::File (contentFolder), orIsARoot))
        return true;

    // Entries that are not absolute paths are passed over, as they name no definite folder to
    // compare with.
    for (const auto& path : additionalContentFolders)
        if (juce::File::isAbsolutePath (path) && isSameOrInside (file, juce::File (path), orIsARoot))
            return true;

    return isSameOrInside (file, getLegacyDrumKitsFolder(), orIsARoot);
}

// Gives an empty string when the node may be edited, otherwise the message to show. A node without
// a disk location passes too, since there is no path to test; its handler decides what happens
// then.
juce::String BrowserModel::checkInsideContent (const juce::ValueTree& node) const
{
    const auto location = contentTypes.getDiskPath (node);
    const auto kind = location.getKind();

    if (kind == ResourcePath::empty)
        return {};

    // For a pack entry the path to test is in field 1, for the other kinds in field 0.
    const auto path = kind == ResourcePath::packEntry ? location.getField (1) : location.getField (0);
    const auto file = platform::PathText::toAbsoluteFile (path);

    // A root itself may be named (an additional folder's node is given a new name); its
    // handler refuses to delete it.
    if (kind == ResourcePath::downloadable || (file.has_value() && liesInsideContent (*file, true)))
        return {};

    return "The content's location lies outside the content folders: '" + path + "'";
}

// The tests all come before the first write. The copy's name is the source's own, with no
// numbering when it is taken.
juce::Result BrowserModel::pasteContent (juce::ValueTree target)
{
    if (! clipboard.isValid())
        return juce::Result::fail ("Nothing to paste");
    if (! target.isValid())
        return juce::Result::fail ("Nothing to paste to");

    const auto type = clipboard.getType().toString();
    if (! canPasteInto (target))
        return juce::Result::fail ("Can't paste '" + type + "' into this object.");

    const auto sourceLocation = contentTypes.getDiskPath (clipboard);
    if (sourceLocation.getKind() != ResourcePath::filePath)
        return juce::Result::fail ("Embedded objects are not copyable.");

    // Passing false rules out the content roots themselves as a source, whereas the target below
    // may be a root.
    const auto source = getPlainFile (sourceLocation);
    if (! source.has_value() || ! liesInsideContent (*source, false))
        return juce::Result::fail ("Invalid source object disk path.");

    const auto targetFolder = getPlainFile (contentTypes.getDiskPath (target));
    if (! targetFolder.has_value() || ! targetFolder->isDirectory() || ! liesInsideContent (*targetFolder, true))
        return juce::Result::fail ("Invalid target disk path.");

    // This test is also what permits the recursive delete after a failed copy: whatever is at the
    // destination by then did not exist when the paste began.
    const auto destination = targetFolder->getChildFile (source->getFileName());
    if (destination.exists())
        return juce::Result::fail ("A '" + type + "' with this name already exists.");

    if (const auto copied = copyWhole (*source, destination); copied.failed())
    {
        juce::Logger::writeToLog ("Paste failed: " + copied.getErrorMessage());
        // Nothing existed there before: whatever part arrived is taken away again.
        destination.deleteRecursively();
        return juce::Result::fail ("Could not copy '" + type + "' file system objects.");
    }

    // A ValueTree node has a single parent, so a copy goes in and the clipboard's node stays where
    // it is, ready for another paste. The null undo manager keeps the edit out of any undo
    // history.
    target.appendChild (clipboard.createCopy(), nullptr);
    sortContentChildren (contentTypes, target);
    return juce::Result::ok();
}

// Types are matched exactly, so a target must be a plain folder node; the clipboard may hold a
// folder, loop, drum kit or sequence.
bool BrowserModel::canPasteInto (const juce::ValueTree& target) const
{
    if (! clipboard.isValid() || ! target.hasType (ids::content::folderType))
        return false;

    for (const auto& type :
         { ids::content::folderType, ids::content::loopType, ids::content::drumKitType, ids::content::sequenceType })
        if (clipboard.hasType (type))
            return true;

    return false;
}

// Names what is on the clipboard, as in "Paste (Loop)", without regard to whether the target would
// accept it.
juce::String BrowserModel::getPasteMenuText() const
{
    if (! clipboard.isValid())
        return "Paste";

    const auto name = capitaliseWords (clipboard.getType().toString());
    return name.isEmpty() ? juce::String ("Paste") : "Paste (" + name + ")";
}

juce::ValueTree BrowserModel::addNewFolder (juce::ValueTree parent, const juce::String& folderName)
{
    auto* folders = contentTypes.getContentObjectOfClass<ContentObject_Folder>();
    // isAChildOf is strict: the root of the content tree is itself refused as a parent, as is a
    // node no longer in the tree.
    if (folders == nullptr || ! parent.isValid() || ! contentTree.isValid() || ! parent.isAChildOf (contentTree))
        return {};

    // A name that would need altering to be legal is refused, not corrected.
    if (juce::File::createLegalFileName (folderName) != folderName || ! isSinglePathComponent (folderName))
        return {};

    const auto parentFolder = getPlainFile (contentTypes.getDiskPath (parent));
    if (! parentFolder.has_value() || ! parentFolder->isDirectory() || ! liesInsideContent (*parentFolder, true))
        return {};

    auto folder = parentFolder->getChildFile (folderName);
    if (folder.exists())
    {
        // The number goes before the last dot: if "Kit.v2" is taken, "Kit (2).v2" is tried, then
        // "Kit (3).v2". Without a dot, "Beats" becomes "Beats (2)".
        const auto dot = folderName.lastIndexOfChar ('.');
        const auto stem = dot < 0 ? folderName : folderName.substring (0, dot);
        const auto extension = dot < 0 ? juce::String() : folderName.substring (dot);

        for (int number = 2; folder.exists(); ++number)
            folder = parentFolder->getChildFile (stem + " (" + juce::String (number) + ")" + extension);
    }

    // The directory is made first because the handler builds the node from the folder on disk.
    if (folder.createDirectory().failed())
        return {};

    auto node = folders->createNodeFromFile (folder);
    if (! node.isValid())
        return {};

    parent.appendChild (node, nullptr);
    sortContentChildren (contentTypes, parent);
    return node;
}

juce::Result BrowserModel::renameContent (juce::ValueTree node, const juce::String& newName)
{
    auto* handler = contentTypes.getContentObject (node.getType());
    if (handler == nullptr)
        return juce::Result::fail ("Unknown content type");

    auto error = checkInsideContent (node);
    if (error.isEmpty())
        error = handler->rename (node, newName);

    // Called after a refused or failed rename as well, so listeners must read the name from the
    // node and not assume it changed. Only an unknown type returns without the call.
    contentNameChanged.call (node, &ownerTag);
    return error.isEmpty() ? juce::Result::ok() : juce::Result::fail (error);
}

// The node is not taken out of the tree here; beyond the location check, everything is left to the
// handler.
juce::Result BrowserModel::deleteContent (juce::ValueTree node)
{
    auto* handler = contentTypes.getContentObject (node.getType());
    if (handler == nullptr)
        return juce::Result::fail ("Unknown content type");

    auto error = checkInsideContent (node);
    if (error.isEmpty())
        error = handler->deleteFromDisk (node);

    return error.isEmpty() ? juce::Result::ok() : juce::Result::fail (error);
}

// The parent's handler decides, as it knows which children are stored within its own item. A node
// without a parent, or under an unknown type, counts as not embedded.
bool BrowserModel::isEmbeddedContent (const juce::ValueTree& node) const
{
    const auto parent = node.getParent();
    auto* handler = parent.isValid() ? contentTypes.getContentObject (parent.getType()) : nullptr;
    return handler != nullptr && handler->isEmbeddedChild (node);
}

juce::Result BrowserModel::revealContentFile (const juce::ValueTree& node) const
{
    const auto location = contentTypes.getDiskPath (node);
    juce::String path;

    switch (location.getKind())
    {
        // Both leave the path empty, which ends in the "does not exist" failure below. Here a
        // downloadable item fails, although checkInsideContent accepts it.
        case ResourcePath::empty:
        case ResourcePath::downloadable: break;
        case ResourcePath::filePath: path = location.getField (0); break;
        case ResourcePath::packEntry: path = location.getField (1); break;
        default: return juce::Result::fail ("Internal error. Cannot find path for content.");
    }

    const auto file = path.isEmpty() ? std::nullopt : platform::PathText::toAbsoluteFile (path);
    if (! file.has_value() || ! file->exists())
        return juce::Result::fail ("Path does not exist: '" + path + "'");

    // True lets a content root itself be revealed.
    if (! liesInsideContent (*file, true))
        return juce::Result::fail ("The content's location lies outside the content folders: '" + path + "'");

    platform::Launcher::revealInFileManager (*file);
    return juce::Result::ok();
}
} // namespace model
