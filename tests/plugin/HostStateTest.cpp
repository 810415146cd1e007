/*
 * Checks how a processor saves its state and takes one back, from the message thread, from host
 * threads and while audio is running. A successful load replaces the whole application object, so
 * the tests compare the application pointer before and after to tell a load from a refusal.
 * Requests made on another thread depend on the message loop, which a test either pumps or
 * deliberately holds up. Further tests feed in damaged, extreme and very dense states, and look at
 * the notes, the gain or the sound that results.
 */
#include "ProcessorFixture.h"

#include "engine/SequencePlayer.h"
#include "model/Note.h"
#include "model/SequenceChannel.h"
#include "model/SequenceClip.h"

#include <gtest/gtest.h>

#include <atomic>
#include <future>
#include <limits>
#include <thread>

using namespace processor_fixture;

namespace
{
juce::MemoryBlock saveState (PluginAudioProcessor& processor)
{
    juce::MemoryBlock state;
    processor.getStateInformation (state);
    return state;
}

juce::ValueTree readTree (const juce::MemoryBlock& state)
{
    return juce::ValueTree::readFromData (state.getData(), state.getSize());
}

// Neither lookup is checked, so the project must have a clip with a channel. Call this again after
// each load instead of keeping the reference, because a load replaces the application that owns
// the channel.
model::SequenceChannel& firstChannel (HeadlessProcessor& host)
{
    return *host.clipPlayer().getChildOfType<model::SequenceClip>()->getChildOfType<model::SequenceChannel>();
}
} // namespace

TEST (HostState, RoundTripIntoANewProcessorWithAndWithoutEmbeddedAudio)
{
    for (const bool embed : { false, true })
    {
        juce::MemoryBlock state;
        juce::File file;
        {
            // The source lives in a scope of its own, so it is gone before the target exists and
            // the state block alone carries the project over. The WAV path is compared later just
            // as text.
            HeadlessProcessor source;
            source.settings().embedAudioInSave.setValue (embed, nullptr);
            file = writeLevelWav (source.folder.getChildFile ("level.wav"));
            source.prepare();
            ASSERT_TRUE (source.loadPad (0, file));
            source.pad (0).gain.setValue (0.25, nullptr);
            source.application().showDrumsPanel.setValue (false, nullptr);
            source.application().masterGain.setValue (-0.5, nullptr);
            firstChannel (source).addNote (0, 480, 720, 0.75f, nullptr);

            state = saveState (*source.processor);
            const auto tree = readTree (state);
            ASSERT_TRUE (tree.hasType ("Application"));
            // The cache is expected as the last child of the saved tree, and just when embedding
            // is on. It belongs to the saved bytes: the live application's tree must not keep it
            // after a save, nor after a load.
            EXPECT_EQ (tree.getChild (tree.getNumChildren() - 1).hasType ("SampleCache"), embed) << embed;
            EXPECT_FALSE (source.application().getValueTree().getChildWithName ("SampleCache").isValid());
        }

        HeadlessProcessor target;
        auto* before = target.processor->getApplication();
        EXPECT_EQ (target.processor->loadStateFromMemoryBlock (state), "");

        EXPECT_NE (target.processor->getApplication(), before);
        EXPECT_EQ (target.pad (0).samplePath.getValue().toString(), file.getFullPathName());
        EXPECT_EQ (static_cast<double> (target.pad (0).gain.getValue()), 0.25);
        EXPECT_FALSE (static_cast<bool> (target.application().showDrumsPanel.getValue()));
        EXPECT_EQ (target.processor->getMasterGain(), -0.5f);
        ASSERT_EQ (firstChannel (target).getNotes().size(), 1u);
        EXPECT_EQ (static_cast<int> (firstChannel (target).getNotes()[0]->start.getValue()), 480);
        EXPECT_FALSE (target.application().getValueTree().getChildWithName ("SampleCache").isValid());
        // A load isn't an edit, so the user must not be able to undo back past it.
        EXPECT_FALSE (target.application().getInstanceUndoManager().canUndo());
        EXPECT_EQ (target.application().getWrapperType(), juce::AudioProcessor::wrapperType_VST3);
    }
}

