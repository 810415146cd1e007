/*
 * Maps content nodes to places on disk, and renames, rescans, deletes and orders them. The
 * registry holds one handler per type: for a file it asks them in registration order, for a node
 * it looks the handler up by type name. A location is resolved from the root's stored path down
 * through the handler of each ancestor. Stored names pass through childLocation, which refuses
 * anything but a single path component. Failures come back as text or as an empty location, and
 * the checks come before the change to tree or disk.
 */
#include "ContentObject.h"

#include "data/InputGuard.h"
#include "model/content/ContentFolderHandlers.h"
#include "model/content/ContentItemHandlers.h"
#include "model/content/ContentMapHandlers.h"
#include "model/content/ContentPackHandlers.h"
#include "platform/GuardedSetting.h"
#include "platform/PathText.h"
#include "platform/Trash.h"

namespace model
{
namespace
{
// The setting lives inside a function, so it is built on first use, whatever the order of static
// initialisation. A default File in it means that no override is active.
platform::GuardedSetting<juce::File>& legacyKitsOverride()
{
    static platform::GuardedSetting<juce::File> setting;
    return setting;
}
} // namespace

ContentObject_Base::ContentObject_Base (const ContentTypeRegistry& registryToUse, const juce::Identifier& type)
    : registry (&registryToUse), contentType (type)
{
}

ContentObject_Base::~ContentObject_Base() = default;

std::vector<juce::File> ContentObject_Base::collectDiskFiles (const juce::ValueTree&) const
{
    return {};
}

bool ContentObject_Base::isEmbeddedChild (const juce::ValueTree&) const
{
    return false;
}

// The kind found by the listing is dropped here. A handler whose canHandleFile asks the file
// system for the kind can override this to save that second look.
bool ContentObject_Base::canHandleListedEntry (const juce::File& entry, bool) const
{
    return canHandleFile (entry);
}

// Empty text means success, so a type with nothing to scan need not override this; after
// rescanFolder its node simply has no children.
juce::String ContentObject_Base::scanFolder (juce::ValueTree&, const juce::File&, bool, const ScanShouldCancel&,
                                             const ScanProgress&) const
{
    return {};
}

ContentTypeRegistry::ContentTypeRegistry()
{
    byName.max_load_factor (1.0f);
    byClass.max_load_factor (1.0f);
}

ContentTypeRegistry::~ContentTypeRegistry() = default;

// The first handler that accepts an entry wins, so the registration order decides how an entry is
// read. An expansion is a folder on disk too, which is why its handler is asked before the plain
// folder handler. ContentObject_Pack is not registered: ContentObject_Expansion also accepts
// folders with a pack metadata file.
void ContentTypeRegistry::registerStandardTypes()
{
    registerType<ContentObject_Loop>();
    registerType<ContentObject_DrumKit>();
    registerType<ContentObject_Sequence>();
    registerType<ContentObject_MapsRoot>();
    registerType<ContentObject_QuarnSampleMap>();
    registerType<ContentObject_PackInstalledRoot>();
    registerType<ContentObject_Expansion>();
    registerType<ContentObject_Folder>();
    registerType<ContentObject_AdditionalContentRoot>();
    registerType<ContentObject_ShortcutFolder>();

    // The order of siblings is separate from the registration order: the loop handler is asked
    // before the folder handler, yet folders sort ahead of loops.
    std::vector<juce::String> order;
    for (const auto* type : { &ids::content::folderType, &ids::content::expansionManagerType, &ids::content::expansionType,
                              &ids::content::packType, &ids::content::loopType, &ids::content::drumKitType,
                              &ids::content::sampleType, &ids::content::sequenceType, &ids::content::sequenceChannelType,
                              &ids::content::mapsRootType, &ids::content::mapType, &ids::content::additionalFolderType })
        order.push_back (type->toString());
    setContentTypeOrder (std::move (order));
}

ContentObject_Base* ContentTypeRegistry::getContentObject (const juce::Identifier& type) const
{
    const auto found = byName.find (type.toString());
    return found == byName.end() ? nullptr : found->second.get();
}

ContentObject_Base* ContentTypeRegistry::findContentObjectForFile (const juce::File& fileOrFolder) const
{
    for (const auto& handler : handlers)
        if (handler->canHandleFile (fileOrFolder))
            return handler.get();

    return nullptr;
}

ContentObject_Base* ContentTypeRegistry::findContentObjectForListedEntry (const juce::File& entry, bool isFolder) const
{
    for (const auto& handler : handlers)
        if (handler->canHandleListedEntry (entry, isFolder))
            return handler.get();

    return nullptr;
}

ResourcePath ContentTypeRegistry::getDiskPath (const juce::ValueTree& node) const
{
    if (! node.isValid())
        return {};

    if (node.hasType (ids::content::rootType))
        return ResourcePath (node[ids::content::resourcePath].toString());

    // Recurses up to the root, then lets each handler add its own step on the way back. A detached
    // node never reaches a root, so the recursion ends at an invalid parent and the empty location
    // is passed down.
    const auto parentLocation = getDiskPath (node.getParent());
    auto* handler = getContentObject (node.getType());

    if (handler == nullptr || parentLocation.getKind() != ResourcePath::filePath)
        return {};

    if (const auto parentFile = getPlainFile (parentLocation))
        return handler->getResourcePath (*parentFile, node);

    return {};
}

juce::String ContentTypeRegistry::rescanFolder (juce::ValueTree& node, ScanShouldCancel shouldCancel) const
{
    auto* handler = getContentObject (node.getType());
    if (handler == nullptr)
        return "Unknown content type";

    const auto location = getDiskPath (node);
    if (location.getKind() != ResourcePath::filePath || location.getNumFields() != 1)
        return "Could not get disk resource for content.";

    const auto folder = getPlainFile (location);
    if (! folder.has_value() || ! folder->isDirectory())
        return "Content on disk is not a folder.";

    // The old children go only after the location is known to be a folder, so a failed check
    // leaves the node as it was. From here on they are gone, even if the scan is cancelled or
    // fails.
    node.removeAllChildren (nullptr);

    // Calling an empty std::function throws, so handlers get a predicate they can call at once.
    // The progress function is passed on empty and has to be tested before a call.
    if (shouldCancel == nullptr)
        shouldCancel = [] { return false; };

    return handler->scanFolder (node, *folder, true, shouldCancel, {});
}

juce::String ContentTypeRegistry::deleteFolderFromDisk (juce::ValueTree& node) const
{
    if (! node.isValid())
        return "Invalid model to delete.";

    // Taken while the node is still in the tree, since the removal at the end goes through the
    // parent.
    auto parent = node.getParent();
    if (! parent.isValid() || isContentRoot (node))
        return "Can't delete root model.";

    const auto location = getDiskPath (node);
    if (location.getKind() != ResourcePath::filePath)
        return "Cannot delete";

    const auto folder = getPlainFile (location);
    if (! folder.has_value())
        return "Invalid folder path: " + location.getField (0);

    if (! folder->exists())
        return "Folder doesn't exist on disk";

    // Any text from moveToTrash is a failure. The node is removed only after the move succeeded,
    // so a failed delete leaves the tree unchanged.
    if (platform::Trash::moveToTrash (*folder).isNotEmpty())
        return "Could not delete folder from disk";

    parent.removeChild (node, nullptr);
    return {};
}

int ContentNodeComparator::compareElements (const juce::ValueTree& a, const juce::ValueTree& b) const
{
    // A missing name gives 0 or 1, never a negative result, so no node is put ahead of another on
    // account of it.
    if (! a.hasProperty (ids::content::name))
        return 0;
    if (! b.hasProperty (ids::content::name))
        return 1;

    if (a.getType() != b.getType())
    {
        const auto& order = registry.getContentTypeOrder();
        const auto positionA = std::find (order.begin(), order.end(), a.getType().toString());
        const auto positionB = std::find (order.begin(), order.end(), b.getType().toString());

        if (positionA == order.end())
            return 1;
        if (positionB == order.end())
            return 0;

        // The distance in the list: a folder at position 0 against a loop at position 4 gives -4,
        // so the folder comes first.
        return static_cast<int> (positionA - positionB);
    }

    // Natural order compares runs of digits as numbers and ignores case here, so "Kit 2" comes
    // before "kit 10".
    return a[ids::content::name].toString().compareNatural (b[ids::content::name].toString(), false);
}

void sortContentChildren (const ContentTypeRegistry& registry, juce::ValueTree& node)
{
    if (! node.isValid() || node.getNumChildren() < 2)
        return;

    // The comparison leaves unnamed and unlisted types unordered, which is no strict weak
    // ordering: only the merge sort stays inside the range with such a comparison.
    ContentNodeComparator comparator (registry);
    node.sort (comparator, nullptr, true);
}

int compareContentNodes (const juce::ValueTree& a, const juce::ValueTree& b)
{
    if (a.getType() != b.getType())
        return a.hasType (ids::content::folderType) ? -1 : 1;

    return a[ids::content::name].toString().compareNatural (b[ids::content::name].toString(), false);
}

juce::String renameContentFile (const juce::File& file, const juce::String& newName, const juce::String& extension)
{
    if (! file.existsAsFile())
        return "Original file does not exist on disk";

    // The new name comes without its extension: "Kick" and "wav" give "Kick.wav".
    // createLegalFileName changes whatever cannot stand in a file name, so an unchanged result
    // shows that the name was legal.
    const auto newFileName = newName + "." + extension;
    if (juce::File::createLegalFileName (newFileName) != newFileName || ! isSinglePathComponent (newFileName))
        return "New name isn't a legal file name";

    const auto target = file.getSiblingFile (newFileName);
    // moveFileTo can replace a file at its target, so this check has to come first to keep the
    // other file.
    if (target.existsAsFile())
        return "A file with the new name already exists";

    if (! file.moveFileTo (target))
        return "Could not rename the file on disk";

    return {};
}

// Empty text counts as success and leaves the node alone. Otherwise each top-level property of the
// JSON object is set on the node, replacing one of the same name.
juce::String applyContentMetadata (const juce::String& json, juce::ValueTree& node)
{
    if (json.isEmpty())
        return {};

    juce::String error;
    const auto parsed = data::InputGuard::parseJson (json, data::inputLimits::smallFile, error);
    auto* object = parsed.getDynamicObject();
    if (object == nullptr || ! parsed.isObject())
        return "Corrupt or invalid meta data.";

    for (const auto& property : object->getProperties())
    {
        // An array is stored as one text: ["a", "b"] becomes "a;b". Empty elements at the front
        // leave no separator, so ["", "b"] becomes "b".
        if (const auto* array = property.value.getArray())
        {
            juce::String joined;
            for (const auto& element : *array)
                joined << (joined.isEmpty() ? "" : ";") << element.toString();
            node.setProperty (property.name, joined, nullptr);
        }
        else
        {
            node.setProperty (property.name, property.value, nullptr);
        }
    }

    return {};
}

void createContentFolders (const juce::File& contentFolder)
{
    for (const auto* relative : { "User", "User/Unsorted", "Packs Installed", "", "Internal" })
    {
        const auto folder = juce::String (relative).isEmpty() ? contentFolder.getChildFile (getMapsFolderName())
                                                              : contentFolder.getChildFile (relative);
        if (! folder.isDirectory())
            folder.createDirectory();
    }
}

int removeChildrenOfType (juce::ValueTree& node, const juce::Identifier& type, bool recursive)
{
    int removed = 0;
    // Runs backwards so that a removal does not shift the children still to be visited.
    for (int index = node.getNumChildren(); --index >= 0;)
    {
        if (node.getChild (index).hasType (type))
        {
            node.removeChild (index, nullptr);
            ++removed;
        }
    }

    // Only the children that remain are searched. Matches inside a removed child go with it and
    // are not counted.
    if (recursive)
        for (auto child : node)
            removed += removeChildrenOfType (child, type, true);

    return removed;
}

juce::File getLegacyDrumKitsFolder()
{
    const auto overridden = legacyKitsOverride().get();
    if (overridden != juce::File())
        return overridden;

    return juce::File::getSpecialLocation (juce::File::userMusicDirectory)
        .getChildFile ("Tessarin")
        .getChildFile ("Quarn")
        .getChildFile ("Drum Kits");
}

// exchange sets the new folder and hands back the former one for the destructor to restore. Nested
// scopes therefore have to end in the reverse order of their start.
ScopedLegacyDrumKitsFolder::ScopedLegacyDrumKitsFolder (const juce::File& folder)
    : previous (legacyKitsOverride().exchange (folder))
{
}

ScopedLegacyDrumKitsFolder::~ScopedLegacyDrumKitsFolder()
{
    legacyKitsOverride().exchange (previous);
}

const juce::String& getMapsFolderName()
{
    static const juce::String name ("QuarnMaps");
    return name;
}

// The tree's root node itself gives false, as it has no parent; deleteFolderFromDisk tests for
// that separately.
bool isContentRoot (const juce::ValueTree& node)
{
    return node.isValid() && node.getParent().hasType (ids::content::rootType);
}

// getChildFile follows ".." upwards and takes an absolute path in place of the parent, so a stored
// name such as "../Other" could otherwise lead out of the parent folder.
bool isSinglePathComponent (const juce::String& name)
{
    return name.isNotEmpty() && name != "." && name != ".." && ! name.containsAnyOf ("/\\")
           && ! name.containsChar (0) && ! platform::PathText::hasDriveLetter (name);
}

ResourcePath childLocation (const juce::File& parent, const juce::String& name)
{
    if (! isSinglePathComponent (name))
        return {};

    return ResourcePath (parent.getChildFile (name).getFullPathName());
}

std::optional<juce::File> getPlainFile (const ResourcePath& location)
{
    if (location.getKind() != ResourcePath::filePath)
        return std::nullopt;

    const auto path = location.getField (0);
    if (path.isEmpty())
        return std::nullopt;

    return platform::PathText::toAbsoluteFile (path);
}

// Other kinds of value, such as doubles and booleans, give the fallback. The fallback itself is
// not checked against the range, so a caller may pass -1 to tell a bad value from a good one.
int varToEnum (const juce::var& value, int fallback)
{
    int result = fallback;

    if (value.isInt() || value.isInt64())
        result = static_cast<int> (value);
    else if (value.isString())
    {
        const auto text = value.toString();
        // At most nine digits are read, so the largest text, 999999999, still fits an int. "5"
        // gives 5, while "12" is read but falls outside 0 to 7 and gives the fallback.
        if (text.isNotEmpty() && text.containsOnly ("0123456789") && text.length() < 10)
            result = text.getIntValue();
    }

    return juce::isPositiveAndNotGreaterThan (result, 7) ? result : fallback;
}
} // namespace model
