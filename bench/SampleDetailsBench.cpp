// The sample details panels' goals: a selection change (one pad, three pads, the map sample)
// rebinding both panels under 10 ms; the missing-sample walk of a generated 20,000-file tree
// under 2 s; Cancel to the walk's thread exit under 100 ms; and the time the message thread
// spends cancelling a map's high-quality download (goal 50 ms). Each prints its time in
// milliseconds beside its goal.
#include "support/BenchFolders.h"
#include "support/GuiBenchMain.h"
#include <atomic>
#include <benchmark/benchmark.h>

#include "data/UndoManager.h"
#include "model/Application.h"
#include "model/DrumKit.h"
#include "model/Sample.h"
#include "network/DownloadManager.h"
#include "network/FileDownload.h"
#include "view/kit/DrumSampleDetailsView.h"
#include "view/kit/QuarnMapSampleDetailsView.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <chrono>

namespace
{

// A root group that owns a small model tree: the application below it, the kit below that, and one
// sample per pad in the kit.
struct DetailsModels : data::DataGroup
{
    DetailsModels() : DataGroup ("Core", 0)
    {
        registerIDs (registry);
        application = static_cast<model::Application*> (addChildGroup (std::make_unique<model::Application>(), nullptr));
        // The undo manager belongs to the application, so it can be set on the root only once that
        // child exists.
        setUndoManager (&application->getInstanceUndoManager());
        kit = static_cast<model::DrumKit*> (application->addChildGroup (std::make_unique<model::DrumKit>(), nullptr));
        for (int i = 0; i < model::DrumKit::numPads; ++i)
        {
            auto* sample = kit->addChildGroup (std::make_unique<model::Sample>(), nullptr);
            sample->samplePath.setValue ("/bench/pad" + juce::String (i) + ".wav", nullptr);
            sample->sampleColour.setValue ("ff406080", nullptr);
            // A 64-sample buffer held in memory stands in for the audio, so the pads have a buffer
            // without the paths above having to exist on disk.
            sample->loadedBuffer = new audio::ReferenceCountedBuffer ("bench", 1, 64, 44100.0);
            sample->loadProgress.setValue (1.0, nullptr);
        }
    }

