// The store's tiles: building the tiles of 50, 200 and 500 store items with 300 x 300 JPEG
// thumbnails (the bulk of a visible-list rebuild; goal under 100 ms at 200), and a paint of
// 1200 x 800 filled with 220 x 180 cards (goal under 8 ms). Each prints its time in
// milliseconds beside its goal.
#include <benchmark/benchmark.h>

#include "model/online/ExpansionManagerModel.h"
#include "view/store/ExpansionItem.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <chrono>

namespace
{
using Item = model::ExpansionManagerModel::ExpansionItem;

void ensureGui()
{
    static const auto* initialiser = new juce::ScopedJuceInitialiser_GUI();
    juce::ignoreUnused (initialiser);
}

juce::MemoryBlock jpegThumbnail (int seed)
{
    juce::Image image (juce::Image::RGB, 300, 300, true);
    juce::Graphics g (image);
    g.fillAll (juce::Colour::fromHSV ((float) (seed % 37) / 37.0f, 0.6f, 0.8f, 1.0f));
    g.setColour (juce::Colours::white);
    g.fillEllipse (60.0f, 60.0f, 180.0f, 180.0f);
    juce::MemoryOutputStream out;
    juce::JPEGImageFormat().writeImageToStream (image, out);
    return out.getMemoryBlock();
}

/** Items as the loopback store's listing gives them: metadata with a thumbnail each. */
std::vector<std::unique_ptr<Item>> makeItems (int count)
{
    std::vector<std::unique_ptr<Item>> items;
    for (int i = 0; i < count; ++i)
    {
        juce::ValueTree tree ("metadata");
        tree.setProperty ("id", "ID" + juce::String (i), nullptr).setProperty ("name", "Expansion " + juce::String (i), nullptr);
        juce::ValueTree images ("images");
        images.appendChild (juce::ValueTree ("image").setProperty ("key", "thumbnail", nullptr).setProperty ("data", jpegThumbnail (i), nullptr),
                            nullptr);
        tree.appendChild (images, nullptr);
        auto item = std::make_unique<Item>();
        item->setTree (tree, Item::Store);
        items.push_back (std::move (item));
    }
    return items;
}

void BM_BuildTiles (benchmark::State& state)
{
    ensureGui();
    model::ExpansionManagerModel manager;
    const auto items = makeItems ((int) state.range (0));
    double totalMs = 0.0;
    for (auto _ : state)
    {
        const auto start = std::chrono::steady_clock::now();
        std::vector<std::unique_ptr<view::ExpansionItem>> tiles;
        for (auto& item : items)
        {
            tiles.push_back (std::make_unique<view::ExpansionItem> (manager, *item, Item::Store));
            tiles.back()->setLayoutMode (0);
            tiles.back()->setBounds (0, 0, 220, 180);
        }
        totalMs += std::chrono::duration<double, std::milli> (std::chrono::steady_clock::now() - start).count();
        benchmark::DoNotOptimize (tiles.data());
    }
    state.counters["ms"] = totalMs / (double) state.iterations();
    state.counters["goal_ms_at_200"] = 100;
}
BENCHMARK (BM_BuildTiles)->Arg (50)->Arg (200)->Arg (500)->Unit (benchmark::kMillisecond);

void BM_PaintFullGrid (benchmark::State& state)
{
    ensureGui();
    model::ExpansionManagerModel manager;
    const auto items = makeItems (20);
    juce::Component area;
    area.setSize (1200, 800);
    std::vector<std::unique_ptr<view::ExpansionItem>> tiles;
    for (size_t i = 0; i < items.size(); ++i)
    {
        tiles.push_back (std::make_unique<view::ExpansionItem> (manager, *items[i], Item::Store));
        tiles.back()->setLayoutMode (0);
        tiles.back()->setBounds ((int) (i % 5) * 230, (int) (i / 5) * 190, 220, 180);
        area.addAndMakeVisible (*tiles.back());
    }
    juce::Image target (juce::Image::ARGB, 1200, 800, true);
    double totalMs = 0.0;
    for (auto _ : state)
    {
        const auto start = std::chrono::steady_clock::now();
        juce::Graphics g (target);
        area.paintEntireComponent (g, true);
        totalMs += std::chrono::duration<double, std::milli> (std::chrono::steady_clock::now() - start).count();
    }
    state.counters["ms"] = totalMs / (double) state.iterations();
    state.counters["goal_ms"] = 8;
    for (auto& tile : tiles)
        area.removeChildComponent (tile.get());
}
BENCHMARK (BM_PaintFullGrid)->Unit (benchmark::kMillisecond);
} // namespace
