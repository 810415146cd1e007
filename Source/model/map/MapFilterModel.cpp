/*
 * Keeps one record per sample of the loaded map and works out which samples the current filters
 * let through. The constructor fills the records from the analysed data; after that, a change of
 * filters recounts everything, while a change of samples rebuilds only the records named. Both
 * routes update the observable counts before telling listeners that the filter result changed.
 * Records and analysed samples share their index, and the code relies on that throughout. The
 * folder tree is built apart from this, in a background job that several requesters can share.
 */
#include "MapFilterModel.h"

#include "model/analysis/LibraryData.h"
#include "data/BackgroundJob.h"
#include "model/DrumCategory.h"
#include "model/map/FolderTreeModelBuilder.h"
#include "model/map/LibraryElement.h"
#include "model/map/Map.h"
#include "model/map/MapIds.h"
#include "model/ResourcePath.h"

namespace model
{
namespace
{
// Null both when no map is open and when its element has no data loaded, so callers need one test
// only.
const analysis::LibraryData* getLoadedData (const Map& map)
{
    const auto* element = map.getLibraryElement();
    return element != nullptr ? element->getLibraryData() : nullptr;
}

// "Kits/Snares/a.wav" gives the folder "Kits/Snares" and the file "a.wav". Without a slash the
// folder is left untouched, so the record should be a fresh one.
void splitAtLastSlash (const juce::String& path, MapFilterModel::SampleRecord& record)
{
    const auto slash = path.lastIndexOfChar ('/');

    if (slash < 0)
    {
        record.fileName = path;
        return;
    }

    record.folder = path.substring (0, slash);
    record.fileName = path.substring (slash + 1);
}

// Accepts a leading slash or backslash, or a drive such as "C:/Maps". An empty path fails, which
// is how a sample without a local file is recognised.
bool isAbsoluteAfterConversion (const juce::String& path)
{
    return path.startsWithChar ('\\') || path.startsWithChar ('/') || (path.length() > 1 && path[1] == ':');
}
} // namespace

/** The folder tree's build and the requests waiting for it, each alive while its handle is. */
class MapFilterModel::FolderTreeBuild final : public data::CallbackOwner
{
public:
    using Callback = std::function<void (juce::ValueTree)>;

    // The handles belong to the requesters and may outlive this object, so each is detached before
    // it goes.
    ~FolderTreeBuild() override
    {
        for (auto& request : requests)
            detach (*request.first);
    }

    bool isRunning() const noexcept { return job.isRunning(); }

    // The first request starts the job; later ones join it while it runs and get the same result.
    // On false no handle was added and the callback will not be called.
    bool request (Map& map, data::CallbackHandles& handles, Callback onBuilt)
    {
        if (! job.isRunning())
        {
            // The folders are copied here on the calling thread, as the map must not be read from
            // the job.
            FolderTreeModelBuilder::MapFolders folders;
            if (FolderTreeModelBuilder::copyMapFolders (map, folders).failed())
                return false;

            job.start<juce::ValueTree> (
                [folders = std::make_shared<const FolderTreeModelBuilder::MapFolders> (std::move (folders))] (data::BackgroundJob::Control&)
                { return FolderTreeModelBuilder::buildTree (*folders); },
                [this] (juce::ValueTree built) { deliver (std::move (built)); });
        }

        // The requester owns the handle, while the request list holds only its address to find the
        // entry again.
        auto handle = std::make_unique<data::CallbackHandle> (*this);
        requests.emplace_back (handle.get(), std::move (onBuilt));
        handles.push_back (std::move (handle));
        return true;
    }

    void removeCallback (data::CallbackHandle* handle) override
    {
        requests.erase (std::remove_if (requests.begin(), requests.end(), [handle] (const auto& r) { return r.first == handle; }),
                        requests.end());
        // Only the last requester to leave stops the build; with two waiting, the other still gets
        // its tree.
        if (requests.empty())
            job.cancel();
    }

private:
    void deliver (juce::ValueTree built)
    {
        // Taken first, so that a requester may ask again from its callback.
        const auto answered = std::exchange (requests, {});
        for (const auto& request : answered)
            detach (*request.first);
        // Copies of a ValueTree share their content, so each requester but the last gets a deep
        // copy and the last takes the original. Three requests cost two copies.
        for (size_t i = 0; i < answered.size(); ++i)
            answered[i].second (i + 1 < answered.size() ? built.createCopy() : built);
    }

