#pragma once

#include "platform/MountedVolumes.h"

#include <juce_data_structures/juce_data_structures.h>

#include <map>
#include <vector>

namespace model
{
class ContentDatabaseBuilder;

/** Follows the volumes of additional content folders: when a watched folder appears, its
    node is filled from the folder's portable database (or a scan); when it vanishes, the
    node is emptied. Message thread only. */
class AdditionalContentMountDetector : public platform::MountedVolumeListChangeDetector
{
public:
    explicit AdditionalContentMountDetector (ContentDatabaseBuilder& builder);
    ~AdditionalContentMountDetector() override;

    void watchFolderNode (const juce::String& folderPath, juce::ValueTree node);
    void clearWatchList();
    void mountedVolumeListChanged() override;

    size_t getNumWatchedPaths() const noexcept { return watchList.size(); }

private:
    void updateFolderNode (const juce::String& folderPath, juce::ValueTree& node, bool present);

    ContentDatabaseBuilder& builder;
    std::map<juce::String, std::vector<juce::ValueTree>> watchList;
};
} // namespace model
