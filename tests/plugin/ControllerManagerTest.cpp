/*
 * Drives an audio::ControllerManager from both of its sides and checks what crosses between them.
 * The test's own thread is handed over as the message thread, and helper threads play the audio
 * thread, so a pushed call can be seen to run, wait or be destroyed unrun. Model values, host
 * changes and MIDI events are followed through the two function queues to recording setters,
 * commands and run counters. Blocks and timer ticks are mainly stepped by hand, which fixes the
 * order of push, drain and check; a few tests use a live timer or a thread that drains freely.
 * Sample rates and data folders are checked apart from the queues.
 */
#include <gtest/gtest.h>

#include "ParameterManagerFixtures.h"
#include "support/TestHelpers.h"
#include "audio/ControllerManager.h"
#include "platform/Folders.h"
#include "platform/AppDataFolders.h"

#include <atomic>

using namespace parameter_fixtures;

namespace
{
// Only the address matters: passed to setValue as the source of a change, it marks an edit that
// comes from neither the manager nor the host bridge.
const char knob = 'k';

juce::Thread::ThreadID thisThread()
{
    return juce::Thread::getCurrentThreadId();
}

/** A target for queued calls: counts runs and remembers the thread of the last one. */
struct Target
{
    void hit() { ++runs; }

    void hitOn (juce::Thread::ThreadID* where)
    {
        ++runs;
        *where = juce::Thread::getCurrentThreadId();
    }

    // Takes the pointer by value, so a call waiting in a queue holds a reference of its own. The
    // use count then shows whether the pending call still exists, and runs shows whether it was
    // executed.
    void keep (std::shared_ptr<int>) { ++runs; }

    // Pushes from inside a running call, so a flush has to cope with a queue that grows while it
    // is being emptied.
    void hitAndQueueAnother (audio::ControllerManager::FunctionQueue* queue)
    {
        ++runs;
        queue->push (this, &Target::hit);
    }

    // Atomic because AudioThread can be incrementing it while the test's thread is still at work.
    std::atomic<int> runs { 0 };
};

/** Stands in for the audio thread: drains the manager's queue block after block. */
class AudioThread
{
public:
    // The thread begins draining during construction, so the manager must already exist, and it
    // must outlive this object because the loop uses it until the join.
    explicit AudioThread (audio::ControllerManager& m)
        : manager (m), thread ([this] {
              while (! stop.load())
              {
                  manager.processAudioThreadQueue();
                  std::this_thread::yield();
              }
          })
    {
    }

    // The flag has to be set before the join, or the loop would never end. Joining here also
    // covers a test that leaves early through a failed ASSERT, since destroying a joinable
    // std::thread terminates the program.
    ~AudioThread()
    {
        stop.store (true);
        thread.join();
    }

private:
    audio::ControllerManager& manager;
    std::atomic<bool> stop { false };
    // Declared last on purpose of order: members are initialised in declaration order, so manager
    // and stop are ready before the new thread reads them.
    std::thread thread;
};

// Runs the block on a fresh thread and waits for it. The work has a thread id other than the
// caller's, yet does not overlap with the test, and the join makes its plain, non-atomic writes
// visible to the checks that follow.
void runOnAudioThread (const std::function<void()>& block)
{
    std::thread audio (block);
    audio.join();
}

// Common state for tests that step the manager by hand. Setters from record() capture this
// object's address, so it must stay where it was created for as long as a binding can call them.
struct ManagerSetup
{
    audio::ControllerManager manager { thisThread(), false };
    LivePads live { 3 };
    data::CallbackHandles handles;
    // Needs no lock: blocks append to it on a thread that is joined before the test reads it.
    std::vector<double> received;

    audio::ControllerManager::Setter record()
    {
        return [this] (double v) { received.push_back (v); };
    }

    void runBlock()
    {
        runOnAudioThread ([this] { manager.processAudioThreadQueue(); });
    }
};
} // namespace

