#pragma once

#include "data/DataGroup.h"
#include "data/LifetimeGuard.h"
#include "model/ResourcePath.h"

#include <memory>
#include <vector>

namespace analysis
{
class AbandonedAnalyses;
}

namespace model
{
class Application;
class BrowserModel;
class LibraryElement;
class Map;
class SampleMapDatabase;
class Settings;

/** Reads a map file's stored model into a new element whose resource path is the file; any
    refusal of the database is "Map file is corrupt". */
[[nodiscard]] juce::Result readMapFileModel (const juce::File& mapFile, std::unique_ptr<LibraryElement>& element);

/** Reads the stored model of an open map database into a new element. */
[[nodiscard]] juce::Result readMapModelFromDatabase (SampleMapDatabase& database, std::unique_ptr<LibraryElement>& element);

/** The user's collection of maps, a child of the Core: one element per map file of the
    browser's content, rebuilt from it at every start. Message thread only. */
class Library : public data::DataGroup
{
public:
    static constexpr const char* typeName = "Library";

    Library();
    ~Library() override;

    juce::String getDescription() const override;

    /** "Libraries" in the program's data folder: where first-generation maps live. */
    static juce::File getLibrariesFolder();

    /** The first element carrying the uuid, or null. */
    LibraryElement* findElementByUuid (const juce::String& uuid) const;

    /** As findElementByUuid, but only once the browser's content database is loaded. */
    LibraryElement* getElementByUuid (const juce::String& uuid) const;

    /** Follows the browser's map nodes: an element for every readable map file added, none
        for one removed. Replaces any browser followed before. */
    void connectToBrowser (BrowserModel* browserToFollow);
    void disconnectFromBrowser();

    /** Opens the map with this uuid as soon as the browser's content database is loaded (at
        once when it already is). A later request replaces a waiting one. */
    void openMapWhenContentReady (const juce::String& mapUuid, Application* application, Settings* settings);

    /** Adds the map file's node under the browser's maps root as soon as the browser's content
        database is loaded (at once when it already is); a later request replaces a waiting one. */
    void addMapFileWhenContentReady (const juce::File& mapFile);

    /** The file of a new map named so: beside the existing map file when one is given, else in
        the default folder, with the extension "qnmap2". The file is not created. */
    [[nodiscard]] static juce::Result createMapFilePath (const juce::String& name, const juce::File& existingMapFile,
                                                         const juce::File& defaultFolder, juce::File& mapFile);

    /** Adds the map file's node under the browser's maps root, unless a node of its name is there. */
    [[nodiscard]] static juce::Result addMapFileToBrowser (const juce::File& mapFile, BrowserModel* browser);

    /** Opens a fully analysed map file as the application's open map, in place of the one
        open before (whose display mode and options it keeps). */
    [[nodiscard]] static juce::Result openMapFile (const ResourcePath& reference, Application* application, Settings* settings);

    /** Deletes the library's map of this uuid (the first, when several share it) with its file
        and node; an open map of that file is closed first. A running analysis is let go
        without storing anything: it ends in the background, and the library waits for it
        only when it is destroyed itself. */
    [[nodiscard]] static juce::Result deleteMap (Library& library, const juce::String& uuid, Map* openMap, BrowserModel* browser);

    /** As above for one element of the library: maps that share a uuid are told apart by
        element and file, never by the uuid alone. */
    [[nodiscard]] static juce::Result deleteMap (Library& library, LibraryElement& element, Map* openMap, BrowserModel* browser);

    BrowserModel* getBrowser() const noexcept { return browser; }
    bool isWaitingForContent() const noexcept { return ! restoreHandles.empty(); }
    bool isFollowingMapContent() const noexcept { return ! nodeHandles.empty(); }
    /** Analyses of deleted maps that are still running down. */
    int getNumAbandonedAnalyses() const noexcept;

    /** Why the map area is empty where a map was meant to be (the built-in map could not be
        installed at the first start, the open map's file was deleted outside this window);
        empty when nothing went wrong. Not stored. */
    const juce::String& getMapAreaProblem() const noexcept { return mapAreaProblem; }
    void setMapAreaProblem (const juce::String& problem) { mapAreaProblem = problem; }

    data::DataValue libraryFocus;
    data::DataValue libraryFocusScreenX;
    data::DataValue libraryFocusScreenY;

private:
    void mapNodeAdded (juce::ValueTree& node);
    void mapNodeRemoved (juce::ValueTree& node);
    void addMapFileNowOrRescan (const juce::File& mapFile);
    void openMapByUuid (const juce::String& mapUuid, Application* application, Settings* settings);
    void removeElement (LibraryElement* element);
    /** The element's node went with its file, outside a deletion of this library's. */
    void elementGone (LibraryElement* element);
    void closeOpenMapOfDeletedFile (const LibraryElement& element);
    void keepUntilContentReplaced (LibraryElement* element);
    bool adoptKeptElement (juce::ValueTree& node, const juce::File& file);
    void removeElementsNotKept();

    BrowserModel* browser = nullptr;
    juce::String mapAreaProblem;
    std::unique_ptr<analysis::AbandonedAnalyses> abandonedAnalyses;
    std::shared_ptr<data::LifetimeGuard> restoreGuard;
    data::CallbackHandles nodeHandles;
    data::CallbackHandles restoreHandles;
    data::CallbackHandles pendingFileHandles;
    std::shared_ptr<data::LifetimeGuard> pendingFileGuard;

    /** Which element each map node made, so that a removed node takes its own element. */
    std::vector<std::pair<juce::ValueTree, LibraryElement*>> nodeElements;
    LibraryElement* elementBeingDeleted = nullptr;

    /** Elements whose node went with a content rescan: the new tree's node for the same file takes
        them back, so that a badge (and a click on it) outlives the rescan. */
    std::vector<LibraryElement*> keptElements;
    std::shared_ptr<data::LifetimeGuard> keptGuard;
    data::CallbackHandles keptHandles;
};
} // namespace model
