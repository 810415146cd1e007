#pragma once

#include "data/FileNames.h"
#include "model/content/ContentObject.h"

namespace model
{
/** "Folder": a folder of the content, shown under its own name. Its scan turns a folder's
    entries into content nodes; the other folder-like handlers scan through it. */
class ContentObject_Folder : public ContentObject_Base
{
public:
    explicit ContentObject_Folder (const ContentTypeRegistry& registry);

    bool canHandleFile (const juce::File& fileOrFolder) const override;
    ResourcePath getResourcePath (const juce::File& parentLocation, const juce::ValueTree& node) const override;
    juce::String rename (juce::ValueTree& node, const juce::String& newName) override;
    juce::String deleteFromDisk (juce::ValueTree& node) override;
    juce::ValueTree createNodeFromFile (const juce::File& fileOrFolder) const override;
    juce::String scanFolder (juce::ValueTree& node, const juce::File& folder, bool recursive,
                             const ScanShouldCancel& shouldCancel, const ScanProgress& progress) const override;
};

/** "ShortcutFolder": a folder elsewhere on disk shown inside the tree; "target" locates it. */
class ContentObject_ShortcutFolder : public ContentObject_Base
{
public:
    explicit ContentObject_ShortcutFolder (const ContentTypeRegistry& registry);

    bool canHandleFile (const juce::File& fileOrFolder) const override;
    ResourcePath getResourcePath (const juce::File& parentLocation, const juce::ValueTree& node) const override;
    juce::String rename (juce::ValueTree& node, const juce::String& newName) override;
    juce::String deleteFromDisk (juce::ValueTree& node) override;
    juce::ValueTree createNodeFromFile (const juce::File& fileOrFolder) const override;
    juce::String scanFolder (juce::ValueTree& node, const juce::File& folder, bool recursive,
                             const ScanShouldCancel& shouldCancel, const ScanProgress& progress) const override;
};

/** "FolderAdditional": a folder outside the content folder, often on a removable volume,
    shown at the top of the tree; "resource_path" locates it. */
class ContentObject_AdditionalContentRoot : public ContentObject_Base
{
public:
    explicit ContentObject_AdditionalContentRoot (const ContentTypeRegistry& registry);

    bool canHandleFile (const juce::File& fileOrFolder) const override;
    ResourcePath getResourcePath (const juce::File& parentLocation, const juce::ValueTree& node) const override;
    juce::String rename (juce::ValueTree& node, const juce::String& newName) override;
    juce::String deleteFromDisk (juce::ValueTree& node) override;
    juce::ValueTree createNodeFromFile (const juce::File& fileOrFolder) const override;
    juce::String scanFolder (juce::ValueTree& node, const juce::File& folder, bool recursive,
                             const ScanShouldCancel& shouldCancel, const ScanProgress& progress) const override;
};

/** The folder's direct entries that are files or folders (a link counts as what it leads to),
    hidden ones left out, in the file system's order, with what the listing told of each. */
std::vector<data::FileNames::TypedEntry> listVisibleTypedEntries (const juce::File& folder, int whatToFind,
                                                                  const juce::String& pattern = "*");

/** The files of listVisibleTypedEntries. */
juce::Array<juce::File> listVisibleEntries (const juce::File& folder, int whatToFind, const juce::String& pattern = "*");
} // namespace model