TEST (ControllerManager, BoundValueReachesTheSetterThroughTheQueue)
{
    ManagerSetup s;
    auto& pan = s.live.pads[0]->pan;

    // Binding queues the present value but does not call the setter, so received stays empty until
    // a block runs. The later edit to 0.5 is queued behind it, and one block delivers both in
    // order: 0.0, then 0.5.
    s.manager.bindValueToAudio (s.handles, prefix + ".pan", pan, s.record());
    EXPECT_EQ (s.manager.getMessageToAudioQueue().getNumReady(), 1) << "the current value is queued at once";
    EXPECT_TRUE (s.received.empty());

    pan.setValue (0.5, &knob);
    s.runBlock();
    EXPECT_EQ (s.received, (std::vector<double> { 0.0, 0.5 }));

    auto& path = s.live.pads[0]->samplePath;
    // The optional last argument turns the value into the number the setter receives. Here that is
    // the text length, so the initial path gives 0.0 and "kick.wav", with eight characters, gives
    // 8.0.
    s.manager.bindValueToAudio (s.handles, prefix + ".sample_path", path, s.record(),
                                [] (const juce::var& v) { return (double) v.toString().length(); });
    path.setValue ("kick.wav", &knob);
    s.runBlock();
    EXPECT_EQ (s.received, (std::vector<double> { 0.0, 0.5, 0.0, 8.0 }));

    // The binding lasts as long as its handles, not as long as the value: after this the value can
    // still change, but nothing more is queued.
    s.handles.clear();
    pan.setValue (1.0, &knob);
    EXPECT_EQ (s.manager.getMessageToAudioQueue().getNumReady(), 0) << "released handles end the binding";
}

TEST (ControllerManager, BindingTheSamePathTwiceKeepsBothSetters)
{
    ManagerSetup s;
    auto& gain = s.live.pads[1]->gain;
    const auto path = prefix + "[1].gain";

    // Each binding gets its own setter index even for an equal path, and looking up the path
    // yields the newest one.
    const auto first = s.manager.bindValueToAudio (s.handles, path, gain, s.record());
    const auto second = s.manager.bindValueToAudio (s.handles, path, gain, s.record());

    EXPECT_NE (first, second);
    EXPECT_EQ (s.manager.getNumSetters(), 2);
    EXPECT_EQ (s.manager.findSetterIndex (path), second);

    EXPECT_FALSE (s.manager.unbindValue (path)) << "no parameter bridge to ask";
    // Unbinding drops the path from the lookup although it reports false, but the setters stay in
    // place. Indices handed out earlier therefore still reach their own setter below.
    EXPECT_EQ (s.manager.findSetterIndex (path), -1);
    EXPECT_EQ (s.manager.getNumSetters(), 2);

    // Calls the setter directly on this thread. The initial values queued by the two bindings are
    // still waiting, as no block has run, so received holds just these two numbers.
    s.manager.setAudioValue (first, 0.25);
    s.manager.setAudioValue (second, 0.75);
    EXPECT_EQ (s.received, (std::vector<double> { 0.25, 0.75 }));
}

