#pragma once

#include "data/DataGroup.h"
#include "model/ResourcePath.h"

#include <functional>
#include <memory>

namespace analysis
{
class LibraryAnalysisController;
class LibraryData;
} // namespace analysis

namespace model
{
class MapWrite;

/** A new random version-4 uuid as 32 lower-case hexadecimal digits; never one whose first 30
    digits are all zero, which the library browser keeps for its own maps. */
juce::String createUuidText();

/** The local file a plain-path reference names; the empty file for any other kind and for a
    relative or empty path. */
juce::File getLocalFileOfResource (const ResourcePath& reference);

/** One map: its name, acronym and colours, sample folders, analysis options and progress, and
    its uuid. Its value tree is the model a map file stores. It owns the map's analysis
    controller and, while the map's samples are in use, its analysed library data. */
class LibraryElement : public data::DataGroup
{
public:
    static constexpr const char* typeName = "LibraryElement";

    LibraryElement();
    /** Ends the analysis first, then saves changed library data and frees it. */
    ~LibraryElement() override;

    juce::String getDescription() const override;

    void setResourcePath (const ResourcePath& reference) { resourcePath = reference; }
    const ResourcePath& getResourcePath() const noexcept { return resourcePath; }

    /** "file_formats" as a ";"-separated list of "*.ext" patterns. */
    juce::String getFileWildcards() const;

    bool hasLibraryData() const noexcept { return libraryData != nullptr; }
    const analysis::LibraryData* getLibraryData() const noexcept { return libraryData.get(); }
    /** Marks the data changed, so that it is saved later. */
    analysis::LibraryData* getLibraryDataForEditing();
    [[nodiscard]] juce::Result loadLibraryData();
    /** Takes over data analysed elsewhere (tools, tests), replacing any held, as unchanged. */
    void setLibraryData (std::unique_ptr<analysis::LibraryData> data);
    /** Writes the changed samples. */
    [[nodiscard]] juce::Result saveLibraryData();
    /** Saves the data when it was changed (ignoring a failure), then frees it. */
    void unloadLibraryData();
    bool hasUnsavedLibraryData() const noexcept { return libraryDataChanged; }

    void beginAnalysis();
    void stopAnalysis();
    void clearAnalysis();
    void setAnalysisPaused (bool pause);
    analysis::LibraryAnalysisController& getAnalysisController() noexcept { return *analysisController; }

    /** Starts watching the stored values that belong to the map model; clears modelChanged. */
    void watchForModelChanges();
    void markModelChanged() noexcept { modelChanged = true; }
    bool isModelChanged() const noexcept { return modelChanged; }
    /** Forgets that the data was handed out for editing (after it was opened fresh). */
    void clearLibraryDataChanged() noexcept { libraryDataChanged = false; }

    /** Writes the model and the "version" and "uuid" settings into the map file, creating the
        file when there is none; does nothing when the model did not change. A background writer
        passes its hold on the file, and nothing is written once it has been withdrawn. */
    [[nodiscard]] juce::Result saveToMapFile (MapWrite* write = nullptr);

    /** Builds an element from a stored model tree. Null on failure, with the reader's message,
        or with no message when the tree holds something other than an element. */
    static std::unique_ptr<LibraryElement> createFromTree (const juce::ValueTree& tree, juce::String& message);

    /** False when any of the folders (or a folder below one) was created or modified after
        the time, or is missing; true as soon as the stop request answers true. The request
        is asked before every entry below the folders. */
    static bool areFoldersUnchangedSince (juce::int64 referenceMilliseconds, const juce::StringArray& folders,
                                          const juce::StringArray& extensions, const std::function<bool()>& shouldStop);

    data::DataValue colour1, colour2, colour3;
    data::DataValue name;
    data::DataValue acronym;
    data::DataValue path;
    data::DataValue analysisProgress;
    data::DataValue analysisRunning;
    data::DataValue analysisPause;
    data::DataValue analysisProgressMessage;
    data::DataValue shouldReanalyze;
    data::DataValue forceFullReanalyze;
    data::DataValue uuid;
    /** Not part of the group: never found by name, never stored. */
    data::DataValue isLoaded;
    data::DataValue onlyDrums;
    data::DataValue analyzeWithFileHinting;
    data::DataValue analyzeAllowAll;
    data::DataValue analysisDate;
    data::DataValue fileFormats;
    data::DataValue readOnly;

private:
    std::unique_ptr<analysis::LibraryAnalysisController> analysisController;
    bool modelChanged = false;
    data::CallbackHandles watchHandles;
    std::unique_ptr<analysis::LibraryData> libraryData;
    ResourcePath resourcePath;
    bool libraryDataChanged = false;
};
} // namespace model
