/*
 * Keeps the nodes of watched folders in step with whether the folder is there now. Watching a
 * folder and a change of the mounted volumes both end in updateFolderNode, which compares the
 * node's exists flag with the disk. A folder that appeared is queued with the builder, whose
 * callback fills the node; one that vanished has its node emptied at once.
 */
#include "AdditionalContentMountDetector.h"

#include "data/BackgroundJob.h"
#include "model/content/ContentDatabase.h"
#include "model/content/ContentDatabaseBuilder.h"
#include "model/content/ContentObject.h"

namespace model
{
namespace
{
bool isPresent (const juce::String& path)
{
    return path.isNotEmpty() && juce::File::isAbsolutePath (path) && juce::File (path).exists();
}
} // namespace

void moveContentInto (juce::ValueTree& node, juce::ValueTree& delivered)
{
    // Moved, not copied: the framework's copy of a delivered folder of 200,000 items made every
    // node again on the message thread, and the builder's listing names the delivered nodes.
    node.removeAllChildren (nullptr);
    node.copyPropertiesFrom (delivered, nullptr);
    // The vector holds references to the children, so they outlive their removal from the
    // delivered node; a ValueTree child has to leave its old parent before it is added to another.
    std::vector<juce::ValueTree> children (delivered.begin(), delivered.end());
    delivered.removeAllChildren (nullptr);
    for (auto& child : children)
        node.appendChild (child, nullptr);
}

AdditionalContentMountDetector::AdditionalContentMountDetector (ContentDatabaseBuilder& builderToUse)
    : builder (builderToUse)
{
    data::assertMessageThread();
}

AdditionalContentMountDetector::~AdditionalContentMountDetector() = default;

void AdditionalContentMountDetector::watchFolderNode (const juce::String& folderPath, juce::ValueTree node)
{
    auto& nodes = watchList[folderPath];
    nodes.push_back (node);
    updateFolderNode (folderPath, nodes.back(), isPresent (folderPath));
}

void AdditionalContentMountDetector::clearWatchList()
{
    watchList.clear();
}

void AdditionalContentMountDetector::mountedVolumeListChanged()
{
    for (auto& [path, nodes] : watchList)
    {
        const auto present = isPresent (path);
        for (auto& node : nodes)
            updateFolderNode (path, node, present);
    }
}

void AdditionalContentMountDetector::updateFolderNode (const juce::String& folderPath, juce::ValueTree& node, bool present)
{
    // A missing flag counts as false, so a new node for an absent folder is left alone, and a
    // second volume change with the folder still there queues no second read.
    if (static_cast<bool> (node.getProperty (ids::content::exists, false)) == present)
        return;

    if (present)
    {
        // The callbacks fill the node they were given; it stays alive as long as they do.
        auto fill = [node, filler = folderFiller] (juce::ValueTree& delivered, ContentListing& listing) mutable
        {
            if (filler != nullptr)
                return filler (node, delivered, listing);

            moveContentInto (node, delivered);
        };

        const auto database = juce::File (folderPath).getChildFile (getPortableContentDatabaseName());
        if (database.existsAsFile())
            builder.queueLoadDatabase (database.getFullPathName(), fill, [] (juce::Result&, bool) {});
        else
            builder.queueScanFolder (folderPath, fill, [] (juce::Result&) {});
    }
    else
    {
        node.removeAllChildren (nullptr);
    }

    // The flag turns true once the read is queued, not when it ends;
    // BrowserModel::fillListedContent checks it to drop content whose folder vanished meanwhile.
    node.setProperty (ids::content::exists, present, nullptr);
}
} // namespace model
