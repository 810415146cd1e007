#include "TestHelpers.h"

#include "data/BackgroundJob.h"

#include <iostream>

#include <filesystem>
#include <mutex>
#include <unistd.h>

namespace quarn_test
{
::testing::AssertionResult screenIsAtLeastTheSmallestAssumed()
{
    const auto* display = juce::Desktop::getInstance().getDisplays().getPrimaryDisplay();
    if (display == nullptr)
        return ::testing::AssertionFailure() << "there is no display";

    const auto area = display->totalArea;
    if (area.getWidth() < smallestScreenWidth || area.getHeight() < smallestScreenHeight)
        return ::testing::AssertionFailure() << "the screen is " << area.getWidth() << " x " << area.getHeight()
                                             << ", smaller than the " << smallestScreenWidth << " x "
                                             << smallestScreenHeight << " this test is written for";

    return ::testing::AssertionSuccess();
}

void pumpMessages (int milliseconds)
{
    juce::MessageManager::getInstance()->runDispatchLoopUntil (milliseconds);
}

bool pumpUntil (const std::function<bool()>& condition, int timeoutMilliseconds)
{
    const auto deadline = juce::Time::getMillisecondCounter() + (juce::uint32) timeoutMilliseconds;
    while (! condition())
    {
        if (juce::Time::getMillisecondCounter() >= deadline)
            return condition();
        pumpMessages (5);
    }
    return true;
}

bool takeFocus (juce::Component& window)
{
    return pumpUntil ([&window]
    {
        // Asked again until it takes: the window may not be mapped yet when first asked.
        window.toFront (true);
        return juce::Process::isForegroundProcess();
    });
}

juce::Image renderComponent (juce::Component& component, int width, int height)
{
    component.setBounds (0, 0, width, height);
    return component.createComponentSnapshot (component.getLocalBounds(), false, 1.0f);
}

namespace
{
std::mutex foldersMadeLock;
std::vector<std::string> foldersMade;
} // namespace

std::vector<std::string> temporaryFoldersMade()
{
    const std::scoped_lock lock (foldersMadeLock);
    return foldersMade;
}

TemporaryFolder::TemporaryFolder()
{
    // Test programs run in parallel: a name checked free and then created could be claimed by
    // two processes at once, so the folder is claimed atomically under a name unique to us.
    const auto temp = juce::File::getSpecialLocation (juce::File::tempDirectory);
    for (;;)
    {
        const auto candidate = temp.getChildFile ("quarn_test_" + juce::String ((int) ::getpid()) + "_"
                                                  + juce::String::toHexString (juce::Random::getSystemRandom().nextInt64()));
        std::error_code error;
        if (std::filesystem::create_directory (candidate.getFullPathName().toStdString(), error))
        {
            folder = candidate;
            const std::scoped_lock lock (foldersMadeLock);
            foldersMade.push_back (folder.getFullPathName().toStdString());
            return;
        }
    }
}

TemporaryFolder::~TemporaryFolder()
{
    // By bytes: a test may leave names in it that are not UTF-8, which the framework's own
    // walk would read past.
    const auto path = folder.getFullPathName().toStdString();
    std::error_code error;
    std::filesystem::remove_all (path, error);
    if (! std::filesystem::exists (path, error))
        return;

    // A model a test made may leave its last write to the job threads (the content database's
    // save at closing does): one writing while the folder went keeps it from going. Those jobs
    // end first, then the folder goes. Only then: a test may leave work stuck on those threads
    // on purpose, and a teardown must not wait for it.
    if (auto* jobs = data::JobThreads::getInstanceWithoutCreating())
    {
        const auto idle = [jobs] { return jobs->getNumRunning() == 0; };
        if (juce::MessageManager::existsAndIsCurrentThread())
            pumpUntil (idle, 60000);
        else
            for (int waited = 0; ! idle() && waited < 60000; waited += 5)
                juce::Thread::sleep (5);
    }
    std::filesystem::remove_all (path, error);
}

std::string renameToBytes (const juce::File& entry, const std::string& nameBytes)
{
    const auto target = entry.getParentDirectory().getFullPathName().toStdString() + "/" + nameBytes;
    std::error_code error;
    std::filesystem::rename (entry.getFullPathName().toStdString(), target, error);
    return error ? std::string() : target;
}

void writePicture (const juce::Image& image, const juce::String& name)
{
    const auto folder = juce::File::getSpecialLocation (juce::File::currentExecutableFile).getSiblingFile ("screenshots");
    folder.createDirectory();
    const auto file = folder.getChildFile (name + ".png");
    file.deleteFile();
    juce::FileOutputStream stream (file);
    if (stream.openedOk() && juce::PNGImageFormat().writeImageToStream (image, stream))
        std::cout << "[ picture  ] " << file.getFullPathName() << std::endl;
    else
        std::cout << "[ picture  ] could not write " << file.getFullPathName() << std::endl;
}
} // namespace quarn_test
