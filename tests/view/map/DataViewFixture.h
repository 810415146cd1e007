#pragma once

#include "view/toolkit/ToolkitTestHelpers.h"

#include "model/analysis/LibraryData.h"
#include "data/DataID.h"
#include "data/UndoManager.h"
#include "model/DrumKit.h"
#include "model/Sample.h"
#include "model/Settings.h"
#include "model/map/MapFixtures.h"
#include "support/TestHelpers.h"
#include "view/map/DataView.h"

#include "model/content/EmbeddedContentInstaller.h"

#include <memory>

namespace data_view_test
{
/** The map that ships inside the plug-in, read from a copy in the folder. */
inline std::unique_ptr<model::Map> openBuiltInMap (const juce::File& folder)
{
    const auto mapData = model::getEmbeddedMapData();
    const auto file = folder.getChildFile (model::Map::builtInMapFileName);
    file.replaceWithData (mapData.getData(), mapData.getSize());
    std::unique_ptr<analysis::LibraryData> data;
    if (analysis::LibraryData::loadFromMapFile (file, data, true).failed() || data == nullptr)
        return nullptr;
    // As opening a map does: the colour coordinates, and so the points' keys, come from the layout.
    analysis::LibraryData::tidyUpLayout (*data, false, nullptr);
    return quarn_test::makeOpenMap (std::move (data));
}

/** Analysed data whose samples lie where asked, in map cells of 1000 units; no feature vectors. */
inline std::unique_ptr<analysis::LibraryData> makePlacedData (const std::vector<juce::Point<float>>& places)
{
    auto data = std::make_unique<analysis::LibraryData>();
    data->pathEntries[1] = { analysis::LibraryData::absoluteFolder, "/samples" };
    for (size_t i = 0; i < places.size(); ++i)
    {
        analysis::LibrarySample sample;
        sample.id = static_cast<int> (i) + 1;
        sample.path_id = 1;
        sample.category = quarn_test::categoryKeyOfNumber (static_cast<int> (i % 14));
        sample.file_name = "Folder/" + sample.category + "_" + std::to_string (i) + ".wav";
        sample.analysis_state = 2;
        sample.tsne_x = places[i].x;
        sample.tsne_y = places[i].y;
        sample.colour_x = juce::jlimit (-1.0f, 1.0f, places[i].x / 40.0f);
        sample.colour_y = juce::jlimit (-1.0f, 1.0f, places[i].y / 40.0f);
        data->categoryMembers[sample.category].push_back (static_cast<int> (i));
        data->records.push_back (std::move (sample));
    }
    data->setAnalysisStage (4);
    return data;
}

/** A display on a stage that steps its animations, with a full kit sharing one undo history. */
struct DisplayFixture
{
    explicit DisplayFixture (std::unique_ptr<model::Map> mapToShow) : map (std::move (mapToShow))
    {
        for (int i = 0; i < model::DrumKit::numPads; ++i)
            kit.addChildGroup (std::make_unique<model::Sample>(), nullptr);
        kit.registerIDs (registry);
        kit.setUndoManager (&undo);
        map->setUndoManager (&undo);
    }

    ~DisplayFixture() { view.reset(); }

    view::DataView& show (int width, int height)
    {
        view = std::make_unique<view::DataView> (*map, kit, settings);
        stage.setSize (width, height);
        stage.addAndMakeVisible (*view);
        view->setBounds (0, 0, width, height);
        view->updateLayoutIfNeeded();
        return *view;
    }

    /** Sets the zoom and translation as stored values, then lays out. */
    void place (float zoom, juce::Point<float> translation = {})
    {
        map->dataViewZoom.setValue (zoom, nullptr);
        const auto current = view->getTranslation();
        map->dataViewX.setValue (translation.x - current.x, nullptr);
        map->dataViewY.setValue (translation.y - current.y, nullptr);
        view->updateLayoutIfNeeded();
    }

    /** The screen centre of a grid cell. */
    juce::Point<float> cellCentre (juce::Point<int> cell) const
    {
        return view->gridToScreen (cell.toFloat()) + juce::Point<float> (view::DataView::cellSize / 2.0f, view::DataView::cellSize / 2.0f);
    }

    /** The first cell that shows a sample, scanning from the centre outward along the rows. */
    juce::Point<int> findShownCell (int notPoint = -2) const
    {
        const auto cx = view->getColumns() / 2, cy = view->getRows() / 2;
        for (int r = 0; r < juce::jmax (view->getColumns(), view->getRows()); ++r)
            for (int i = juce::jmax (0, cx - r); i <= juce::jmin (view->getColumns() - 1, cx + r); ++i)
                for (int j = juce::jmax (0, cy - r); j <= juce::jmin (view->getRows() - 1, cy + r); ++j)
                    if (const auto p = view->getCell (i, j).pointIndex; p != -1 && p != notPoint)
                        return { i, j };
        return { -1, -1 };
    }

    model::Sample& pad (int index) const { return *kit.getPad (index); }

    toolkit_test::Stage stage;
    data::DataIDRegistry registry;
    data::UndoManager undo;
    model::Settings settings;
    model::DrumKit kit;
    std::unique_ptr<model::Map> map;
    std::unique_ptr<view::DataView> view;
};

inline juce::MouseEvent eventAt (juce::Component& target, juce::Point<float> position, juce::ModifierKeys mods,
                                 juce::Point<float> downPosition)
{
    const auto now = juce::Time::getCurrentTime();
    return { juce::Desktop::getInstance().getMainMouseSource(), position, mods, 1.0f, 0.0f, 0.0f, 0.0f, 0.0f,
             &target, &target, now, downPosition, now, 1, position != downPosition };
}
} // namespace data_view_test