TEST (ControllerManager, HostChangeReachesTheSetterOnceAndTheModelWithoutEcho)
{
    HostSetup host;
    ManagerSetup s;
    s.manager.setParameterManager (&host.parameters);
    // Host changes are written to the model under the manager's own token, so its binding can tell
    // them from other edits and not queue them back to the audio side.
    host.parameters.setSender (s.manager.getSenderToken());
    host.parameters.setUndoManager (&s.live.undo);

    auto& pitch = s.live.pads[2]->pitch;
    const auto path = prefix + "[2].pitch";
    s.manager.bindValueToAudio (s.handles, path, pitch, s.record());
    // Parameters are numbered pad by pad, so the third pad's pitch lies two full pads of values
    // in, plus its key.
    EXPECT_EQ (host.parameters.getBoundValue (2 * valuesPerPad + pitchKey), &pitch);
    s.runBlock();
    ASSERT_EQ (s.received, (std::vector<double> { 0.0 }));

    // The host speaks in normalised values. 0.75 arrives as 12.0 here, and -12.0 goes out as 0.250
    // further down, which fits a linear range from -24 to 24: 0.75 * 48 - 24 = 12.
    HostSetup::changeFromHostThread (host.parameter (2, pitchKey), 0.75f);

    // One block as the processor runs it: the queue first, then the host changes.
    const auto block = [&] {
        s.manager.processAudioThreadQueue();
        host.parameters.processPendingCallbacks();
    };
    runOnAudioThread (block);
    // The model is written on this thread, outside the block. The second block afterwards would
    // expose a repeated delivery, which would show up as another 12.0 in received.
    host.parameters.applyPendingHostChanges();
    EXPECT_DOUBLE_EQ (static_cast<double> (pitch.getValue()), 12.0);
    EXPECT_EQ (s.manager.getMessageToAudioQueue().getNumReady(), 0) << "the model write is not queued again";
    runOnAudioThread (block);
    EXPECT_EQ (s.received, (std::vector<double> { 0.0, 12.0 }));
    // Automation from the host must not fill the undo history, even though an undo manager is set.
    EXPECT_FALSE (s.live.undo.canUndo());

    // A knob change goes to the engine through the queue and to the host, each once.
    host.host.take();
    pitch.setValue (-12.0, &knob);
    runOnAudioThread (block);
    // Applying host changes and running one more block gives the knob's own value a chance to come
    // back from the host; received must still show -12.0 once.
    host.parameters.applyPendingHostChanges();
    runOnAudioThread (block);
    EXPECT_EQ (s.received, (std::vector<double> { 0.0, 12.0, -12.0 }));
    EXPECT_EQ (host.host.take(), (std::vector<juce::String> { "value 19 0.250" }));

    // True this time, because a bridge is set and held the value. The host change that follows
    // finds no bound value, so received stays at three entries.
    EXPECT_TRUE (s.manager.unbindValue (path));
    EXPECT_EQ (host.parameters.getBoundValue (2 * valuesPerPad + pitchKey), nullptr);
    HostSetup::changeFromHostThread (host.parameter (2, pitchKey), 1.0f);
    runOnAudioThread (block);
    EXPECT_EQ (s.received.size(), 3u);
}

TEST (ControllerManager, ValuesThatAreNoHostParametersStayOutOfTheBridge)
{
    HostSetup host;
    ManagerSetup s;
    s.manager.setParameterManager (&host.parameters);

    // The path is bound to the audio side like any other value, but since it is no host parameter,
    // no slot of the bridge may point to a value afterwards.
    s.manager.bindValueToAudio (s.handles, prefix + ".sample_path", s.live.pads[0]->samplePath, s.record(),
                                [] (const juce::var&) { return 1.0; });

    for (int i = 0; i < host.parameters.getNumParameters(); ++i)
        EXPECT_EQ (host.parameters.getBoundValue (i), nullptr);
}

TEST (ControllerManager, UnpreparedFlushRunsPendingCallsOnTheCaller)
{
    ManagerSetup s;
    Target target;
    auto& queue = s.manager.getMessageToAudioQueue();
    juce::Thread::ThreadID ranOn = nullptr;

    queue.push (&target, &Target::hitOn, &ranOn);
    queue.push (&target, &Target::hitAndQueueAnother, &queue);

    // With no audio side prepared, the flush drains on the calling thread until the queue is
    // empty: hitOn, hitAndQueueAnother and the hit pushed by the latter make three runs.
    s.manager.flushMainToAudioQueue();

    EXPECT_EQ (target.runs.load(), 3) << "calls queued while flushing run too";
    EXPECT_EQ (ranOn, thisThread());
    EXPECT_EQ (queue.getNumReady(), 0);
}

