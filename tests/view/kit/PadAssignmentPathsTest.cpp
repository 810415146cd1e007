// Every way a user puts a sample on a pad, driven through the view or model that offers it:
// what the pad holds, what its pad view shows and what one undo brings back.
#include "KitTestFixtures.h"
#include "SimilarSamplesFixture.h"
#include "support/TestHelpers.h"
#include "support/WavFiles.h"
#include "model/analysis/LibraryData.h"
#include "model/DrumCategory.h"
#include "model/PadAssignment.h"
#include "model/map/LibraryElement.h"
#include "model/map/MapFilterModel.h"
#include "model/map/MapListModel.h"
#include "view/kit/DrumComponent.h"
#include "view/kit/DrumSampleDetailsView.h"
#include "view/kit/SimilarSample.h"
#include "view/map/DataView.h"

#include <gtest/gtest.h>

#include <map>
#include <tuple>

namespace pad_paths_test
{
using model::PadAssignment;

constexpr int mapSelect = model::DrumKit::mapSelectPad;
// Does not exist on disk, which makes pad 0 a candidate for the relocation path as well as a pad
// with a sample.
constexpr const char* missingPath = "/gone/snare.wav";
constexpr const char* otherPath = "/kit/kick.wav";

/** What a pad holds of its sample, and what its pad view shows of it. */
struct Held
{
    juce::String path, colour, category, library;
    int index = 0;
    int quality = 0;
    std::vector<double> features;

    // Compares every field, so one left unrestored by an undo fails the row. A new field has to be
    // added to both ties. The features are compared exactly, which works because they are copied
    // and not recomputed.
    bool operator== (const Held& other) const
    {
        return std::tie (path, colour, category, library, index, quality, features)
               == std::tie (other.path, other.colour, other.category, other.library, other.index, other.quality, other.features);
    }
};

// Lets a failed comparison print readable text. Features appear only as a count, so two holdings
// that print alike may still differ in their values.
std::ostream& operator<< (std::ostream& out, const Held& h)
{
    return out << h.path << " " << h.colour << " " << h.category << " " << h.library << " " << h.index << " q" << h.quality
               << " features " << h.features.size();
}

// Fills the struct by position, so the order here has to follow the order of the fields in Held.
Held holdingOf (const model::Sample& pad)
{
    return { pad.samplePath.getValue().toString(), pad.sampleColour.getValue().toString(), pad.sampleCategory.getValue().toString(),
             pad.libraryUuid.getValue().toString(), (int) pad.sampleIndex.getValue(), (int) pad.quality.getValue(), pad.featureVector };
}

/** A kit whose pads 0 and 1 hold files of their own (pad 0's is missing from its folder), with
    every place a sample comes from: the open map's display and list, the pads themselves, the
    similar-samples panel and the drum details panel's search for missing files. */
struct Paths
{
    Paths()
    {
        root.kit->activeDrumLayout.setValue (1, nullptr);
        // The application owns the map and this is a plain pointer to it. The library has 20
        // records, so the indices used in this file have to stay below 20.
        map = root.application->addChildGroup (quarn_test::makeOpenMap (quarn_test::makeLibraryData (20)), nullptr);

        // Pads 0 and 1 borrow the features of records 12 and 3, so a search for similar sounds has
        // known neighbours and a swap can be told from a copy of the old state. The Map Select pad
        // has none.
        hold (pad(), missingPath, "snare", "ff3366cc", record (12).dna);
        hold (other(), otherPath, "kick", "ff996633", record (3).dna);
        hold (root.pad (mapSelect), "/kit/hat.wav", "hihat_closed", "ff22aa44", {});

        for (auto index : { 0, 1, mapSelect })
        {
            auto drum = std::make_unique<view::DrumComponent> (&root.pad (index), root.kit, root.application, &root.undo(), &cache);
            stage.addAndMakeVisible (*drum);
            // Places by order of creation and not by pad index, so the three views sit at x = 0,
            // 110 and 220.
            drum->setBounds ((int) pads.size() * 110, 0, 100, 100);
            pads.emplace (index, std::move (drum));
        }

        display = std::make_unique<view::DataView> (*map, *root.kit, settings);
        stage.addAndMakeVisible (*display);
        display->setBounds (0, 120, 600, 400);
        // Nothing paints or runs a message loop here, so the layout is brought up to date by hand
        // before a point is selected.
        display->updateLayoutIfNeeded();

        list = std::make_unique<model::MapListModel> (*map, *map->getFilterModel());
        list->setDrumKit (root.kit);

        // Switched on before the view is built, so the panel is showing from the start.
        root.application->showSimilarSamplesPanel.setValue (true, nullptr);
        similar = std::make_unique<view::SimilarSamplesView> (*map, *root.kit, settings, root.undo(),
                                                              root.application->showSimilarSamplesPanel);
        stage.addAndMakeVisible (*similar);
        similar->setBounds (620, 120, 40, 700);

        details = std::make_unique<view::DrumSampleDetailsView> (*root.kit, *root.application, root.undo());
        stage.addAndMakeVisible (*details);
        details->setBounds (0, 830, 1400, 60);

        // Pad 0 is the target of the hot-swaps and the centre of the similar samples. It is
        // selected once all views exist, so that each can follow the change.
        root.select ({ 0 });
        stage.finishAnimations();
    }

