#pragma once

#include "model/content/ContentObject.h"

namespace model
{
/** "PacksInstalledRoot": the folder "Packs Installed" of the content folder, shown as "Expansions". */
class ContentObject_PackInstalledRoot : public ContentObject_Base
{
public:
    explicit ContentObject_PackInstalledRoot (const ContentTypeRegistry& registry);

    bool canHandleFile (const juce::File& fileOrFolder) const override;
    ResourcePath getResourcePath (const juce::File& parentLocation, const juce::ValueTree& node) const override;
    juce::String rename (juce::ValueTree& node, const juce::String& newName) override;
    juce::String deleteFromDisk (juce::ValueTree& node) override;
    juce::ValueTree createNodeFromFile (const juce::File& fileOrFolder) const override;
    juce::String scanFolder (juce::ValueTree& node, const juce::File& folder, bool recursive,
                             const ScanShouldCancel& shouldCancel, const ScanProgress& progress) const override;
};

/** "Expansion": one installed expansion folder, its content tree read from "tes_index.dat"
    and its "metadata" from "meta.tesx". */
class ContentObject_Expansion : public ContentObject_Base
{
public:
    explicit ContentObject_Expansion (const ContentTypeRegistry& registry);

    bool canHandleFile (const juce::File& fileOrFolder) const override;
    ResourcePath getResourcePath (const juce::File& parentLocation, const juce::ValueTree& node) const override;
    juce::String rename (juce::ValueTree& node, const juce::String& newName) override;
    juce::String deleteFromDisk (juce::ValueTree& node) override;
    juce::ValueTree createNodeFromFile (const juce::File& fileOrFolder) const override;
};

/** "Pack": an installed pack of the older generation, described by "tes_pack.meta". Not
    registered: its trees are read and turned into "Expansion" nodes. */
class ContentObject_Pack : public ContentObject_Base
{
public:
    explicit ContentObject_Pack (const ContentTypeRegistry& registry);

    bool canHandleFile (const juce::File& fileOrFolder) const override;
    ResourcePath getResourcePath (const juce::File& parentLocation, const juce::ValueTree& node) const override;
    juce::String rename (juce::ValueTree& node, const juce::String& newName) override;
    juce::String deleteFromDisk (juce::ValueTree& node) override;
    juce::ValueTree createNodeFromFile (const juce::File& fileOrFolder) const override;

    /** Checks a "Pack" tree and upgrades it in place to the current data version. */
    juce::String upgradePackData (juce::ValueTree& pack) const;
};

/** A new "Expansion" node whose "metadata" describes the pack; the pack is not changed and
    its content children are not carried over. */
juce::String convertPackToExpansion (const juce::ValueTree& pack, juce::ValueTree& expansion);

/** Copies "id" and "name" from the metadata; fails when it has no id. */
juce::String applyExpansionIdentity (const juce::ValueTree& metadata, juce::ValueTree& expansion);

/** The metadata's "version", 0 when there is none. */
int getExpansionMetadataVersion (const juce::ValueTree& metadata);

/** The expansion id of one of the older built-in packs, or an empty text. */
juce::String lookUpBuiltInPackId (const juce::String& uuid);
} // namespace model
