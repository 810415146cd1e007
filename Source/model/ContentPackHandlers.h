#pragma once

#include "model/ContentObject.h"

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
} // namespace model
