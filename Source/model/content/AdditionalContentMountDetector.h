#pragma once

#include "platform/MountedVolumes.h"

#include <juce_data_structures/juce_data_structures.h>

#include <functional>
#include <map>
#include <vector>

namespace model
{
class ContentDatabaseBuilder;
struct ContentListing;

/** Follows the volumes of additional content folders: when a watched folder appears, its
    node is filled from the folder's portable database (or a scan); when it vanishes, the
    node is emptied. Message thread only. */
class AdditionalContentMountDetector : public platform::MountedVolumeListChangeDetector
{
public:
    explicit AdditionalContentMountDetector (ContentDatabaseBuilder& builder);
    ~AdditionalContentMountDetector() override;

    /** Puts what a read or scan delivered into the watched node, with the listing the
        builder made of it; called on the message thread, possibly after this detector is gone. */
    using FolderFiller = std::function<void (juce::ValueTree& node, juce::ValueTree& delivered, ContentListing& listing)>;

    /** Without one, the delivered children are moved into the node as they are. */
    void setFolderFiller (FolderFiller filler) { folderFiller = std::move (filler); }

    void watchFolderNode (const juce::String& folderPath, juce::ValueTree node);
    void clearWatchList();
    void mountedVolumeListChanged() override;

    size_t getNumWatchedPaths() const noexcept { return watchList.size(); }

private:
    void updateFolderNode (const juce::String& folderPath, juce::ValueTree& node, bool present);

    ContentDatabaseBuilder& builder;
    FolderFiller folderFiller;
    std::map<juce::String, std::vector<juce::ValueTree>> watchList;
};

/** Gives the node the properties and children of a delivered node, which is left empty. */
void moveContentInto (juce::ValueTree& node, juce::ValueTree& delivered);
} // namespace model
