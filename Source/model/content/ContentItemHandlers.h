#pragma once

#include "model/content/ContentObject.h"

namespace model
{
class ContentItemReader;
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
    bool canHandleListedEntry (const juce::File& fileOrFolder, bool isFolder) const override;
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
    bool canHandleListedEntry (const juce::File& fileOrFolder, bool isFolder) const override;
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
    bool canHandleListedEntry (const juce::File& fileOrFolder, bool isFolder) const override;
    ResourcePath getResourcePath (const juce::File& parentLocation, const juce::ValueTree& node) const override;
    std::vector<juce::File> collectDiskFiles (const juce::ValueTree& node) const override;
    bool isEmbeddedChild (const juce::ValueTree& child) const override;
    juce::String rename (juce::ValueTree& node, const juce::String& newName) override;
    juce::String deleteFromDisk (juce::ValueTree& node) override;
    juce::ValueTree createNodeFromFile (const juce::File& fileOrFolder) const override;

    /** With a reader, the loop's kits and sequences are read by it; else through their model objects. */
    juce::ValueTree createNodeFromLoopFile (const juce::File& file, ContentItemReader* reader = nullptr) const;
    juce::ValueTree createNodeFromLoopFolder (const juce::File& folder) const;
};

/** Makes the same nodes of kit, sequence and loop files as their handlers, but reads the few
    values a node shows straight from the stored trees, through the same guarded parsers,
    checks and upgrades, without making the kits' and sequences' model objects: a build reads
    thousands of files, and making those objects (each value taking the framework's global
    string-pool lock) was nearly all of its time and kept more threads from helping. A
    reader keeps one model object of each type to ask for defaults, limits and upgrades, and
    the names of the trees it read, so each thread needs a reader of its own. */
class ContentItemReader
{
public:
    ContentItemReader();
    ~ContentItemReader();

    ContentItemReader (const ContentItemReader&) = delete;
    ContentItemReader& operator= (const ContentItemReader&) = delete;

    /** What handler.createNodeFromFile (file) gives. */
    juce::ValueTree createNodeFromFile (const ContentObject_Base& handler, const juce::File& file);

    juce::ValueTree readDrumKitFile (const juce::File& fileOrFolder);
    juce::ValueTree readSequenceFile (const juce::File& file);
    juce::ValueTree readDrumKitFromPack (PackFile& pack, const juce::String& keyPrefix);
    juce::ValueTree readSequenceFromPack (PackFile& pack, const juce::String& keyPrefix);

private:
    struct Prototypes;

    juce::ValueTree makeDrumKitNode (const juce::ValueTree& preset, bool packed, const juce::String& kitFilePath,
                                     const std::function<juce::String (const juce::String&)>& locateSample);
    juce::ValueTree makeSequenceNode (const juce::ValueTree& data, const juce::String& fallbackName, bool packed);

    std::unique_ptr<Prototypes> prototypes;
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
