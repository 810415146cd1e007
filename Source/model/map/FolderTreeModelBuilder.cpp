/*
 * Turns a map's sample paths into a tree of folder items with checkboxes and sample counts, and
 * reads the user's choice back from it. copyMapFolders() first copies the roots and file names out
 * of the map, so buildTree() works on plain data alone. FolderNode objects index the folders by
 * name during the build, while their ValueTree items form the result. Sorting comes last, once all
 * items exist. getCheckedFolderHashes() and getFolderOfItem() later need nothing but the item
 * properties.
 */
#include "FolderTreeModelBuilder.h"

#include "model/analysis/LibraryData.h"
#include "model/map/FolderTreeTicks.h"
#include "model/map/LibraryElement.h"
#include "model/map/Map.h"
#include "model/map/MapIds.h"

namespace model
{
namespace
{
// Both separator styles give one hash, so "C:\Kits" and "C:/Kits" count as the same folder. Letter
// case still matters.
juce::int64 hashOfFolder (const juce::String& path)
{
    return path.replaceCharacter ('\\', '/').hashCode64();
}

// A path without a separator is returned whole; one that ends in a separator gives an empty name.
juce::String lastPartOf (const juce::String& path)
{
    const auto separator = path.lastIndexOfChar (juce::File::getSeparatorChar());
    return separator < 0 ? path : path.substring (separator + 1);
}

juce::String folderOfEntry (const analysis::LibraryData& data, const analysis::LibraryData::PathEntry& entry)
{
    switch (entry.type)
    {
        case analysis::LibraryData::absoluteFolder:
            // juce::File expects an absolute path, so anything else becomes an empty string, which
            // copyMapFolders() leaves out of the roots.
            return juce::File::isAbsolutePath (entry.path) ? juce::File (entry.path).getFullPathName() : juce::String();
        case analysis::LibraryData::relativeFolder:
            return data.getFolderPathOfRelativeEntry (entry).getFullPathName();
        case analysis::LibraryData::cloudFolder:
            return data.getFolderPathOfPackEntry (entry).getFullPathName();
        default:
            return {};
    }
}

struct FolderItemComparator
{
    int compareElements (const juce::ValueTree& a, const juce::ValueTree& b) const
    {
        return FolderTreeModelBuilder::compareFolderItems (a, b);
    }
};

// A ValueTree is a handle to shared data, so sorting this by-value copy reorders the caller's
// tree. Items with equal names may change places.
void sortChildren (juce::ValueTree tree)
{
    if (tree.getNumChildren() >= 2)
    {
        FolderItemComparator comparator;
        tree.sort (comparator, nullptr, false);
    }

    for (auto child : tree)
        sortChildren (child);
}

// An unchecked item ends the descent: its subfolders are neither collected nor counted, whatever
// their own state. A checked root with one unchecked folder holding three subfolders gives one
// hash and an unchecked count of 1.
void collectChecked (const juce::ValueTree& item, FolderTreeModelBuilder::CheckedFolders& result, int& unchecked)
{
    if (! static_cast<bool> (item.getProperty (ids::folderTree::isChecked, false)))
    {
        ++unchecked;
        return;
    }

    // The property holds a signed 64-bit number; the cast to unsigned keeps the same bits.
    result.hashes.insert (static_cast<juce::uint64> (static_cast<juce::int64> (item.getProperty (ids::folderTree::folderHash, 0))));

    for (const auto& child : item)
        collectChecked (child, result, unchecked);
}
} // namespace

juce::ValueTree FolderTreeModelBuilder::makeItem (const juce::String& path, bool isRoot)
{
    juce::ValueTree item (ids::folderTree::itemType);

    // Only roots carry their full path. getFolderOfItem() relies on this to know where to stop
    // climbing.
    if (isRoot)
        item.setProperty (ids::folderTree::rootFolder, path, nullptr);

    item.setProperty (ids::folderTree::subFolder, lastPartOf (path), nullptr);
    item.setProperty (ids::folderTree::folderHash, hashOfFolder (path), nullptr);
    item.setProperty (ids::folderTree::isChecked, true, nullptr);
    item.setProperty (ids::folderTree::allParentsChecked, true, nullptr);
    item.setProperty (ids::folderTree::mixedState, false, nullptr);
    item.setProperty (ids::folderTree::openState, false, nullptr);
    return item;
}

juce::Result FolderTreeModelBuilder::copyMapFolders (Map& map, MapFolders& folders)
{
    const auto* element = map.getLibraryElement();

    if (element == nullptr)
        return juce::Result::fail ("No map is open.");

    const auto* data = element->getLibraryData();

    if (data == nullptr)
        return juce::Result::fail ("Invalid or corrupt Map.");

    // Reset only after both checks, so a failed call leaves the caller's folders untouched.
    folders = {};
    for (const auto& [id, entry] : data->pathEntries)
        if (const auto folder = folderOfEntry (*data, entry); folder.isNotEmpty())
            folders.roots.emplace_back (id, folder);

    folders.files.reserve (data->records.size());
    for (const auto& sample : data->records)
        folders.files.emplace_back (sample.path_id, sample.file_name);

    return juce::Result::ok();
}

juce::ValueTree FolderTreeModelBuilder::buildTree (const MapFolders& folders)
{
    juce::ValueTree tree (ids::folderTree::rootType);
    // Finds a sample's root by its path id. Each node's item is a handle to the one already in the
    // tree, so later changes to it show there.
    std::unordered_map<int, std::unique_ptr<FolderNode>> roots;

    for (const auto& [id, folder] : folders.roots)
    {
        auto item = makeItem (folder, true);
        tree.appendChild (item, nullptr);

        auto node = std::make_unique<FolderNode>();
        node->item = item;
        node->path = folder;
        roots[id] = std::move (node);
    }

    for (const auto& [pathId, name] : folders.files)
    {
        const auto root = roots.find (pathId);

        // Samples whose path entry gave no usable folder are skipped and counted nowhere.
        if (root == roots.end())
            continue;

        auto fileName = juce::String::fromUTF8 (name.c_str());

        // Names with this prefix separate their parts with bars: "PACK|Kit|Drums|kick.wav" becomes
        // "Kit/Drums/kick.wav" and is then split like the others.
        if (fileName.startsWith ("PACK|"))
            fileName = fileName.fromFirstOccurrenceOf ("PACK|", false, false).replaceCharacter ('|', '/');

        juce::StringArray parts;
        if (fileName.isNotEmpty())
            parts.addTokens (fileName, "/", "");

        // Drops the file name, so "Drums/Kicks/a.wav" leaves Drums and Kicks. A file directly in
        // the root leaves no parts and counts for the root alone.
        parts.remove (parts.size() - 1);
        addSubFolders (*root->second, parts, 0);
        ++root->second->sampleCount;
    }

    for (const auto& [id, node] : roots)
        node->item.setProperty (ids::folderTree::sampleCount, node->sampleCount, nullptr);

    sortChildren (tree);
    return tree;
}

// On failure the tree is left as it was and only the error text is set; on success the text is
// emptied.
void FolderTreeModelBuilder::buildFromMap (juce::String& errorText, Map& map, juce::ValueTree& tree)
{
    MapFolders folders;
    errorText = copyMapFolders (map, folders).getErrorMessage();
    if (errorText.isEmpty())
        tree = buildTree (folders);
}

// Walks one file's folders downwards, creating those not met before. Each folder on the way counts
// the file, so counts include subfolders: "Drums/Kicks/a.wav" and "Drums/b.wav" give Drums 2 and
// Kicks 1.
void FolderTreeModelBuilder::addSubFolders (FolderNode& node, const juce::StringArray& parts, int first)
{
    if (first >= parts.size())
        return;

    const auto& part = parts[first];
    // Looking up an unknown name inserts a null pointer, which the test below takes as the sign of
    // a new folder.
    auto& child = node.children[part];

    if (child == nullptr)
    {
        child = std::make_unique<FolderNode>();
        child->path = juce::File (node.path).getChildFile (part).getFullPathName();
        child->item = makeItem (child->path, false);
        node.item.appendChild (child->item, nullptr);
    }

    ++child->sampleCount;
    addSubFolders (*child, parts, first + 1);
    child->item.setProperty (ids::folderTree::sampleCount, child->sampleCount, nullptr);
}

// The top node is only a container and its own state is not looked at. A tree without roots yields
// no hashes and counts as all checked.
FolderTreeModelBuilder::CheckedFolders FolderTreeModelBuilder::getCheckedFolderHashes (const juce::ValueTree& root)
{
    CheckedFolders result;
    int unchecked = 0;

    for (const auto& child : root)
        collectChecked (child, result, unchecked);

    result.allChecked = unchecked == 0;
    return result;
}

// Rebuilds the path by climbing to the nearest item with a full path, then adding one name per
// level on the way back. An item cut off from its root yields an empty File, and that result
// passes down through every level.
juce::File FolderTreeModelBuilder::getFolderOfItem (const juce::ValueTree& item)
{
    const auto rootFolder = item.getProperty (ids::folderTree::rootFolder).toString();

    if (rootFolder.isNotEmpty())
        return juce::File::isAbsolutePath (rootFolder) ? juce::File (rootFolder) : juce::File();

    const auto parent = item.getParent();
    const auto subFolder = item.getProperty (ids::folderTree::subFolder).toString();

    if (! parent.isValid() || subFolder.isEmpty())
        return {};

    const auto parentFolder = getFolderOfItem (parent);
    return parentFolder == juce::File() ? juce::File() : parentFolder.getChildFile (subFolder);
}

// Natural order without regard to case: "Kick 2" comes before "kick 10".
int FolderTreeModelBuilder::compareFolderItems (const juce::ValueTree& a, const juce::ValueTree& b)
{
    return a.getProperty (ids::folderTree::subFolder)
        .toString()
        .compareNatural (b.getProperty (ids::folderTree::subFolder).toString(), false);
}
} // namespace model