TEST (HostState, DamagedOrForeignStateChangesNothing)
{
    HeadlessProcessor host;
    host.pad (0).gain.setValue (0.5, nullptr);
    const auto good = saveState (*host.processor);
    auto* application = host.processor->getApplication();

    juce::MemoryBlock truncated (good.getData(), good.getSize() / 2);
    juce::MemoryBlock garbage (300);
    // The fixed seed gives the same bytes on every run, so a failure can be repeated.
    juce::Random (99).fillBitsRandomly (garbage.getData(), garbage.getSize());

    juce::MemoryOutputStream kitOnly;
    host.kit().getValueTree().writeToStream (kitOnly);
    juce::MemoryOutputStream settingsOnly;
    host.settings().getValueTree().writeToStream (settingsOnly);

    struct Case
    {
        const char* what;
        juce::MemoryBlock bytes;
        // Tells whether loadStateFromMemoryBlock returns an error text. The kit's tree is the odd
        // one out: it is ignored without a message, yet it must leave the application alone just
        // like the others.
        bool reportsFailure;
    };
    const Case cases[] = {
        { "empty", {}, true },
        { "truncated", truncated, true },
        { "garbage", garbage, true },
        { "a group of another registered type", kitOnly.getMemoryBlock(), false },
        { "an unregistered group type", settingsOnly.getMemoryBlock(), true },
    };

    for (const auto& c : cases)
    {
        EXPECT_EQ (host.processor->loadStateFromMemoryBlock (c.bytes).isNotEmpty(), c.reportsFailure) << c.what;
        // The same bytes go in a second time through the host's entry point, which returns
        // nothing. The pointer and the gain of 0.5 are the evidence that neither call changed the
        // project.
        host.processor->setStateInformation (c.bytes.getData(), static_cast<int> (c.bytes.getSize()));
        EXPECT_EQ (host.processor->getApplication(), application) << c.what;
        EXPECT_EQ (static_cast<double> (host.pad (0).gain.getValue()), 0.5) << c.what;
    }
}

TEST (HostState, EmbeddedAudioPlaysWhenTheSampleFileIsGone)
{
    juce::MemoryBlock state;
    quarn_test::TemporaryFolder samples;
    const auto file = writeLevelWav (samples.getChildFile ("gone.wav"));
    {
        HeadlessProcessor source;
        source.settings().embedAudioInSave.setValue (true, nullptr);
        source.prepare();
        ASSERT_TRUE (source.loadPad (0, file));
        state = saveState (*source.processor);
    }
    // The file goes before the target is created, so the embedded audio is the one source left for
    // the pad's sound.
    ASSERT_TRUE (file.deleteFile());

    HeadlessProcessor target;
    target.prepare();
    ASSERT_EQ (target.processor->loadStateFromMemoryBlock (state), "");
    EXPECT_TRUE (quarn_test::pumpUntil ([&] { return busPeak (target.render ({ { 36, 0 } }), 0) > 0.01f; }, 10000));
}

TEST (HostState, CallsFromOtherThreadsAreAnsweredOnTheMessageThread)
{
    HeadlessProcessor host;
    host.pad (2).gain.setValue (0.125, nullptr);
    const auto expected = saveState (*host.processor);

    // Saving: the host thread waits while the message thread writes.
    auto saved = std::async (std::launch::async, [&] { return saveState (*host.processor); });
    // Pumping is what lets the save finish, because this is the message thread the other one waits
    // for. Calling get() straight away would block both. The zero wait merely polls.
    ASSERT_TRUE (quarn_test::pumpUntil ([&] { return saved.wait_for (std::chrono::milliseconds (0)) == std::future_status::ready; }, 20000));
    EXPECT_EQ (saved.get(), expected);

    // Loading from a host thread: applied within the host's call, the message thread held.
    auto* before = host.processor->getApplication();
    auto loaded = std::async (std::launch::async, [&]
                              {
                                  host.processor->setStateInformation (expected.getData(), static_cast<int> (expected.getSize()));
                                  // The comparison runs on the host thread directly after the
                                  // call, so it shows that the load was finished by then and not
                                  // merely posted.
                                  return host.processor->getApplication() != before;
                              });
    ASSERT_TRUE (quarn_test::pumpUntil ([&] { return loaded.wait_for (std::chrono::milliseconds (0)) == std::future_status::ready; }, 20000));
    EXPECT_TRUE (loaded.get()) << "the state was not loaded by the time the host's call returned";
    EXPECT_EQ (static_cast<double> (host.pad (2).gain.getValue()), 0.125);

    // A message thread that does not let go (here: it waits for the host thread) gets the load
    // posted, applied when the message loop runs, and the host thread is not held up for ever.
    host.processor->setStateRequestTimeout (200);
    before = host.processor->getApplication();
    // join() blocks the message thread, so the request can't be answered within the 200 ms. The
    // call then gives up waiting, the thread ends, and the application is still the old one until
    // messages are pumped below.
    std::thread ([&] { host.processor->setStateInformation (expected.getData(), static_cast<int> (expected.getSize())); }).join();
    EXPECT_EQ (host.processor->getApplication(), before);
    EXPECT_TRUE (quarn_test::pumpUntil ([&] { return host.processor->getApplication() != before; }));
    EXPECT_EQ (static_cast<double> (host.pad (2).gain.getValue()), 0.125);

    // A load posted for a processor that is gone before it runs does nothing.
    std::thread ([&] { host.processor->setStateInformation (expected.getData(), static_cast<int> (expected.getSize())); }).join();
    // The processor is destroyed while the posted load is still in the message queue. Pumping
    // afterwards delivers that message, which must not touch the processor that is gone.
    host.processor.reset();
    quarn_test::pumpMessages (50);
}