    ~Paths()
    {
        // The views go first and the list last, all before the stage, the settings and the model
        // tree they refer to. This is also the reverse of the order in which the members are
        // declared, so a new view belongs in both places.
        details.reset();
        similar.reset();
        display.reset();
        pads.clear();
        list.reset();
    }

    // Puts a sample on a pad as if it had come from a file and finished loading. The features are
    // passed in and not computed from the sound, which is the same drum hit for every pad.
    static void hold (model::Sample& s, const juce::String& path, const juce::String& category, const juce::String& colour,
                      std::vector<double> features)
    {
        s.libraryUuid.setValue (PadAssignment::externalLibraryId, nullptr);
        s.sampleIndex.setValue (PadAssignment::externalSampleIndex, nullptr);
        s.samplePath.setValue (path, nullptr);
        s.sampleColour.setValue (colour, nullptr);
        s.sampleCategory.setValue (category, nullptr);
        s.featureVector = std::move (features);
        s.loadedBuffer = similar_test::makeDrumHit (120.0);
        s.loadProgress.setValue (1.0, nullptr);
    }

    const analysis::LibrarySample& record (int index) const { return *map->getLibrarySample (index); }

    // What a pad should hold after taking a sample from the map. Quality 0 and empty features are
    // part of the expectation: the pad refers to the library by uuid and index and carries no
    // features of its own.
    Held mapSample (int index) const
    {
        // The colour goes through a 64-bit integer so that its top bit is not taken for a sign,
        // and the string keeps the form ff3366cc.
        return { map->getLibraryElement()->getLibraryData()->getSampleFilePath (record (index)),
                 juce::String::toHexString ((juce::int64) map->getPointColour (index)), juce::String (record (index).category),
                 map->library.getValue().toString(), index, 0, {} };
    }

    int listSample (int row) const
    {
        // Takes two steps, because a row in the list is a position among the filtered records, and
        // the record there knows the sample's index in the library.
        return (int) map->getFilterModel()->getRecords()[list->getRows()[(size_t) row]].sampleIndex;
    }

    // Writes the file on first use and returns the same path afterwards, so that the step and its
    // expected result speak of one file.
    juce::String droppedFile()
    {
        if (dropped.isEmpty())
            dropped = quarn_test::writeDrumHitWav (folder.getChildFile ("hit.wav"), 3, 44100.0).getFullPathName();
        return dropped;
    }

