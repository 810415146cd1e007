#pragma once

#include <juce_core/juce_core.h>
#include <juce_data_structures/juce_data_structures.h>

#include <functional>
#include <memory>
#include <unordered_map>
#include <unordered_set>
#include <vector>

namespace model
{
class Map;

/** Builds the folder tree of the open map's samples for the folder filter: a "FolderTreeRoot"
    whose "FolderItem" children are the map's root folders with their sub-folders, sample
    counts, check states and the folder hashes the filter model's records carry. What the
    build needs of the map is copied on the message thread; the build itself runs on any
    thread, as a background job of the view that shows the tree. */
class FolderTreeModelBuilder
{
public:
    struct CheckedFolders
    {
        std::unordered_set<juce::uint64> hashes;
        bool allChecked = true;
    };

    /** The map's root folders by path id, and each sample's path id and file name. */
    struct MapFolders
    {
        std::vector<std::pair<int, juce::String>> roots;
        std::vector<std::pair<int, std::string>> files;
    };

    /** Message thread: copies what a build needs of the open map; else says why not. */
    [[nodiscard]] static juce::Result copyMapFolders (Map& map, MapFolders& folders);

    /** Any thread: the "FolderTreeRoot" of the copied folders, its items all ticked. */
    static juce::ValueTree buildTree (const MapFolders& folders);

    /** Both steps at once: fills tree with a new folder tree of the map; on failure
        errorText says why and tree is left as it was. */
    void buildFromMap (juce::String& errorText, Map& map, juce::ValueTree& tree);

    /** The hashes of the checked items; an unchecked item hides its whole sub-tree. */
    static CheckedFolders getCheckedFolderHashes (const juce::ValueTree& root);

    /** The folder on disk an item stands for; an empty file when it cannot tell. */
    static juce::File getFolderOfItem (const juce::ValueTree& item);

    /** Natural, case-insensitive order of the items' folder names. */
    static int compareFolderItems (const juce::ValueTree& a, const juce::ValueTree& b);

private:
    struct FolderNode
    {
        juce::ValueTree item;
        juce::String path;
        int sampleCount = 0;
        std::unordered_map<juce::String, std::unique_ptr<FolderNode>> children;
    };

    static void addSubFolders (FolderNode& node, const juce::StringArray& parts, int first);
    static juce::ValueTree makeItem (const juce::String& path, bool isRoot);
};
} // namespace model
