#include <gtest/gtest.h>

#include "BuiltPlugin.h"
#include "support/TestHelpers.h"

#include <atomic>
#include <cmath>
#include <cstdlib>
#include <map>
#include <thread>

/* Instances of the built VST3 made and destroyed the way hosts do it: created, restored,
   given an editor and destroyed on the host's message thread, played on threads of their
   own, many in a row and several at once, each for a random time. Inside a host the
   plug-in's own message thread is not the thread that creates and destroys it, so whatever
   an instance starts must be stopped and joined by the time its destructor returns, and
   nothing of the plug-in may run once the last instance is gone. */

namespace
{
using namespace quarn_host;

constexpr int instancesInARow = 50;
constexpr int instancesAtOnce = 8;
constexpr int roundsAtOnce = 2;
constexpr int longestLifeMilliseconds = 1000;
constexpr int messageThreadPatienceMilliseconds = 120000;

/** What one instance does while it lives. */
struct Life
{
    int milliseconds = 0;
    bool openEditor = false;
    bool loadSample = false;
};

/** A few milliseconds to a second, most of them short, so that instances die at every stage
    of their start-up as well as after it. */
Life randomLife (juce::Random& random)
{
    Life life;
    life.milliseconds = juce::roundToInt (std::pow (static_cast<double> (longestLifeMilliseconds), random.nextDouble()));
    life.openEditor = random.nextInt (4) == 0;
    life.loadSample = random.nextInt (3) == 0;
    return life;
}

/** The names of the process's threads with how many of each. */
std::map<juce::String, int> threadNames()
{
    std::map<juce::String, int> names;
    for (const auto& entry : juce::RangedDirectoryIterator (juce::File ("/proc/self/task"), false, "*", juce::File::findDirectories))
        ++names[entry.getFile().getChildFile ("comm").loadFileAsString().trim()];
    return names;
}

juce::String describe (const std::map<juce::String, int>& names)
{
    juce::StringArray lines;
    for (const auto& [name, count] : names)
        lines.add (name + " x" + juce::String (count));
    return lines.joinIntoString (", ");
}

/** One instance with what a host keeps beside it. Made and destroyed on the message thread. */
class HostedInstance
{
public:
    HostedInstance (const Life& lifeToLive, const juce::File& sample) : life (lifeToLive)
    {
        juce::String error;
        plugin = loadBuiltPlugin (error);
        if (plugin == nullptr)
        {
            failure = error.isNotEmpty() ? error : juce::String ("no instance");
            return;
        }

        if (life.loadSample)
        {
            const auto state = stateWithPad0 (*plugin, sample);
            if (state.isEmpty())
                failure = "the state has no first pad";
            else
                plugin->setStateInformation (state.getData(), static_cast<int> (state.getSize()));
        }

        if (life.openEditor)
            editor.reset (plugin->createEditorIfNeeded());

        plugin->prepareToPlay (sampleRate, blockSize);
    }

    ~HostedInstance()
    {
        editor.reset();
        if (plugin != nullptr)
            plugin->releaseResources();
        plugin.reset();
    }

    /** Plays blocks on the calling thread at about the pace of a real device, with a note on
        the first pad now and then, until the instance's time is up. */
    void play()
    {
        if (plugin == nullptr)
            return;

        juce::AudioBuffer<float> buffer (plugin->getTotalNumOutputChannels(), blockSize);
        const auto blockMilliseconds = juce::roundToInt (1000.0 * blockSize / sampleRate);
        const auto end = juce::Time::getMillisecondCounter() + static_cast<juce::uint32> (life.milliseconds);

        for (int block = 0; juce::Time::getMillisecondCounter() < end; ++block)
        {
            juce::MidiBuffer midi;
            if (block % 16 == 0)
                midi.addEvent (juce::MidiMessage::noteOn (1, 36, 1.0f), 0);
            buffer.clear();
            plugin->processBlock (buffer, midi);
            juce::Thread::sleep (blockMilliseconds);
        }
    }

    const juce::String& getFailure() const noexcept { return failure; }

private:
    const Life life;
    std::unique_ptr<juce::AudioPluginInstance> plugin;
    std::unique_ptr<juce::AudioProcessorEditor> editor;
    juce::String failure;
};

/** Runs the function on the message thread and waits for it, as a host's other threads do. */
bool runOnMessageThread (std::function<void()> function)
{
    struct Call
    {
        std::function<void()> function;
        juce::WaitableEvent done;
    };

    auto call = std::make_shared<Call>();
    call->function = std::move (function);
    juce::MessageManager::callAsync ([call]
                                     {
                                         call->function();
                                         call->done.signal();
                                     });
    return call->done.wait (messageThreadPatienceMilliseconds);
}

/** The plug-in keeps its settings and content below the user's folders: every test gets a
    home of its own, and a first start is an instance made while that home is still empty. */
class TeardownStress : public ::testing::Test
{
protected:
    void SetUp() override
    {
        savedHome = std::getenv ("HOME") != nullptr ? std::getenv ("HOME") : "";
        savedConfig = std::getenv ("XDG_CONFIG_HOME") != nullptr ? std::getenv ("XDG_CONFIG_HOME") : "";
        sample = folder.getChildFile ("tone.wav");
        writeSineWav (sample);

        // The host side's own timer thread starts with its first timer: it belongs in the baseline.
        juce::Timer::callAfterDelay (1, [] {});
        quarn_test::pumpMessages (20);
        baseline = threadNames();
    }

