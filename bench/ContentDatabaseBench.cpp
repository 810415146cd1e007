// The content tree of a folder of 20,000 items in 500 folders: built from disk, saved, and
// reloaded from the saved database; then the same tree ten times over (200,000 items), saved
// and reloaded. Today's builder (one file after another) and today's reader (the framework's
// stored form) are measured in the same run as the reference, and the ratios printed; the 20k
// reload and its reference in alternated pairs.
// Aims: reload under 100 ms at 20,000 items and under 1 s at 200,000, build under 5 s, and the
// loaded tree no larger than the reference's. Beside them: what a load adds on the loader
// thread to find a changed folder, and what the browser does on the message thread.
#include "data/CompactTree.h"
#include "data/InputGuard.h"
#include "model/content/BrowserModel.h"
#include "model/content/ContentDatabase.h"
#include "model/content/ContentDatabaseBuilder.h"
#include "model/content/ContentFolderHandlers.h"
#include "model/content/ContentIndex.h"
#include "model/content/PackFile.h"
#include "model/SequenceClip.h"
#include "model/SequenceChannel.h"
#include "model/SequenceData.h"
#include "platform/UsableCores.h"

#include <benchmark/benchmark.h>

#include <malloc.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <vector>
namespace
{
constexpr int numFolders = 500;
constexpr int filesPerFolder = 40;

/** Half kit files, half sequence files, each a copy of one generated file. */
struct ContentFolder
{
    ContentFolder()
        : folder (juce::File::getSpecialLocation (juce::File::tempDirectory).getNonexistentChildFile ("quarn_content_bench_", ""))
    {
        const auto kitTemplate = folder.getChildFile ("kit.template");
        const auto sequenceTemplate = folder.getChildFile ("sequence.template");
        folder.createDirectory();
        writeKit (kitTemplate);
        writeSequence (sequenceTemplate);

        juce::MemoryBlock kitBytes, sequenceBytes;
        kitTemplate.loadFileAsData (kitBytes);
        sequenceTemplate.loadFileAsData (sequenceBytes);
        kitTemplate.deleteFile();
        sequenceTemplate.deleteFile();

        for (int f = 0; f < numFolders; ++f)
        {
            const auto sub = folder.getChildFile ("User/Group " + juce::String (f / 25) + "/Folder " + juce::String (f));
            sub.createDirectory();
            for (int i = 0; i < filesPerFolder; ++i)
            {
                const auto& bytes = i % 2 == 0 ? kitBytes : sequenceBytes;
                const auto name = "Item " + juce::String (i) + (i % 2 == 0 ? ".qdkp" : ".qnd");
                sub.getChildFile (name).replaceWithData (bytes.getData(), bytes.getSize());
            }
        }
    }

    ~ContentFolder() { folder.deleteRecursively(); }

    static void writeKit (const juce::File& file)
    {
        std::unique_ptr<model::PackFile> pack;
        model::PackFile::create (file, "DrumKit", pack);
        juce::ValueTree kit ("DrumKit", { { "name", "Kit" } });
        for (int pad = 0; pad < 16; ++pad)
            kit.appendChild (juce::ValueTree ("Sample", { { "sample_path", "Pad " + juce::String (pad) + ".wav" },
                                                          { "sample_catagory", "kick" } }),
                             nullptr);
        juce::ValueTree preset ("drumkit_preset");
        preset.appendChild (kit, nullptr);
        juce::MemoryOutputStream stream;
        preset.writeToStream (stream);
        pack->setData ("drumkit.model", stream.getData(), stream.getDataSize(), true);
    }

    static void writeSequence (const juce::File& file)
    {
        model::SequenceClip clip;
        for (int channel = 0; channel < 16; ++channel)
            clip.addChildGroup (std::make_unique<model::SequenceChannel>(), nullptr);
        model::writeSequenceFile (clip, file, nullptr);
    }

