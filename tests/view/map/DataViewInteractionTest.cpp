/*
 * Drives a map display through clicks, key presses and setting changes, and checks which pad is
 * written, which point ends up selected and which undo steps are left. Samples reach pads through
 * selectMapSample(), whose second argument chooses between auditioning on pad 64 and hot-swapping
 * the selected pad. In the other direction the view follows the kit, so selecting a pad or
 * changing its sample moves the map's selection. A point index counts just together with the
 * library id of its map. The searches behind the mouse and the arrow keys are compared with
 * results from brute force and from hand-placed samples.
 */
#include "view/map/DataViewFixture.h"

#include "model/map/MapFilterModel.h"

#include <gtest/gtest.h>

using data_view_test::DisplayFixture;
using data_view_test::eventAt;
using data_view_test::makePlacedData;

namespace
{
// Counts how often a pad is asked to play again what it holds. The callback captures this, so a
// counter must stay where it was made while registered; the tests create it after the fixture, so
// it is destroyed before the pad it listens to.
struct PlayCounter
{
    explicit PlayCounter (model::Sample& pad)
    {
        pad.onAuditionRequested.addToHandleList (handles, [this] { ++plays; }, this);
    }
    int plays = 0;
    data::CallbackHandles handles;
};

// Makes one pad the kit's whole selection. The null undo manager keeps this set-up out of the undo
// counts the tests check.
void selectPad (DisplayFixture& f, int pad)
{
    f.kit.selectedDrums.setValue (juce::Array<juce::var> { pad }, nullptr);
}

// Sets both halves of what a pad holds, the library id and the index. With the index alone the
// view would not take the sample for one of its own map.
void holdSample (DisplayFixture& f, int pad, int index)
{
    f.pad (pad).libraryUuid.setValue (f.map->library.getValue(), nullptr);
    f.pad (pad).sampleIndex.setValue (index, nullptr);
}
} // namespace

TEST (DataViewSelection, ClicksAuditionHotSwapsWriteOneUndoStepAndLockedPadsAreLeftAlone)
{
    DisplayFixture f (quarn_test::makeOpenMap (quarn_test::makeLibraryData (500)));
    auto& view = f.show (600, 400);
    PlayCounter mapSelectPlays (f.pad (64));

    // A plain click auditions on the Map Select pad and leaves no undo step.
    view.selectMapSample (455, false, true);
    EXPECT_EQ (static_cast<int> (f.pad (64).sampleIndex.getValue()), 455);
    EXPECT_EQ (f.pad (64).libraryUuid.getValue(), f.map->library.getValue());
    EXPECT_EQ (f.pad (64).sampleColour.getValue().toString(), juce::String::toHexString ((juce::int64) f.map->getPointColour (455)));
    EXPECT_EQ (f.undo.getNumTransactions(), 0);
    EXPECT_EQ (view.getSelectedPoint(), 455);
    // Loading a different sample writes the pad's values and does not raise onAuditionRequested;
    // the repeat below writes nothing and raises it once.
    EXPECT_EQ (mapSelectPlays.plays, 0);

    // The sample the pad already holds is played again, nothing written.
    view.selectMapSample (455, false, true);
    EXPECT_EQ (mapSelectPlays.plays, 1);
    EXPECT_EQ (f.undo.getNumTransactions(), 0);

    // A hot-swap replaces the last selected real pad's sample in one named step.
    holdSample (f, 3, 120);
    selectPad (f, 3);
    EXPECT_EQ (view.getSelectedPoint(), 120) << "the map follows the selected pad";
    view.selectMapSample (455, true, true);
    EXPECT_EQ (static_cast<int> (f.pad (3).sampleIndex.getValue()), 455);
    ASSERT_NE (f.undo.getUndoDescription(), nullptr);
    EXPECT_EQ (*f.undo.getUndoDescription(), "Changed Drum 3 from sample 120 to 455");
    EXPECT_EQ (f.undo.getNumTransactions(), 1);
    f.undo.undo();
    EXPECT_EQ (static_cast<int> (f.pad (3).sampleIndex.getValue()), 120);

    // A locked pad is never written; nothing else changes either.
    f.pad (3).isLockedFromRandom.setValue (true, nullptr);
    const auto selectedBefore = view.getSelectedPoint();
    const auto stepsBefore = f.undo.getNumTransactions();
    view.selectMapSample (200, true, true);
    EXPECT_EQ (static_cast<int> (f.pad (3).sampleIndex.getValue()), 120);
    EXPECT_EQ (view.getSelectedPoint(), selectedBefore);
    EXPECT_EQ (f.undo.getNumTransactions(), stepsBefore);
}