TEST (ControllerManager, PreparedCallsWaitForTheAudioThread)
{
    ManagerSetup s;
    Target target;
    auto& queue = s.manager.getMessageToAudioQueue();
    juce::Thread::ThreadID ranOn = nullptr;

    // From here on the queue is drained by the audio side, so a timer tick on this thread must
    // leave the call waiting.
    s.manager.prepareToPlay (256, 48000.0);
    queue.push (&target, &Target::hit);
    s.manager.timerCallback();
    EXPECT_EQ (target.runs.load(), 0) << "only a block runs the calls for the audio side";
    s.runBlock();
    EXPECT_EQ (target.runs.load(), 1);

    queue.push (&target, &Target::hitOn, &ranOn);
    {
        // A prepared flush does not run the calls itself, so something must be draining while it
        // is called. Leaving the scope joins that thread before ranOn, a plain variable, is read.
        AudioThread audio (s.manager);
        s.manager.flushMainToAudioQueue();
        EXPECT_EQ (queue.getNumReady(), 0);
    }
    EXPECT_EQ (target.runs.load(), 2);
    EXPECT_NE (ranOn, thisThread());
}

TEST (ControllerManager, RetiredObjectsOutliveTheCallsQueuedForThemWithoutWaiting)
{
    ManagerSetup s;
    auto& queue = s.manager.getMessageToAudioQueue();

    // Not prepared: the pending call runs here, then the object goes at once.
    {
        auto target = std::make_shared<Target>();
        std::weak_ptr<Target> watch = target;
        queue.push (target.get(), &Target::hit);
        // Moving the pointer in leaves the manager as sole owner, so the weak pointer tells
        // exactly when it lets go.
        s.manager.destroyAfterQueuedCalls (std::move (target));
        EXPECT_TRUE (watch.expired());
        EXPECT_EQ (queue.getNumReady(), 0);
    }

    // Prepared: kept until two drains have finished, whatever the timer does meanwhile.
    s.manager.prepareToPlay (256, 48000.0);
    auto target = std::make_shared<Target>();
    std::weak_ptr<Target> watch = target;
    queue.push (target.get(), &Target::hit);
    s.manager.destroyAfterQueuedCalls (std::move (target));

    s.manager.timerCallback();
    EXPECT_FALSE (watch.expired());
    s.runBlock();
    s.manager.timerCallback();
    ASSERT_FALSE (watch.expired()) << "a drain that may have begun before the call was queued does not count";
    // The pointer from lock() is a temporary that dies with this statement, so looking at the
    // counter does not prolong the object's life.
    EXPECT_EQ (watch.lock()->runs.load(), 1);
    s.runBlock();
    // The drains only make the object due; the tick on this thread then collects it, which keeps
    // its destructor off the audio thread.
    s.manager.timerCallback();
    EXPECT_TRUE (watch.expired());

    // Released while something is still held: the next collection runs the call and lets go.
    auto late = std::make_shared<Target>();
    std::weak_ptr<Target> lateWatch = late;
    queue.push (late.get(), &Target::hit);
    s.manager.destroyAfterQueuedCalls (std::move (late));
    s.manager.releaseResources();
    s.manager.timerCallback();
    EXPECT_TRUE (lateWatch.expired());
    EXPECT_EQ (queue.getNumReady(), 0);
}

TEST (ControllerManager, FlushAllQueuesDestroysEveryPendingCallUnrun)
{
    ManagerSetup s;
    Target target;
    auto token = std::make_shared<int> (0);

    for (int i = 0; i < 3; ++i)
    {
        s.manager.getMessageToAudioQueue().push (&target, &Target::keep, token);
        s.manager.getAudioToMessageQueue().push (&target, &Target::keep, token);
    }
    // Three calls in each of two queues hold a copy, plus the local one: 3 * 2 + 1 = 7. After the
    // flush only the local one is left, and a run count of zero shows the calls were destroyed
    // rather than executed.
    ASSERT_EQ (token.use_count(), 7);

    s.manager.flushAllQueues();

    EXPECT_EQ (s.manager.getMessageToAudioQueue().getNumReady(), 0);
    EXPECT_EQ (s.manager.getAudioToMessageQueue().getNumReady(), 0);
    EXPECT_EQ (token.use_count(), 1);
    EXPECT_EQ (target.runs.load(), 0);
}

