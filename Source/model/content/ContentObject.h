#pragma once

#include "model/ResourcePath.h"
#include "model/content/ContentIds.h"

#include <juce_data_structures/juce_data_structures.h>

#include <functional>
#include <optional>
#include <memory>
#include <typeindex>
#include <unordered_map>
#include <vector>

namespace model
{
class ContentTypeRegistry;

using ScanShouldCancel = std::function<bool()>;
using ScanProgress = std::function<void (int done, int total)>;

/** What one type of content node ("Folder", "DrumKit", ...) knows about its items on disk.
    Handlers keep no state beyond their registry and type; they run on the message thread
    and, on trees nobody shows yet, on the content database builder's thread.
    Every error is returned as text, empty on success. */
class ContentObject_Base
{
public:
    ContentObject_Base (const ContentTypeRegistry& registry, const juce::Identifier& contentType);
    virtual ~ContentObject_Base();

    const juce::Identifier& getContentType() const noexcept { return contentType; }

    virtual bool canHandleFile (const juce::File& fileOrFolder) const = 0;

    /** canHandleFile for an entry a folder listing just found, whose kind it told: a handler
        that asks the file system whether its entry is a folder answers from that instead. */
    virtual bool canHandleListedEntry (const juce::File& entry, bool isFolder) const;

    /** Where the node's data lives, given the plain path of its parent's location. */
    virtual ResourcePath getResourcePath (const juce::File& parentLocation, const juce::ValueTree& node) const = 0;

    virtual std::vector<juce::File> collectDiskFiles (const juce::ValueTree& node) const;
    virtual bool isEmbeddedChild (const juce::ValueTree& child) const;
    virtual juce::String rename (juce::ValueTree& node, const juce::String& newName) = 0;
    virtual juce::String deleteFromDisk (juce::ValueTree& node) = 0;

    /** The node of the item, or an invalid tree when it cannot be read. */
    virtual juce::ValueTree createNodeFromFile (const juce::File& fileOrFolder) const = 0;

    virtual juce::String scanFolder (juce::ValueTree& node, const juce::File& folder, bool recursive,
                                     const ScanShouldCancel& shouldCancel, const ScanProgress& progress) const;

protected:
    const ContentTypeRegistry& getRegistry() const noexcept { return *registry; }

private:
    const ContentTypeRegistry* registry;
    juce::Identifier contentType;
};

/** The content type handlers by type and class, the order of types among siblings, and the
    operations that resolve, order, rescan and delete content nodes. Complete before any scan
    starts and only read afterwards. */
class ContentTypeRegistry
{
public:
    ContentTypeRegistry();
    ~ContentTypeRegistry();

    ContentTypeRegistry (const ContentTypeRegistry&) = delete;
    ContentTypeRegistry& operator= (const ContentTypeRegistry&) = delete;

    template <typename Handler>
    Handler* registerType()
    {
        auto handler = std::make_shared<Handler> (*this);
        auto* raw = handler.get();
        handlers.push_back (handler);
        byName[handler->getContentType().toString()] = handler;
        byClass[std::type_index (typeid (Handler))] = handler;
        return raw;
    }

    /** The ten handlers of the content tree, in the order that decides which takes an entry. */
    void registerStandardTypes();

    void setContentTypeOrder (std::vector<juce::String> order) { contentTypeOrder = std::move (order); }
    const std::vector<juce::String>& getContentTypeOrder() const noexcept { return contentTypeOrder; }

    ContentObject_Base* getContentObject (const juce::Identifier& type) const;

    template <typename Handler>
    Handler* getContentObjectOfClass() const
    {
        const auto found = byClass.find (std::type_index (typeid (Handler)));
        return found == byClass.end() ? nullptr : dynamic_cast<Handler*> (found->second.get());
    }

    ContentObject_Base* findContentObjectForFile (const juce::File& fileOrFolder) const;

    /** findContentObjectForFile for an entry a folder listing just found (see canHandleListedEntry). */
    ContentObject_Base* findContentObjectForListedEntry (const juce::File& entry, bool isFolder) const;

    const std::vector<std::shared_ptr<ContentObject_Base>>& getHandlers() const noexcept { return handlers; }

    /** The node's location, resolved from the root's "resource_path" down through its ancestors. */
    ResourcePath getDiskPath (const juce::ValueTree& node) const;

    juce::String rescanFolder (juce::ValueTree& node, ScanShouldCancel shouldCancel) const;

    /** Moves a folder-like item to the trash and removes its node. */
    juce::String deleteFolderFromDisk (juce::ValueTree& node) const;

private:
    std::vector<std::shared_ptr<ContentObject_Base>> handlers;
    std::unordered_map<juce::String, std::shared_ptr<ContentObject_Base>> byName;
    std::unordered_map<std::type_index, std::shared_ptr<ContentObject_Base>> byClass;
    std::vector<juce::String> contentTypeOrder;
};

/** Orders siblings by the registry's type order, then by natural name order. */
class ContentNodeComparator
{
public:
    explicit ContentNodeComparator (const ContentTypeRegistry& registry) : registry (registry) {}
    int compareElements (const juce::ValueTree& a, const juce::ValueTree& b) const;

private:
    const ContentTypeRegistry& registry;
};

void sortContentChildren (const ContentTypeRegistry& registry, juce::ValueTree& node);

/** Folders before other nodes, then natural name order; the order of the maps root. */
int compareContentNodes (const juce::ValueTree& a, const juce::ValueTree& b);

juce::String renameContentFile (const juce::File& file, const juce::String& newName, const juce::String& extension);
juce::String applyContentMetadata (const juce::String& json, juce::ValueTree& node);
void createContentFolders (const juce::File& contentFolder);
int removeChildrenOfType (juce::ValueTree& node, const juce::Identifier& type, bool recursive);

/** The user's first-generation kits: music folder / "Tessarin" / "Quarn" / "Drum Kits". */
juce::File getLegacyDrumKitsFolder();

/** While alive, the first-generation kits live in the given folder (for tests). */
class ScopedLegacyDrumKitsFolder
{
public:
    explicit ScopedLegacyDrumKitsFolder (const juce::File& folder);
    ~ScopedLegacyDrumKitsFolder();

    ScopedLegacyDrumKitsFolder (const ScopedLegacyDrumKitsFolder&) = delete;
    ScopedLegacyDrumKitsFolder& operator= (const ScopedLegacyDrumKitsFolder&) = delete;

private:
    juce::File previous;
};

/** Whether the node is one of the content tree's roots: the content folder's "User" folder, the
    first-generation kits, the packs and maps roots, an additional folder. A root is a place the
    content settings choose, not content: its folder on disk is never renamed or deleted from
    the tree. */
bool isContentRoot (const juce::ValueTree& node);

/** "QuarnMaps": the folder of map files inside the content folder. */
const juce::String& getMapsFolderName();

/** True for a name read from stored content that may stand as one path component: not
    empty, no separator, no "." or "..". Names from stored trees build paths only when this holds. */
bool isSinglePathComponent (const juce::String& name);

/** The parent's child of that name as a plain location; empty unless the name is one component. */
ResourcePath childLocation (const juce::File& parent, const juce::String& name);

/** The plain path of a location of kind 1 as a file of this machine, if it is absolute. */
std::optional<juce::File> getPlainFile (const ResourcePath& location);

/** 0 to 7 from an integer or a text of digits, else the fallback. */
int varToEnum (const juce::var& value, int fallback);
} // namespace model