// A sample index is a place in the map it came from: a pad holding index N of another map does
// not hold point N of this one, so each way of putting point N on it loads it rather than
// replaying the other map's sound.
TEST (DataViewSelection, APadHoldingTheSameIndexFromAnotherMapIsLoadedNotReplayed)
{
    DisplayFixture f (quarn_test::makeOpenMap (quarn_test::makeLibraryData (60)));
    auto& view = f.show (600, 400);
    constexpr int point = 12;
    const auto thisMapsPath = f.map->getLibrarySample (point)->file_name;
    const auto category = juce::String (f.map->getLibrarySample (point)->category);

    const auto holdFromAnotherMap = [&f] (int pad)
    {
        // The index equals the one about to be loaded, so the library id is what tells the two
        // samples apart. The path is filled in too, so that the later check proves it was
        // replaced.
        f.pad (pad).libraryUuid.setValue ("fedcba9876543210fedcba9876543210", nullptr);
        f.pad (pad).sampleIndex.setValue (point, nullptr);
        f.pad (pad).samplePath.setValue ("/another/map/kick.wav", nullptr);
    };
    // The shortcut fills the first pad of the sample's category: one named so, or one given it.
    const auto firstPadOfCategory = [&f, &category]
    {
        // Looks for a pad whose name is the category; failing that, it gives pad 5 the category.
        // That write happens while the table of cases is built, before the first case runs.
        for (int i = 0; i < f.kit.getActiveLayout().padCount; ++i)
            if (juce::String (f.kit.getPadName (i)) == category)
                return i;
        f.pad (5).sampleCategory.setValue (category, nullptr);
        return 5;
    };

    struct Case
    {
        const char* way;
        int pad;
        std::function<void()> put;
    };
    // The lambdas read point without capturing it, as it is a constexpr int. The shortcut case
    // selects the point first, because loadSelectedIntoCategoryDrum() works on the selection; the
    // hot-swap case needs a selected pad.
    const Case cases[] = {
        { "a click auditions it", model::DrumKit::mapSelectPad, [&view] { view.selectMapSample (point, false, true); } },
        { "the category shortcut loads it", firstPadOfCategory(), [&view]
          {
              view.selectMapSample (point, false, false);
              view.loadSelectedIntoCategoryDrum();
          } },
        { "a right-click hot-swaps it", 3, [&f, &view] { selectPad (f, 3); view.selectMapSample (point, true, true); } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.way);
        ASSERT_NE (c.pad, -1);
        // Each case starts from a pad holding the other map's sample. This is written before the
        // counter is made, so that nothing but put() can add to the count.
        holdFromAnotherMap (c.pad);
        PlayCounter replays (f.pad (c.pad));
        c.put();
        EXPECT_EQ (f.pad (c.pad).libraryUuid.getValue(), f.map->library.getValue());
        EXPECT_TRUE (f.pad (c.pad).samplePath.getValue().toString().endsWith (juce::String (thisMapsPath)))
            << f.pad (c.pad).samplePath.getValue().toString();
        EXPECT_EQ (replays.plays, 0) << "the other map's sound was played again";
    }
}

TEST (DataViewSelection, HotSwapWithoutARealPadDoesNothing)
{
    DisplayFixture f (quarn_test::makeOpenMap (quarn_test::makeLibraryData (40)));
    auto& view = f.show (600, 400);
    // No pad has been selected, so there is no target: the call must neither fall back on pad 64
    // nor move the selection. -1 stands for no sample and for no point.
    view.selectMapSample (5, true, true);
    EXPECT_EQ (view.getSelectedPoint(), -1);
    EXPECT_EQ (static_cast<int> (f.pad (64).sampleIndex.getValue()), -1);
    EXPECT_EQ (f.undo.getNumTransactions(), 0);
}

