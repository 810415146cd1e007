#include "LibraryAnalysisController.h"

#include "model/analysis/LibraryAnalyzer.h"
#include "data/DataGroupFactory.h"
#include "data/ThreadShutdown.h"
#include "model/map/LibraryElement.h"

namespace analysis
{
namespace
{
constexpr int stopWaitMilliseconds = 5000;
constexpr int saveWaitMilliseconds = 40000;
/** How long a controller that goes waits for its save before handing it over. */
constexpr int saveHandOverMilliseconds = data::StopDeadline::instanceMilliseconds;

/** Waits the usual time, then as long as it takes: a running thread is never deleted. */
void joinThread (juce::Thread& thread, int patienceMilliseconds)
{
    if (! thread.waitForThreadToExit (patienceMilliseconds))
        thread.waitForThreadToExit (-1);
}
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
    joinThread (*this, saveWaitMilliseconds);
}

void LibrarySaveThread::run()
{
    result = LibraryData::saveToMapFile (mapFile, data, false, &write);

    if (const auto saved = saveElementCopy(); result.isEmpty())
        result = saved;

    write.release();
    done = true;
}

juce::String LibrarySaveThread::saveElementCopy()
{
    data::DataGroupFactory factory;
    factory.registerType<model::LibraryElement>();

    juce::String message;
    std::unique_ptr<data::DataGroup> created;
    data::createFromValueTree (message, factory, elementModel, nullptr, created);

    if (message.isNotEmpty())
        return "Clone failed. Error: " + message;

    auto* copy = dynamic_cast<model::LibraryElement*> (created.get());

    if (copy == nullptr)
        return "Internal error.";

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
                                      bool keep)
    : juce::Thread ("Library stop thread"),
      mapFile (file),
      keepRecords (keep),
      write (file),
      data (std::move (itsData)),
      pendingSave (std::move (itsSave)),
      analyzer (std::move (ending))
{
}

LibraryStopThread::~LibraryStopThread()
{
    joinThread (*this, stopWaitMilliseconds + saveWaitMilliseconds);
}

void LibraryStopThread::cancelWrite()
{
    write.withdraw();

    const std::scoped_lock guard (pendingSaveLock);
    if (pendingSave != nullptr)
        pendingSave->cancelWrite();
}

void LibraryStopThread::run()
{
    if (pendingSave != nullptr)
        joinThread (*pendingSave, saveWaitMilliseconds);

    {
        const std::scoped_lock guard (pendingSaveLock);
        pendingSave.reset();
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
    handOverSave();
    stopAnalysis();

    // An analyzer stuck in a read must not hold up the end: its stop, which owns it, its data
    // and the write of its records, is left to finish on its own.
    // Its map file then has that one writer: the model is not written after it.
    if (stopThread != nullptr && ! stopThread->waitForThreadToExit (stopWaitMilliseconds + saveWaitMilliseconds))
    {
        const auto what = "The stop of the analysis of \"" + mapFile.getFullPathName() + "\"";
        juce::Logger::writeToLog (what + " did not end in time; it is left to end on its own");
        std::shared_ptr<LibraryStopThread> kept (std::move (stopThread));
        data::AbandonedThreads::keep (kept, [raw = kept.get()] { return raw->isDone() && ! raw->isThreadRunning(); });
    }
    waitForStop();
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
    waitForStop();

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
        if (LibraryData::loadFromMapFile (mapFile, data, reanalyse).isNotEmpty())
            data.reset();

    createAnalyzer (rootFolders, reanalyse && ! fromScratch);
    startRunning();
}

void LibraryAnalysisController::startAnalysis()
{
    waitForStop();

    // A save still writes the data, an analyzer still reads it.
    if (saving || isAnalyzerRunning())
        return;

    lastError.clear();
    mapFile = getMapFileOfElement();
    data.reset();

    if (mapFile.existsAsFile() && LibraryData::loadFromMapFile (mapFile, data, false).isNotEmpty())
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
        const auto progress = static_cast<double> (element.analysisProgress.getValue());

        if (! pause && progress > 0.0 && progress < 1.0)
            startAnalysis();

        return;
    }

    if (analyzer->getProgress() < 1.0f && analyzer->isThreadRunning())
        analyzer->setPaused (pause);
}

//==============================================================================
void LibraryAnalysisController::startStopThread (std::unique_ptr<LibraryAnalyzer> ending, std::unique_ptr<LibraryData> itsData,
                                                 std::unique_ptr<LibrarySaveThread> itsSave, bool keepRecords)
{
    if (ending != nullptr)
    {
        ending->signalThreadShouldExit();
        // A paused analyzer sleeps on its own event between checks: woken, it sees the request at once.
        ending->notify();
    }

    stopThread = std::make_unique<LibraryStopThread> (mapFile, std::move (ending), std::move (itsData), std::move (itsSave), keepRecords);
    stopThread->startThread();
    // The timer finishes the stop on the message thread once the stop thread is done.
    startTimer (1000 / timerFrequency);
}

void LibraryAnalysisController::stopAnalysis()
{
    if (isStopping())
        return;

    stopTimer();
    finishSave();

    if (isAnalyzerRunning() && data != nullptr)
    {
        element.analysisRunning.setValue (false, this);
        element.analysisPause.setValue (true, this);
        startStopThread (std::move (analyzer), std::move (data), nullptr, true);
    }

    active = false;
    analyzer.reset();
}

void LibraryAnalysisController::clearAnalysis()
{
    // The records of a stop under way must not land after the empty map.
    waitForStop();
    stopTimer();
    saving = false;

    element.analysisRunning.setValue (false, this);
    element.shouldReanalyze.setValue (true, this);
    element.analysisProgress.setValue (0.0, this);
    element.analysisPause.setValue (false, this);

    mapFile = getMapFileOfElement();
    // A save still writing the data is waited for on the stop thread: the empty map comes after it.
    startStopThread (std::move (analyzer), std::move (data), std::move (saveThread), false);

    active = false;
    lastError.clear();
}

void LibraryAnalysisController::waitForStop()
{
    if (stopThread == nullptr)
        return;

    joinThread (*stopThread, stopWaitMilliseconds + saveWaitMilliseconds);
    const auto ended = std::move (stopThread);

    if (ended->keepsRecords())
        data = ended->takeData();

    if (ended->getResult().isNotEmpty())
        lastError = ended->getResult();

    if (analyzer == nullptr && saveThread == nullptr)
        stopTimer();

    // Write the model too, so that the file tells how far the analysis got.
    element.markModelChanged();
    element.saveToMapFile();
}

void LibraryAnalysisController::waitForWrites()
{
    waitForStop();

    if (saveThread != nullptr)
        finishSaveAndWriteModel();
}

void LibraryAnalysisController::finishSaveAndWriteModel()
{
    finishSave();

    // Changes made to the model while the thread wrote the file were left until now.
    if (const auto written = element.saveToMapFile(); written.isNotEmpty())
        element.analysisProgressMessage.setValue (written, this);
}

void LibraryAnalysisController::abandonAnalysis (AbandonedAnalyses& joiner)
{
    stopTimer();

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
    waitForStop();

    if (isAnalyzerRunning())
        return {};

    // The save thread still writes the data; the new owner may change it at once.
    finishSave();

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

    if (stopThread != nullptr && stopThread->isDone())
        waitForStop();
}

void LibraryAnalysisController::AnalysisFinished()
{
    joinThread (*analyzer, stopWaitMilliseconds);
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
}

void LibraryAnalysisController::finishSave()
{
    if (saveThread == nullptr)
        return;

    joinThread (*saveThread, saveWaitMilliseconds);

    if (lastError.isEmpty())
        lastError = saveThread->getResult();

    saveThread.reset();
    stopTimer();
    active = false;
    saving = false;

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
}
} // namespace analysis