TEST (ControllerManager, DestructionDestroysPendingCallsUnrun)
{
    Target target;
    auto token = std::make_shared<int> (0);
    {
        // Target and token are declared outside this scope, so they outlive the manager and can be
        // checked once its destructor has emptied both queues.
        audio::ControllerManager manager (thisThread(), false);
        manager.getMessageToAudioQueue().push (&target, &Target::keep, token);
        manager.getAudioToMessageQueue().push (&target, &Target::keep, token);
    }
    EXPECT_EQ (token.use_count(), 1);
    EXPECT_EQ (target.runs.load(), 0);
}

TEST (ControllerManager, FlushesNeverCompeteWithTheAudioDrain)
{
    ManagerSetup s;
    Target target;
    auto& queue = s.manager.getMessageToAudioQueue();
    int pushed = 0;

    {
        AudioThread audio (s.manager);

        for (int round = 0; round < 300; ++round)
        {
            for (int i = 0; i < 512; ++i, ++pushed)
                queue.push (&target, &Target::hit);

            // Even rounds discard what is pending and odd rounds have it run, each while the other
            // thread is draining the same queue. The queue must be empty on return either way.
            if (round % 2 == 0)
                s.manager.flushAllQueues();
            else
                s.manager.flushMainToAudioQueue();

            ASSERT_EQ (queue.getNumReady(), 0);
        }
    }

    // Only an upper bound can be checked, because how many calls ran before a discarding flush
    // depends on timing. More runs than pushes would mean a call was executed twice.
    EXPECT_LE (target.runs.load(), pushed);
}

TEST (ControllerManager, MappedModelCommandRunsOnTheMessageThreadOnly)
{
    ManagerSetup s;
    auto& mapper = s.manager.getMIDIMapper();
    std::vector<float> actions;
    juce::Thread::ThreadID ranOn = nullptr;

    mapper.registerMessageThreadCommand ("Application.undo", control_mapping::CommandKind::trigger,
                                         [&] (float v)
                                         {
                                             actions.push_back (v);
                                             ranOn = thisThread();
                                         });
    std::unique_ptr<control_mapping::MIDIMapper::MappingHandle> mapping;
    mapper.addMapping ("Application.undo", juce::MidiMessage::noteOn (1, 40, 1.0f), mapping);
    ASSERT_NE (mapping, nullptr);

    juce::MidiBuffer block;
    block.addEvent (juce::MidiMessage::noteOn (1, 40, 1.0f), 0);
    // Note 41 has no mapping. It stays in the buffer while the mapped note 40 is taken out, which
    // is why one event remains.
    block.addEvent (juce::MidiMessage::noteOn (1, 41, 1.0f), 8);
    // The audio side only queues the command; the action itself runs when the message thread
    // processes its queue, so actions is still empty after this.
    runOnAudioThread ([&] { mapper.processMidi (block); });

    EXPECT_EQ (block.getNumEvents(), 1);
    EXPECT_TRUE (actions.empty());
    EXPECT_EQ (s.manager.getAudioToMessageQueue().getNumReady(), 1);

    s.manager.processMessageThreadQueue();
    EXPECT_EQ (actions, (std::vector<float> { 1.0f }));
    EXPECT_EQ (ranOn, thisThread());
}

TEST (ControllerManager, TimerDrainsTheAudioToMessageQueue)
{
    audio::ControllerManager manager (thisThread(), true);
    manager.prepareToPlay (512, 44100.0);
    Target target;
    runOnAudioThread ([&] { manager.getAudioToMessageQueue().push (&target, &Target::hit); });

    // Nothing here drains the queue by hand, so the call can only arrive through the manager's
    // running timer.
    EXPECT_TRUE (quarn_test::pumpUntil ([&] { return target.runs.load() == 1; }));
}