TEST (DataViewSelection, APressOnASampleAuditionsItAndARightPressHotSwapsIt)
{
    DisplayFixture f (quarn_test::makeOpenMap (quarn_test::makeLibraryData (300)));
    auto& view = f.show (700, 500);
    f.place (0.3f);
    const auto cell = f.findShownCell();
    ASSERT_TRUE (view.getCell (cell.x, cell.y).pointIndex != -1);
    const auto point = view.getCell (cell.x, cell.y).pointIndex;
    const auto at = f.cellCentre (cell);

    view.mouseMove (eventAt (view, at, {}, at));
    EXPECT_EQ (view.getHoveredPoint(), point);
    view.mouseDown (eventAt (view, at, juce::ModifierKeys (juce::ModifierKeys::leftButtonModifier), at));
    view.mouseUp (eventAt (view, at, {}, at));
    EXPECT_EQ (static_cast<int> (f.pad (64).sampleIndex.getValue()), point);
    EXPECT_EQ (view.getDragDescription(), juce::var (point)) << "a drag carries the plain index";

    selectPad (f, 2);
    // Passing the first point skips the cells that show it, so the right press lands on a
    // different sample and the two results cannot be confused.
    const auto other = f.findShownCell (point);
    const auto otherPoint = view.getCell (other.x, other.y).pointIndex;
    const auto otherAt = f.cellCentre (other);
    view.mouseMove (eventAt (view, otherAt, {}, otherAt));
    view.mouseDown (eventAt (view, otherAt, juce::ModifierKeys (juce::ModifierKeys::rightButtonModifier), otherAt));
    view.mouseUp (eventAt (view, otherAt, {}, otherAt));
    EXPECT_EQ (static_cast<int> (f.pad (2).sampleIndex.getValue()), otherPoint);
    EXPECT_EQ (f.pad (2).sampleColour.getValue().toString(), juce::String::toHexString ((juce::int64) f.map->getPointColour (otherPoint)));
    EXPECT_EQ (view.getDragDescription(), juce::var (otherPoint));
    EXPECT_EQ (static_cast<int> (f.pad (64).sampleIndex.getValue()), point);
}

TEST (DataViewSelection, TheMapFollowsTheKitsSelectedPad)
{
    DisplayFixture f (quarn_test::makeOpenMap (quarn_test::makeLibraryData (60)));
    auto& view = f.show (600, 400);
    PlayCounter plays (f.pad (5));

    holdSample (f, 5, 7);
    selectPad (f, 5);
    EXPECT_EQ (view.getSelectedPoint(), 7);
    EXPECT_EQ (static_cast<int> (f.pad (64).sampleIndex.getValue()), -1) << "following writes nothing";
    EXPECT_EQ (plays.plays, 0);

    f.pad (5).sampleIndex.setValue (9, nullptr);
    EXPECT_EQ (view.getSelectedPoint(), 9);

    // Index 9 exists in this map, but the pad's library id is not this map's, so nothing is
    // selected.
    f.pad (6).libraryUuid.setValue ("another map", nullptr);
    f.pad (6).sampleIndex.setValue (9, nullptr);
    selectPad (f, 6);
    EXPECT_EQ (view.getSelectedPoint(), -1);

    holdSample (f, 7, 600);
    selectPad (f, 7);
    EXPECT_EQ (view.getSelectedPoint(), -1) << "an index the map does not have";
}

