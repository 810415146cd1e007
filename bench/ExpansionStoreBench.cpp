// The expansion store, each figure printed in milliseconds beside its goal:
// - a visible-list rebuild (a tab switch) with 50, 200 and 500 store items with 300 x 300 JPEG
//   thumbnails, as the store's listing gives them (goal under 100 ms at 200; tiles keep each
//   thumbnail's banner rather than decoding and blurring it again);
// - a paint of the whole store at 1200 x 800 with a full grid (goal under 8 ms);
// - the longest message-thread stall while a 50 MB package dropped on the store installs
//   (goal under 100 ms: the package unpacks on a worker, only the outcome comes back).
#include "support/BenchFolders.h"
#include "support/GuiBenchMain.h"
#include <benchmark/benchmark.h>

#include "model/DrumKit.h"
#include "model/content/BrowserModel.h"
#include "model/content/BrowserSettings.h"
#include "model/content/ContentObject.h"
#include "model/content/DrumKitFile.h"
#include "model/content/ExpansionInstaller.h"
#include "model/online/ExpansionManagerModel.h"
#include "online/UserAccount.h"
#include "platform/Folders.h"
#include "view/store/ExpansionBrowserMain.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <chrono>

namespace
{
using Clock = std::chrono::steady_clock;


double millisecondsSince (Clock::time_point start)
{
    return std::chrono::duration<double, std::milli> (Clock::now() - start).count();
}

juce::MemoryBlock jpegThumbnail (int seed)
{
    juce::Image image (juce::Image::RGB, 300, 300, true);
    juce::Graphics g (image);
    g.fillAll (juce::Colour::fromHSV ((float) (seed % 37) / 37.0f, 0.6f, 0.8f, 1.0f));
    g.setColour (juce::Colours::white);
    g.fillEllipse (60.0f + (float) (seed % 50), 60.0f, 180.0f, 180.0f);
    juce::MemoryOutputStream out;
    juce::JPEGImageFormat().writeImageToStream (image, out);
    return out.getMemoryBlock();
}

/** Store metadata as the store client makes it from the listing: a thumbnail each, every
    third one premium. */
juce::Array<juce::ValueTree> storeListing (int count)
{
    juce::Array<juce::ValueTree> trees;
    for (int i = 0; i < count; ++i)
    {
        juce::ValueTree tree ("metadata");
        tree.setProperty ("id", "ID" + juce::String (i), nullptr).setProperty ("name", "Expansion " + juce::String (i), nullptr);
        tree.setProperty ("version", 10000, nullptr);
        if (i % 3 == 0)
            tree.appendChild (juce::ValueTree ("premium"), nullptr);
        juce::ValueTree images ("images");
        images.appendChild (juce::ValueTree ("image").setProperty ("key", "thumbnail", nullptr).setProperty ("data", jpegThumbnail (i), nullptr),
                            nullptr);
        tree.appendChild (images, nullptr);
        trees.add (tree);
    }
    return trees;
}

/** A store model and its window content, in a temporary data folder. */
struct Store
{
    explicit Store (int items)
    {
        manager.setAvailableExpansions (storeListing (items));
        manager.availableExpansionsState.setValue (2, nullptr);
        main = std::make_unique<view::ExpansionBrowserMain> (manager, account);
        main->setSize (1200, 800);
    }

    ~Store()
    {
        main.reset();
        manager.disconnect();
        temp.deleteRecursively();
    }