    void clickTile (view::SimilarSample& tile)
    {
        // Sends only the release, at the centre of the tile, with no press before it.
        tile.mouseUp (kit_test::mouseEvent (tile, kit_test::left, tile.getLocalBounds().getCentre().toFloat()));
    }

    static juce::var describe (std::initializer_list<std::pair<const char*, juce::var>> properties)
    {
        auto object = std::make_unique<juce::DynamicObject>();
        for (const auto& [name, value] : properties)
            object->setProperty (name, value);
        // The var takes over the object and counts references to it, so it is released from the
        // pointer without a leak.
        return juce::var (object.release());
    }

    // The description says what is dragged: a number is a map point, an object is a list or
    // browser row. For a pad dragged onto another it stays empty, and the source component tells
    // which pad it was.
    void drop (int pad, const juce::var& description, juce::Component* source = nullptr)
    {
        pads.at (pad)->itemDropped (juce::DragAndDropTarget::SourceDetails (description, source, {}));
    }

    model::Sample& pad() { return root.pad (0); }
    model::Sample& other() { return root.pad (1); }

    // Declared ahead of the views and the list, which hold references into the model tree and are
    // children of the stage.
    kit_test::KitRoot root;
    kit_test::Stage stage;
    quarn_test::TemporaryFolder folder;
    juce::String dropped;
    juce::AudioThumbnailCache cache { 4 };
    model::Settings settings;
    model::Map* map = nullptr;
    std::unique_ptr<model::MapListModel> list;
    std::map<int, std::unique_ptr<view::DrumComponent>> pads;
    std::unique_ptr<view::DataView> display;
    std::unique_ptr<view::SimilarSamplesView> similar;
    std::unique_ptr<view::DrumSampleDetailsView> details;
};

struct Row
{
    const char* name;
    // Has to be 0, 1 or mapSelect, the pads that have a view in Paths.
    int pad;
    /** Brings the pad to where the path starts; not part of the step under test. */
    std::function<void (Paths&)> prepare;
    // The step under test. For a row marked undoable it has to leave exactly one undo step.
    std::function<void (Paths&)> put;
    // Called after put, so it can read what the step left behind, such as the index of the tile
    // that was clicked.
    std::function<Held (Paths&)> expected;
    /** Auditioning on the Map Select pad is no edit of the kit and leaves no undo step. */
    bool undoable = true;
};

// EXTERNAL and 1000000 are written out here, while hold() uses the named constants, so a change to
// either constant fails these rows. With several list rows dragged, the first index counts: 9 and
// 2 put sample 9 on the pad. Swap and copy expect the same result because only the receiving pad
// is examined.
const Row rows[] = {
    { "a click on the map auditions on the Map Select pad", mapSelect, nullptr,
      [] (Paths& p) { p.display->selectMapSample (5, false, true); }, [] (Paths& p) { return p.mapSample (5); }, false },
    { "a right click on the map hot-swaps into the selected pad", 0, nullptr,
      [] (Paths& p) { p.display->selectMapSample (5, true, true); }, [] (Paths& p) { return p.mapSample (5); } },
    { "a click on a map list row auditions on the Map Select pad", mapSelect, nullptr, [] (Paths& p) { p.list->setMapSample (4); },
      [] (Paths& p) { return p.mapSample (p.listSample (4)); }, false },
    { "a right click on a map list row hot-swaps it", 0, nullptr, [] (Paths& p) { p.list->hotSwapSample (4); },
      [] (Paths& p) { return p.mapSample (p.listSample (4)); } },
    { "a map point dragged onto the pad", 0, nullptr, [] (Paths& p) { p.drop (0, 7); }, [] (Paths& p) { return p.mapSample (7); } },
    { "map list rows dragged onto the pad", 0, nullptr,
      [] (Paths& p) { p.drop (0, Paths::describe ({ { "content_type", "MAP_SAMPLE_DRAG" }, { "map_indices", juce::Array<juce::var> { 9, 2 } } })); },
      [] (Paths& p) { return p.mapSample (9); } },
    { "a browser sample row dragged onto the pad", 0, nullptr,
      [] (Paths& p)
      {
          // Carries no features, so the pad is expected to end up with an empty feature vector
          // even though it had some before.
          p.drop (0, Paths::describe ({ { "content_type", "DrumKitSample" }, { "file", "/browser/clap.wav" }, { "category", "clap" },
                                        { "colour", "ff112233" } }));
      },
      [] (Paths&) { return Held { "/browser/clap.wav", "ff112233", "clap", "EXTERNAL", 1000000, 0, {} }; } },
    { "a file dropped from outside", 0, nullptr,
      [] (Paths& p)
      {
          p.pads.at (0)->dropFiles ({ p.droppedFile() }, {});
          // The file is analysed in the background and the pad is written when that is done, so
          // the row has to wait before its result is read.
          EXPECT_TRUE (quarn_test::pumpUntil ([&p] { return ! p.pads.at (0)->isAnalysingDroppedFiles(); }));
      },
      [] (Paths& p)
      {
          analysis::LibrarySample analysed;
          // Analyses the file a second time to learn the category and features the pad should
          // have. An empty string means success, and the exact comparison relies on the analysis
          // giving the same numbers each time.
          EXPECT_EQ (PadAssignment::analyseFile (p.droppedFile(), analysed), "");
          return Held { p.droppedFile(), "ff65b5d2", juce::String (analysed.category), "EXTERNAL", 1000000, 0, analysed.dna };
      } },
    { "another pad dragged onto the pad swaps them", 0, nullptr, [] (Paths& p) { p.drop (0, {}, p.pads.at (1).get()); },
      [] (Paths& p) { return Held { otherPath, "ff996633", "kick", "EXTERNAL", 1000000, 0, p.record (3).dna }; } },
    { "another pad Alt-dragged onto the pad copies it", 0, nullptr, [] (Paths& p) { p.pads.at (0)->copyOrSwapFromPad (&p.other(), true); },
      [] (Paths& p) { return Held { otherPath, "ff996633", "kick", "EXTERNAL", 1000000, 0, p.record (3).dna }; } },
    { "a similar sample tried on the pad", 0, nullptr, [] (Paths& p) { p.clickTile (*p.similar->getSimilarTiles().at (0)); },
      [] (Paths& p) { return p.mapSample (p.similar->getSimilarTiles().at (0)->getMapSampleIndex()); } },
    { "the sample before the tries restored", 0, [] (Paths& p) { p.clickTile (*p.similar->getSimilarTiles().at (0)); },
      [] (Paths& p) { p.clickTile (*p.similar->getCentreTile()); },
      [] (Paths& p) { return Held { missingPath, "ff3366cc", "snare", "EXTERNAL", 1000000, 0, p.record (12).dna }; } },
    { "the missing file found elsewhere", 0, nullptr,
      [] (Paths& p)
      {
          view::DrumSampleDetailsView::MissingSample found;
          ASSERT_TRUE (view::DrumSampleDetailsView::makeMissingSampleEntry (model::ResourcePath (missingPath), 0, found));
          // Takes the place of a search: the entry gets a new path, which need not exist. Colour,
          // category and features are expected to stay, since only the location of the sample
          // changed.
          found.fileName = "/found/snare.wav";
          p.details->applyRelocatedSamples ({ found }, {});
      },
      [] (Paths& p) { return Held { "/found/snare.wav", "ff3366cc", "snare", "EXTERNAL", 1000000, 0, p.record (12).dna }; } },
};

/** The engine stand-in: a pad left loading (a swap hands over no load state) gets its sound. */
void finishLoading (model::Sample& pad)
{
    // A pad that is already loaded gets no second write, so its listeners are not called without
    // need.
    if ((double) pad.loadProgress.getValue() < 1.0)
        pad.loadProgress.setValue (1.0, nullptr);
}

/** The pad view shows the sample's colour, and its category as the label it shows on hover. */
void expectViewShows (view::DrumComponent& drum, model::Sample& pad, const Held& held, const char* name, const char* when)
{
    // Comes before the checks because a swapped or undone pad may still be loading, and its view
    // is compared in the loaded state.
    finishLoading (pad);
    // Parsed as 64 bits and then narrowed, so that an opaque colour such as ff3366cc, too large
    // for a signed 32-bit number, keeps its value.
    EXPECT_EQ (drum.getDisplayColour(), juce::Colour ((juce::uint32) held.colour.getHexValue64())) << name << when;
    EXPECT_EQ (drum.getLabelText(), juce::String (model::getCategoryDisplayName (held.category.toStdString(), false))) << name << when;
}
} // namespace pad_paths_test