TEST (DataViewHitTest, GalaxyFindsTheNearestSampleOfTheMousesKeyLikeABruteForceSearch)
{
    // Keys from the layout position, as analysis gives them.
    auto data = quarn_test::makeLibraryData (2000, 11);
    for (auto& record : data->records)
    {
        record.colour_x = record.tsne_x * 2.0f;
        record.colour_y = record.tsne_y * 2.0f;
    }
    DisplayFixture f (quarn_test::makeOpenMap (std::move (data)));
    f.map->mapMode.setValue (1, nullptr);
    auto& view = f.show (800, 600);
    const auto& points = f.map->getPoints();

    juce::Random random (5);
    auto hits = 0;
    for (int trial = 0; trial < 400; ++trial)
    {
        const juce::Point<float> mouse (random.nextFloat() * 800.0f, random.nextFloat() * 600.0f);
        const auto q = view.screenToMap (mouse);
        // Turns a position between -extent and extent into one between 0 and 1: the middle of the
        // map gives 0.5, and the right edge gives 1, which already falls outside the range tested
        // below.
        const auto u = (q.x / view.getExtentX() + 1.0f) / 2.0f, v = (q.y / view.getExtentY() + 1.0f) / 2.0f;

        auto expected = -1;
        if (u >= 0.0f && u < 1.0f && v >= 0.0f && v < 1.0f)
        {
            const auto n = static_cast<float> (1 << model::Map::keyLevel);
            // A key cell is found by cutting u * n down to a whole number, with n cells along each
            // axis: u = 0.5 gives cell n / 2.
            const auto key = model::makeCellKey (model::Map::keyLevel, (int) juce::jmin (n - 0.0001f / n, u * n), (int) juce::jmin (n - 0.0001f / n, v * n));
            // The reach is one cell in pixels; dividing by the zoom turns it into map units, and
            // squares are compared so that no root is needed.
            const auto radius = view::DataView::cellSize / view.getZoom();
            auto best = radius * radius;
            // Ties go to the first in key order, which keeps equal keys in point order.
            for (const auto* p : f.map->getKeyIndex())
            {
                if (p->key != key || ! p->visible)
                    continue;
                const auto d = juce::square (p->x - q.x) + juce::square (p->y - q.y);
                // The first candidate may lie exactly at the reach, but a later one must be
                // strictly nearer, so of two equally near samples the first in key order stays.
                if (d <= best && (expected == -1 || d < best))
                {
                    // The key index holds pointers into the points, so subtracting the start of
                    // that array gives the point's index.
                    expected = static_cast<int> (p - points.data());
                    best = d;
                }
            }
        }
        EXPECT_EQ (view.hitTestGalaxy (mouse), expected) << mouse.toString();
        hits += expected != -1 ? 1 : 0;
    }
    // Without enough real hits the comparison could pass with -1 on both sides throughout.
    EXPECT_GT (hits, 20);

    // Outside the map's extent nothing is hit.
    EXPECT_EQ (view.hitTestGalaxy (view.mapToScreen ({ view.getExtentX() * 1.01f, 0.0f })), -1);
}

TEST (DataViewKeys, NeighboursAreFoundInTheNarrowLaneFirstThenTheWideOne)
{
    // Cells of 1000 map units at zoom 0.022; the first sample sits at the centre.
    DisplayFixture f (quarn_test::makeOpenMap (makePlacedData ({
        { 0.5f, 0.5f },   // 0 start
        { 3.5f, 0.5f },   // 1 right, narrow lane
        { 2.5f, 2.5f },   // 2 right and down, wide lane only
        { 1.5f, -11.5f }, // 3 up, wide lane only
        { 0.5f, 1.5f },   // 4 the cell just below
        { 9.5f, 0.5f },   // 5 far right
    })));
    auto& view = f.show (440, 440);
    f.place (0.022f);

    struct Case
    {
        int from, direction, expected;
        bool inside;
    };
    // From 0 to the right, sample 2 is two columns away but also two rows down, so sample 1, three
    // columns away in the same row, wins. From 4 both lie one row off, and 2 is the nearer. Upward
    // there is just sample 3, 12 rows off and one column aside.
    const Case cases[] = {
        { 0, view::DataView::right, 1, true },
        { 0, view::DataView::up, 3, false },
        { 0, view::DataView::down, 4, true },
        { 0, view::DataView::left, -1, false },
        { 1, view::DataView::right, 5, false },
        { 4, view::DataView::right, 2, true },
    };
    for (const auto& c : cases)
    {
        const auto found = view.findNeighbour (c.from, c.direction);
        EXPECT_EQ (found.index, c.expected) << "from " << c.from << " direction " << c.direction;
        if (c.expected != -1)
        {
            EXPECT_EQ (found.inside, c.inside) << "from " << c.from << " direction " << c.direction;
        }
    }

    // Arrow keys move only with a selection; with nothing that way the current one plays again.
    EXPECT_FALSE (view.keyPressed (juce::KeyPress (juce::KeyPress::rightKey)));
    view.selectMapSample (0, false, true);
    EXPECT_TRUE (view.keyPressed (juce::KeyPress (juce::KeyPress::rightKey)));
    EXPECT_EQ (view.getSelectedPoint(), 1);
    PlayCounter plays (f.pad (64));
    // The first press moves from 1 to 5, which loads a sample without raising the counter; the
    // second finds nothing further right and plays 5 again, which gives the single count.
    EXPECT_TRUE (view.keyPressed (juce::KeyPress (juce::KeyPress::rightKey)));
    EXPECT_TRUE (view.keyPressed (juce::KeyPress (juce::KeyPress::rightKey)));
    EXPECT_EQ (view.getSelectedPoint(), 5);
    EXPECT_EQ (plays.plays, 1);
}

