#pragma once

#include "data/BackgroundJob.h"
#include "data/CallbackList.h"
#include "model/map/Map.h"
#include "view/map/CloudMapDownloadButton.h"
#include "view/map/MapFrame.h"
#include "view/toolkit/HelpItem.h"
#include "view/toolkit/TooltipSource.h"
#include "view/toolkit/Tween.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <array>
#include <chrono>
#include <limits>
#include <map>
#include <memory>
#include <unordered_map>
#include <vector>

namespace analysis
{
struct LibrarySample;
}

namespace data
{
class DataValue;
}

namespace model
{
class DrumKit;
class Map;
class Sample;
class Settings;
} // namespace model

namespace view
{
class CategoryLabel;
class GalaxyTilePainter;

/** The picture of the open map: every sample a dot at its place in the layout, drawn as a
    grid of round cells ("Earth") or as small dots in cached tiles ("Galaxy"). The user zooms,
    pans, hovers to audition, clicks to play a sample through the kit's Map Select pad,
    right-clicks to hot-swap it into the selected pad, steps with the arrow keys and drags a
    sample out to the pads. It keeps the input, the marks over the picture and the category
    labels, and lays out the cells of its MapFrame from the map's samples; the frame composes
    the picture. Belongs to one map, which outlives it. Message thread only. */
class DataView : public juce::Component,
                 public TooltipSource,
                 private juce::Timer,
                 public HelpItemSource
{
public:
    static constexpr float cellSize = MapFraming::cellSize;
    static constexpr int gridMargin = MapFraming::gridMargin;
    static constexpr float defaultZoom = 0.01f;
    /** From this many samples on, Galaxy draws every sample as a 2-pixel square. */
    static constexpr int manySamples = 50000;

    enum Direction
    {
        up = 0,
        down = 1,
        left = 2,
        right = 3
    };

    using GridCell = view::GridCell;
    using GalaxySample = view::GalaxySample;

    /** A fading mark on one sample: a ring when it is played, a dot where the selection was. */
    struct Pulse
    {
        explicit Pulse (juce::Component& owner) : tween (owner) {}
        Tween<float> tween;
        int point = -1;
        juce::Point<float> cachedPosition;
        bool isBusy() const noexcept { return tween.isRunning(); }
    };

    struct Neighbour
    {
        int index = -1;
        bool inside = false;
    };

    DataView (model::Map& map, model::DrumKit& drumKit, model::Settings& settings);
    ~DataView() override;

    // The view of the picture.
    void resetView();
    void computeExtents();
    void computeFitZoom();
    /** The user has moved the view: it no longer follows the display's size. */
    void leaveFit();
    void rebuildGrid (bool fullReset, bool force);
    juce::Point<float> mapToScreen (juce::Point<float> p) const noexcept;
    juce::Point<float> screenToMap (juce::Point<float> s) const noexcept;
    juce::Point<float> mapToGrid (juce::Point<float> p) const noexcept;
    juce::Point<float> gridToScreen (juce::Point<float> g) const noexcept;
    juce::Point<float> cellOrigin (juce::Point<float> p) const noexcept;
    void panToPoint (juce::Point<float> translation);
    void zoomTo (float newZoom);
    void startTriggerPulse (int point);
    void startTrailPulse (int point);
    void createCategoryLabels();
    void layoutCategoryLabels();

    // Working with the samples.
    void selectMapSample (int index, bool hotSwap, bool load);
    void loadMapSampleIntoDrum (model::Sample& pad, const analysis::LibrarySample& sample, int index);
    void loadSelectedIntoFreeDrum();
    void loadSelectedIntoCategoryDrum();
    void playSelected();
    int hitTestGalaxy (juce::Point<float> mousePosition) const;
    Neighbour findNeighbour (int index, int direction) const;
    void moveSelection (int index, int direction, bool hotSwap);

    /** What a drag from the display carries: the plain point index of the sample that the
        kit's selected pad holds, when it is one of this map's; void otherwise. */
    juce::var getDragDescription() const;
    /** Makes the picture shown under the pointer while a sample is dragged out of the
        display: the one the pads show, which their panel owns. None until given one. */
    using DragImageMaker = juce::Image (*)();
    void setDragImageMaker (DragImageMaker maker) noexcept { makeDragImage = maker; }

    float getZoom() const noexcept { return zoom; }
    float getZoomTarget() const noexcept { return zoomTween.isRunning() ? zoomTween.getTargetValue() : zoom; }
    float getFitZoom() const noexcept { return fitZoom; }
    /** How far the user may zoom out: a share of the fit, so that the map never shrinks to a speck. */
    float getLowestZoom() const;

    /** How far the controls laid over the display's right edge reach in: a fit keeps the
        samples clear of them. */
    void setFitRightInset (int pixels);
    juce::Point<float> getTranslation() const noexcept { return translation; }
    float getExtentX() const noexcept { return extentX; }
    float getExtentY() const noexcept { return extentY; }
    int getMapMode() const noexcept { return mapMode; }
    int getHoveredPoint() const noexcept { return hoveredPoint; }
    int getSelectedPoint() const noexcept { return selectedPoint; }
    int getColumns() const noexcept { return frame.getCells().getColumns(); }
    int getRows() const noexcept { return frame.getCells().getRows(); }
    const GridCell& getCell (int column, int row) const { return frame.getCells().at (column, row); }
    /** The cell a map position falls into. */
    juce::Point<int> cellOf (juce::Point<float> p) const noexcept;
    float getGalaxyDotSize() const noexcept;
    bool isInertiaRunning() const noexcept { return isTimerRunning(); }
    const std::vector<std::unique_ptr<CategoryLabel>>& getCategoryLabels() const noexcept { return categoryLabels; }
    const Pulse& getTriggerPulse (int i) const { return *triggerPulses[(size_t) i]; }
    const Pulse& getTrailPulse (int i) const { return *trailPulses[(size_t) i]; }
    static constexpr int numTriggerPulses = 16;
    static constexpr int numTrailPulses = 10;
    /** The command a key character is bound to, -1 when none. */
    int getShortcutCommand (juce::juce_wchar character) const;
    CloudMapDownloadButton& getDownloadButton() noexcept { return *downloadButton; }
    /** Lays out the picture now and settles it: Galaxy tiles for a new zoom are drawn here
        rather than away from the frame. Tests and the benches use it. */
    void updateLayoutIfNeeded();
    /** True while Galaxy tiles for a new zoom are drawn away from the message thread. */
    bool isRedrawingTiles() const noexcept { return tileRedraw.isRunning(); }
    /** True while the frame shows Galaxy tiles drawn at another zoom, scaled to this one. */
    bool isShowingScaledTiles() const noexcept
    {
        return mapMode == model::Map::galaxyMode && frame.getLaidOut().zoom > 0.0f && frame.getLaidOut().zoom != zoom;
    }
    /** Makes the next paint lay out and draw the whole picture afresh, keeping nothing from
        earlier frames, as a change of data does: what a pan or zoom draws from what it kept
        is measured and checked against it. */
    void redrawEverything()
    {
        frame.forgetLettering();
        markForLayout (true);
    }

    void mouseMove (const juce::MouseEvent&) override;
    void mouseDown (const juce::MouseEvent&) override;
    void mouseDrag (const juce::MouseEvent&) override;
    void mouseUp (const juce::MouseEvent&) override;
    void mouseDoubleClick (const juce::MouseEvent&) override;
    void mouseWheelMove (const juce::MouseEvent&, const juce::MouseWheelDetails&) override;
    void mouseMagnify (const juce::MouseEvent&, float scaleFactor) override;
    void paint (juce::Graphics&) override;
    bool keyPressed (const juce::KeyPress&) override;
    void resized() override;
    std::vector<std::unique_ptr<HelpItem_Base>> getHelpItems() override;

private:
    struct PadRecord
    {
        data::CallbackHandles handles;
        int shownPoint = -1;
    };

    struct Shortcut
    {
        int commandId = -1;
        std::function<void (const juce::KeyPress&)> function;
        bool needsSelection = false;
    };

    void timerCallback() override;

    // Subscriptions.
    void subscribe();
    void padAdded (model::Sample* pad);
    void padRemoved (model::Sample* pad);
    void selectedDrumsChanged (const juce::var& selection);
    void selectedPadSampleChanged (model::Sample& pad, int value);
    void onFilterChanged();
    void optionChanged();
    void bindShortcuts();
    void bindShortcut (data::DataValue& setting, int commandId, std::function<void (const juce::KeyPress&)> function,
                       bool needsSelection);
    void setWasdEnabled (bool enabled);

    // View.
    void setZoomAbout (float newZoom, juce::Point<float> anchorMap, juce::Point<float> anchorScreen);
    void zoomChanged();
    void writeTranslation();
    void pan (juce::Point<float> delta);
    float snapZoom (float z) const;
    /** The bounds moved up or down, inside the room, until they meet none of the placed ones;
        as they were when there is no such place. */
    static juce::Rectangle<int> clearOfLabels (juce::Rectangle<int> bounds, juce::Rectangle<int> room,
                                               const std::vector<juce::Rectangle<int>>& placed);
    void markForLayout (bool fullRebuild);
    void markZoomed();
    /** Lays out what the next frame needs: after a Galaxy zoom, the kept tiles are shown scaled
        while new ones are drawn on a worker, so that no frame pays for every tile. */
    void layoutForFrame();
    void finishLayout();

    // Grid.
    using Framing = MapFraming;
    /** Galaxy tiles drawn away from the message thread, for the framing asked. */
    struct TileRedraw
    {
        Framing framing;
        std::vector<GridCell> grid;
        juce::Point<int> origin;
    };
    Framing framing() const noexcept;
    std::shared_ptr<const std::vector<GalaxySample>> getGalaxySamples();
    void requestTileRedraw();
    void installTiles (TileRedraw redraw);
    bool isInGrid (juce::Point<int> cell) const noexcept { return frame.getCells().contains (cell); }
    juce::Point<float> gridOffset() const noexcept;

    // The steps of a layout of the cells.
    bool isFilterActive() const;
    /** Whether the cells a layout refilled reach the map, which is drawn there. */
    bool gridOverlapsMap() const noexcept;
    /** Takes the points' places afresh where the move or the points ask for it. */
    void takePlacesFor (const MapCells::Move& move);
    void drawGalaxyDots (const MapCells::Move& move, bool filterActive);
    void fillEarthCells (bool filterActive);
    void showSelectionInItsCell();
    void shadeEarthCells (bool filterActive);
    void followPulses();

    juce::Colour pointColour (int point) const;
    juce::Colour categoryMixColour (int point) const;
    juce::Colour weightColour (int point) const;
    juce::Colour earthDotColour (const GridCell& cell) const;
    juce::Colour galaxyDotColour (int point, bool filteredOut, bool showWeights) const;
    bool isFilteredOut (int point) const;
    juce::Point<float> pointPosition (int point) const;
    bool isExistingPoint (int point) const noexcept;
    juce::Rectangle<int> markArea (int point, juce::Point<float> cached, float size) const;
    void repaintPulse (const Pulse& pulse, bool trigger);
    void composeFrame();
    /** The colour of each filled Earth cell's disc in this frame, at the cell's index. */
    void takeDiscColours();
    /** Takes each label's place and colour for the frame about to be composed, making the runs
        of those whose size changed. */
    void prepareLabels();
    /** Whether a label moved, resized or changed colour since the frame was composed. */
    bool labelsChangedSinceFrame() const;
    void indexPoints();
    void refreshPlaces();
    void takeBucketPlaces();
    /** The buckets, as a rectangle of them, that hold every point within the margin of the cells. */
    juce::Rectangle<int> bucketsAbout (juce::Rectangle<int> cells, float marginCells) const;
    void markCandidates (juce::Rectangle<int> cells, float marginCells);
    void paintEarthHover (juce::Graphics& g, juce::Rectangle<float>& selectedCellArea);
    void paintMarks (juce::Graphics& g, juce::Rectangle<float> selectedCellArea);

    // Interaction.
    int pointInEarthCell (juce::Point<float> mousePosition, juce::Point<int>& cell) const;
    void repaintAroundPoint (int point);
    void triggerHover (int index);
    int firstSelectedPad() const;
    void startDragOut();

    model::Map& mapModel;
    model::DrumKit& drumKit;
    model::Settings& settings;
    std::map<model::Sample*, PadRecord> padRecords;

    bool showCategoryColours = false;
    int mapMode = model::Map::earthMode;
    float zoom = -1.0f;
    float fitZoom = -1.0f;
    int fitRightInset = 0;
    bool subscribed = false;
    Tween<float> zoomTween { *this };
    juce::Point<float> translation;
    Tween<float> panTween { *this };
    juce::Point<float> panStart, panEnd;
    bool needsLayout = true;
    bool needsFullRebuild = true;
    /** The cells, the background and the labels' letters, composed again only after changes. */
    MapFrame frame;
    std::vector<juce::Colour> discColours;
    /** The points sorted into a square of buckets by map position, so that filling the cells
        a pan uncovers visits only the samples near them. Rebuilt when the points change. */
    std::vector<int> bucketStarts, bucketPoints;
    int bucketsPerSide = 0;
    juce::Point<float> bucketOrigin;
    float bucketSize = 1.0f;
    const void* indexedPoints = nullptr;
    size_t indexedCount = 0;
    /** What the cells read of each point, in point order, packed tight: a pan's few samples
        are then found in memory at hand rather than across the map's whole records. Taken
        afresh on every full rebuild, which every change of the samples brings. */
    struct Place
    {
        float x = 0.0f, y = 0.0f;
        juce::uint32 colour = 0;
        bool visible = false;
    };
    std::vector<Place> places;
    /** The places again, in the order of bucketPoints. */
    std::vector<Place> bucketPlaces;
    /** One flag per point: near a dirty Earth cell in this rebuild. Visited in point order, so
        that the cells' choice of sample comes out as a walk of all points gives. */
    std::vector<juce::uint8> candidates;
    std::unique_ptr<GalaxyTilePainter> galaxyPainter;
    /** Where the view stood when the running tile redraw was asked for. */
    Framing redrawFraming;
    /** The samples as the tiles show them, shared with a redraw; taken afresh after any
        change but the view's own. */
    std::shared_ptr<const std::vector<GalaxySample>> galaxySamples;
    float extentX = 0.0f, extentY = 0.0f;
    int pointCount = 0;

    int hoveredPoint = -1, selectedPoint = -1, lastHoverPoint = -1;
    juce::Point<int> hoveredCell { -1, -1 };
    bool triggerOnHover = false;
    std::array<std::unique_ptr<Pulse>, numTriggerPulses> triggerPulses;
    std::array<std::unique_ptr<Pulse>, numTrailPulses> trailPulses;
    Tween<float> selectionTween { *this };

    juce::Point<float> lastMousePosition, velocity;
    bool mouseDragged = false, dragStarted = false;
    std::chrono::steady_clock::time_point lastInertiaTick;

    DragImageMaker makeDragImage = nullptr;
    /** Shown while the map is a cloud map. */
    std::unique_ptr<CloudMapDownloadButton> downloadButton;
    std::vector<std::unique_ptr<CategoryLabel>> categoryLabels;
    std::unordered_map<juce::juce_wchar, Shortcut> shortcuts;

    data::CallbackHandles mapHandles, settingsHandles, selectedPadHandles;
    const char ownerToken = 0;
    data::BackgroundJob tileRedraw { "Galaxy tiles", data::JobLane::compute };

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (DataView)
};
} // namespace view