TEST (PadAssignmentPaths, EachWayWritesThePadItsViewAndOneUndoStep)
{
    using namespace pad_paths_test;

    for (const auto& row : rows)
    {
        // A fresh kit for each row, so that no undo step or selection carries over to the next.
        Paths p;
        if (row.prepare != nullptr)
            row.prepare (p);

        auto& pad = p.root.pad (row.pad);
        auto& drum = *p.pads.at (row.pad);
        const auto before = holdingOf (pad);
        // Counted after prepare, so steps made while setting up are not charged to the path under
        // test.
        const auto steps = p.root.undo().getNumTransactions();

        row.put (p);
        const auto expected = row.expected (p);
        EXPECT_EQ (holdingOf (pad), expected) << row.name;
        expectViewShows (drum, pad, expected, row.name, ", after the step");

        if (! row.undoable)
        {
            // The audition did change the pad, as checked above, but the history stays as long as
            // it was.
            EXPECT_EQ (p.root.undo().getNumTransactions(), steps) << row.name;
            continue;
        }

        // Stops the whole test, not just this row, because an undo after a wrong count would take
        // back some other step and mislead the checks that follow.
        ASSERT_EQ (p.root.undo().getNumTransactions(), steps + 1) << row.name;
        p.root.undo().undo();
        EXPECT_EQ (holdingOf (pad), before) << row.name << ", undone";
        expectViewShows (drum, pad, before, row.name, ", undone");

        // Redo has to bring back all fields as well, features included, and not only the path.
        p.root.undo().redo();
        EXPECT_EQ (holdingOf (pad), expected) << row.name << ", redone";
        expectViewShows (drum, pad, expected, row.name, ", redone");
    }
}