TEST (DataViewKeys, ShortcutSettingsBindEachCharacterAndWasdComesAndGoes)
{
    DisplayFixture f (quarn_test::makeOpenMap (quarn_test::makeLibraryData (30)));
    auto& view = f.show (400, 300);

    struct Case
    {
        juce::juce_wchar character;
        int command;
    };
    const auto expectBindings = [&view] (std::initializer_list<Case> cases, const char* when)
    {
        for (const auto& c : cases)
            EXPECT_EQ (view.getShortcutCommand (c.character), c.command) << when << ": '" << (char) c.character << "'";
    };

    expectBindings ({ { '=', 4 }, { '+', 4 }, { '-', 5 }, { 'w', -1 }, { 'p', -1 } }, "defaults");

    // The letter q now stands in two settings: p gets the play command 0, while q goes to the
    // hot-swap command 1.
    f.settings.shortcutPlaySelectedSample.setValue ("pq", nullptr);
    f.settings.shortcutHotswap.setValue ("q", nullptr);
    f.settings.shortcutZoomIn.setValue ("", nullptr);
    expectBindings ({ { 'p', 0 }, { 'q', 1 }, { '=', -1 }, { '+', -1 } }, "changed");

    f.settings.shortcutWasdForMap.setValue (true, nullptr);
    f.settings.shortcutLoadIntoFreeSlot.setValue ("z", nullptr);
    expectBindings ({ { 'w', 6 }, { 'a', 7 }, { 's', 8 }, { 'd', 9 }, { 'z', 3 } }, "wasd on");
    EXPECT_TRUE (view.keyPressed (juce::KeyPress ('w', {}, 'w'))) << "consumed even without a selection";
    EXPECT_FALSE (view.keyPressed (juce::KeyPress ('p', {}, 'p'))) << "needs a selection";

    f.settings.shortcutWasdForMap.setValue (false, nullptr);
    expectBindings ({ { 'w', -1 }, { 'a', -1 }, { 's', -1 }, { 'd', -1 } }, "wasd off");
    EXPECT_FALSE (view.keyPressed (juce::KeyPress ('w', {}, 'w')));

    // The load key puts the selection into the first free pad, as one step.
    view.selectMapSample (12, false, true);
    // The key acts on the selection made just before. The fixture fills the kit with empty
    // samples, so the first free pad is pad 0; the audition itself went to pad 64 and left no undo
    // step of its own.
    EXPECT_TRUE (view.keyPressed (juce::KeyPress ('z', {}, 'z')));
    EXPECT_EQ (static_cast<int> (f.pad (0).sampleIndex.getValue()), 12);
    ASSERT_NE (f.undo.getUndoDescription(), nullptr);
    EXPECT_EQ (*f.undo.getUndoDescription(), "Added sample to Drum kit");
}