    void TearDown() override
    {
        restore ("HOME", savedHome);
        restore ("XDG_CONFIG_HOME", savedConfig);
    }

    /** Points the plug-in at a fresh, empty home. Only while no instance lives. */
    void startFromAnEmptyHome()
    {
        const auto home = folder.getChildFile ("home" + juce::String (++homes));
        home.createDirectory();
        ::setenv ("HOME", home.getFullPathName().toRawUTF8(), 1);
        ::setenv ("XDG_CONFIG_HOME", home.getChildFile (".config").getFullPathName().toRawUTF8(), 1);
    }

    /** Once the last instance is gone nothing of the plug-in may still run. */
    void expectNoThreadLeftBehind()
    {
        const auto settled = quarn_test::pumpUntil ([this] { return threadNames() == baseline; }, 5000);
        EXPECT_TRUE (settled) << "before: " << describe (baseline) << "\nafter: " << describe (threadNames());
    }

    static void restore (const char* name, const std::string& value)
    {
        if (value.empty())
            ::unsetenv (name);
        else
            ::setenv (name, value.c_str(), 1);
    }

    quarn_test::TemporaryFolder folder;
    juce::File sample;
    juce::Random random { 0x7ea2d0 };
    std::map<juce::String, int> baseline;

private:
    std::string savedHome, savedConfig;
    int homes = 0;
};
} // namespace

TEST_F (TeardownStress, FiftyInstancesInARowEachLivingARandomTime)
{
    for (int index = 0; index < instancesInARow; ++index)
    {
        if (index % 5 == 0)
            startFromAnEmptyHome();

        const auto life = randomLife (random);
        auto instance = std::make_unique<HostedInstance> (life, sample);
        ASSERT_TRUE (instance->getFailure().isEmpty()) << "instance " << index << ": " << instance->getFailure();

        std::atomic<bool> played { false };
        std::thread audio ([&]
                           {
                               instance->play();
                               played = true;
                           });
        quarn_test::pumpUntil ([&] { return played.load(); }, messageThreadPatienceMilliseconds);
        audio.join();

        instance.reset();
    }

    expectNoThreadLeftBehind();
}

TEST_F (TeardownStress, EightInstancesAtOnceMadeAndDestroyedForThreadsOfTheirOwn)
{
    startFromAnEmptyHome();

    std::vector<Life> lives;
    for (int index = 0; index < instancesAtOnce * roundsAtOnce; ++index)
        lives.push_back (randomLife (random));

    std::atomic<int> finished { 0 }, stepsDone { 0 };
    std::vector<juce::String> failures (lives.size());
    std::vector<std::thread> hostThreads;

    for (int thread = 0; thread < instancesAtOnce; ++thread)
        hostThreads.emplace_back ([&, thread]
                                  {
                                      for (int round = 0; round < roundsAtOnce; ++round)
                                      {
                                          const auto index = static_cast<size_t> (round * instancesAtOnce + thread);
                                          std::unique_ptr<HostedInstance> instance;

                                          if (! runOnMessageThread ([&] { instance = std::make_unique<HostedInstance> (lives[index], sample); }))
                                              failures[index] = "the message thread did not make the instance";
                                          else if (instance->getFailure().isNotEmpty())
                                              failures[index] = instance->getFailure();
                                          ++stepsDone;

                                          if (instance != nullptr)
                                              instance->play();

                                          if (! runOnMessageThread ([&] { instance.reset(); }))
                                              failures[index] += " the message thread did not destroy the instance";
                                          ++stepsDone;
                                      }
                                      ++finished;
                                  });

    // Under a sanitizer on a loaded machine the whole run takes minutes: what counts as a hang
    // is no instance made or destroyed for a long while, not the time of the whole.
    const auto allDone = [&] { return finished.load() == instancesAtOnce; };
    for (auto progressed = true; progressed && ! allDone();)
    {
        const auto steps = stepsDone.load();
        progressed = quarn_test::pumpUntil ([&] { return allDone() || stepsDone.load() != steps; },
                                            messageThreadPatienceMilliseconds);
    }
    const auto allFinished = allDone();
    for (auto& thread : hostThreads)
        thread.join();

    ASSERT_TRUE (allFinished);
    for (size_t index = 0; index < failures.size(); ++index)
        EXPECT_TRUE (failures[index].isEmpty()) << "instance " << index << ": " << failures[index];

    expectNoThreadLeftBehind();
}