    juce::File folder;
};

ContentFolder& getContentFolder()
{
    static ContentFolder content;
    return content;
}

double millisecondsSince (std::chrono::steady_clock::time_point start)
{
    return std::chrono::duration<double, std::milli> (std::chrono::steady_clock::now() - start).count();
}

template <typename Function>
double timeMilliseconds (Function&& function)
{
    const auto start = std::chrono::steady_clock::now();
    function();
    return millisecondsSince (start);
}

double medianOf (std::vector<double> values)
{
    std::sort (values.begin(), values.end());
    return values.empty() ? 0.0 : values[values.size() / 2];
}

double loadAverage()
{
    double load = -1.0;
    return getloadavg (&load, 1) == 1 ? load : -1.0;
}

size_t heapInUse()
{
    return mallinfo2().uordblks;
}

/** The heap as a program's start has it, with no dropped tree's blocks waiting to be merged.
    glibc keeps small freed blocks on quick lists and merges all of them at the next allocation
    of a kilobyte or more. Timed right after the bench dropped a tree of millions of blocks, a
    reload paid for that merge in the allocation of its file's bytes: nine tenths of a 20k
    reload measured at 126-138 ms, and up to two seconds of the 200k one, went there (the
    reference's reads paid it too). The loader reads in a thread of its own, whose heap holds
    none of the trees the bench drops. Called outside every timed span; the pages it returns
    are faulted in again by the reload, as at a start. */
void settleFreedMemory()
{
    malloc_trim (0);
}

/** Today's builder: the folder scan reads one file after another. */
juce::ValueTree buildReferenceUserTree (const model::ContentTypeRegistry& registry, const juce::File& contentFolder)
{
    const auto userFolder = contentFolder.getChildFile ("User");
    const model::ContentObject_Folder folders (registry);
    auto user = folders.createNodeFromFile (userFolder);
    folders.scanFolder (user, userFolder, true, [] { return false; }, {});
    return user;
}

/** The framework's stored form, as the database was saved until now. */
void writeReferenceDatabase (const juce::File& file, const juce::ValueTree& tree)
{
    file.deleteFile();
    juce::FileOutputStream stream (file);
    tree.writeToStream (stream);
}

/** The root with its "User" tree repeated, each copy under a name of its own. */
juce::ValueTree repeatUserTree (const juce::ValueTree& root, int times)
{
    auto repeated = root.createCopy();
    const auto user = root.getChildWithName ("Folder");
    for (int copy = 1; copy < times; ++copy)
    {
        auto extra = user.createCopy();
        extra.setProperty ("name", "User " + juce::String (copy), nullptr);
        repeated.appendChild (extra, nullptr);
    }
    return repeated;
}

int countNodes (const juce::ValueTree& node)
{
    int total = 1;
    for (const auto& child : node)
        total += countNodes (child);
    return total;
}

struct Reload
{
    double milliseconds = 0.0;
    size_t treeBytes = 0;
    int nodes = 0;
    /** What making every child the load left unmade takes afterwards: the cost of opening
        every item in the browser, spread over the items a user opens. */
    double makeAllMilliseconds = 0.0;
    size_t treeBytesAllMade = 0;
    juce::String error;
};

/** The whole tree's nodes are counted after every unmade child was made, so a reload that left
    children unmade is still compared node for node with the reference. */
Reload reload (const juce::File& database, bool settle = true)
{
    Reload result;
    juce::ValueTree tree ("BrowserContentModel");
    if (settle)
        settleFreedMemory();
    const auto before = heapInUse();
    result.milliseconds = timeMilliseconds ([&] { result.error = model::readContentDatabase (database, tree); });
    result.treeBytes = heapInUse() - before;
    result.makeAllMilliseconds = timeMilliseconds ([&] { data::compact_tree::readAllDeferredChildren (tree); });
    result.treeBytesAllMade = heapInUse() - before;
    result.nodes = countNodes (tree);
    return result;
}

/** The reference as the guarded reader reads it; a file that reader refuses (the framework's
    form of a large tree passes its size limit) is timed with the framework's own reader, so
    that the reference is never the time it takes to refuse. */
Reload reloadReference (const juce::File& database, juce::String& howRead)
{
    auto result = reload (database);
    if (result.error.isEmpty())
    {
        howRead = "guarded reader";
        return result;
    }

    howRead = "framework's plain reader; the guarded one refused it: " + result.error;
    juce::ValueTree tree;
    settleFreedMemory();
    const auto before = heapInUse();
    result.milliseconds = timeMilliseconds ([&]
    {
        juce::MemoryBlock bytes;
        database.loadFileAsData (bytes);
        tree = juce::ValueTree::readFromData (bytes.getData(), bytes.getSize());
    });
    result.treeBytes = heapInUse() - before;
    result.nodes = countNodes (tree);
    return result;
}

void BuildAndReloadContentTree (benchmark::State& state)
{
    const juce::ScopedJuceInitialiser_GUI juce;
    auto& content = getContentFolder();
    model::ContentTypeRegistry registry;
    registry.registerStandardTypes();
    const auto database = content.folder.getChildFile (model::getContentDatabaseName());
    const auto referenceDatabase = content.folder.getChildFile ("reference.db");
    const auto largeDatabase = content.folder.getChildFile ("large.db");
    const auto largeReferenceDatabase = content.folder.getChildFile ("large_reference.db");

    // The host's speed moves between one second and the next by more than the 20k reload's
    // margin over its reference (the same binary's reload took 28 to 43 ms within a minute):
    // the two are timed in alternated pairs, and the aim judged on the medians.
    constexpr int reloadPairs = 5;
    double buildMs = 0.0, referenceBuildMs = 0.0;
    std::vector<double> smallMs, smallReferenceMs, smallRatios;
    Reload small, smallReference, large, largeReference;
    double unsettledSmallMs = 0.0;
    juce::String smallReferenceReader, largeReferenceReader;

    for (auto _ : state)
    {
        juce::ValueTree root ("BrowserContentModel", { { "resource_path", content.folder.getFullPathName() },
                                                       { "model_version", model::contentModelVersion } });
        buildMs = timeMilliseconds ([&]
        {
            model::buildContentRoots (registry, root, content.folder, {}, {});
            model::writeContentDatabase (database, root);
        });

        juce::ValueTree referenceUser;
        referenceBuildMs = timeMilliseconds ([&] { referenceUser = buildReferenceUserTree (registry, content.folder); });
        if (! referenceUser.isEquivalentTo (root.getChildWithName ("Folder")))
            state.SkipWithError ("the parallel build made another tree than the reference");

        writeReferenceDatabase (referenceDatabase, root);
        {
            const auto repeated = repeatUserTree (root, 10);
            model::writeContentDatabase (largeDatabase, repeated);
            writeReferenceDatabase (largeReferenceDatabase, repeated);
        }

        // A reload happens as the program starts, with no other tree in memory. With the 200k
        // tree still held, the reloads here took longer than any user's start would see
        // (measured at 20k: 83 ms against 14 ms, and the reference 900 ms against 650 ms).
        // Each reload settles the heap the dropped trees leave first (see settleFreedMemory).
        root = {};
        referenceUser = {};

        smallMs.clear();
        smallReferenceMs.clear();
        smallRatios.clear();
        for (int pair = 0; pair < reloadPairs; ++pair)
        {
            smallReference = reloadReference (referenceDatabase, smallReferenceReader);
            small = reload (database);
            smallMs.push_back (small.milliseconds);
            smallReferenceMs.push_back (smallReference.milliseconds);
            smallRatios.push_back (smallReference.milliseconds / small.milliseconds);
        }
        // The same reload timed as before, right after a dropped reference tree, its blocks
        // unmerged: what the settled heap takes out of the figure.
        reload (referenceDatabase);
        unsettledSmallMs = reload (database, false).milliseconds;
        largeReference = reloadReference (largeReferenceDatabase, largeReferenceReader);
        large = reload (largeDatabase);
        if (small.nodes != smallReference.nodes || large.nodes != largeReference.nodes)
            state.SkipWithError ("a reload read another tree than the reference");
    }

    state.counters["build_ms"] = buildMs;
    state.counters["build_ms_reference"] = referenceBuildMs;
    state.counters["build_speedup"] = referenceBuildMs / buildMs;
    const auto reloadMs = medianOf (smallMs), referenceReloadMs = medianOf (smallReferenceMs), reloadRatio = medianOf (smallRatios);
    state.counters["reload_ms"] = reloadMs;
    state.counters["reload_ms_reference"] = referenceReloadMs;
    state.counters["reload_speedup"] = reloadRatio;
    state.counters["reload_200k_ms"] = large.milliseconds;
    state.counters["reload_200k_ms_reference"] = largeReference.milliseconds;
    state.counters["reload_200k_speedup"] = largeReference.milliseconds / large.milliseconds;
    state.counters["tree_bytes_per_reference"] = static_cast<double> (small.treeBytes) / static_cast<double> (smallReference.treeBytes);
    state.counters["nodes"] = small.nodes;
    state.counters["nodes_200k"] = large.nodes;

    const auto met = [] (bool goal) { return goal ? "met" : "NOT met"; };
    std::printf ("reload 20k, median of %d alternated pairs: %.1f ms, %d nodes (reference %.1f ms, %s; median ratio %.1fx), "
                 "aim 100 ms and 30x: %s\n",
                 reloadPairs, reloadMs, small.nodes, referenceReloadMs, smallReferenceReader.toRawUTF8(), reloadRatio,
                 met (reloadMs <= 100.0 && reloadRatio >= 30.0));
    std::printf ("reload 20k right after the reference's tree was dropped, its blocks not yet merged: %.1f ms (not an aim)\n",
                 unsettledSmallMs);
    std::printf ("reload 200k: %.1f ms, %d nodes (reference %.1f ms, %.1fx, %s), aim 1000 ms: %s\n", large.milliseconds, large.nodes,
                 largeReference.milliseconds, largeReference.milliseconds / large.milliseconds, largeReferenceReader.toRawUTF8(),
                 met (large.milliseconds <= 1000.0));
    // The build reads the files on every core the process may use: the cores and the load say
    // what the figure was measured with.
    std::printf ("build 20k: %.0f ms on %d cores (reference %.0f ms, %.1fx), aim 5000 ms: %s; load average %.1f\n", buildMs,
                 platform::getNumUsableCores(), referenceBuildMs, referenceBuildMs / buildMs, met (buildMs <= 5000.0), loadAverage());
    std::printf ("database 20k: %lld bytes (reference %lld bytes); 200k: %lld bytes (reference %lld bytes)\n",
                 database.getSize(), referenceDatabase.getSize(), largeDatabase.getSize(), largeReferenceDatabase.getSize());
    std::printf ("loaded tree: %zu bytes, with its file's bytes (reference %zu bytes): %s\n", small.treeBytes, smallReference.treeBytes,
                 met (small.treeBytes <= smallReference.treeBytes));
    std::printf ("every item's samples and channels made after the load (not part of it): 20k %.1f ms, %zu bytes in all; "
                 "200k %.1f ms\n", small.makeAllMilliseconds, small.treeBytesAllMade, large.makeAllMilliseconds);
}

/** A tree of the same shape as the built one, made in memory: the reload alone, quickly. */
juce::ValueTree makeSyntheticContentTree (int folders)
{
    juce::ValueTree root ("BrowserContentModel", { { "resource_path", "/content" }, { "model_version", model::contentModelVersion } });
    juce::ValueTree user ("Folder", { { "name", "User" } });
    for (int f = 0; f < folders; ++f)
    {
        juce::ValueTree folder ("Folder", { { "name", "Folder " + juce::String (f) } });
        for (int i = 0; i < filesPerFolder; ++i)
        {
            const auto isKit = i % 2 == 0;
            juce::ValueTree item (isKit ? "DrumKit" : "Sequence", { { "name", "Item " + juce::String (i) }, { "packed", false },
                                                                  { "source_file", "Item " + juce::String (i) + (isKit ? ".qdkp" : ".qnd") } });
            for (int c = 0; c < 16; ++c)
                item.appendChild (isKit ? juce::ValueTree ("Sample", { { "name", "Pad " + juce::String (c) + ".wav" }, { "category", "Kick" }, { "colour", juce::int64 (0xff336699) } })
                                        : juce::ValueTree ("SequenceChannel", { { "name", "Kick" }, { "category", "kick" }, { "index", c }, { "preview", "1000100010001000" } }),
                                  nullptr);
            folder.appendChild (item, nullptr);
        }
        user.appendChild (folder, nullptr);
    }
    root.appendChild (user, nullptr);
    return root;
}

/** A new temporary folder holding the database of a synthetic tree. */
juce::File writeSyntheticDatabase (const juce::String& prefix, int numFolders)
{
    const auto folder = juce::File::getSpecialLocation (juce::File::tempDirectory).getNonexistentChildFile (prefix, "");
    folder.createDirectory();
    model::writeContentDatabase (folder.getChildFile (model::getContentDatabaseName()), makeSyntheticContentTree (numFolders));
    return folder;
}

void ReloadSyntheticContentTree (benchmark::State& state)
{
    const juce::ScopedJuceInitialiser_GUI juce;
    const auto folder = writeSyntheticDatabase ("quarn_content_reload_", static_cast<int> (state.range (0)));
    const auto database = folder.getChildFile (model::getContentDatabaseName());
    settleFreedMemory();

    for (auto _ : state)
    {
        juce::ValueTree tree ("BrowserContentModel");
        model::readContentDatabase (database, tree);
        benchmark::DoNotOptimize (tree);
        state.PauseTiming();
        tree = {};
        settleFreedMemory();
        state.ResumeTiming();
    }

    folder.deleteRecursively();
}
/** What a load adds on the loader thread to find a folder changed while the program was closed. */
void FingerprintContentFolder (benchmark::State& state)
{
    const juce::ScopedJuceInitialiser_GUI juce;
    auto& content = getContentFolder();
    double milliseconds = 0.0;

    for (auto _ : state)
        milliseconds = timeMilliseconds ([&] { benchmark::DoNotOptimize (model::fingerprintContentFolder (content.folder)); });

    std::printf ("fingerprint of %d files: %.1f ms on the loader thread\n", numFolders * filesPerFolder, milliseconds);
}

/** Indexing a content tree of kits, sequences and maps on the loader thread, which makes the
    listing beside the tree it delivers, so that the message thread only takes the lists over
    (MessageThreadHoldsBench's "indexing" row). Two trees: one read from its database, as a load
    delivers it (a kit's samples and a sequence's channels left unmade, the nodes close together),
    and one made node by node in memory, as a rebuild delivers it after its scan, whose nodes lie
    apart. Beside the index, the channel listing the loader makes of the same tree. The aim of
    50 ms holds for the index's share of each. The walk waits on memory, and the loader shares it
    with a thread per core it may use beyond its own (at most three). Where a tree's nodes
    lie and what the machine's other work does move one figure by half: each tree is made afresh
    several times, the one before let go first, as a reload or a rebuild lets go of the old tree,
    and the aim is judged on the median. */
void IndexLoadedContentTree (benchmark::State& state)
{
    const juce::ScopedJuceInitialiser_GUI juce;
    const auto folders = static_cast<int> (state.range (0));
    const auto folder = writeSyntheticDatabase ("quarn_content_index_", folders);
    constexpr int trees = 5;
    const auto listingOf = [] (const juce::ValueTree& tree)
    {
        std::unordered_map<juce::String, std::vector<juce::ValueTree>> listed;
        const auto ms = timeMilliseconds ([&] { model::ContentIndex::listTree (tree, listed); });
        benchmark::DoNotOptimize (listed.size());
        return ms;
    };

    std::vector<double> loadedMs, builtMs, builtIntoIndexMs;
    double loadedChannelsMs = 0.0;
    for (auto _ : state)
    {
        loadedMs.clear();
        builtMs.clear();
        builtIntoIndexMs.clear();
        for (int t = 0; t < trees; ++t)
        {
            juce::ValueTree loaded ("BrowserContentModel");
            model::readContentDatabase (folder.getChildFile (model::getContentDatabaseName()), loaded);
            loadedMs.push_back (listingOf (loaded));
            if (t == 0)
            {
                model::PickableChannels channels;
                loadedChannelsMs = timeMilliseconds ([&] { model::collectPickableChannels (loaded, channels); });
                benchmark::DoNotOptimize (channels.sequences.size());
            }
            loaded = {};

            auto built = makeSyntheticContentTree (folders);
            builtMs.push_back (listingOf (built));
            model::ContentIndex index;
            builtIntoIndexMs.push_back (timeMilliseconds ([&] { index.addTree (built); }));
            benchmark::DoNotOptimize (index.getNumItems ("DrumKit"));
        }
    }
    folder.deleteRecursively();

    const auto met = [] (double ms) { return ms <= 50.0 ? "met" : "NOT met"; };
    const auto describe = [] (const std::vector<double>& values)
    {
        juce::String text;
        for (const auto value : values)
            text << (text.isEmpty() ? "" : " ") << juce::String (value, 1);
        return text;
    };
    const auto items = folders * filesPerFolder;
    const auto loaded = medianOf (loadedMs), built = medianOf (builtMs);
    std::printf (
        "index %d items on the loader thread (usable cores %d), median of %d trees, aim 50 ms: the loaded tree %.1f ms, %s (%s); "
        "the rebuilt tree %.1f ms, %s (%s; taken into an index, one thread, %.1f ms); the loaded tree's channels beside it "
        "%.1f ms; load average %.1f\n",
        items, platform::getNumUsableCores(), trees, loaded, met (loaded), describe (loadedMs).toRawUTF8(), built, met (built),
        describe (builtMs).toRawUTF8(), medianOf (builtIntoIndexMs), loadedChannelsMs, loadAverage());
}

/** A channel pick with no listing to go by, as the sequencer makes it: it waits for the
    channels to be listed again, a slice per turn of the message loop, walking every sequence's
    stored channels without making them. A delivered tree comes with its listing (the
    "first channel pick" row of MessageThreadHoldsBench); this walk is what a pick pays after an
    edit of a channel's steps or category made the listing stale. Beside it, in the same run,
    the walk at once, as a pick used to make it on the message thread. */
void PickChannelFromReloadedContentTree (benchmark::State& state)
{
    const juce::ScopedJuceInitialiser_GUI juce;
    const auto folder = writeSyntheticDatabase ("quarn_content_pick_", static_cast<int> (state.range (0)));
    const auto database = folder.getChildFile (model::getContentDatabaseName());
    double longestMilliseconds = 0.0, atOnceMilliseconds = 0.0, waitedMilliseconds = 0.0;

    for (auto _ : state)
    {
        model::BrowserModel browser;
        juce::ValueTree loaded ("BrowserContentModel");
        model::readContentDatabase (database, loaded);
        model::PickableChannels channels;
        atOnceMilliseconds = timeMilliseconds ([&] { model::collectPickableChannels (loaded, channels); });
        channels.clear();

        browser.getContentTree() = loaded;
        data::CallbackHandles handles;
        bool picked = false;
        const auto start = juce::Time::getMillisecondCounterHiRes();
        longestMilliseconds = timeMilliseconds ([&]
        {
            browser.whenChannelsListed (handles, [&]
            {
                benchmark::DoNotOptimize (browser.getRandomSequenceChannel ("kick"));
                picked = true;
            });
        });
        const auto giveUp = juce::Time::getMillisecondCounter() + 60000;
        while (! picked && juce::Time::getMillisecondCounter() < giveUp)
            longestMilliseconds = std::max (longestMilliseconds, timeMilliseconds ([] { juce::MessageManager::getInstance()->runDispatchLoopUntil (1); }));
        waitedMilliseconds = juce::Time::getMillisecondCounterHiRes() - start;
        if (! picked)
            state.SkipWithError ("the channels were not listed within 60 s");
    }

    folder.deleteRecursively();
    std::printf ("channel pick after the listing went stale, %d items reloaded: longest hold of the message thread %.1f ms "
                 "(the walk at once %.1f ms), aim 50 ms: %s; picked after %.0f ms\n",
                 static_cast<int> (state.range (0)) * filesPerFolder, longestMilliseconds, atOnceMilliseconds,
                 longestMilliseconds <= 50.0 ? "met" : "NOT met", waitedMilliseconds);
}
} // namespace

BENCHMARK (FingerprintContentFolder)->Unit (benchmark::kMillisecond);
BENCHMARK (IndexLoadedContentTree)->Arg (numFolders)->Arg (numFolders * 10)->Iterations (1)->Unit (benchmark::kMillisecond);
BENCHMARK (BuildAndReloadContentTree)->Iterations (1)->Unit (benchmark::kMillisecond);
BENCHMARK (PickChannelFromReloadedContentTree)->Arg (numFolders)->Arg (numFolders * 10)->Unit (benchmark::kMillisecond);
BENCHMARK (ReloadSyntheticContentTree)->Arg (numFolders)->Arg (numFolders * 10)->Unit (benchmark::kMillisecond);
