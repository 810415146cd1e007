#pragma once

#include "model/content/ContentObject.h"

namespace model
{
class DrumKit;
class PackFile;
class SequenceClip;

/** "DrumKit": a ".qdkp" kit file, a first-generation kit folder holding a ".qkd" file, or a
    kit packed inside a loop file. Its "Sample" children live inside its file. */
class ContentObject_DrumKit : public ContentObject_Base
{
public:
    explicit ContentObject_DrumKit (const ContentTypeRegistry& registry);

    bool canHandleFile (const juce::File& fileOrFolder) const override;
    ResourcePath getResourcePath (const juce::File& parentLocation, const juce::ValueTree& node) const override;
    std::vector<juce::File> collectDiskFiles (const juce::ValueTree& node) const override;
    bool isEmbeddedChild (const juce::ValueTree& child) const override;
    juce::String rename (juce::ValueTree& node, const juce::String& newName) override;
    juce::String deleteFromDisk (juce::ValueTree& node) override;
    juce::ValueTree createNodeFromFile (const juce::File& fileOrFolder) const override;

    static juce::var makeDragDescription (const juce::ValueTree& node, const ContentTypeRegistry& registry);
};

/** "Sequence": a ".qnd" sequence file, or a sequence packed inside a loop file. Its
    "SequenceChannel" children carry a preview of each channel's steps. */
class ContentObject_Sequence : public ContentObject_Base
{
public:
    explicit ContentObject_Sequence (const ContentTypeRegistry& registry);

    bool canHandleFile (const juce::File& fileOrFolder) const override;
    ResourcePath getResourcePath (const juce::File& parentLocation, const juce::ValueTree& node) const override;
    std::vector<juce::File> collectDiskFiles (const juce::ValueTree& node) const override;
    bool isEmbeddedChild (const juce::ValueTree& child) const override;
    juce::String rename (juce::ValueTree& node, const juce::String& newName) override;
    juce::String deleteFromDisk (juce::ValueTree& node) override;
    juce::ValueTree createNodeFromFile (const juce::File& fileOrFolder) const override;

    static juce::var makeDragDescription (const juce::ValueTree& node, const ContentTypeRegistry& registry);
};

/** "Loop": a self-contained ".flx" loop file holding kits and sequences, or a read-only
    first-generation loop folder. */
class ContentObject_Loop : public ContentObject_Base
{
public:
    explicit ContentObject_Loop (const ContentTypeRegistry& registry);

    bool canHandleFile (const juce::File& fileOrFolder) const override;
    ResourcePath getResourcePath (const juce::File& parentLocation, const juce::ValueTree& node) const override;
    std::vector<juce::File> collectDiskFiles (const juce::ValueTree& node) const override;
    bool isEmbeddedChild (const juce::ValueTree& child) const override;
    juce::String rename (juce::ValueTree& node, const juce::String& newName) override;
    juce::String deleteFromDisk (juce::ValueTree& node) override;
    juce::ValueTree createNodeFromFile (const juce::File& fileOrFolder) const override;

    juce::ValueTree createNodeFromLoopFile (const juce::File& file) const;
    juce::ValueTree createNodeFromLoopFolder (const juce::File& folder) const;
};

/** The "DrumKit" node of loaded kit data: a "Sample" child per pad whose sample lies inside the
    kit's file, named by its path there. */
juce::ValueTree makeDrumKitContentNode (const DrumKit& kit, bool packed, const juce::String& kitFilePath);
juce::ValueTree makeSequenceContentNode (SequenceClip& clip, bool packed);
juce::ValueTree makeSequenceContentNodeFromPack (PackFile& pack, const juce::String& keyPrefix);
juce::ValueTree makeDrumKitContentNodeFromPack (PackFile& pack, const juce::String& keyPrefix);

/** The metadata file of a first-generation loop folder: the loop's name + ".flx_meta". */
juce::File getLegacyLoopMetaFile (const juce::File& loopFolder);
} // namespace model
