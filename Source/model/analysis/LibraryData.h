#pragma once

#include <juce_core/juce_core.h>

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace model
{
class MapWrite;
}

namespace analysis
{

/** "qnmap2": the extension of map files. */
juce::String getMapFileExtension();

/** One analysed sample of a map. */
struct LibrarySample
{
    /** The values of analysis_state. */
    enum AnalysisState : int
    {
        notAnalysed = 0,
        analysisFailed = 1,
        analysed = 2
    };

    /** The values of rating. */
    enum Rating : int
    {
        noRating = 0,
        likedRating = 1,
        dislikedRating = 2
    };

    int id = -1;                 ///< its Samples row, -1 while it has none
    std::string file_name;       ///< relative to its path entry; a pack or cloud reference for those
    int path_id = -1;
    std::string category;
    std::vector<double> dna;
    int analysis_state = notAnalysed; ///< an AnalysisState; not stored
    int sample_type = -1;        ///< not stored
    float tsne_x = -1.0f, tsne_y = -1.0f;
    float colour_x = 0.0f, colour_y = 0.0f;
    int rating = noRating; ///< a Rating; only "liked" is stored
    float preference = 1000.0f;  ///< not stored
    bool show_on_map = true;
    bool modified = false;       ///< changed since last written to the map file
};

/** One result of the nearest-sample search. record points into the data's records and is
    valid only while those are not changed. */
struct SampleNeighbour
{
    const LibrarySample* record = nullptr;
    int index = -1;
    double distance = 0.0;
};

/** Euclidean distance of two feature vectors; the largest double when their lengths differ
    or a is empty. */
double dnaDistance (const std::vector<double>& a, const std::vector<double>& b);

/** Places a sample among its neighbours: nearer neighbours weigh more, the farthest nothing.
    Empty on success. */
juce::String computeWeightedNeighbourPosition (const std::vector<SampleNeighbour>& neighbours,
                                               float (&position)[2], float (&colour)[2]);

/** One map's analysed samples in memory, with its folders, labels and analysis stage.
    Not locked: its owner lets one thread at a time use it. */
class LibraryData
{
public:
    /** Path entry types in memory; the map file stores cloud folders and "other" swapped. */
    enum PathType : int
    {
        noPath = 0,
        absoluteFolder = 1,
        relativeFolder = 2,
        otherFolder = 3,
        cloudFolder = 4
    };

    struct PathEntry
    {
        int type = noPath;
        juce::String path;
    };

    struct CategoryLabel
    {
        int sample_count = 0;
        float position_x = 0.0f, position_y = 0.0f;
    };

    [[nodiscard]] static juce::Result loadFromMapFile (const juce::File& file, std::unique_ptr<LibraryData>& data, bool loadDna);

    /** Writes the data in one transaction: on any failure the file keeps what it held before.
        A background writer passes its hold on the file: withdrawn, the file is not opened, or
        the transaction given up at the next record. */
    [[nodiscard]] static juce::Result saveToMapFile (const juce::File& file, LibraryData& data, bool modifiedOnly,
                                                     model::MapWrite* write = nullptr);

    /** Centres the layout, turns its longer side horizontal, derives the colour coordinates,
        rebuilds the category member lists and, when asked or missing, the labels. It cannot fail. */
    static void tidyUpLayout (LibraryData& data, bool rebuildLabels,
                              const std::function<void (float, const juce::String&)>& progress);

    juce::String setSampleRating (size_t index, bool liked, bool& changed);
    juce::String clearRatings (std::vector<int>* changedIndices);

    juce::File getFolderPathOfRelativeEntry (const PathEntry&) const;

    /** A root folder as the map's folder list holds it: relative roots name folders beside the
        map file (so that a map travels with its samples), absolute ones stand as they are. */
    static PathEntry makeRootEntry (const juce::String& root);

    /** The folder a root names on this machine: relative roots resolved against the map file's
        folder (empty while the data has no map file), absolute ones unchanged. */
    juce::String resolveRootFolder (const juce::String& root) const;
    juce::File getFolderPathOfPackEntry (const PathEntry&) const;
    bool hasCloudPathEntries() const;

    void removeSampleFromCategory (const std::string& category, int index);

    /** The k records nearest to the query, nearest first, equal distances in record order.
        Skips the records whose id is excludedId; -1, the id of every record not yet stored,
        skips nothing, so unsaved samples are never left out. */
    std::vector<SampleNeighbour> findNearestSamples (const std::vector<double>& query, unsigned k, int excludedId) const;

    /** The same search skipping the record at excludedIndex (none for -1). */
    std::vector<SampleNeighbour> findNearestSamplesExcludingIndex (const std::vector<double>& query, unsigned k,
                                                                   int excludedIndex) const;

    /** Corrects one sample's category: its probabilities, its category list and its place
        among similar samples. Nothing changes unless all of that succeeds. Empty on success. */
    juce::String changeSampleCategory (int index, const std::string& categoryKey);

    int getAnalysisStage() const noexcept { return analysisStage; }
    void setAnalysisStage (int stage) noexcept { analysisStage = stage; }

    const juce::File& getMapFile() const noexcept { return mapFile; }
    void setMapFile (const juce::File& file) { mapFile = file; }

    /** The record's sample reference; empty or unusable for a malformed one. */
    juce::String getSampleFilePath (const LibrarySample&) const;

    /** The one table between the stored path types and those in memory, both ways. */
    static int translatePathType (int type) noexcept;

    /** The colour of map coordinates as stored: lower-case ARGB hexadecimal without leading zeros. */
    static std::string getColourText (float colourX, float colourY);

    std::vector<LibrarySample> records;
    std::map<int, PathEntry> pathEntries;
    std::map<std::string, CategoryLabel> categoryLabels;
    std::map<std::string, std::vector<int>> categoryMembers;

private:
    int analysisStage = 0;
    juce::File mapFile;
};
} // namespace analysis