    data::DataIDRegistry registry;
    // Neither pointer owns its group; addChildGroup() took the unique_ptr, so both stay valid as
    // long as the tree keeps those children.
    model::Application* application = nullptr;
    model::DrumKit* kit = nullptr;
};

using Clock = std::chrono::steady_clock;

double msSince (Clock::time_point start)
{
    return std::chrono::duration<double, std::milli> (Clock::now() - start).count();
}

// Call this after the timing loop, when the iteration count is final. The total becomes a mean: 25
// ms over 5 iterations reports 5 ms, and a mean equal to the goal counts as met.
void report (benchmark::State& state, double totalMs, double goalMs)
{
    state.counters["ms"] = benchmark::Counter (totalMs / (double) state.iterations());
    state.counters["goal_ms"] = goalMs;
    // 1 when the aim is met, 0 when it is missed.
    state.counters["aim_met"] = totalMs / (double) state.iterations() <= goalMs ? 1.0 : 0.0;
}

void selectionRebindsBothPanels (benchmark::State& state)
{
    // Declared before the panels, which are built on references into it, so that it is destroyed
    // after them.
    DetailsModels models;
    auto& undo = models.application->getInstanceUndoManager();
    view::DrumSampleDetailsView drum (*models.kit, *models.application, undo);
    view::QuarnMapSampleDetailsView map (*models.kit, *models.application, undo);
    drum.setBounds (0, 0, 1400, 60);
    map.setBounds (0, 0, 1400, 60);

    // Neighbours in this cycle differ, including the step from the last back to the first, so each
    // pass sets a value unlike the one before.
    const std::array<juce::Array<juce::var>, 3> selections { juce::Array<juce::var> { 3 }, juce::Array<juce::var> { 1, 5, 9 },
                                                             juce::Array<juce::var> { 64 } };
    double total = 0.0;
    size_t next = 0;
    for (auto _ : state)
    {
        const auto start = Clock::now();
        // The clock covers just this call; anything a panel put off until a later message would
        // not be counted.
        models.kit->selectedDrums.setValue (selections[next], nullptr);
        total += msSince (start);
        next = (next + 1) % selections.size();
    }
    report (state, total, 10.0);
}

/** A tree of 20,000 small files in 200 folders, made once per run. */
const juce::File& generatedTree()
{
    // Both relocation benchmarks share this tree. The first call comes from makeSearch() before
    // the clock starts, so the cost of building it stays out of the "ms" counter, though not out
    // of the framework's own time.
    static const juce::File folder = []
    {
        const auto root = quarn_bench::scratchFolder().getChildFile ("relocation");
        for (int i = 0; i < 20000; ++i)
        {
            // Integer division puts 100 files in each folder: file 12345 becomes f123/s12345.wav.
            const auto file = root.getChildFile ("f" + juce::String (i / 100) + "/s" + juce::String (i) + ".wav");
            file.getParentDirectory().createDirectory();
            file.create();
        }
        return root;
    }();
    return folder;
}

/** The walk on a thread of its own, cancelled as the panel's job cancels it: by its flag. */
struct WalkThread final : public juce::Thread
{
    // Keeps a reference, so the search must outlive the thread; the callers declare it first and
    // wait for the thread to exit before either goes away.
    explicit WalkThread (view::DrumSampleDetailsView::MissingSampleSearch& s) : juce::Thread ("Relocation bench"), search (s) {}
    void run() override { search.run (cancelled); }
    // Sets the search's own flag, not the one of juce::Thread, which run() never looks at.
    void cancel() { cancelled = true; }
    view::DrumSampleDetailsView::MissingSampleSearch& search;
    // Atomic because the benchmark's thread sets it while the walk's thread is running.
    std::atomic<bool> cancelled { false };
};

view::DrumSampleDetailsView::MissingSampleSearch makeSearch()
{
    view::DrumSampleDetailsView::MissingSampleSearch search;
    search.searchFolder = generatedTree().getFullPathName();
    search.minimumDurationMs = 0;
    // Names that are not there: the walk visits every file.
    for (int i = 0; i < 16; ++i)
        search.missingSamples.push_back ({ "missing" + juce::String (i) + ".wav", model::ResourcePath ("/old/missing.wav"), i });
    return search;
}

void relocationWalksTwentyThousandFiles (benchmark::State& state)
{
    double total = 0.0;
    for (auto _ : state)
    {
        // A fresh search each time, so nothing an earlier walk stored in it carries over.
        auto search = makeSearch();
        WalkThread thread (search);
        const auto start = Clock::now();
        thread.startThread();
        // -1 waits without a limit, so a slow walk is measured in full instead of being cut off at
        // a timeout.
        thread.waitForThreadToExit (-1);
        total += msSince (start);
    }
    report (state, total, 2000.0);
}

void relocationCancelToThreadExit (benchmark::State& state)
{
    double total = 0.0;
    for (auto _ : state)
    {
        auto search = makeSearch();
        // The cancel has to arrive while the search is still running, or the figure would be just
        // the time to join a finished thread; this replaces the 0 from makeSearch().
        search.minimumDurationMs = 1000;
        WalkThread thread (search);
        thread.startThread();
        // Gives the thread time to start and get into its walk; the clock starts after the sleep.
        juce::Thread::sleep (30);
        const auto start = Clock::now();
        thread.cancel();
        thread.waitForThreadToExit (-1);
        total += msSince (start);
    }
    report (state, total, 100.0);
}

/** A server that accepts and never answers, so a download hangs as on a stalled network. */
struct SilentServer final : public juce::Thread
{
    SilentServer() : juce::Thread ("Silent server")
    {
        // Port 0 lets the system choose a free port, which the benchmark reads back with
        // getBoundPort(). Listening before the thread starts means the port is known once the
        // constructor returns.
        socket.createListener (0, "127.0.0.1");
        startThread();
    }
    ~SilentServer() override
    {
        // The order matters: closing the socket wakes the thread from its wait for a connection,
        // and the flag must already be set by then so that the loop ends instead of going round
        // again.
        signalThreadShouldExit();
        socket.close();
        stopThread (2000);
    }
    void run() override
    {
        while (! threadShouldExit())
            if (auto* client = socket.waitForNextConnection())
                clients.emplace_back (client);
    }
    juce::StreamingSocket socket;
    // Holding the accepted sockets keeps their connections open; destroying one would close it,
    // and the download would fail instead of hanging.
    std::vector<std::unique_ptr<juce::StreamingSocket>> clients;
};

void downloadCancelOnTheMessageThread (benchmark::State& state)
{
    SilentServer server;
    // This setting outlasts the function, so it is replaced with default values at the end.
    network::setDownloadSettings ({ { "127.0.0.1" }, {} });
    const auto folder = juce::File::getSpecialLocation (juce::File::tempDirectory).getChildFile ("quarn-cancel-bench");
    double total = 0.0;
    for (auto _ : state)
    {
        network::DownloadManager_FileList manager;
        std::vector<network::DownloadManager_FileList::FileEntry> files;
        for (int i = 0; i < 8; ++i)
            files.push_back ({ juce::URL ("http://127.0.0.1:" + juce::String (server.socket.getBoundPort()) + "/s" + juce::String (i) + ".wav"),
                               folder.getChildFile ("s" + juce::String (i) + ".wav") });
        manager.startDownload (files);
        // Lets the downloads connect and stall first, so that the cancel meets requests in
        // progress.
        juce::Thread::sleep (200);
        const auto start = Clock::now();
        // What counts is how long the caller is held here; the manager's destruction at the end of
        // the pass falls outside the clock.
        manager.cancelDownload();
        total += msSince (start);
    }
    folder.deleteRecursively();
    network::setDownloadSettings ({});
    report (state, total, 50.0);
}
} // namespace

BENCHMARK (selectionRebindsBothPanels)->Unit (benchmark::kMillisecond);
// The walk runs on another thread, so the processor time the framework takes from this one says
// little; read the "ms" counter instead.
BENCHMARK (relocationWalksTwentyThousandFiles)->Unit (benchmark::kMillisecond)->Iterations (3);
BENCHMARK (relocationCancelToThreadExit)->Unit (benchmark::kMillisecond)->Iterations (5);
BENCHMARK (downloadCancelOnTheMessageThread)->Unit (benchmark::kMillisecond)->Iterations (2);

QUARN_GUI_BENCHMARK_MAIN()
