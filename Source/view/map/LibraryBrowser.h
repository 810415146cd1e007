#pragma once

#include "data/CallbackList.h"
#include "data/LifetimeGuard.h"
#include "view/toolkit/IconButton.h"
#include "view/toolkit/Spinner_3Dot.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>
#include <vector>

namespace model
{
class Application;
class BrowserModel;
class Library;
class LibraryElement;
class Map;
} // namespace model

namespace view
{
class LibraryElement;
class Quarn1MapImportBar;

/** The scrolling grid of map badges in the map library panel: a "Create New Map" badge
    first, then the built-in maps, then the user's maps by name. A click either opens the
    map (the badge does that) or focuses it in the library, for the edit panel to show. */
class LibraryBrowser : public juce::Viewport
{
public:
    class InternalView : public juce::Component
    {
    public:
        InternalView (model::Library& library, model::BrowserModel& browser, model::Application& application,
                      LibraryBrowser& owner);
        ~InternalView() override;

        void tileClicked (LibraryElement& tile);
        void updateImportBar();
        void layoutTiles();
        std::vector<LibraryElement*> getTilesInDisplayOrder() const;
        void createNewMap();

        LibraryElement& getCreateTile() const { return *tiles.front(); }
        LibraryElement* findTile (const model::LibraryElement* map) const;
        int getNumTiles() const noexcept { return static_cast<int> (tiles.size()); }
        Quarn1MapImportBar* getImportBar() const noexcept { return importBar.get(); }
        int getNumColumns() const noexcept { return numColumns; }
        int getLeftEdge() const noexcept { return leftEdge; }

        void paint (juce::Graphics& g) override;
        void resized() override;

    private:
        void addTileForMap (model::LibraryElement* map);
        void removeTileForMap (model::LibraryElement* map);
        void adjustFocusForRemoval (model::LibraryElement* map);
        /** Sets "is_loaded" on the map whose file the application has open, and clears it on the others. */
        void markOpenMap (const model::Map* closing);
        juce::File findOpenMapFile (const model::Map* closing) const;
        void markIfOpen (model::LibraryElement& map, const juce::File& openFile);
        LibraryElement& addTile (std::unique_ptr<LibraryElement> tile);

        model::Library& library;
        model::BrowserModel& browser;
        model::Application& application;
        LibraryBrowser& owner;
        std::vector<std::unique_ptr<LibraryElement>> tiles;
        std::unique_ptr<Quarn1MapImportBar> importBar;
        int numColumns = 1;
        int leftEdge = 0;
        data::LifetimeGuardRAII lifetime;
        data::CallbackHandles libraryHandles;
        data::CallbackHandles importBarHandles;
        const char ownerTag = 0;

        JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (InternalView)
    };

    LibraryBrowser (model::Library& library, model::BrowserModel& browser, model::Application& application);
    ~LibraryBrowser() override;

    /** Lower-cased names in plain code-point order. */
    static bool compareMapNames (const LibraryElement& a, const LibraryElement& b);
    /** The name, "New Map", "New Map 2" and on, that no map of the library carries yet, and its number. */
    static std::pair<juce::String, int> findNewMapName (const model::Library& library);

    void contentStateChanged (int state);

    InternalView& getInternalView() noexcept { return internal; }
    IconButton& getCloseButton() noexcept { return *closeButton; }
    IconButton& getRefreshButton() noexcept { return *refreshButton; }
    Spinner_3Dot& getSpinner() noexcept { return spinner; }
    juce::Label& getScanningLabel() noexcept { return scanningLabel; }

    void paint (juce::Graphics& g) override;
    void resized() override;

    static constexpr int tileWidth = 200;
    static constexpr int tileHeight = 150;

private:
    model::Library& library;
    model::BrowserModel& browser;
    model::Application& application;
    std::unique_ptr<IconButton> closeButton, refreshButton;
    Spinner_3Dot spinner;
    juce::Label scanningLabel;
    InternalView internal;
    data::CallbackHandles handles;
    const char ownerTag = 0;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (LibraryBrowser)
};
} // namespace view
