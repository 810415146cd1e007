#include "LibraryAnalysisController.h"

#include "model/analysis/LibraryAnalyzer.h"
#include "data/DataGroupFactory.h"
#include "data/ThreadShutdown.h"
#include "model/map/LibraryElement.h"

namespace analysis
{
namespace
{
/** How long a controller that goes waits for its save before handing it over. */
constexpr int saveHandOverMilliseconds = data::StopDeadline::instanceMilliseconds;
} // namespace

//==============================================================================
LibrarySaveThread::LibrarySaveThread (const juce::File& file, LibraryData& d, const juce::ValueTree& model,
                                      const model::ResourcePath& ref, double progress)
    : juce::Thread ("Library save thread"),
      mapFile (file),
      write (file),
      data (d),
      elementModel (model.createCopy()),
      reference (ref),
      finalProgress (progress)
{
}

LibrarySaveThread::~LibrarySaveThread()
{
    waitForThreadToExit (-1);
}

void LibrarySaveThread::run()
{
    result = LibraryData::saveToMapFile (mapFile, data, false, &write);

    if (auto saved = saveElementCopy(); result.wasOk())
        result = saved;

    write.release();
    done = true;
}

juce::Result LibrarySaveThread::saveElementCopy()
{
    data::DataGroupFactory factory;
    factory.registerType<model::LibraryElement>();

    juce::String message;
    std::unique_ptr<data::DataGroup> created;
    data::createFromValueTree (message, factory, elementModel, nullptr, created);

    if (message.isNotEmpty())
        return juce::Result::fail ("Clone failed. Error: " + message);

    auto* copy = dynamic_cast<model::LibraryElement*> (created.get());

    if (copy == nullptr)
        return juce::Result::fail ("Internal error.");

    copy->analysisProgress.setValue (finalProgress, nullptr);
    copy->analysisRunning.setValue (false, nullptr);
    copy->analysisProgressMessage.setValue (juce::String(), nullptr);
    copy->setResourcePath (reference);
    // The copy starts out unchanged; it exists to be written.
    copy->markModelChanged();
    return copy->saveToMapFile (&write);
}

//==============================================================================
LibraryStopThread::LibraryStopThread (const juce::File& file, std::unique_ptr<LibraryAnalyzer> ending,
                                      std::unique_ptr<LibraryData> itsData, std::unique_ptr<LibrarySaveThread> itsSave,
                                      bool keep, std::unique_ptr<LibraryStopThread> previous)
    : juce::Thread ("Library stop thread"),
      mapFile (file),
      keepRecords (keep),
      write (file),
      data (std::move (itsData)),
      pendingSave (std::move (itsSave)),
      previousStop (std::move (previous)),
      analyzer (std::move (ending))
{
}

LibraryStopThread::~LibraryStopThread()
{
    // As the save: the message thread deletes only a stop that has ended.
    waitForThreadToExit (-1);
}

void LibraryStopThread::cancelWrite()
{
    write.withdraw();

    const std::scoped_lock guard (pendingSaveLock);
    if (pendingSave != nullptr)
        pendingSave->cancelWrite();
    if (previousStop != nullptr)
        previousStop->cancelWrite();
}

void LibraryStopThread::run()
{
    if (previousStop != nullptr)
        previousStop->waitForThreadToExit (-1);

    if (pendingSave != nullptr)
        pendingSave->waitForThreadToExit (-1);

    {
        const std::scoped_lock guard (pendingSaveLock);
        pendingSave.reset();
        previousStop.reset();
    }

    if (analyzer != nullptr)
        analyzer->waitForThreadToExit (-1);

    analyzer.reset();

    if (! keepRecords)
    {
        data = std::make_unique<LibraryData>();
        data->setMapFile (mapFile);
    }

    if (data != nullptr)
        result = LibraryData::saveToMapFile (mapFile, *data, false, &write);

    write.release();
    done = true;
}

//==============================================================================
AbandonedAnalyses::AbandonedAnalyses() : juce::Thread ("Abandoned analyses")
{
}

AbandonedAnalyses::~AbandonedAnalyses()
{
    signalThreadShouldExit();
    notify();
    // Every analyzer handed over is joined before the thread ends: none may outlive its owner.
    waitForThreadToExit (-1);
}

void AbandonedAnalyses::endOrLeave (std::unique_ptr<AbandonedAnalyses> joiner, int patienceMilliseconds)
{
    if (joiner == nullptr)
        return;

    joiner->signalThreadShouldExit();
    joiner->notify();
    if (joiner->waitForThreadToExit (data::StopDeadline::limit (patienceMilliseconds)))
        return;

    juce::Logger::writeToLog ("An analysis of a deleted map did not end within " + juce::String (patienceMilliseconds)
                              + " ms; it is left to end on its own");
    std::shared_ptr<AbandonedAnalyses> kept (std::move (joiner));
    data::AbandonedThreads::keep (kept, [raw = kept.get()] { return ! raw->isThreadRunning(); });
}

void AbandonedAnalyses::add (std::unique_ptr<LibraryAnalyzer> analyzer, std::unique_ptr<LibraryData> data)
{
    enqueue ({ std::move (analyzer), nullptr, std::move (data), nullptr });
}

void AbandonedAnalyses::add (std::unique_ptr<LibraryStopThread> stop)
{
    enqueue ({ nullptr, nullptr, nullptr, std::move (stop) });
}

void AbandonedAnalyses::add (std::unique_ptr<LibrarySaveThread> save, std::unique_ptr<LibraryData> data)
{
    enqueue ({ nullptr, std::move (save), std::move (data), nullptr });
}

void AbandonedAnalyses::enqueue (Abandoned abandoned)
{
    {
        const std::scoped_lock guard (lock);
        queue.push_back (std::move (abandoned));
        ++pending;
    }

    if (! isThreadRunning())
        startThread();

    notify();
}

bool AbandonedAnalyses::takeNext (Abandoned& next)
{
    const std::scoped_lock guard (lock);

    if (queue.empty())
        return false;

    next = std::move (queue.front());
    queue.erase (queue.begin());
    return true;
}

void AbandonedAnalyses::run()
{
    for (;;)
    {
        if (Abandoned next; takeNext (next))
        {
            if (next.analyzer != nullptr)
                next.analyzer->waitForThreadToExit (-1);

            // The analyzer and the save work on the data: they go first. Each thread is joined
            // as it is freed.
            next.analyzer.reset();
            next.save.reset();
            next.data.reset();
            next.stop.reset();
            --pending;
            continue;
        }

        if (threadShouldExit())
            return;

        // An add between the look at the queue and this wait leaves the event signalled.
        wait (-1);
    }
}

//==============================================================================
LibraryAnalysisController::LibraryAnalysisController (model::LibraryElement& owner) : element (owner)
{
}

LibraryAnalysisController::~LibraryAnalysisController()
{
    // The waits of this end share one deadline: that of the teardown it is part of, if any.
    const data::StopDeadline::Scope deadline (data::StopDeadline::limit (-1));
    pendingStart = nullptr;
    afterWrites.clear();
    handOverSave();
    stopAnalysis();

    // An analyzer stuck in a read must not hold up the end: its stop, which owns it, its data
    // and the write of its records, is left to finish on its own.
    // Its map file then has that one writer: the model is not written after it.
    if (stopThread != nullptr && ! stopThread->waitForThreadToExit (data::StopDeadline::limit (-1)))
    {
        const auto what = "The stop of the analysis of \"" + mapFile.getFullPathName() + "\"";
        juce::Logger::writeToLog (what + " did not end in time; it is left to end on its own");
        std::shared_ptr<LibraryStopThread> kept (std::move (stopThread));
        data::AbandonedThreads::keep (kept, [raw = kept.get()] { return raw->isDone() && ! raw->isThreadRunning(); });
    }

    if (stopThread != nullptr)
        applyStop();

    saveThread.reset();
    data.reset();
    analyzer.reset();
    stopTimer();
}

bool LibraryAnalysisController::isAnalyzerRunning() const
{
    return analyzer != nullptr && analyzer->isThreadRunning();
}

juce::File LibraryAnalysisController::getMapFileOfElement() const
{
    return model::getLocalFileOfResource (element.getResourcePath());
}

//==============================================================================
void LibraryAnalysisController::beginAnalysis (const juce::String& rootFolders)
{
    // The stopping analyzer still uses the data this one would load.
    if (! waitForStop())
    {
        pendingStart = [this, rootFolders] { beginAnalysis (rootFolders); };
        return;
    }

    if (active || saving || isAnalyzerRunning())
        return;

    active = true;
    lastError.clear();
    element.analysisProgress.setValue (firstProgress, this);
    mapFile = getMapFileOfElement();

    const auto reanalyse = static_cast<bool> (element.shouldReanalyze.getValue());
    const auto fromScratch = static_cast<bool> (element.forceFullReanalyze.getValue());

    data.reset();

    if (mapFile.existsAsFile() && ! (reanalyse && fromScratch))
        if (LibraryData::loadFromMapFile (mapFile, data, reanalyse).failed())
            data.reset();

    createAnalyzer (rootFolders, reanalyse && ! fromScratch);
    startRunning();
}

void LibraryAnalysisController::startAnalysis()
{
    if (! waitForStop())
    {
        pendingStart = [this] { startAnalysis(); };
        return;
    }

    // A save still writes the data, an analyzer still reads it.
    if (saving || isAnalyzerRunning())
        return;

    lastError.clear();
    mapFile = getMapFileOfElement();
    data.reset();

    if (mapFile.existsAsFile() && LibraryData::loadFromMapFile (mapFile, data, false).failed())
        data.reset();

    createAnalyzer (element.path.getValue().toString(), false);
    element.analysisRunning.setValue (true, this);
    startRunning();
}

void LibraryAnalysisController::startFromElement()
{
    if (analyzer == nullptr)
        beginAnalysis (element.path.getValue().toString());
}

void LibraryAnalysisController::createAnalyzer (const juce::String& rootFolders, bool rescan)
{
    if (data == nullptr)
    {
        data = std::make_unique<LibraryData>();
        data->setMapFile (mapFile);
    }

    analyzer.reset();
    analyzer = std::make_unique<LibraryAnalyzer> (rootFolders, element.getFileWildcards(),
                                                  static_cast<bool> (element.onlyDrums.getValue()),
                                                  static_cast<bool> (element.analyzeWithFileHinting.getValue()),
                                                  static_cast<bool> (element.analyzeAllowAll.getValue()), *data, rescan);
    analyzer->setNumPoolThreads (poolThreads);
}

void LibraryAnalysisController::startRunning()
{
    if (! analyzer->isThreadRunning())
        analyzer->startThread();

    startTimer (1000 / timerFrequency);
}

void LibraryAnalysisController::setPaused (bool pause)
{
    if (analyzer == nullptr)
    {
        if (pause)
        {
            // A resume still waiting for a stop is taken back.
            pendingStart = nullptr;
            return;
        }

        const auto progress = static_cast<double> (element.analysisProgress.getValue());

        if (progress > 0.0 && progress < 1.0)
            startAnalysis();

        return;
    }

    if (analyzer->getProgress() < 1.0f && analyzer->isThreadRunning())
        analyzer->setPaused (pause);
}

//==============================================================================
void LibraryAnalysisController::updateTimer()
{
    if (analyzer != nullptr || saveThread != nullptr || stopThread != nullptr)
    {
        if (! isTimerRunning())
            startTimer (1000 / timerFrequency);
    }
    else
    {
        stopTimer();
    }
}

bool LibraryAnalysisController::endsWithinDeadline (juce::Thread& thread, bool& leftRunning)
{
    if (! thread.isThreadRunning())
        return true;

    // Once left running, it is not waited for again: the timer looks after it.
    if (leftRunning)
        return false;

    if (thread.waitForThreadToExit (data::StopDeadline::limit (-1)))
        return true;

    leftRunning = true;
    updateTimer();
    return false;
}

void LibraryAnalysisController::startStopThread (std::unique_ptr<LibraryAnalyzer> ending, std::unique_ptr<LibraryData> itsData,
                                                 std::unique_ptr<LibrarySaveThread> itsSave, bool keepRecords,
                                                 std::unique_ptr<LibraryStopThread> previousStop)
{
    if (ending != nullptr)
    {
        ending->signalThreadShouldExit();
        // A paused analyzer sleeps on its own event between checks: woken, it sees the request at once.
        ending->notify();
    }

    // The stop writes the records: the map shows it is saving until that has ended. A stop that
    // follows another keeps the message from before the first.
    if (previousStop == nullptr)
        messageBeforeStop = element.analysisProgressMessage.getValue().toString();

    element.analysisProgressMessage.setValue (savingMessage, this);

    stopThread = std::make_unique<LibraryStopThread> (mapFile, std::move (ending), std::move (itsData), std::move (itsSave),
                                                      keepRecords, std::move (previousStop));
    stopThread->startThread();
    // The timer finishes the stop on the message thread once the stop thread is done.
    startTimer (1000 / timerFrequency);
}

void LibraryAnalysisController::stopAnalysis()
{
    // A start still waiting for an earlier stop is taken back by this one.
    pendingStart = nullptr;

    if (isStopping())
        return;

    // A save left running has nothing to stop: the timer applies its outcome once it ends.
    if (! finishSave())
        return;

    if (isAnalyzerRunning() && data != nullptr)
    {
        element.analysisRunning.setValue (false, this);
        element.analysisPause.setValue (true, this);
        startStopThread (std::move (analyzer), std::move (data), nullptr, true);
    }

    active = false;
    analyzer.reset();
    updateTimer();
}

void LibraryAnalysisController::clearAnalysis()
{
    pendingStart = nullptr;

    // The records of a stop under way must not land after the empty map: a stop that does not
    // end within the deadline is followed by the clear's own stop thread.
    std::unique_ptr<LibraryStopThread> previousStop;

    if (! waitForStop())
    {
        previousStop = std::move (stopThread);
        stopLeftRunning = false;
    }

    stopTimer();
    saving = false;
    saveLeftRunning = false;

    element.analysisRunning.setValue (false, this);
    element.shouldReanalyze.setValue (true, this);
    element.analysisProgress.setValue (0.0, this);
    element.analysisPause.setValue (false, this);

    mapFile = getMapFileOfElement();
    // A save still writing the data is waited for on the stop thread: the empty map comes after it.
    startStopThread (std::move (analyzer), std::move (data), std::move (saveThread), false, std::move (previousStop));
    // The records cleared, the message of the analysis that made them goes with them.
    messageBeforeStop.clear();

    active = false;
    lastError.clear();
}

bool LibraryAnalysisController::waitForStop()
{
    if (stopThread == nullptr)
        return true;

    if (! endsWithinDeadline (*stopThread, stopLeftRunning))
        return false;

    applyStop();
    return true;
}

void LibraryAnalysisController::applyStop()
{
    stopLeftRunning = false;
    const auto ended = std::move (stopThread);

    if (ended->keepsRecords())
        data = ended->takeData();

    if (ended->getResult().failed())
        lastError = ended->getResult().getErrorMessage();

    element.analysisProgressMessage.setValue (messageBeforeStop, this);
    messageBeforeStop.clear();
    updateTimer();

    // Write the model too, so that the file tells how far the analysis got.
    element.markModelChanged();

    if (const auto written = element.saveToMapFile(); written.failed() && lastError.isEmpty())
        lastError = written.getErrorMessage();
}

bool LibraryAnalysisController::waitForWrites()
{
    if (! waitForStop())
        return false;

    return saveThread == nullptr || finishSaveAndWriteModel();
}

void LibraryAnalysisController::whenWritesEnd (std::function<void()> action)
{
    if (waitForWrites())
    {
        action();
        return;
    }

    afterWrites.push_back (std::move (action));
    updateTimer();
}

void LibraryAnalysisController::runWhatWaitedForTheWrites()
{
    if (stopThread != nullptr || saveThread != nullptr)
        return;

    // What moves the file comes before a start, whose save would write it by its old name.
    for (auto& action : std::exchange (afterWrites, {}))
        action();

    if (auto start = std::exchange (pendingStart, nullptr))
        start();
}

bool LibraryAnalysisController::finishSaveAndWriteModel()
{
    if (! finishSave())
        return false;

    // Changes made to the model while the thread wrote the file were left until now.
    if (const auto written = element.saveToMapFile(); written.failed())
        element.analysisProgressMessage.setValue (written.getErrorMessage(), this);

    return true;
}

void LibraryAnalysisController::abandonAnalysis (AbandonedAnalyses& joiner)
{
    stopTimer();
    // What waited for the deleted map's writes concerned that map.
    pendingStart = nullptr;
    afterWrites.clear();
    stopLeftRunning = saveLeftRunning = false;

    if (saveThread != nullptr)
    {
        saveThread->cancelWrite();
        joiner.add (std::move (saveThread), std::move (data));
    }

    if (stopThread != nullptr)
    {
        stopThread->cancelWrite();
        joiner.add (std::move (stopThread));
    }

    if (analyzer != nullptr)
    {
        analyzer->signalThreadShouldExit();
        analyzer->notify();
        joiner.add (std::move (analyzer), std::move (data));
    }

    active = false;
    saving = false;
}

std::unique_ptr<LibraryData> LibraryAnalysisController::takeCompletedData()
{
    if (! waitForStop() || isAnalyzerRunning())
        return {};

    // The save thread still writes the data; the new owner may change it at once.
    if (! finishSave())
        return {};

    if (data == nullptr || data->getAnalysisStage() != 3)
        return {};

    return std::move (data);
}

//==============================================================================
void LibraryAnalysisController::timerCallback()
{
    if (analyzer != nullptr)
    {
        if (analyzer->isThreadRunning())
        {
            element.analysisProgress.setValue (juce::jlimit (firstProgress, lastRunningProgress,
                                                             static_cast<double> (analyzer->getProgress())),
                                               this);
            element.analysisProgressMessage.setValue (analyzer->takeCurrentMessage(), this);
        }
        else
        {
            AnalysisFinished();
        }
    }

    if (saveThread != nullptr && saveThread->hasStarted() && ! saveThread->isThreadRunning())
        finishSaveAndWriteModel();

    if (stopThread != nullptr && stopThread->isDone() && ! stopThread->isThreadRunning())
        applyStop();

    runWhatWaitedForTheWrites();
}

void LibraryAnalysisController::AnalysisFinished()
{
    // The thread has left its run: this returns at once.
    analyzer->waitForThreadToExit (-1);
    lastError = analyzer->getResult();

    // The user hears of the left-out files from the finished build, not from standard output.
    juce::StringArray summary { LibraryAnalyzer::describeLeftOut (analyzer->getLeftOutFiles()),
                                LibraryAnalyzer::describeReadByContent (analyzer->getFilesReadByContent()) };
    summary.removeEmptyStrings();
    leftOutSummary = summary.joinIntoString ("; ");

    // A failed analysis is stored with its stage so that it can resume, but never as complete.
    const auto finalProgress = lastError.isEmpty()
                                   ? 1.0
                                   : juce::jlimit (firstProgress, lastRunningProgress, static_cast<double> (analyzer->getProgress()));

    element.analysisProgress.setValue (lastError.isEmpty() ? lastRunningProgress : finalProgress, this);
    element.analysisRunning.setValue (false, this);
    element.analysisProgressMessage.setValue (lastError.isEmpty() ? juce::String (savingMessage) : lastError, this);
    element.analysisDate.setValue (juce::Time::getCurrentTime().toISO8601 (false), this);

    // Nothing found is nothing to store: the map file keeps the samples it has, even when this
    // run started from scratch with none of them loaded.
    if (lastError == LibraryAnalyzer::noSamplesMessage)
        data.reset();

    analyzer.reset();

    if (data == nullptr)
    {
        stopTimer();
        active = false;
        return;
    }

    saving = true;
    saveThread = std::make_unique<LibrarySaveThread> (mapFile, *data, element.getValueTree(), element.getResourcePath(), finalProgress);
    saveThread->markStarted();
    saveThread->startThread();
}

void LibraryAnalysisController::handOverSave()
{
    if (saveThread == nullptr || saveThread->waitForThreadToExit (data::StopDeadline::limit (saveHandOverMilliseconds)))
        return;

    // The map file is whole whenever the save is cut short, but the analysis it holds would be
    // lost: the save keeps its data and finishes on a thread of the application's, and the
    // process's end waits for it.
    juce::Logger::writeToLog ("The save of \"" + mapFile.getFullPathName() + "\" did not end within "
                              + juce::String (saveHandOverMilliseconds) + " ms; it is left to finish on its own");

    struct Kept
    {
        std::unique_ptr<LibraryData> data;
        std::unique_ptr<LibrarySaveThread> save;
    };

    auto kept = std::make_shared<Kept>();
    kept->data = std::move (data);
    kept->save = std::move (saveThread);
    // Members go in reverse order: the save, which reads the data, first.
    data::AbandonedThreads::keep (kept, [raw = kept->save.get()] { return raw->isDone() && ! raw->isThreadRunning(); });
    saving = false;
    saveLeftRunning = false;
}

bool LibraryAnalysisController::finishSave()
{
    if (saveThread == nullptr)
        return true;

    if (! endsWithinDeadline (*saveThread, saveLeftRunning))
        return false;

    saveLeftRunning = false;

    if (lastError.isEmpty())
        lastError = saveThread->getResult().getErrorMessage();

    saveThread.reset();
    active = false;
    saving = false;
    updateTimer();

    if (lastError.isEmpty())
    {
        // Files silently missing from a new map look like a fault: the finished build says how many
        // and why. The message comes first, so that whoever hears the build end can read it.
        element.analysisProgressMessage.setValue (leftOutSummary, this);
        element.analysisProgress.setValue (1.0, this);
    }
    else
    {
        element.analysisProgress.setValue (juce::jmin (lastRunningProgress, static_cast<double> (element.analysisProgress.getValue())), this);
        element.analysisProgressMessage.setValue (lastError, this);
    }

    return true;
}
} // namespace analysis