TEST (ControllerManager, MidiLearnMessageIsHandedToTheMessageThread)
{
    ManagerSetup s;
    auto& mapper = s.manager.getMIDIMapper();
    std::vector<int> learned;
    mapper.startMidiLearn ([] { return true; }, [&] (const juce::MidiMessage& m) { learned.push_back (m.getControllerNumber()); }, {});

    juce::MidiBuffer block;
    block.addEvent (juce::MidiMessage::controllerEvent (1, 7, 100), 0);
    runOnAudioThread ([&] { mapper.processMidi (block); });
    EXPECT_TRUE (learned.empty());

    s.manager.processMessageThreadQueue();
    EXPECT_EQ (learned, (std::vector<int> { 7 }));
    // The learn callback refers to the local vector, so learning is ended while that vector still
    // exists.
    mapper.stopMidiLearn (false);
}

TEST (ControllerManager, PrepareAndReleaseTrackTheAudioSide)
{
    ManagerSetup s;
    EXPECT_FALSE (s.manager.isAudioPrepared());
    // A rate of -1.0 stands for not prepared yet. Releasing later clears the prepared state, but
    // the loader keeps the last rate it was given.
    EXPECT_DOUBLE_EQ (s.manager.getAudioSampleRate(), -1.0);
    EXPECT_DOUBLE_EQ (s.manager.getSampleBufferLoader().getSampleRate(), -1.0);

    s.manager.prepareToPlay (512, 44100.0);
    EXPECT_TRUE (s.manager.isAudioPrepared());
    EXPECT_DOUBLE_EQ (s.manager.getAudioSampleRate(), 44100.0);
    EXPECT_DOUBLE_EQ (s.manager.getSampleBufferLoader().getSampleRate(), 44100.0);

    s.manager.releaseResources();
    EXPECT_FALSE (s.manager.isAudioPrepared());
    EXPECT_DOUBLE_EQ (s.manager.getSampleBufferLoader().getSampleRate(), 44100.0);
}

TEST (ControllerManager, CanUseALoaderItDoesNotOwn)
{
    audio::SampleBufferLoader shared (false);
    {
        audio::ControllerManager manager (thisThread(), false);
        manager.useSampleBufferLoader (shared);
        EXPECT_EQ (&manager.getSampleBufferLoader(), &shared);
        manager.prepareToPlay (128, 96000.0);
    }
    // The manager passes its rate on to the borrowed loader and leaves it intact when destroyed,
    // so the loader must be declared first and can be read here.
    EXPECT_DOUBLE_EQ (shared.getSampleRate(), 96000.0);
}

TEST (ControllerManager, DataFoldersLieInTheRoamingFolder)
{
    quarn_test::TemporaryFolder roaming, allUsers;
    // Declared after the temporary folders, so the override is undone before they are removed.
    const platform::Folders::ScopedOverride folders (roaming.get(), allUsers.get());

    EXPECT_EQ (platform::getVendorDataFolder(), roaming.getChildFile ("Tessarin"));
    EXPECT_EQ (platform::getAppDataFolder(), roaming.getChildFile ("Tessarin").getChildFile ("Quarn"));
    EXPECT_FALSE (platform::getAppDataFolder().exists()) << "asking does not create the folder";
    EXPECT_TRUE (platform::checkDataFolder (platform::getAppDataFolder()).wasOk());
}

TEST (ControllerManager, NoRoamingFolderMeansNoDataFolderAndNoWrites)
{
    // An empty File stands for no folder and is passed through as such, instead of becoming a path
    // built from the child names alone.
    EXPECT_EQ (platform::getVendorDataFolder (juce::File()), juce::File());
    EXPECT_EQ (platform::getAppDataFolder (juce::File()), juce::File());

    const auto refused = platform::checkDataFolder (platform::getAppDataFolder (juce::File()));
    EXPECT_TRUE (refused.failed());
    EXPECT_EQ (refused.getErrorMessage(), "No application data folder is available");
}

