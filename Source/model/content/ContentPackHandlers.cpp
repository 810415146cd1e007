/*
 * Reads installed packs from disk into content nodes and turns the pack format into the expansion
 * format. An expansion folder holds either an index with a separate metadata file or a single pack
 * metadata file, and ContentObject_Expansion accepts both. For the second kind,
 * convertPackToExpansion has upgradePackData work on a copy and builds the metadata from the
 * result; the pack's own children are then moved under the new node. Id and name belong to the
 * metadata, and applyExpansionIdentity copies them to the node. The node also keeps its folder's
 * name, from which its path is resolved.
 */
#include "ContentPackHandlers.h"

#include "data/CompactTree.h"
#include "data/InputGuard.h"
#include "model/content/ContentFolderHandlers.h"
#include "model/content/ContentObject.h"

namespace model
{
namespace
{
const char* const packMetaFileName = "tes_pack.meta";
// An unversioned pack is stamped with the first value once its sample names are repaired; the
// second is set when its fields have been converted.
constexpr int packVersionFirst = 20210719;
constexpr int packVersionCurrent = 20221004;

juce::ValueTree item (std::initializer_list<juce::NamedValueSet::NamedValue> properties)
{
    return juce::ValueTree (ids::content::itemType, properties);
}

/** First-generation packs stored whole paths as sample names; only the file's own name stays. */
void repairSampleName (juce::ValueTree& sample)
{
    // A sample without a name stays without one, rather than getting an empty property.
    if (! sample.hasProperty (ids::content::name))
        return;

    const ResourcePath location (sample[ids::content::name].toString());
    juce::String name = sample[ids::content::name].toString();

    // For a file path the backslashes are turned first, so one search finds the last separator of
    // either style: "Drums\Kick.wav" becomes "Kick.wav", and a name without a separator stays
    // whole. A pack entry carries the name in its third field; with fewer fields the name becomes
    // empty.
    if (location.getKind() == ResourcePath::filePath)
        name = name.replaceCharacter ('\\', '/').fromLastOccurrenceOf ("/", false, false);
    else if (location.getKind() == ResourcePath::packEntry)
        name = location.getNumFields() >= 3 ? location.getField (2) : juce::String();

    sample.setProperty (ids::content::name, name, nullptr);
}

// Samples may sit at any depth, so every other node is searched further. The children of a sample
// are not visited.
void repairSampleNames (juce::ValueTree& node)
{
    for (auto child : node)
    {
        if (child.hasType (ids::content::sampleType))
            repairSampleName (child);
        else
            repairSampleNames (child);
    }
}

// An unreadable file and unreadable data both give an invalid tree, and the error text is dropped,
// so callers only need to test isValid. The same size limit guards the reading and the decoding.
juce::ValueTree readTreeFile (const juce::File& file)
{
    juce::MemoryBlock bytes;
    juce::String error;
    if (! data::InputGuard::readFile (file, data::inputLimits::contentDatabase, bytes, error))
        return {};

    return data::InputGuard::readValueTree (bytes, data::inputLimits::contentDatabase, error);
}
} // namespace

ContentObject_PackInstalledRoot::ContentObject_PackInstalledRoot (const ContentTypeRegistry& registry)
    : ContentObject_Base (registry, ids::content::packsInstalledRootType)
{
}

// No entry on disk is ever taken for this root, so a scan cannot create a second one inside the
// tree. The handler is found by its type name instead.
bool ContentObject_PackInstalledRoot::canHandleFile (const juce::File&) const
{
    return false;
}

// The folder name is fixed and the node is ignored, because the node's name, "Expansions", differs
// from the folder on disk.
ResourcePath ContentObject_PackInstalledRoot::getResourcePath (const juce::File& parentLocation, const juce::ValueTree&) const
{
    return ResourcePath (parentLocation.getChildFile ("Packs Installed").getFullPathName());
}

juce::String ContentObject_PackInstalledRoot::rename (juce::ValueTree&, const juce::String&)
{
    return "Not supported";
}

juce::String ContentObject_PackInstalledRoot::deleteFromDisk (juce::ValueTree&)
{
    return "Not supported";
}

juce::ValueTree ContentObject_PackInstalledRoot::createNodeFromFile (const juce::File&) const
{
    return juce::ValueTree (ids::content::packsInstalledRootType, { { ids::content::name, "Expansions" } });
}

juce::String ContentObject_PackInstalledRoot::scanFolder (juce::ValueTree& node, const juce::File& folder, bool recursive,
                                                          const ScanShouldCancel& shouldCancel,
                                                          const ScanProgress& progress) const
{
    // The packs root is scanned just like a plain folder. The temporary handler shares this
    // registry, so the same handlers are asked for the entries below.
    return ContentObject_Folder (getRegistry()).scanFolder (node, folder, recursive, shouldCancel, progress);
}

ContentObject_Expansion::ContentObject_Expansion (const ContentTypeRegistry& registry)
    : ContentObject_Base (registry, ids::content::expansionType)
{
}

// Two layouts count as an expansion: the index together with its metadata file, or the pack
// metadata file alone. An index without its metadata file is not enough.
bool ContentObject_Expansion::canHandleFile (const juce::File& folder) const
{
    return folder.isDirectory()
           && ((folder.getChildFile ("meta.tesx").existsAsFile() && folder.getChildFile ("tes_index.dat").existsAsFile())
               || folder.getChildFile (packMetaFileName).existsAsFile());
}

// Uses the folder name that createNodeFromFile stored, not the displayed name, as the two may
// differ. childLocation gives an empty location when the stored text is not a single path
// component.
ResourcePath ContentObject_Expansion::getResourcePath (const juce::File& parentLocation, const juce::ValueTree& node) const
{
    return childLocation (parentLocation, node[ids::content::folder].toString());
}

juce::String ContentObject_Expansion::rename (juce::ValueTree&, const juce::String&)
{
    return "@todo";
}

juce::String ContentObject_Expansion::deleteFromDisk (juce::ValueTree& node)
{
    return getRegistry().deleteFolderFromDisk (node);
}

juce::ValueTree ContentObject_Expansion::createNodeFromFile (const juce::File& folder) const
{
    if (! folder.isDirectory())
        return {};

    juce::ValueTree node;
    const auto index = folder.getChildFile ("tes_index.dat");
    const auto meta = folder.getChildFile ("meta.tesx");

    // When a folder holds both layouts, the index is used and the pack metadata file is not read.
    if (index.existsAsFile() && meta.existsAsFile())
    {
        node = readTreeFile (index);
        if (! node.isValid())
            return {};

        // The index may carry its own copy of the metadata. It is removed so that the separate
        // file is the one source and lookups by type do not find the old copy first.
        if (auto stale = node.getChildWithName (ids::content::metadataType); stale.isValid())
            node.removeChild (stale, nullptr);

        const auto metadata = readTreeFile (meta);
        if (! metadata.isValid())
            return {};

        node.appendChild (metadata, nullptr);
        applyExpansionIdentity (metadata, node);
    }
    else
    {
        auto pack = readTreeFile (folder.getChildFile (packMetaFileName));
        if (! pack.isValid() || convertPackToExpansion (pack, node).isNotEmpty())
            return {};

        // The conversion builds only the metadata, so the pack's content is moved over here. A
        // child has to leave its old parent before it joins a new one. Taking index 0 each time
        // keeps the order and ends the loop when the pack is empty.
        while (pack.getNumChildren() > 0)
        {
            auto child = pack.getChild (0);
            pack.removeChild (0, nullptr);
            node.appendChild (child, nullptr);
        }
    }

    // The index file can hold a tree of any type, so the type is checked before the node is handed
    // out.
    if (! node.hasType (ids::content::expansionType))
        return {};

    // Set last and from the real folder, so it replaces any folder name stored in the file;
    // getResourcePath depends on it.
    node.setProperty (ids::content::folder, folder.getFileName(), nullptr);
    return node;
}

//==============================================================================
ContentObject_Pack::ContentObject_Pack (const ContentTypeRegistry& registry)
    : ContentObject_Base (registry, ids::content::packType)
{
}

bool ContentObject_Pack::canHandleFile (const juce::File& folder) const
{
    return folder.isDirectory() && folder.getChildFile (packMetaFileName).existsAsFile();
}

ResourcePath ContentObject_Pack::getResourcePath (const juce::File& parentLocation, const juce::ValueTree& node) const
{
    return childLocation (parentLocation, node[ids::content::folder].toString());
}

juce::String ContentObject_Pack::rename (juce::ValueTree&, const juce::String&)
{
    return "@todo";
}

juce::String ContentObject_Pack::deleteFromDisk (juce::ValueTree& node)
{
    return getRegistry().deleteFolderFromDisk (node);
}

// Unlike ContentObject_Expansion, this keeps the node a pack and upgrades it in place. A failed
// upgrade gives an invalid tree, so a half-changed pack is not returned.
juce::ValueTree ContentObject_Pack::createNodeFromFile (const juce::File& folder) const
{
    if (! folder.isDirectory())
        return {};

    auto pack = readTreeFile (folder.getChildFile (packMetaFileName));
    if (! pack.isValid())
        return {};

    pack.setProperty (ids::content::folder, folder.getFileName(), nullptr);
    return upgradePackData (pack).isEmpty() ? pack : juce::ValueTree();
}

// Changes the given tree as it goes, so an error can leave some properties already set. Callers
// should drop the tree on error or pass in a copy, as convertPackToExpansion does.
juce::String ContentObject_Pack::upgradePackData (juce::ValueTree& pack) const
{
    if (! pack.isValid())
        return "Corrupt Pack data.";

    if (! pack.hasType (ids::content::packType))
        return "Data is not a Pack.";

    pack.setProperty (ids::content::downloadable, false, nullptr);

    // Turns a comma-separated text into a list: "House, Techno,,house" becomes House and Techno.
    // Trimming comes before the search for duplicates, as " Techno" and "Techno" would otherwise
    // both stay. Genres that are already a list are not touched.
    if (const auto genres = pack[ids::content::genres]; genres.isString())
    {
        auto parts = juce::StringArray::fromTokens (genres.toString(), ",", "");
        parts.trim();
        parts.removeDuplicates (true);
        parts.removeEmptyStrings();
        juce::Array<juce::var> list;
        for (const auto& part : parts)
            list.add (part);
        pack.setProperty (ids::content::genres, list, nullptr);
    }

    auto version = data::InputGuard::storedInt (pack[ids::content::version], 0);
    if (version > packVersionFirst)
        return "This Pack requires a newer version of Quarn to use it.";

    // An unversioned pack goes through both steps: after this one it carries the first version and
    // runs on into the conversion below.
    if (version == 0)
    {
        repairSampleNames (pack);
        pack.setProperty (ids::content::version, packVersionFirst, nullptr);
        version = packVersionFirst;
    }

    if (version != packVersionFirst)
        return {};

    // Read as 64 bits because the size may exceed an int, and narrowed only after the division:
    // 3221225472 becomes 3072. The division rounds down, so anything below 1048576 becomes 0.
    const auto size = static_cast<juce::int64> (pack[ids::content::size]);
    pack.removeProperty (ids::content::size, nullptr);
    pack.setProperty (ids::content::sizeMb, static_cast<int> (size / 1048576), nullptr);
    pack.removeProperty (ids::content::imageDetails, nullptr);

    // The pointer refers to data owned by the thumbnail property, so the copy has to be made
    // before that property is removed.
    if (const auto* thumbnail = pack[ids::content::thumbnail].getBinaryData(); thumbnail != nullptr)
    {
        pack.setProperty (ids::content::imageData, *thumbnail, nullptr);
        pack.removeProperty (ids::content::thumbnail, nullptr);
    }

    pack.setProperty (ids::content::imageId, pack[ids::content::uuid].toString(), nullptr);
    pack.setProperty (ids::content::version, packVersionCurrent, nullptr);
    return {};
}

// Builds an expansion node that holds only metadata, and leaves moving the pack's children to the
// caller. The given pack is not changed, and the expansion is assigned only at the end, so on an
// error it keeps its former value.
juce::String convertPackToExpansion (const juce::ValueTree& pack, juce::ValueTree& expansion)
{
    // The upgrade repairs the names of the pack's kits' samples: a loaded pack may not have made them yet.
    auto copy = pack.createCopy();
    data::compact_tree::readAllDeferredChildren (copy);
    // An empty registry is enough, since upgradePackData does not use it. The handler keeps a
    // pointer to it, and both temporaries last until the end of this expression.
    if (const auto error = ContentObject_Pack (ContentTypeRegistry()).upgradePackData (copy); error.isNotEmpty())
        return "Pack failed schema update: " + error;

    juce::ValueTree metadata (ids::content::metadataType);
    metadata.setProperty (ids::content::name, copy[ids::content::name].toString(), nullptr);

    // Packs listed in the built-in table get their fixed id; for others the uuid itself becomes
    // the id.
    const auto uuid = copy[ids::content::uuid].toString();
    const auto builtIn = uuid.isNotEmpty() ? lookUpBuiltInPackId (uuid) : juce::String();
    metadata.setProperty (ids::content::id, builtIn.isNotEmpty() ? builtIn : uuid, nullptr);

    if (const auto author = copy[ids::content::author].toString(); author.isNotEmpty())
        metadata.appendChild (
            juce::ValueTree (ids::content::author, {}, { item ({ { ids::content::name, author }, { ids::content::id, "" } }) }),
            nullptr);

    // The genres node is added even when it stays empty, whereas author and image nodes appear
    // only when the pack has them.
    juce::ValueTree genres (ids::content::genres);
    if (const auto* list = copy[ids::content::genres].getArray(); list != nullptr)
        for (const auto& genre : *list)
            if (genre.toString().isNotEmpty())
                genres.appendChild (item ({ { ids::content::value, genre.toString() } }), nullptr);
    metadata.appendChild (genres, nullptr);

    // The same number stands in the version history entry below, so the current version has its
    // matching entry; change both together.
    metadata.setProperty (ids::content::version, 10000, nullptr);

    if (const auto* image = copy[ids::content::imageData].getBinaryData(); image != nullptr)
        metadata.appendChild (juce::ValueTree (ids::content::imagesType, {},
                                               { juce::ValueTree (ids::content::imageType, { { ids::content::key, "thumbnail" },
                                                                                             { ids::content::data, *image } }) }),
                              nullptr);

    metadata.appendChild (juce::ValueTree (ids::content::versionHistoryType, {},
                                           { item ({ { ids::content::version, 10000 },
                                                     { ids::content::timestamp, -1 },
                                                     { ids::content::description, "Initial version." } }) }),
                          nullptr);

    juce::ValueTree node (ids::content::expansionType);
    node.appendChild (metadata, nullptr);
    applyExpansionIdentity (metadata, node);
    expansion = node;
    return {};
}

// An empty id returns before anything is set, so the expansion keeps its former id and name.
juce::String applyExpansionIdentity (const juce::ValueTree& metadata, juce::ValueTree& expansion)
{
    const auto id = metadata[ids::content::id].toString();
    if (id.isEmpty())
        return "Expansion metadata is missing the ID property.";

    expansion.setProperty (ids::content::id, id, nullptr);
    expansion.setProperty (ids::content::name, metadata[ids::content::name].toString(), nullptr);
    return {};
}

// Gives 0 for a tree of another type and for a version that falls back to -1; a stored -1 is
// treated alike.
int getExpansionMetadataVersion (const juce::ValueTree& metadata)
{
    if (! metadata.hasType (ids::content::metadataType))
        return 0;

    const auto version = data::InputGuard::storedInt (metadata[ids::content::version], -1);
    return version == -1 ? 0 : version;
}

// The match is exact and case-sensitive, so the uuid has to be written as in the table, in lower
// case without dashes. An empty result means that the pack is not listed.
juce::String lookUpBuiltInPackId (const juce::String& uuid)
{
    static const std::map<juce::String, juce::String> table {
        { "3f2a9c1e8b7d4e6fa0c5b2d19e8f7a61", "TESSARIN_CORE_KIT" },
        { "8c4e1b2a7f9d40e3b6a5c2d1e0f9a8b7", "TESSARIN_TECHNO_ESSENTIALS" },
        { "1a2b3c4d5e6f47089a0b1c2d3e4f5a6b", "TESSARIN_HOUSE_GROOVES" },
        { "9e8d7c6b5a4f43e2a1b0c9d8e7f6a5b4", "TESSARIN_LOFI_TEXTURES" },
        { "5b6c7d8e9f0a41b2c3d4e5f6a7b8c9d0", "TESSARIN_TRAP_DRUMS" },
        { "0f1e2d3c4b5a49687f6e5d4c3b2a1908", "TESSARIN_ACOUSTIC_KITS" },
        { "7a8b9c0d1e2f43a4b5c6d7e8f9a0b1c2", "TESSARIN_ELECTRO_PERCUSSION" },
        { "2c3d4e5f6a7b48c9d0e1f2a3b4c5d6e7", "TESSARIN_BREAKBEATS" },
        { "6d7e8f9a0b1c42d3e4f5a6b7c8d9e0f1", "TESSARIN_MINIMAL_TOOLS" },
        { "4e5f6a7b8c9d40e1f2a3b4c5d6e7f8a9", "TESSARIN_DEEP_HOUSE" },
    };

    const auto found = table.find (uuid);
    return found != table.end() ? found->second : juce::String();
}
} // namespace model