    juce::File temp = quarn_bench::scratchFolder().getNonexistentChildFile ("store", "");
    platform::Folders::ScopedOverride folders { temp.getChildFile ("roaming"), temp.getChildFile ("common") };
    online::UserAccount account;
    model::ExpansionManagerModel manager;
    std::unique_ptr<view::ExpansionBrowserMain> main;
};

void BM_TabSwitchRebuild (benchmark::State& state)
{
    Store store ((int) state.range (0));
    auto& sidebar = store.main->getSidebar();
    // Warm: the first rebuild makes the banners that later ones reuse, as a store does once open.
    sidebar.selectTab (sidebar.getPremiumTab(), true);
    sidebar.selectTab (sidebar.getAvailableTab(), true);

    double totalMs = 0.0;
    bool premium = false;
    for (auto _ : state)
    {
        premium = ! premium;
        const auto start = Clock::now();
        sidebar.selectTab (premium ? sidebar.getPremiumTab() : sidebar.getAvailableTab(), true);
        totalMs += millisecondsSince (start);
    }
    state.counters["ms"] = totalMs / (double) state.iterations();
    state.counters["goal_ms_at_200"] = 100;
    // 1 when the aim is met, 0 when it is missed; the aim holds at 200 packs.
    if (state.range (0) == 200)
        state.counters["aim_met"] = totalMs / (double) state.iterations() <= 100.0 ? 1.0 : 0.0;
}
BENCHMARK (BM_TabSwitchRebuild)->Arg (50)->Arg (200)->Arg (500)->Unit (benchmark::kMillisecond);

void BM_PaintStoreWithFullGrid (benchmark::State& state)
{
    Store store (24);
    juce::Image target (juce::Image::ARGB, 1200, 800, true);
    double totalMs = 0.0;
    for (auto _ : state)
    {
        const auto start = Clock::now();
        juce::Graphics g (target);
        store.main->paintEntireComponent (g, true);
        totalMs += millisecondsSince (start);
    }
    state.counters["ms"] = totalMs / (double) state.iterations();
    state.counters["goal_ms"] = 8;
    state.counters["aim_met"] = totalMs / (double) state.iterations() <= 8.0 ? 1.0 : 0.0;
}
BENCHMARK (BM_PaintStoreWithFullGrid)->Unit (benchmark::kMillisecond);

/** A kit and 50 MB of sample data that does not compress, packaged as an expansion; on failure
    the error is set and the file is none. */
juce::File makeLargePackage (const juce::File& work, juce::String& error)
{
    const auto source = work.getChildFile ("Large");
    model::DrumKit kit;
    kit.name.setValue ("Large Kit", nullptr);
    source.getChildFile ("Kits").createDirectory();
    source.getChildFile ("Samples").createDirectory();
    juce::File written;
    if (const auto saved = saveDrumKitFile (kit, "Large Kit", source.getChildFile ("Kits"), written); saved.failed())
    {
        error = saved.getErrorMessage();
        return {};
    }
    juce::Random random (7);
    juce::MemoryBlock noise (1 << 20);
    for (int file = 0; file < 50; ++file)
    {
        for (size_t i = 0; i < noise.getSize(); ++i)
            noise[i] = (char) random.nextInt (256);
        source.getChildFile ("Samples/noise" + juce::String (file) + ".bin").replaceWithData (noise.getData(), noise.getSize());
    }
    const auto output = work.getChildFile ("package");
    output.createDirectory();
    juce::String path;
    error = model::createExpansionInstaller (source, juce::ValueTree ("Folder", { { "name", "Large" } }), output, path);
    return error.isEmpty() ? juce::File (path) : juce::File();
}

void BM_DroppedPackageStall (benchmark::State& state)
{
    Store store (0);
    const auto content = store.temp.getChildFile ("Content");
    model::createContentFolders (content);
    model::ScopedLegacyDrumKitsFolder legacy { store.temp.getChildFile ("Legacy") };
    model::BrowserModel browser;
    auto settings = std::make_unique<model::BrowserSettings>();
    settings->mainContentFolder.setValue (content.getFullPathName(), nullptr);
    browser.addChildGroup (std::move (settings), nullptr);
    store.manager.setBrowserModel (&browser);
    browser.loadContentDatabase();
    const auto deadline = Clock::now() + std::chrono::seconds (30);
    while ((int) browser.contentState.getValue() != 7 && Clock::now() < deadline)
        juce::MessageManager::getInstance()->runDispatchLoopUntil (5);

    juce::String error;
    const auto package = makeLargePackage (store.temp.getChildFile ("work"), error);
    if (! package.existsAsFile())
    {
        state.SkipWithError (("no package: " + error).toRawUTF8());
        return;
    }
    juce::String outcome;
    data::CallbackHandles handles;
    store.manager.onNotification.addToHandleList (handles, [&] (auto, juce::String text) { outcome = text; }, &handles);

    double longestMs = 0.0;
    for (auto _ : state)
    {
        const auto toasts = store.main->getToasts().getNumToasts();
        auto start = Clock::now();
        store.main->filesDropped ({ package.getFullPathName() }, 600, 400);
        longestMs = std::max (longestMs, millisecondsSince (start));
        const auto end = Clock::now() + std::chrono::seconds (120);
        while (store.main->getToasts().getNumToasts() == toasts && Clock::now() < end)
        {
            start = Clock::now();
            juce::MessageManager::getInstance()->runDispatchLoopUntil (1);
            longestMs = std::max (longestMs, millisecondsSince (start));
        }
    }
    state.counters["longest_stall_ms"] = longestMs;
    state.counters["goal_ms"] = 100;
    state.counters["aim_met"] = longestMs <= 100.0 ? 1.0 : 0.0;
    if (! outcome.startsWith ("Expansion installed"))
        state.SkipWithError (("the install did not succeed: " + outcome).toRawUTF8());
    handles.clear();
    store.manager.setBrowserModel (nullptr);
}
BENCHMARK (BM_DroppedPackageStall)->Iterations (2)->Unit (benchmark::kMillisecond);
} // namespace

QUARN_GUI_BENCHMARK_MAIN()
