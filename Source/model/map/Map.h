#pragma once

#include "data/DataGroup.h"
#include "model/content/EmbeddedContentInstaller.h"

#include <juce_graphics/juce_graphics.h>

#include <memory>
#include <vector>

namespace analysis
{
struct LibrarySample;
}

namespace network
{
class DownloadManager_FileList;
}

namespace model
{
class LibraryElement;
class MapFilterModel;
class MapListModel;
class Sample;

/** One point of the open map. Its position in the map's points is its filter record index,
    which is also its sample's index in the analysed data. */
struct MapPoint
{
    juce::uint64 sampleIndex = 0;
    float x = 0.0f, y = 0.0f;
    juce::uint32 colour = 0xFFFF0000u;
    bool visible = true;
    juce::BigInteger key;
    juce::uint64 filterRecordIndex = 0;
};

/** The Z-order key of a cell: bit 2j is bit j of the x cell, bit 2j + 1 bit j of the y cell. */
juce::BigInteger makeCellKey (int keyLevel, int xCell, int yCell);

/** The map that is open, a child of the Application: the map display's view values and,
    while a map file is open, its element with the analysed data, from which it builds the
    points, their key index and the filter model. Message thread only. */
class Map : public data::DataGroup
{
public:
    static constexpr const char* typeName = "Map";
    static constexpr int schemaVersion = 2021030200;
    static constexpr float mapSize = 1000.0f;
    static constexpr int keyLevel = 5;
    static constexpr juce::uint32 noPointColour = 0xFFFF0000u;

    /** The display modes, as "map_mode" holds them. */
    enum Mode : int
    {
        earthMode = 0, ///< a grid of cells, one sample to a cell
        galaxyMode = 1, ///< every sample as a dot
        listMode = 2 ///< the list in place of the map display
    };

    /** The mode a stored "map_mode" stands for; a value no mode has reads as the earth. */
    static Mode modeOf (const juce::var& stored) noexcept
    {
        const auto mode = static_cast<int> (stored);
        return mode >= earthMode && mode <= listMode ? static_cast<Mode> (mode) : earthMode;
    }

    Map();
    ~Map() override;

    juce::String getDescription() const override;

    /** Takes the element; when it holds analysed data, builds a new filter model, the points
        and the key index, and drops the list model. Null changes nothing. */
    void setLibraryElement (std::unique_ptr<LibraryElement> element);

    /** Unloads the element's data (saving it when changed) and lets the element go. */
    void closeLibrary();

    LibraryElement* getLibraryElement() const noexcept { return element.get(); }

    /** The analysed sample of the point; null for anything out of range or nothing loaded. */
    const analysis::LibrarySample* getLibrarySample (int pointIndex) const;

    juce::uint32 getPointColour (int pointIndex) const;
    void setPointVisible (int pointIndex, bool visible);

    /** Refreshes the position, colour and key of the point of that sample after its record
        changed; null when no point has that sample. */
    MapPoint* updatePointFromSample (const analysis::LibrarySample* record, juce::uint64 sampleIndex);

    static void computePointKey (MapPoint& point, const analysis::LibrarySample& record, int level);

    /** True when the pad sample is one of this map's analysed samples: the data is loaded and
        the sample's library id is this map's. */
    bool containsSample (const Sample& sample) const;

    /** Loads a map sample into a pad sample through PadAssignment, keeping the pad's gain;
        the pad's engine plays it once loaded and its views flash. */
    void assignSampleToDrum (Sample& sample, const analysis::LibrarySample& record, int mapSampleIndex,
                             const void* sender) const;

    const std::vector<MapPoint>& getPoints() const noexcept { return points; }
    const std::vector<MapPoint*>& getKeyIndex() const noexcept { return keyIndex; }
    MapFilterModel* getFilterModel() const noexcept { return filterModel.get(); }
    MapListModel* getListModel() const noexcept { return listModel.get(); }

    /** The map panel keeps its list model here, replacing (and deleting) any earlier one. */
    void setListModel (std::unique_ptr<MapListModel> model);

    /** Fetches the full-quality file of every cloud sample that is not in its "_Samples"
        folder yet. Ignored while a download runs; sets "cloud_download_progress" to 1 when
        nothing is missing. */
    void downloadHighQualitySamples();
    void cancelHighQualityDownload();
    /** The map's "_Samples" folder holds at least as many complete files as the map has
        samples (one fewer for the built-in map, which ships one without a cloud file). */
    bool areHighQualitySamplesDownloaded() const;
    /** Copies the liked samples into an existing folder, replacing files of the same name. */
    void exportSampleFiles (const juce::File& destinationFolder);
    /** Copies every sample into "<map name>_<category>" below the folder, keeping existing files. */
    void exportSamplesByCategory (const juce::File& destinationFolder);
    void setCloudDownloadProgress (float progress);

    /** The base name of the map file that ships inside the plug-in. */
    static constexpr const char* builtInMapFileName = embeddedMapFileName;

    /** Ask the map views to show the sample of this library index. */
    data::CallbackList<int> onLocateSample;
    /** The library samples whose rating, category or visibility changed. */
    data::CallbackList<std::vector<juce::uint64>&> onSamplesChanged;

    data::DataValue dataViewX;
    data::DataValue dataViewY;
    data::DataValue dataViewZoom;
    data::DataValue showWeightsOnMap;
    data::DataValue showCategoryColours;
    data::DataValue library;
    data::DataValue libraryFirstDisplay;
    data::DataValue hasPerformedInitialZoom;
    data::DataValue triggerOnHover;
    data::DataValue isCloudMap;
    data::DataValue cloudDownloadProgress;
    data::DataValue loadingState;
    data::DataValue mapMode;
    data::DataValue mapFiltersShowHide;

private:
    juce::uint32 computePointColour (const analysis::LibrarySample&) const;
    void buildPoints();

    std::vector<MapPoint> points;
    std::vector<MapPoint*> keyIndex;
    std::unique_ptr<MapListModel> listModel;
    std::unique_ptr<MapFilterModel> filterModel;
    std::unique_ptr<LibraryElement> element;
    std::unique_ptr<network::DownloadManager_FileList> downloadManager;
    juce::Colour colours[3];
};
} // namespace model