TEST (PadAssignmentPaths, SimilarSamplesSearchesAroundTheSoundThePadPlays)
{
    using namespace pad_paths_test;

    const auto neighboursOf = [] (Paths& p, const std::vector<double>& features)
    {
        std::vector<int> result;
        // Asks the library directly for the ten nearest records, which gives an expected result
        // that does not pass through the view.
        for (const auto& found : p.map->getLibraryElement()->getLibraryData()->findNearestSamples (features, 10, -1))
            result.push_back (found.index);
        return result;
    };
    const auto shownTiles = [] (Paths& p)
    {
        std::vector<int> result;
        for (const auto& tile : p.similar->getSimilarTiles())
            result.push_back (tile->getMapSampleIndex());
        return result;
    };
    // The engine stand-in: the pad's new sound has loaded, which starts a search.
    const auto loaded = [] (model::Sample& pad)
    {
        // Goes down to 0 first, so that the step to 1.0 is a change even on a pad that was already
        // loaded.
        pad.loadProgress.setValue (0.0, nullptr);
        pad.loadProgress.setValue (1.0, nullptr);
    };

    {
        Paths p;
        // Checks the starting point: pad 0 was given the features of record 12, so its tiles are
        // that record's neighbours, in the same order.
        ASSERT_EQ (shownTiles (p), neighboursOf (p, p.record (12).dna));

        p.pads.at (0)->dropFiles ({ p.droppedFile() }, {});
        ASSERT_TRUE (quarn_test::pumpUntil ([&p] { return ! p.pads.at (0)->isAnalysingDroppedFiles(); }));
        // The drop writes the pad, but no engine runs here to load the sound, so the search has to
        // be started by hand.
        loaded (p.pad());
        analysis::LibrarySample analysed;
        ASSERT_EQ (PadAssignment::analyseFile (p.droppedFile(), analysed), "");
        EXPECT_EQ (shownTiles (p), neighboursOf (p, analysed.dna)) << "after a file drop";

        p.root.undo().undo();
        // An undo brings back the features, yet the tiles follow only when the sound has loaded
        // again.
        loaded (p.pad());
        EXPECT_EQ (shownTiles (p), neighboursOf (p, p.record (12).dna)) << "after the drop is undone";
    }
    {
        Paths p;
        p.drop (0, {}, p.pads.at (1).get());
        loaded (p.pad());
        // Pad 0 now has the features that came with pad 1, those of record 3, so the tiles have to
        // move to another neighbourhood.
        EXPECT_EQ (shownTiles (p), neighboursOf (p, p.record (3).dna)) << "after a swap";

        p.root.undo().undo();
        loaded (p.pad());
        EXPECT_EQ (shownTiles (p), neighboursOf (p, p.record (12).dna)) << "after the swap is undone";
        // A swap writes two pads, and its single undo has to give the other pad its features back
        // too.
        EXPECT_EQ (p.other().featureVector, p.record (3).dna);
    }
}