TEST (ControllerManager, TheDrainSlowsDownWhileIdleAndQuickensWithCallsFromTheAudioSide)
{
    using Manager = audio::ControllerManager;
    Manager manager { thisThread(), true };
    manager.prepareToPlay (512, 44100.0);
    Target target;
    EXPECT_EQ (manager.getTimerInterval(), Manager::timerIntervalMilliseconds);

    // Ticks are stepped by hand; the timer's own interval is what an idle program wakes at.
    for (int tick = 0; tick < Manager::quietTicksBeforeIdle; ++tick)
        manager.timerCallback();
    EXPECT_EQ (manager.getTimerInterval(), Manager::idleTimerIntervalMilliseconds);

    // Pushed from this thread for simplicity; what restores the short interval is that the next
    // tick finds a call waiting.
    manager.getAudioToMessageQueue().push (&target, &Target::hit);
    manager.timerCallback();
    EXPECT_EQ (target.runs.load(), 1);
    EXPECT_EQ (manager.getTimerInterval(), Manager::timerIntervalMilliseconds) << "a call from the audio side is answered at speed";

    for (int tick = 0; tick < Manager::quietTicksBeforeIdle; ++tick)
        manager.timerCallback();
    manager.destroyAfterQueuedCalls (std::make_shared<int> (1));
    // Checked without a tick in between: handing over the object changes the interval at once, as
    // waiting for the next slow tick would delay its release.
    EXPECT_EQ (manager.getTimerInterval(), Manager::timerIntervalMilliseconds) << "an object to retire is let go at speed";
    manager.stopTimer();
}

// Only a prepared audio side queues calls for the message thread, and it cannot wake that
// thread itself: the drain runs while it is prepared, and stops once it is released and
// nothing is left, so a program without audio wakes for nothing of the manager's.
TEST (ControllerManager, TheDrainRunsWhileTheAudioSideIsPreparedAndStopsOnceNothingIsLeft)
{
    using Manager = audio::ControllerManager;
    Manager manager { thisThread(), true };
    Target target;

    manager.timerCallback();
    EXPECT_FALSE (manager.isTimerRunning()) << "unprepared and nothing queued";

    manager.prepareToPlay (512, 44100.0);
    EXPECT_TRUE (manager.isTimerRunning());
    EXPECT_EQ (manager.getTimerInterval(), Manager::timerIntervalMilliseconds);
    // Enough quiet ticks to slow the timer down, which must not be confused with stopping it.
    for (int tick = 0; tick < Manager::quietTicksBeforeIdle; ++tick)
        manager.timerCallback();
    EXPECT_TRUE (manager.isTimerRunning()) << "a prepared audio side may queue at any time";

    runOnAudioThread ([&] { manager.getAudioToMessageQueue().push (&target, &Target::hit); });
    manager.releaseResources();
    EXPECT_TRUE (manager.isTimerRunning()) << "what was queued before the release is still to come";
    // This tick both runs the leftover call and, finding nothing else to wait for, stops the
    // timer.
    manager.timerCallback();
    EXPECT_EQ (target.runs.load(), 1);
    EXPECT_FALSE (manager.isTimerRunning());

    manager.prepareToPlay (512, 48000.0);
    EXPECT_TRUE (manager.isTimerRunning()) << "a new preparation starts the drain again";
}

TEST (ControllerManager, APreparationOnAnotherThreadStartsTheDrainOnTheMessageThread)
{
    audio::ControllerManager manager (thisThread(), true);
    // Stops the timer first, so that finding it running later can only be due to the preparation.
    manager.timerCallback();
    ASSERT_FALSE (manager.isTimerRunning());

    runOnAudioThread ([&] { manager.prepareToPlay (512, 44100.0); });
    // The start is handed over to the message thread and may not have happened when prepareToPlay
    // returns, so the test waits for it instead of checking at once.
    EXPECT_TRUE (quarn_test::pumpUntil ([&] { return manager.isTimerRunning(); }));
}