TEST (HostState, AHostThreadSaveThatTimesOutIsLogged)
{
    // Collects log lines for the test. The lock is needed because a message can be logged from the
    // host thread as well as from the message thread.
    struct CapturingLogger : juce::Logger
    {
        void logMessage (const juce::String& message) override
        {
            const juce::ScopedLock sl (lock);
            messages.add (message);
        }

        juce::CriticalSection lock;
        juce::StringArray messages;
    };

    HeadlessProcessor host;
    host.processor->setStateRequestTimeout (50);
    CapturingLogger logger;
    juce::Logger::setCurrentLogger (&logger);

    // The message loop is not run while the host thread waits, so the request times out.
    std::thread ([&] { saveState (*host.processor); }).join();
    // JUCE doesn't take ownership of the logger, so the pointer has to be cleared before the local
    // object goes out of scope. The messages can be read without the lock from here on, as the
    // thread has been joined.
    juce::Logger::setCurrentLogger (nullptr);
    // Lets the late request run while the processor still exists.
    quarn_test::pumpMessages (50);

    const auto logged = logger.messages.joinIntoString ("\n");
    EXPECT_TRUE (logged.contains ("did not answer within 50 ms; nothing was saved.")) << logged;
}

TEST (HostState, ADenseProjectReachesTheSequencerWhole)
{
    constexpr int notesPerChannel = 300;
    juce::MemoryBlock state;
    {
        HeadlessProcessor source;
        auto* clip = source.clipPlayer().getChildOfType<model::SequenceClip>();
        ASSERT_EQ (clip->getChannels().size(), 16u);
        // Note n covers the ticks from n * 24 to n * 24 + 12, so note 1 runs from 24 to 36 and the
        // last one ends at 7188. The notes of a channel never touch, so none has a reason to be
        // merged with its neighbour.
        for (auto* channel : clip->getChannels())
            for (int n = 0; n < notesPerChannel; ++n)
                channel->addNote (0, n * 24, n * 24 + 12, 1.0f, nullptr);
        state = saveState (*source.processor);
    }

    HeadlessProcessor target;
    target.prepare();
    ASSERT_EQ (target.processor->loadStateFromMemoryBlock (state), "");
    target.render ({});

    const auto& table = target.processor->getSequencePlayer()->getAudio().getSequenceData();
    std::uint64_t events = 0;
    for (int slot = 0; slot < 16; ++slot)
    {
        events += table.getChannel (slot)->getNumActiveEvents();
        EXPECT_EQ (table.getChannel (slot)->getNumDroppedInserts(), 0u) << slot;
    }
    // Each note counts as two events, its start and its end: 16 channels * 300 notes * 2 = 9600. A
    // smaller sum means that notes were lost on the way, even if no insert was reported as
    // dropped.
    EXPECT_EQ (events, 16u * notesPerChannel * 2u);
}

