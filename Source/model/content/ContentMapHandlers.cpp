/*
 * Builds the sample map branch of the content tree. The root handler takes the map and folder
 * handlers from the registry and passes them to a recursive scan, which adds map files and the
 * folders that contain them as nodes. A map file becomes a node only if its uuid can be read, by a
 * function installed from outside. So setMapLibraryFileReader has to run before a scan, unless a
 * ScopedMapFileReader is alive; with neither, no map nodes appear.
 */
#include "ContentMapHandlers.h"

#include "model/content/ContentFolderHandlers.h"
#include "platform/GuardedSetting.h"

namespace model
{
namespace
{
const juce::String mapExtension ("qnmap2");
const juce::String samplesSuffix ("_Samples");

platform::GuardedSetting<MapFileReader>& mapReaderOverride()
{
    static platform::GuardedSetting<MapFileReader> setting;
    return setting;
}

// Kept apart from the override, so the end of a scoped override can't disturb the lasting reader.
platform::GuardedSetting<MapFileReader>& mapLibraryReader()
{
    static platform::GuardedSetting<MapFileReader> setting;
    return setting;
}

struct MapsScan
{
    const ContentObject_QuarnSampleMap& maps;
    const ContentObject_Folder& folders;
    const ScanShouldCancel& shouldCancel;

    bool cancelled() const { return shouldCancel != nullptr && shouldCancel(); }