TEST (PadAssignmentPaths, APadShowsAMapPointDroppedOnItAndOneUndoTakesItBack)
{
    using namespace pad_paths_test;

    Paths p;
    auto& drum = *p.pads.at (0);
    // Hovering brings up the category label, so the pictures show the label as well as the colour.
    drum.setHovered (true, false);
    p.stage.finishAnimations();
    const auto render = [&drum] { return quarn_test::renderComponent (drum, 100, 100); };

    const auto before = render();
    p.drop (0, 7);
    // Each picture is taken after the tweens have ended; a colour still on its way would spoil the
    // comparison of hues.
    p.stage.finishAnimations();
    const auto dropped = render();
    p.root.undo().undo();
    p.stage.finishAnimations();
    const auto undone = render();

    // Holds three pictures of 100 pixels with gaps of 10: they start at 0, 110 and 220 and end at
    // 320.
    juce::Image sheet (juce::Image::ARGB, 320, 100, true);
    {
        // The inner block ends the drawing context before the image is written out.
        juce::Graphics g (sheet);
        for (const auto& [image, x] : { std::pair { before, 0 }, std::pair { dropped, 110 }, std::pair { undone, 220 } })
            g.drawImageAt (image, x, 0);
    }
    quarn_test::writePicture (sheet, "pad-map-point-dropped-and-undone");

    // The outline takes the dropped sample's colour, and gives it back.
    const auto outlineAt = [] (const juce::Image& image) { return image.getPixelAt (50, 1); };
    const auto mapColour = juce::Colour (p.map->getPointColour (7));
    // Samples the middle of the top edge and compares hue alone, within 0.05 on a scale of 0 to 1,
    // because blending at the edge changes brightness and alpha more than hue.
    EXPECT_NEAR (outlineAt (dropped).getHue(), mapColour.getHue(), 0.05f);
    // ff3366cc is the colour pad 0 was given in Paths, so the undone picture has to match the
    // first one.
    EXPECT_NEAR (outlineAt (undone).getHue(), juce::Colour (0xff3366cc).getHue(), 0.05f);
    EXPECT_NEAR (outlineAt (before).getHue(), juce::Colour (0xff3366cc).getHue(), 0.05f);
}
