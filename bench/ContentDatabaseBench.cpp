// The content tree of a folder of 20,000 items in 500 folders: built from disk, and reloaded
// from the saved database. The aim is a reload under 100 ms; the ratio to the build is printed
// as the reference measured in the same run.
#include "data/InputGuard.h"
#include "model/content/ContentDatabase.h"
#include "model/content/ContentDatabaseBuilder.h"
#include "model/content/PackFile.h"
#include "model/SequenceClip.h"
#include "model/SequenceChannel.h"
#include "model/SequenceData.h"

#include <benchmark/benchmark.h>

#include <chrono>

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

void BuildAndReloadContentTree (benchmark::State& state)
{
    const juce::ScopedJuceInitialiser_GUI juce;
    auto& content = getContentFolder();
    model::ContentTypeRegistry registry;
    registry.registerStandardTypes();
    const auto database = content.folder.getChildFile (model::getContentDatabaseName());

    double buildMs = 0.0, reloadMs = 0.0, guardMs = 0.0, parseMs = 0.0;
    int nodes = 0;

    for (auto _ : state)
    {
        auto start = std::chrono::steady_clock::now();
        juce::ValueTree root ("BrowserContentModel", { { "resource_path", content.folder.getFullPathName() },
                                                       { "model_version", model::contentModelVersion } });
        model::buildContentRoots (registry, root, content.folder, {}, {});
        model::writeContentDatabase (database, root);
        buildMs = millisecondsSince (start);

        start = std::chrono::steady_clock::now();
        juce::ValueTree reloaded ("BrowserContentModel");
        model::readContentDatabase (database, reloaded);
        reloadMs = millisecondsSince (start);

        // The parts of a reload: the input guard's scan of the bytes and the framework's reader.
        juce::MemoryBlock bytes;
        database.loadFileAsData (bytes);
        start = std::chrono::steady_clock::now();
        benchmark::DoNotOptimize (data::InputGuard::checkValueTreeBytes (bytes.getData(), bytes.getSize(),
                                                                         data::inputLimits::contentDatabase));
        guardMs = millisecondsSince (start);
        start = std::chrono::steady_clock::now();
        benchmark::DoNotOptimize (juce::ValueTree::readFromData (bytes.getData(), bytes.getSize()));
        parseMs = millisecondsSince (start);

        std::function<int (const juce::ValueTree&)> count = [&count] (const juce::ValueTree& node)
        {
            int total = 1;
            for (const auto& child : node)
                total += count (child);
            return total;
        };
        nodes = count (reloaded);
    }

    state.counters["build_ms"] = buildMs;
    state.counters["reload_ms"] = reloadMs;
    state.counters["guard_ms"] = guardMs;
    state.counters["framework_read_ms"] = parseMs;
    state.counters["reload_per_build"] = reloadMs / buildMs;
    state.counters["reload_per_100ms_aim"] = reloadMs / 100.0;
    state.counters["nodes"] = nodes;
}
} // namespace

BENCHMARK (BuildAndReloadContentTree)->Iterations (2)->Unit (benchmark::kMillisecond);