    // Returns empty text when finished. Cancelling leaves the children added so far in place,
    // unsorted at this level.
    juce::String scan (juce::ValueTree& node, const juce::File& folder) const
    {
        for (const auto& file : listVisibleEntries (folder, juce::File::findFiles, "*." + mapExtension))
        {
            if (maps.canHandleFile (file))
                if (auto child = maps.createNodeFromFile (file); child.isValid())
                    node.appendChild (child, nullptr);

            if (cancelled())
                return "Canceled";
        }

        for (const auto& subfolder : listVisibleEntries (folder, juce::File::findDirectories))
        {
            if (auto child = folders.createNodeFromFile (subfolder); child.isValid())
            {
                // The child is filled before it is attached, so folders without maps drop out from
                // the bottom up: if A holds only B and B holds no map, B is dropped and A is then
                // empty too. The returned text is not used; cancelled() is asked again below.
                scan (child, subfolder);
                if (child.getNumChildren() > 0)
                    node.appendChild (child, nullptr);
            }

            if (cancelled())
                return "Canceled";
        }

        struct Order
        {
            static int compareElements (const juce::ValueTree& a, const juce::ValueTree& b)
            {
                return compareContentNodes (a, b);
            }
        } order;
        // Sorts only this level, as subfolders sorted theirs in their own scan; true keeps equal
        // entries in their existing order.
        node.sort (order, nullptr, true);
        return {};
    }
};
} // namespace

juce::String readMapFileUuid (const juce::File& mapFile, juce::String& uuid)
{
    uuid = {};

    // An override wins over the library reader. The local copy keeps the chosen function alive
    // even if the setting is exchanged during the call.
    if (const auto reader = mapReaderOverride().get())
        return reader (mapFile, uuid);

    if (const auto reader = mapLibraryReader().get())
        return reader (mapFile, uuid);

    return "No map file reader";
}

void setMapLibraryFileReader (MapFileReader reader)
{
    mapLibraryReader().exchange (std::move (reader));
}

// Holds the replaced reader for the destructor. Nested instances must end in reverse order of
// creation, or the wrong reader is put back.
ScopedMapFileReader::ScopedMapFileReader (MapFileReader reader) : previous (mapReaderOverride().exchange (std::move (reader)))
{
}

ScopedMapFileReader::~ScopedMapFileReader()
{
    mapReaderOverride().exchange (previous);
}

ContentObject_MapsRoot::ContentObject_MapsRoot (const ContentTypeRegistry& registry)
    : ContentObject_Base (registry, ids::content::mapsRootType)
{
}

bool ContentObject_MapsRoot::canHandleFile (const juce::File& fileOrFolder) const
{
    return fileOrFolder.isDirectory() && fileOrFolder.getFileName() == getMapsFolderName()
           && fileOrFolder.getParentDirectory().getFileName() == "TessarinContent";
}

ResourcePath ContentObject_MapsRoot::getResourcePath (const juce::File& parentLocation, const juce::ValueTree&) const
{
    return ResourcePath (parentLocation.getChildFile (getMapsFolderName()).getFullPathName());
}

juce::String ContentObject_MapsRoot::rename (juce::ValueTree&, const juce::String&)
{
    return "Invalid action";
}

juce::String ContentObject_MapsRoot::deleteFromDisk (juce::ValueTree&)
{
    return "Invalid action";
}

// Accepts any directory; the check on folder and parent names is made only by canHandleFile.
juce::ValueTree ContentObject_MapsRoot::createNodeFromFile (const juce::File& fileOrFolder) const
{
    if (! fileOrFolder.isDirectory())
        return {};

    return juce::ValueTree (ids::content::mapsRootType, { { ids::content::name, "Quarn Maps" } });
}

juce::String ContentObject_MapsRoot::scanFolder (juce::ValueTree& node, const juce::File& folder, bool,
                                                 const ScanShouldCancel& shouldCancel, const ScanProgress&) const
{
    const auto* maps = getRegistry().getContentObjectOfClass<ContentObject_QuarnSampleMap>();
    const auto* folders = getRegistry().getContentObjectOfClass<ContentObject_Folder>();

    // Without both handlers no nodes can be built; the empty text reports this as success with no
    // children.
    if (maps == nullptr || folders == nullptr)
        return {};

    return MapsScan { *maps, *folders, shouldCancel }.scan (node, folder);
}

ContentObject_QuarnSampleMap::ContentObject_QuarnSampleMap (const ContentTypeRegistry& registry)
    : ContentObject_Base (registry, ids::content::mapType)
{
}

bool ContentObject_QuarnSampleMap::canHandleFile (const juce::File& fileOrFolder) const
{
    if (fileOrFolder.existsAsFile())
        return fileOrFolder.getFileExtension().toLowerCase() == "." + mapExtension;

    if (! fileOrFolder.isDirectory())
        return false;

    const auto name = fileOrFolder.getFileName();
    if (! name.endsWith (samplesSuffix))
        return false;

    // "Piano_Samples" gives "Piano", so the folder is accepted only if "Piano.qnmap2" lies beside
    // it. The last occurrence is cut: "A_Samples_Samples" belongs to "A_Samples".
    const auto mapName = name.substring (0, name.lastIndexOf (samplesSuffix));
    return fileOrFolder.getSiblingFile (mapName + "." + mapExtension).existsAsFile();
}

ResourcePath ContentObject_QuarnSampleMap::getResourcePath (const juce::File& parentLocation,
                                                            const juce::ValueTree& node) const
{
    const auto name = node[ids::content::name].toString();
    if (name.isEmpty())
        return {};

    return childLocation (parentLocation, name + "." + mapExtension);
}

juce::String ContentObject_QuarnSampleMap::rename (juce::ValueTree&, const juce::String&)
{
    return "@todo";
}

juce::String ContentObject_QuarnSampleMap::deleteFromDisk (juce::ValueTree&)
{
    return "@todo";
}

// A samples folder can pass canHandleFile but gets no node here. An unreadable uuid also gives an
// invalid tree, which the scan skips.
juce::ValueTree ContentObject_QuarnSampleMap::createNodeFromFile (const juce::File& fileOrFolder) const
{
    if (fileOrFolder.isDirectory())
        return {};

    juce::String uuid;
    if (readMapFileUuid (fileOrFolder, uuid).isNotEmpty())
        return {};

    return juce::ValueTree (ids::content::mapType, { { ids::content::name, fileOrFolder.getFileNameWithoutExtension() },
                                                     { ids::content::uuid, uuid },
                                                     { ids::content::fileName, fileOrFolder.getFileName() } });
}
} // namespace model
