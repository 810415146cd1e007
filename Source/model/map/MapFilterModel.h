#pragma once

#include "data/CallbackList.h"
#include "data/DataValue.h"

#include <algorithm>
#include <memory>
#include <typeindex>
#include <unordered_map>
#include <unordered_set>
#include <vector>

namespace analysis
{
struct LibrarySample;
}

namespace model
{
class Map;

/** Which samples of the open map are shown: one record per analysed sample with what the
    filters test, the filters (all must pass), and the results. Calls itself (the change
    list) after every evaluation that may change the results. Message thread only. */
class MapFilterModel
{
public:
    /** What the filters test of one sample. Record i always describes sample i: a sample
        whose location cannot be resolved keeps a record that no evaluation lets pass. */
    struct SampleRecord
    {
        juce::uint64 sampleIndex = 0;
        juce::String fileName;
        juce::String folder;
        juce::uint64 folderHash = 0;
        juce::String categoryName;
        int category = 14;
        bool favourite = false;
        bool filteredOut = false;
        bool resolved = false;
        /** Lower-case copies, so that a text search compares without folding case each time. */
        juce::String fileNameLower;
        juce::String folderLower;
    };

    struct CategoryCount
    {
        int total = 0;
        int visible = 0;
    };

    class Filter_Base
    {
    public:
        virtual ~Filter_Base() = default;
        virtual bool passes (const SampleRecord&) const = 0;
    };

    explicit MapFilterModel (Map& map);
    ~MapFilterModel();

    /** Fills the record's fields from the sample and its location text; false when the
        location cannot be resolved (the record then never passes). */
    static bool buildSampleRecord (const analysis::LibrarySample& sample, juce::uint64 index,
                                   const juce::String& location, SampleRecord& record);

    /** Runs every filter over every record and publishes the results. */
    void updateFilteredSamples();

    template <typename T>
    void addFilter (std::unique_ptr<T> filter, const void* sender)
    {
        if (filter == nullptr)
            return;

        callFilterActiveList (typeid (T), true, sender);
        filters.push_back (std::move (filter));
        updateFilteredSamples();
    }

    /** Removes every filter of class T; true when one was removed. */
    template <typename T>
    bool removeFilters (bool updateNow, const void* sender)
    {
        return removeFiltersIf (typeid (T), [] (const Filter_Base& f) { return dynamic_cast<const T*> (&f) != nullptr; },
                                updateNow, sender);
    }

    void clearAllFilters();

    /** Called with true when a filter of class T is added, with false when filters of class T
        are removed or all are cleared. */
    template <typename T>
    void addFilterCallback (data::CallbackHandles& handles, std::function<void (bool)> callback, const void* owner)
    {
        getFilterActiveList (typeid (T)).addToHandleList (handles, std::move (callback), owner);
    }

    bool hasFilters() const noexcept { return ! filters.empty(); }

    /** True while the list holds a filter of class T (or derived from it). */
    template <typename T>
    bool hasFilterOfType() const
    {
        return std::any_of (filters.begin(), filters.end(), [] (const auto& f) { return dynamic_cast<const T*> (f.get()) != nullptr; });
    }
    Map* getMap() const noexcept { return &map; }

    /** Builds the folder tree of the map's samples (model::FolderTreeModelBuilder) beside the
        message thread, since a large map has thousands of folders, and hands the requester a
        tree of its own on the message thread. The request lasts as long as the handle it adds
        to handles: clearing them ends it, and the build stops once nobody waits for it. A
        request made while a build runs waits for that build. Gives false, starting nothing,
        when the map has no folders to give (no map file open, or a broken one). */
    bool buildFolderTree (data::CallbackHandles& handles, std::function<void (juce::ValueTree)> onBuilt);
    bool isBuildingFolderTree() const noexcept;

    const std::vector<SampleRecord>& getRecords() const noexcept { return records; }
    const std::unordered_map<int, CategoryCount>& getCategoryCounts() const noexcept { return categoryCounts; }

    /** Called after every evaluation that may have changed the results. */
    data::CallbackList<> onFilterChanged;

    data::DataValue totalSampleCount;
    data::DataValue filteredSampleCount;
    data::DataValue filterActive;

private:
    bool passesAll (const SampleRecord&) const;
    void handleSamplesChanged (const std::vector<juce::uint64>& indices);
    bool removeFiltersIf (std::type_index type, const std::function<bool (const Filter_Base&)>& isOfType,
                          bool updateNow, const void* sender);
    data::CallbackList<bool>& getFilterActiveList (std::type_index type);
    void callFilterActiveList (std::type_index type, bool active, const void* sender);

    Map& map;
    std::unordered_map<int, CategoryCount> categoryCounts;
    std::vector<SampleRecord> records;
    std::vector<std::unique_ptr<Filter_Base>> filters;
    std::unordered_map<std::type_index, std::unique_ptr<data::CallbackList<bool>>> filterActiveLists;
    data::CallbackHandles handles;
    const char ownerToken = 0;
    class FolderTreeBuild;
    /** Last, so that its build is cancelled before anything its delivery would touch goes. */
    std::unique_ptr<FolderTreeBuild> folderTreeBuild;

    JUCE_DECLARE_NON_COPYABLE (MapFilterModel)
};

namespace filter
{
/** Passes samples whose category number is set in the allowed set. */
class Filter_Category : public MapFilterModel::Filter_Base
{
public:
    explicit Filter_Category (juce::BigInteger allowedCategories) : allowed (std::move (allowedCategories)) {}
    bool passes (const MapFilterModel::SampleRecord&) const override;

private:
    juce::BigInteger allowed;
};

/** Passes liked samples. */
class Filter_Favorites : public MapFilterModel::Filter_Base
{
public:
    bool passes (const MapFilterModel::SampleRecord&) const override;
};

/** Passes samples whose file name (mode 0), folder (1) or either (2) contains the text, ignoring case. */
class Filter_TextSearch : public MapFilterModel::Filter_Base
{
public:
    Filter_TextSearch (juce::String searchText, int searchMode) : text (searchText.toLowerCase()), mode (searchMode) {}
    bool passes (const MapFilterModel::SampleRecord&) const override;

private:
    juce::String text;
    int mode;
};

/** Passes samples whose folder hash is in the set. */
class Filter_Folder : public MapFilterModel::Filter_Base
{
public:
    explicit Filter_Folder (std::unordered_set<juce::uint64> folderHashes) : hashes (std::move (folderHashes)) {}
    bool passes (const MapFilterModel::SampleRecord&) const override;

private:
    std::unordered_set<juce::uint64> hashes;
};
} // namespace filter
} // namespace model