    std::vector<std::pair<data::CallbackHandle*, Callback>> requests;
    /** Last, so that it is cancelled before the requests its delivery reads go. */
    data::BackgroundJob job { "Map folder tree", data::JobLane::compute };
};

MapFilterModel::MapFilterModel (Map& owner)
    : totalSampleCount (ids::mapFilter::totalSampleCount, 0, 1),
      filteredSampleCount (ids::mapFilter::filteredSampleCount, 0, 1),
      filterActive (ids::mapFilter::filterActive, false, 1),
      map (owner)
{
    if (const auto* data = getLoadedData (map))
    {
        filterActive.setValue (false, &ownerToken);
        records.resize (data->records.size());

        for (size_t i = 0; i < data->records.size(); ++i)
        {
            const auto& sample = data->records[i];
            auto& record = records[i];
            // The record's category must be filled in before the count below looks it up.
            // Unresolved samples count towards their category's total too; the update after the
            // loop takes them out of the visible number.
            record.resolved = buildSampleRecord (sample, i, data->getSampleFilePath (sample), record);
            record.filteredOut = ! record.resolved;

            auto& count = categoryCounts[record.category];
            ++count.total;
            ++count.visible;
        }

        updateFilteredSamples();
    }

    totalSampleCount.setValue (static_cast<int> (records.size()), &ownerToken);
    map.onSamplesChanged.addToHandleList (handles, [this] (std::vector<juce::uint64>& indices) { handleSamplesChanged (indices); },
                                          &ownerToken);
}

// Defined here, where FolderTreeBuild is a complete type, as deleting it through its owning
// pointer requires.
MapFilterModel::~MapFilterModel() = default;

bool MapFilterModel::buildFolderTree (data::CallbackHandles& requesterHandles, std::function<void (juce::ValueTree)> onBuilt)
{
    data::assertMessageThread();
    if (folderTreeBuild == nullptr)
        folderTreeBuild = std::make_unique<FolderTreeBuild>();
    return folderTreeBuild->request (map, requesterHandles, std::move (onBuilt));
}

bool MapFilterModel::isBuildingFolderTree() const noexcept
{
    return folderTreeBuild != nullptr && folderTreeBuild->isRunning();
}

// Returns whether the location yields a usable folder and file name. Some kinds of location leave
// fields unwritten, so the record must come in freshly made.
bool MapFilterModel::buildSampleRecord (const analysis::LibrarySample& sample, juce::uint64 index,
                                        const juce::String& location, SampleRecord& record)
{
    const auto key = juce::String::fromUTF8 (sample.category.c_str());
    record.sampleIndex = index;
    record.categoryName = juce::String::fromUTF8 (getCategoryDisplayName (sample.category, false).c_str());
    record.category = drumCategoryFromName (key);
    record.favourite = sample.rating == analysis::LibrarySample::likedRating;

    const ResourcePath path (location);
    auto resolved = true;

    switch (path.getKind())
    {
        case ResourcePath::filePath:
            splitAtLastSlash (path.getField (0), record);
            break;

        case ResourcePath::packEntry:
            splitAtLastSlash (path.getField (1) + "/" + path.getField (2), record);
            break;

        case ResourcePath::downloadable:
        {
            // Backslashes become slashes so that the split works on Windows paths as well:
            // "C:\Maps\a.wav" gives the folder "C:/Maps".
            const auto local = path.getUrlLocalFile (0).getFullPathName().replaceCharacter ('\\', '/');
            resolved = isAbsoluteAfterConversion (local);

            if (resolved)
                splitAtLastSlash (local, record);
            break;
        }

        case ResourcePath::empty:
            record.folder = "[none]";
            resolved = false;
            break;

        default:
            resolved = false;
            break;
    }

    // Taken from the folder text with its case kept. The folder filter compares only these
    // numbers, so its own set must be hashed from the same spelling.
    if (resolved)
        record.folderHash = static_cast<juce::uint64> (record.folder.hashCode64());

    // Lower-case copies are made once here, so that a text search need not convert every name each
    // time it runs.
    record.fileNameLower = record.fileName.toLowerCase();
    record.folderLower = record.folder.toLowerCase();

    return resolved;
}

// A sample must satisfy every filter. Unresolved samples fail whatever the filters are, an empty
// filter list lets all others through, and a null entry counts as passed.
bool MapFilterModel::passesAll (const SampleRecord& record) const
{
    if (! record.resolved)
        return false;

    return std::all_of (filters.begin(), filters.end(),
                        [&record] (const auto& f) { return f == nullptr || f->passes (record); });
}

void MapFilterModel::updateFilteredSamples()
{
    // Start again from the totals, since the loop below only subtracts: 10 samples with 3 rejected
    // leave 7 visible. Without the reset, a second run would subtract from the 7.
    for (auto& [category, count] : categoryCounts)
        count.visible = count.total;

    int passing = 0;

    for (auto& record : records)
    {
        record.filteredOut = ! passesAll (record);

        if (! record.filteredOut)
            ++passing;
        else if (const auto found = categoryCounts.find (record.category); found != categoryCounts.end())
            --found->second.visible;
    }

    filteredSampleCount.setValue (passing, &ownerToken);
    filterActive.setValue (! filters.empty(), &ownerToken);
    onFilterChanged.call (&ownerToken);
}

void MapFilterModel::handleSamplesChanged (const std::vector<juce::uint64>& indices)
{
    const auto* data = getLoadedData (map);

    if (data == nullptr)
        return;

    // Continues from the last published number, which must therefore agree with the records'
    // filteredOut flags.
    auto running = static_cast<int> (filteredSampleCount.getValue());
    auto changed = false;

    for (const auto index : indices)
    {
        // Every sample has the record of its own index; anything beyond is not ours.
        if (index >= records.size() || index >= data->records.size())
            continue;

        auto& record = records[index];
        const auto& sample = data->records[index];
        // Read before the record is replaced, as the reset on the next line wipes the old flag.
        const auto wasFilteredOut = record.filteredOut;
        record = SampleRecord();
        record.resolved = buildSampleRecord (sample, index, data->getSampleFilePath (sample), record);

        const auto nowFilteredOut = ! passesAll (record);
        record.filteredOut = nowFilteredOut;

        if (nowFilteredOut == wasFilteredOut)
            continue;

        changed = true;
        // One sample dropping out and another coming in takes 40 passing samples to 39 and back to
        // 40; listeners are still told, because the set itself is different.
        const auto delta = nowFilteredOut ? -1 : 1;
        running += delta;

        if (const auto found = categoryCounts.find (record.category); found != categoryCounts.end())
            found->second.visible += delta;
        else if (! nowFilteredOut)
            categoryCounts[record.category] = { 1, 1 };
    }

    if (! changed)
        return;

    filteredSampleCount.setValue (running, &ownerToken);
    onFilterChanged.call (&ownerToken);
}

// Returns whether a filter was removed. With updateNow false the flags and counts keep their old
// state, so the caller has to run the update itself, for instance once after adding a replacement.
bool MapFilterModel::removeFiltersIf (std::type_index type, const std::function<bool (const Filter_Base&)>& isOfType,
                                      bool updateNow, const void* sender)
{
    if (filters.empty())
        return false;

    // Listeners of this type hear "inactive" while its filters are still in the list, and even if
    // none of them turns out to match.
    callFilterActiveList (type, false, sender);

    const auto before = filters.size();
    filters.erase (std::remove_if (filters.begin(), filters.end(),
                                   [&isOfType] (const auto& f) { return f != nullptr && isOfType (*f); }),
                   filters.end());
    const auto removed = filters.size() != before;

    if (updateNow && removed)
        updateFilteredSamples();

    return removed;
}

void MapFilterModel::clearAllFilters()
{
    if (filters.empty())
        return;

    // Tells every type that has a list, whether or not it had a filter set.
    for (auto& [type, list] : filterActiveLists)
        list->call (false, &ownerToken);

    filters.clear();
    updateFilteredSamples();
}

// Creates the list on first use. It is held by pointer, so the returned reference stays valid when
// further types are added.
data::CallbackList<bool>& MapFilterModel::getFilterActiveList (std::type_index type)
{
    auto& list = filterActiveLists[type];

    if (list == nullptr)
        list = std::make_unique<data::CallbackList<bool>>();

    return *list;
}

void MapFilterModel::callFilterActiveList (std::type_index type, bool active, const void* sender)
{
    // Uses find rather than indexing, so a type nobody listens to gets no entry.
    if (const auto found = filterActiveLists.find (type); found != filterActiveLists.end())
        found->second->call (active, sender);
}

namespace filter
{
bool Filter_Category::passes (const MapFilterModel::SampleRecord& record) const
{
    // The range is checked before the bit is read. With bits 0 and 3 set, category 5 fails; with
    // no bit set the highest bit is -1 and nothing passes.
    return record.category >= 0 && record.category <= allowed.getHighestBit() && allowed[record.category];
}

bool Filter_Favorites::passes (const MapFilterModel::SampleRecord& record) const
{
    return record.favourite;
}

bool Filter_TextSearch::passes (const MapFilterModel::SampleRecord& record) const
{
    // The search text has to be lower case already, as it is compared with lower-case copies. An
    // empty text matches everything.
    const auto matches = [this] (const juce::String& lowerCase) { return text.isEmpty() || lowerCase.contains (text); };

    // Mode 0 searches the file name, 1 the folder and 2 either; with another mode nothing passes,
    // even for an empty text.
    if ((mode == 0 || mode == 2) && matches (record.fileNameLower))
        return true;

    return (mode == 1 || mode == 2) && matches (record.folderLower);
}

bool Filter_Folder::passes (const MapFilterModel::SampleRecord& record) const
{
    // An empty set lets nothing through.
    return hashes.count (record.folderHash) > 0;
}
} // namespace filter
} // namespace model