TEST (HostState, ReloadsWhileTheSequencerPlaysOnARunningAudioThread)
{
    HeadlessProcessor host (juce::AudioProcessor::wrapperType_Standalone);
    host.prepare (256);
    ASSERT_TRUE (host.loadPad (0, writeLevelWav (host.folder.getChildFile ("level.wav"))));
    for (int step = 0; step < 16; ++step)
        firstChannel (host).addNote (0, step * 240, step * 240 + 120, 1.0f, nullptr);
    host.clipPlayer().playState.setValue (1, nullptr);
    const auto state = saveState (*host.processor);

    // Declared before the thread starts and detached after it is joined, because the processor
    // reads the play head from the audio thread.
    TestPlayHead head;
    head.info.setBpm (120.0);
    host.processor->setPlayHead (&head);

    std::atomic<bool> stop { false };
    std::atomic<int> blocks { 0 };
    std::thread audio ([&]
                       {
                           // The length has to match the 256 passed to prepare().
                           juce::AudioBuffer<float> buffer (32, 256);
                           while (! stop.load())
                           {
                               juce::MidiBuffer midi;
                               midi.addEvent (juce::MidiMessage::noteOn (1, 37, 1.0f), 3);
                               host.processor->processBlock (buffer, midi);
                               ++blocks;
                               std::this_thread::sleep_for (std::chrono::milliseconds (1));
                           }
                       });

    for (int reload = 0; reload < 2; ++reload)
    {
        // Makes sure audio has been running before each load: the first waits for more than 20
        // blocks, the second for more than 40 in total.
        quarn_test::pumpUntil ([&] { return blocks.load() > 20 * (reload + 1); }, 10000);
        // Runs on the message thread while the other thread keeps calling processBlock. The checks
        // in this loop are EXPECT and not ASSERT, because an early return would destroy a thread
        // that is still joinable, which ends the process.
        EXPECT_EQ (host.processor->loadStateFromMemoryBlock (state), "");
        EXPECT_EQ (firstChannel (host).getNotes().size(), 16u);
    }

    // The audio thread keeps going while the messages left by the last load are handled, and is
    // stopped after that.
    quarn_test::pumpMessages (100);
    stop = true;
    audio.join();
    host.processor->setPlayHead (nullptr);
}

TEST (HostState, ACraftedStateIsRefusedAndTheInstancePlaysOn)
{
    HeadlessProcessor host;
    host.prepare();
    ASSERT_TRUE (host.loadPad (0, writeLevelWav (host.folder.getChildFile ("level.wav"))));
    auto* application = host.processor->getApplication();

    // The framework reads the negated 0xffffffff as 1: a value whose array claims INT_MAX elements.
    const std::uint8_t negatedMinusOne[] = { 'A', 0, 1, 2, 'p', 0, 0x84, 0xff, 0xff, 0xff, 0xff,
                                             7, 4, 0xff, 0xff, 0xff, 0x7f, 0, 0, 0, 0, 0, 0 };
    const juce::MemoryBlock crafted (negatedMinusOne, sizeof (negatedMinusOne));

    EXPECT_NE (host.processor->loadStateFromMemoryBlock (crafted), "");
    host.processor->setStateInformation (crafted.getData(), static_cast<int> (crafted.getSize()));
    EXPECT_EQ (host.processor->getApplication(), application);
    // One block is enough here, without pumping: the sample was in place before the refused state
    // came, and the refusal must not have disturbed it.
    EXPECT_GT (busPeak (host.render ({ { 36, 0 } }), 0), 0.01f);
}

TEST (HostState, AnEndlessTempoLoadsAsTheHighestAndTheSequencePlays)
{
    HeadlessProcessor host;
    host.prepare();
    for (int step = 0; step < 4; ++step)
        firstChannel (host).addNote (0, step * 960, step * 960 + 120, 1.0f, nullptr);
    host.clipPlayer().hostBpmSync.setValue (false, nullptr);
    host.clipPlayer().playState.setValue (1, nullptr);

    // The tempo is changed in the saved tree and not through the model, so the extreme value first
    // meets the model during the load.
    auto stored = readTree (saveState (*host.processor));
    auto player = stored.getChildWithName ("ClipPlayer");
    ASSERT_TRUE (player.isValid());

    for (const auto tempo : { 1.0e300, std::numeric_limits<double>::infinity() })
    {
        player.setProperty ("bpm", tempo, nullptr);
        juce::MemoryOutputStream bytes;
        stored.writeToStream (bytes);
        ASSERT_EQ (host.processor->loadStateFromMemoryBlock (bytes.getMemoryBlock()), "");

        // Checks the range the sequencer can work with: 1.0e300 and infinity both have to end up
        // between 20 and 999.
        const auto bpm = static_cast<double> (host.clipPlayer().bpm.getValue());
        EXPECT_TRUE (bpm >= 20.0 && bpm <= 999.0) << bpm;

        TestPlayHead head;
        head.info.setIsPlaying (true);
        head.info.setBpm (120.0);
        host.processor->setPlayHead (&head);
        // The blocks are rendered on another thread so that a render that never returns can be
        // noticed after 20 seconds.
        auto done = std::async (std::launch::async, [&host] { for (int i = 0; i < 50; ++i) host.render ({}); });
        if (done.wait_for (std::chrono::seconds (20)) != std::future_status::ready)
        {
            ADD_FAILURE() << "the audio thread did not come back";
            // Returning isn't possible here: the destructor of a future from std::async waits for
            // its task, so the test would hang on the very thread it has just reported.
            std::abort();
        }
        host.processor->setPlayHead (nullptr);
    }
}
