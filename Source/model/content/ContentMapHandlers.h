#pragma once

#include "model/content/ContentObject.h"

namespace model
{
/** Reads a map file's identifier; an error text when the file is no readable map. */
using MapFileReader = std::function<juce::String (const juce::File& mapFile, juce::String& uuid)>;

/** The reader the map nodes use: the uuid of the map file's stored model, read by the reader
    the map library handed over (see setMapLibraryFileReader). */
juce::String readMapFileUuid (const juce::File& mapFile, juce::String& uuid);

/** Map files are the map library's to read: it hands its reader over here as the program
    starts, so that the content tree lists maps without depending on the map code. */
void setMapLibraryFileReader (MapFileReader reader);

/** While alive, map nodes read map files through the given reader (for tests and for the
    map library). */
class ScopedMapFileReader
{
public:
    explicit ScopedMapFileReader (MapFileReader reader);
    ~ScopedMapFileReader();

    ScopedMapFileReader (const ScopedMapFileReader&) = delete;
    ScopedMapFileReader& operator= (const ScopedMapFileReader&) = delete;

private:
    MapFileReader previous;
};

/** "QuarnSampleMapRoot": the maps folder "QuarnMaps" of the content folder. */
class ContentObject_MapsRoot : public ContentObject_Base
{
public:
    explicit ContentObject_MapsRoot (const ContentTypeRegistry& registry);

    bool canHandleFile (const juce::File& fileOrFolder) const override;
    ResourcePath getResourcePath (const juce::File& parentLocation, const juce::ValueTree& node) const override;
    juce::String rename (juce::ValueTree& node, const juce::String& newName) override;
    juce::String deleteFromDisk (juce::ValueTree& node) override;
    juce::ValueTree createNodeFromFile (const juce::File& fileOrFolder) const override;

    /** Always descends; keeps only folders that hold maps somewhere below them. */
    juce::String scanFolder (juce::ValueTree& node, const juce::File& folder, bool recursive,
                             const ScanShouldCancel& shouldCancel, const ScanProgress& progress) const override;
};

/** "QuarnSampleMap": one map file (".qnmap2"); also takes a map's "_Samples" folder, for
    which it makes no node, so that folder stays out of the tree. */
class ContentObject_QuarnSampleMap : public ContentObject_Base
{
public:
    explicit ContentObject_QuarnSampleMap (const ContentTypeRegistry& registry);

    bool canHandleFile (const juce::File& fileOrFolder) const override;
    ResourcePath getResourcePath (const juce::File& parentLocation, const juce::ValueTree& node) const override;
    juce::String rename (juce::ValueTree& node, const juce::String& newName) override;
    juce::String deleteFromDisk (juce::ValueTree& node) override;
    juce::ValueTree createNodeFromFile (const juce::File& fileOrFolder) const override;
};
} // namespace model
