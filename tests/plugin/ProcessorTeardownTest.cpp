#include "ProcessorFixture.h"

#include "model/analysis/LibraryAnalysisController.h"
#include "model/analysis/MapWrite.h"
#include "model/map/Library.h"
#include "model/map/LibraryElement.h"

#include "support/WavFiles.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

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
    auto write = std::make_unique<analysis::MapWrite> (juce::File ("/nowhere/Saving.qnmap2"));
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
