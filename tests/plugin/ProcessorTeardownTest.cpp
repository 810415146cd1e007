#include "ProcessorFixture.h"

#include "model/map/LibraryAnalysisController.h"
#include "model/map/MapWrite.h"
#include "model/map/Library.h"
#include "model/map/LibraryElement.h"
#include "model/map/SampleMapConvertor.h"
#include "network/HttpRequest.h"
#include "online/UserAccount.h"
#include "data/BackgroundJob.h"
#include "data/ThreadShutdown.h"

#include "support/SilentServer.h"
#include "support/StuckWork.h"
#include "support/WavFiles.h"

#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <memory>
#include <thread>
#include <vector>

using namespace processor_fixture;

/** Instances destroyed while a map of theirs is being analysed, each after a random time and
    with a thread playing blocks meanwhile: the analysis, its pool and its save thread end with
    the instance, before the model they use goes. */
TEST (ProcessorTeardown, InstancesDestroyedWhileTheirMapIsAnalysed)
{
    quarn_test::TemporaryFolder samples;
    for (int i = 0; i < 6; ++i)
        quarn_test::writeDrumHitWav (samples.getChildFile ("hit" + juce::String (i) + ".wav"), i + 1, sampleRate);

    juce::Random random (0x3a9e);

    for (int instance = 0; instance < 10; ++instance)
    {
        auto host = std::make_unique<HeadlessProcessor>();
        host->prepare();

        auto element = std::make_unique<model::LibraryElement>();
        element->setResourcePath (model::ResourcePath (host->folder.getChildFile ("map.qnmap2").getFullPathName()));
        element->path.setValue (samples.get().getFullPathName(), nullptr);
        element->uuid.setValue (model::createUuidText(), nullptr);
        element->analyzeAllowAll.setValue (true, nullptr);
        element->getAnalysisController().setNumPoolThreads (2);

        ASSERT_NE (host->processor->getLibrary(), nullptr);
        auto* analysed = host->processor->getLibrary()->addChildGroup (std::move (element), nullptr);
        analysed->beginAnalysis();
        EXPECT_TRUE (analysed->getAnalysisController().isActive()) << "instance " << instance;

        std::atomic<bool> playing { true };
        std::thread audio ([&]
                           {
                               while (playing.load())
                               {
                                   host->render ({ { 36, 0 } });
                                   juce::Thread::sleep (5);
                               }
                           });

        quarn_test::pumpMessages (1 + random.nextInt (400));
        playing = false;
        audio.join();

        host.reset();
    }
}

TEST (ProcessorTeardown, TheLastInstanceToGoWaitsForTheMapWritesStillRunning)
{
    auto host = std::make_unique<HeadlessProcessor>();
    // A save its library handed over when it went, still writing.
    auto write = std::make_unique<model::MapWrite> (juce::File ("/nowhere/Saving.qnmap2"));
    std::atomic<bool> ending { false }, released { false };
    std::thread writer ([&]
                        {
                            while (! ending.load())
                                juce::Thread::sleep (1);
                            juce::Thread::sleep (200);
                            released = true;
                            write->release();
                        });

    ending = true;
    host.reset();
    EXPECT_TRUE (released.load()) << "the process could end in the middle of the write";
    writer.join();
}

namespace
{
juce::uint32 millisecondsOf (const std::function<void()>& call)
{
    const auto started = juce::Time::getMillisecondCounter();
    quarn_test::finishesInTime ("a teardown", call);
    return juce::Time::getMillisecondCounter() - started;
}

/** What a loaded machine may add to a deadline: the bound is the deadline, not a speed. */
constexpr juce::uint32 schedulingMargin = 1500;
} // namespace

/** Work of every kind stuck where no request to stop reaches it: each teardown returns to its
    host within its deadline all the same, leaves the work to end on its own, and once the last
    instance has gone nothing of ours runs on but that work. */
TEST (ProcessorTeardown, StuckWorkNeverHoldsATeardownPastItsDeadline)
{
    quarn_test::SilentServer server;
    const auto addressBefore = network::getApiBaseAddress();
    network::setApiBaseAddress (server.getAddress());
    const juce::ScopeGuard restoreAddress { [addressBefore] { network::setApiBaseAddress (addressBefore); } };

    auto work = std::make_shared<quarn_test::StuckWork>();
    const model::ScopedMapConversionHook heldRead ([work] (const juce::File&) { work->wait(); });

    auto last = std::make_unique<HeadlessProcessor>();
    auto first = std::make_unique<HeadlessProcessor>();

    // A login waiting on a server that never answers.
    ASSERT_TRUE (first->processor->getUserAccount()->startPasswordLogin ("someone@example.org", "secret", first->folder.get()));
    ASSERT_TRUE (quarn_test::pumpUntil ([&] { return server.getNumConnections() > 0; }, 20000));

    // A map conversion held in a read that never returns.
    const auto libraries = model::Library::getLibrariesFolder();
    ASSERT_TRUE (libraries.createDirectory().wasOk());
    ASSERT_TRUE (libraries.getChildFile ("0123456789abcdef0123456789abcdef_lib.txt").replaceWithText ("<LibraryElement/>"));
    auto* convertor = first->processor->getLibrary()->addChildGroup (
        std::make_unique<model::SampleMapConvertor> (first->folder.getChildFile ("converted"), first->processor->getBrowserModel()), nullptr);
    convertor->start();
    ASSERT_TRUE (work->waitUntilStarted());

    // A background job of a view that has gone, stuck in a read.
    auto jobRead = std::make_shared<quarn_test::StuckWork>();
    data::JobThreads::getInstance()->run ("A read on a hung mount", [jobRead] { jobRead->wait(); });
    ASSERT_TRUE (jobRead->waitUntilStarted());

    EXPECT_LT (millisecondsOf ([&] { first.reset(); }), (juce::uint32) data::StopDeadline::instanceMilliseconds + schedulingMargin);
    EXPECT_FALSE (work->returned.load()) << "the work was stopped, not left";

    EXPECT_LT (millisecondsOf ([&] { last.reset(); }), (juce::uint32) data::StopDeadline::processMilliseconds + schedulingMargin);
    EXPECT_FALSE (data::AbandonedThreads::isKeeperRunning()) << "the keeper of what was left outlived the last instance";
    EXPECT_FALSE (jobRead->returned.load());

    work->letGo();
    jobRead->letGo();
    EXPECT_TRUE (quarn_test::holdsWithinAMinute ([&] { return work->returned.load() && jobRead->returned.load(); }));
    quarn_test::pumpMessages (100);
}
