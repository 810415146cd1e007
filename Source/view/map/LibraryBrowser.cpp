/*
 * Shows the library's maps as a scrolling grid of tiles, led by one tile that creates a map. The
 * outer viewport holds the buttons and the scanning display; the inner view holds the tiles and
 * keeps them in step with the library through subscriptions. A click writes the focus, with its
 * place on screen, into the library model, and a new map goes into the library first and gets its
 * tile through the subscription. Adding or removing a tile ends in a fresh layout, which also sets
 * the content height the viewport scrolls over. A bar offers older maps for import while some are
 * left.
 */
#include "LibraryBrowser.h"

#include "LibraryElement.h"
#include "LibraryIcons.h"
#include "Quarn1MapImportBar.h"
#include "model/Application.h"
#include "model/content/BrowserModel.h"
#include "model/map/Library.h"
#include "model/map/LibraryElement.h"
#include "model/map/Map.h"
#include "model/map/MapColourScheme.h"
#include "model/map/SampleMapConvertor.h"
#include "platform/PathText.h"
#include "view/Style.h"
#include "view/StyleSheet.h"
#include "view/toolkit/EmbeddedIcons.h"

#include <algorithm>
#include <set>

namespace view
{
namespace
{
constexpr int contentReady = 7;
constexpr int scrollBarSpace = 20;
constexpr int iconSize = 20;
constexpr int iconInset = 20;
constexpr int gridSideSpace = 68;
constexpr int gridSideOffset = 34;
// One tile and the 20 pixel gap to its right; the layout takes the last column's gap off again
// when it centres the grid.
constexpr int tileStepX = LibraryBrowser::tileWidth + 20;
constexpr int tileStepY = 210;
constexpr int gridTop = 60;
// Clear of the refresh button, which sits over the grid's top right corner.
constexpr int importBarInset = 30;
constexpr int importBarTop = 20;
const juce::String newMapName ("New Map");
// Maps whose uuid starts with this many zeros are listed ahead of the others, right after the
// create tile.
const juce::String builtInUuidPrefix = juce::String::repeatedString ("0", 30);

// Both ends count: 2 and 6 are scanning, while 1 and 7 (contentReady) are not.
bool isScanning (int state) { return state >= 2 && state <= 6; }

void styleHeaderButton (IconButton& button)
{
    button.setToggleable (false);
    button.setFillColours (juce::Colour (style::colours::icon::hover), juce::Colour (style::colours::icon::pressed), juce::Colour (style::colours::icon::pressedHover),
                           juce::Colour (style::colours::icon::normal));
}

juce::String mapNameOf (const LibraryElement& tile)
{
    const auto* map = tile.getElement();
    return map != nullptr ? map->name.getValue().toString() : juce::String();
}

// Widened to 64 bits before the conversion, so a colour with its top bit set stays positive:
// 0xff102030 becomes "ff102030". Leading zeros are not written.
juce::String colourText (juce::uint32 colour) { return juce::String::toHexString ((juce::int64) colour); }
} // namespace

//==============================================================================
LibraryBrowser::InternalView::InternalView (model::Library& libraryToShow, model::BrowserModel& browserToUse,
                                            model::Application& applicationToUse, LibraryBrowser& ownerBrowser)
    : library (libraryToShow), browser (browserToUse), application (applicationToUse), owner (ownerBrowser)
{
    // The browser passes itself in while it is still being constructed, so the owner reference may
    // be stored here but not used yet.
    setName ("browser internal");
    setOpaque (true);

    const auto text = juce::Colour (style::colours::text::primary);
    // The create tile must be added before the subscriptions below: the rest of the class relies
    // on it being tiles.front().
    auto& createTile = addTile (std::make_unique<LibraryElement> (text, text, text));
    createTile.setName ("Create New Map");
    createTile.setTitle ("Create New Map");
    createTile.setCentreText ("+");
    layoutTiles();

    // Subscribed under the view itself, not under the tag its own changes carry: the map the
    // create tile adds must reach the subscription like any other.
    library.watchChildrenOfType<model::LibraryElement> (
        libraryHandles, [this] (model::LibraryElement* map) { addTileForMap (map); },
        [this] (model::LibraryElement* map) { removeTileForMap (map); }, this);
    // The open map is a copy read from its file, so the library's own entry learns from here
    // that it is the one open.
    application.watchChildrenOfType<model::Map> (
        libraryHandles, [this] (model::Map*) { markOpenMap (nullptr); },
        [this] (model::Map* closing) { markOpenMap (closing); }, this);
    updateImportBar();
}

LibraryBrowser::InternalView::~InternalView()
{
    // The callbacks capture this, so their handles go before the tiles and the import bar are
    // destroyed.
    libraryHandles.clear();
    importBarHandles.clear();
}

LibraryElement& LibraryBrowser::InternalView::addTile (std::unique_ptr<LibraryElement> tile)
{
    // Taken before the pointer is moved into the list; the tile itself stays where it is, so the
    // reference remains valid even when the list grows.
    auto& added = *tile;
    added.setOnClick ([this] (LibraryElement& clicked) { tileClicked (clicked); });
    addAndMakeVisible (added);
    tiles.push_back (std::move (tile));
    return added;
}

void LibraryBrowser::InternalView::addTileForMap (model::LibraryElement* map)
{
    auto& tile = addTile (std::make_unique<LibraryElement> (map, &application));
    tile.setComponentID ("map-badge");
    markIfOpen (*map, findOpenMapFile (nullptr));
    // A tile added later would lie over the bar, so the bar is raised again, without taking the
    // keyboard focus.
    if (importBar != nullptr)
        importBar->toFront (false);
    layoutTiles();
}

// Gives the file of the first open map that has a library entry, or an empty File when there is
// none. The closing map is passed over because it may still be among the children while its
// removal is being reported; null passes over nothing.
juce::File LibraryBrowser::InternalView::findOpenMapFile (const model::Map* closing) const
{
    for (auto* open : application.getChildrenOfType<model::Map>())
        if (open != closing && open->getLibraryElement() != nullptr)
            return model::getLocalFileOfResource (open->getLibraryElement()->getResourcePath());
    return {};
}

void LibraryBrowser::InternalView::markIfOpen (model::LibraryElement& map, const juce::File& openFile)
{
    // With no map open, openFile is empty; without the first test, an entry whose path gives no
    // file would equal it and count as open.
    const auto loaded = openFile != juce::File() && model::getLocalFileOfResource (map.getResourcePath()) == openFile;
    // Written only on a real change, so a pass over the whole library notifies only for entries
    // that switch.
    if (static_cast<bool> (map.isLoaded.getValue()) != loaded)
        map.isLoaded.setValue (loaded, &ownerTag);
}

// Looks the open file up once and compares every entry with it, so the entry that was open before
// is switched off in the same pass that switches the new one on.
void LibraryBrowser::InternalView::markOpenMap (const model::Map* closing)
{
    const auto openFile = findOpenMapFile (closing);
    for (auto* map : library.getChildrenOfType<model::LibraryElement>())
        markIfOpen (*map, openFile);
}

void LibraryBrowser::InternalView::removeTileForMap (model::LibraryElement* map)
{
    const auto found = std::find_if (tiles.begin(), tiles.end(), [map] (const auto& tile) { return tile->getElement() == map; });
    if (found == tiles.end())
        return;

    // The focus is adjusted before the tile goes, and from the map's index in the library rather
    // than its place in the grid.
    adjustFocusForRemoval (map);
    removeChildComponent (found->get());
    tiles.erase (found);
    layoutTiles();
}

void LibraryBrowser::InternalView::adjustFocusForRemoval (model::LibraryElement* map)
{
    // The focus is a position among the maps: the removed map loses it, and the maps after
    // it move up by one, so a focus on one of them follows its map.
    const auto removedIndex = library.indexOfChildOfType<model::LibraryElement> (map);
    // A map that is no longer a child has no index to compare with, so the focus is left alone.
    if (removedIndex < 0)
        return;

    // With the focus at 4, removing map 2 makes it 3, removing map 4 makes it -1 (no map), and
    // removing map 6 changes nothing.
    const auto focus = static_cast<int> (library.libraryFocus.getValue());
    if (focus == removedIndex)
        library.libraryFocus.setValue (-1, &ownerTag);
    else if (focus > removedIndex)
        library.libraryFocus.setValue (focus - 1, &ownerTag);
}

LibraryElement* LibraryBrowser::InternalView::findTile (const model::LibraryElement* map) const
{
    for (const auto& tile : tiles)
        if (tile->getElement() == map)
            return tile.get();
    return nullptr;
}

// Builds the order afresh and leaves the tiles list in the order of insertion, so that the create
// tile stays at its front.
std::vector<LibraryElement*> LibraryBrowser::InternalView::getTilesInDisplayOrder() const
{
    std::vector<LibraryElement*> builtIn, others;
    // Starts at 1 because the create tile is placed first by hand, outside the sorting.
    for (size_t i = 1; i < tiles.size(); ++i)
    {
        auto* tile = tiles[i].get();
        const auto* map = tile->getElement();
        const auto uuid = map != nullptr ? map->uuid.getValue().toString() : juce::String();
        (uuid.startsWith (builtInUuidPrefix) ? builtIn : others).push_back (tile);
    }

    const auto byName = [] (const LibraryElement* a, const LibraryElement* b) { return compareMapNames (*a, *b); };
    std::sort (builtIn.begin(), builtIn.end(), byName);
    std::sort (others.begin(), others.end(), byName);

    std::vector<LibraryElement*> ordered;
    ordered.reserve (tiles.size());
    ordered.push_back (tiles.front().get());
    ordered.insert (ordered.end(), builtIn.begin(), builtIn.end());
    ordered.insert (ordered.end(), others.begin(), others.end());
    return ordered;
}

// Places the tiles row by row for the current width and then sets the view's own height. Since it
// calls setSize, it must not be called from this view's resized().
void LibraryBrowser::InternalView::layoutTiles()
{
    const auto width = getWidth();
    numColumns = 1;
    // The first column is there at any width. A second needs more than 420 pixels beside the side
    // space: a width of 488 still gives one column, 489 gives two.
    for (auto bound = 420; bound < width - gridSideSpace; bound += tileStepX)
        ++numColumns;

    // Half of what the columns leave free goes to the left; the 20 gives back the gap after the
    // last column, which would otherwise shift the grid.
    leftEdge = (width - gridSideSpace - tileStepX * numColumns + 20) / 2 + gridSideOffset;

    const auto ordered = getTilesInDisplayOrder();
    for (size_t i = 0; i < ordered.size(); ++i)
    {
        const auto column = static_cast<int> (i) % numColumns;
        const auto row = static_cast<int> (i) / numColumns;
        ordered[i]->setBounds (leftEdge + tileStepX * column, gridTop + tileStepY * row, tileWidth, tileHeight);
    }

    // Rounded up, so a part-filled row counts: 7 tiles in 3 columns take (7 + 2) / 3 = 3 rows. The
    // create tile makes it at least one.
    const auto rows = (static_cast<int> (ordered.size()) + numColumns - 1) / numColumns;
    // 270 is gridTop plus one row step, so 3 rows give 270 + 420 = 690.
    setSize (width, 270 + tileStepY * (rows - 1));
}

void LibraryBrowser::InternalView::tileClicked (LibraryElement& tile)
{
    // The position is written before the focus, so whoever reacts to the focus change finds the
    // place of the tile just clicked.
    library.libraryFocusScreenX.setValue (tile.getX() + tile.getWidth() / 2, &ownerTag);
    // The tile's centre is measured in the scrolled content; taking off the scroll offset turns it
    // into a place in the visible area. A centre at 550 with 210 scrolled away lies at 340.
    library.libraryFocusScreenY.setValue (tile.getY() + tile.getHeight() / 2 - owner.getViewPositionY(), &ownerTag);

    if (auto* map = tile.getElement())
        library.libraryFocus.setValue (library.indexOfChildOfType<model::LibraryElement> (map), &ownerTag);
    else if (&tile == tiles.front().get())
        createNewMap();
}

void LibraryBrowser::InternalView::createNewMap()
{
    // The number serves the acronym too: "New Map 2" gets "M2", and a plain "New Map" gets "M1".
    const auto [name, number] = findNewMapName (library);
    const auto colours = model::getRandomMapColourScheme();

    auto map = std::make_unique<model::LibraryElement>();
    // Name and uuid are set before the map joins the library, since the new tile's place in the
    // grid is worked out from both.
    map->name.setValue (name, &ownerTag);
    map->acronym.setValue ("M" + juce::String (number), &ownerTag);
    map->colour1.setValue (colourText (colours.first), &ownerTag);
    map->colour2.setValue (colourText (colours.second), &ownerTag);
    map->colour3.setValue (colourText (colours.third), &ownerTag);
    map->uuid.setValue (model::createUuidText(), &ownerTag);

    auto* added = library.addChildGroup (std::move (map), &ownerTag);
    // The index exists only once the map is a child, so the focus comes last.
    library.libraryFocus.setValue (library.indexOfChildOfType<model::LibraryElement> (added), &ownerTag);
}

// Rebuilds the bar from the files found now, rather than updating the one shown. Without a
// libraries folder it returns at once and leaves any present bar as it is.
void LibraryBrowser::InternalView::updateImportBar()
{
    if (! model::Library::getLibrariesFolder().isDirectory())
        return;

    importBarHandles.clear();
    if (importBar != nullptr)
        removeChildComponent (importBar.get());
    importBar.reset();

    auto files = model::SampleMapConvertor::findLegacyMaps();
    juce::StringArray uuids;
    for (auto* map : library.getChildrenOfType<model::LibraryElement>())
        uuids.add (map->uuid.getValue().toString());

    files.removeIf (
        [&uuids] (const juce::File& file)
        {
            // A file named "abc_lib.xml" has the stem "abc_lib" and is dropped when a map with the
            // uuid "abc" is already in the library. Names without "_lib" stay on offer.
            const auto stem = platform::PathText::getFileName (file.getFullPathName()).upToLastOccurrenceOf (".", false, false);
            if (! stem.contains ("_lib"))
                return false;
            return uuids.contains (stem.upToFirstOccurrenceOf ("_lib", false, false));
        });

    if (files.isEmpty())
        return;

    importBar = std::make_unique<Quarn1MapImportBar> (library, browser, files);
    addAndMakeVisible (*importBar);
    importBar->setTopLeftPosition (getWidth() - importBar->getWidth() - importBarInset, importBarTop);
    importBar->addOnChanged (
        importBarHandles,
        [this]
        {
            // Rebuilding destroys the bar, which is still busy reporting its change at this point,
            // so the work waits for a later message. The view may be gone by then, hence the weak
            // pointer.
            juce::MessageManager::callAsync (
                [weak = lifetime.getWeakPtr(), this]
                {
                    if (weak.expired())
                        return;
                    // Dropped here as well, because updateImportBar can return before it reaches
                    // its own clear.
                    importBarHandles.clear();
                    updateImportBar();
                    resized();
                });
        },
        &ownerTag);
}

void LibraryBrowser::InternalView::paint (juce::Graphics& g) { g.fillAll (juce::Colour (style::colours::background::dark)); }

void LibraryBrowser::InternalView::resized()
{
    // The bar hangs from the right edge, so it has to follow each change of width, including the
    // first one after construction, when the width was still 0.
    if (importBar != nullptr)
        importBar->setTopLeftPosition (getWidth() - importBar->getWidth() - importBarInset, importBarTop);
}

//==============================================================================
LibraryBrowser::LibraryBrowser (model::Library& libraryToShow, model::BrowserModel& browserToUse,
                                model::Application& applicationToUse)
    : library (libraryToShow), browser (browserToUse), application (applicationToUse),
      internal (libraryToShow, browserToUse, applicationToUse, *this)
{
    setName ("browser");
    setOpaque (true);
    // False keeps ownership here: internal is a member and must not be deleted by the viewport.
    setViewedComponent (&internal, false);
    setScrollOnDragMode (ScrollOnDragMode::all);
    getVerticalScrollBar().setColour (juce::ScrollBar::thumbColourId, juce::Colour (style::colours::text::primary));
    getVerticalScrollBar().setColour (juce::ScrollBar::trackColourId, juce::Colour (style::colours::text::wash));

    closeButton = std::make_unique<IconButton> (makeFilledIcon (EmbeddedIcon::close), "Close Browser");
    closeButton->setTitle ("Close Browser");
    styleHeaderButton (*closeButton);
    closeButton->addOnClick (handles, [this] (bool) { application.showMapBrowserPanel.setValue (false, &ownerTag); });
    addAndMakeVisible (*closeButton);

    refreshButton = std::make_unique<IconButton> (makeLibraryIcon (LibraryIcon::refresh), "Refresh list");
    refreshButton->setTitle ("Refresh list");
    styleHeaderButton (*refreshButton);
    refreshButton->addOnClick (handles, [this] (bool) { browser.rebuildContentDatabase(); });
    addAndMakeVisible (*refreshButton);
    refreshButton->setShown (static_cast<int> (browser.contentState.getValue()) == contentReady, true);

    spinner.setColour (juce::Colours::white);
    addChildComponent (spinner);

    scanningLabel.setText ("Scanning for Maps...", juce::dontSendNotification);
    scanningLabel.setFont (Style::getInstance()->getFont (22.0f));
    scanningLabel.setColour (juce::Label::textColourId, juce::Colour (style::colours::text::primary));
    scanningLabel.setJustificationType (juce::Justification::centredTop);
    scanningLabel.setInterceptsMouseClicks (false, false);
    addChildComponent (scanningLabel);

    browser.contentState.addCallback (handles, [this] (juce::var& value) { contentStateChanged (static_cast<int> (value)); },
                                      &ownerTag);
}

LibraryBrowser::~LibraryBrowser()
{
    // The viewport base outlives the members, so it has to let go of internal before internal is
    // destroyed.
    setViewedComponent (nullptr, false);
    handles.clear();
}

// Ignores case and is strictly "less than", as std::sort requires; two names that differ only in
// case count as equal and may come in either order.
bool LibraryBrowser::compareMapNames (const LibraryElement& a, const LibraryElement& b)
{
    return mapNameOf (a).toLowerCase().compare (mapNameOf (b).toLowerCase()) < 0;
}

// Finds the lowest free name. With "New Map" and "New Map 3" taken, the first candidate fails, the
// number goes to 2, and "New Map 2" is returned with 2. The comparison minds case, so "new map"
// blocks nothing.
std::pair<juce::String, int> LibraryBrowser::findNewMapName (const model::Library& library)
{
    std::set<juce::String> taken;
    for (auto* map : library.getChildrenOfType<model::LibraryElement>())
    {
        const auto name = map->name.getValue().toString();
        if (name.startsWith (newMapName))
            taken.insert (name);
    }

    auto number = 1;
    auto candidate = newMapName;
    while (taken.count (candidate) > 0)
        candidate = newMapName + " " + juce::String (++number);
    return { candidate, number };
}

// The grid gives way to the spinner and label in states 2 to 6. The refresh button appears only in
// state 7, so in any other state outside the scan the grid shows without it.
void LibraryBrowser::contentStateChanged (int state)
{
    refreshButton->setShown (state == contentReady, false);
    spinner.setVisible (isScanning (state));
    scanningLabel.setVisible (isScanning (state));
    internal.setVisible (! isScanning (state));
}

void LibraryBrowser::paint (juce::Graphics& g) { g.fillAll (juce::Colour (style::colours::background::dark)); }

void LibraryBrowser::resized()
{
    const auto width = getWidth();
    const auto height = getHeight();
    closeButton->setBounds (iconInset, iconInset, iconSize, iconSize);
    // Twice the inset stands for the inset plus the button's width, which holds as long as
    // iconInset and iconSize are equal.
    refreshButton->setBounds (width - 2 * iconInset, iconInset, iconSize, iconSize);

    // Only the size: the viewport owns the position, which is the scroll offset.
    internal.setSize (std::max (0, width - scrollBarSpace), height);
    // Called directly because the inner view's resized() moves only the import bar. It replaces
    // the height just given with the one its rows need.
    internal.layoutTiles();

    // The spinner and the label below it form one block about the middle: at a height of 600 they
    // span 255 to 305 and 305 to 355.
    spinner.setBounds (width / 2 - 25, height / 2 - 45, 50, 50);
    scanningLabel.setBounds (0, spinner.getBottom(), width, 50);
    // Comes last, so the viewport works out its visible area and scroll bars from the content's
    // final size.
    juce::Viewport::resized();
}
} // namespace view
