/*
 * Runs the complete plug-in processor and checks it mostly from the host's side: buses,
 * parameters, transport, sound, MIDI output and the life of its editor, besides the model tree
 * within. Tests that render call prepare() first, then load pads or change settings, and compare
 * what comes out of the blocks. A play head is a local created after the processor and would be
 * destroyed before it, so it is detached with setPlayHead (nullptr) at the end of the test.
 */
#include "ProcessorFixture.h"

#include "support/AllocationCounter.h"

#include "engine/SequencePlayer.h"
#include "model/content/BrowserModel.h"
#include "model/SequenceChannel.h"
#include "model/SequenceClip.h"
#include "view/PluginAudioProcessorEditorContainer.h"
#include "view/Style.h"

#include <gtest/gtest.h>

using namespace processor_fixture;

namespace
{
juce::AudioProcessor::BusesLayout makeLayout (std::initializer_list<juce::AudioChannelSet> outputs)
{
    juce::AudioProcessor::BusesLayout layout;
    for (const auto& set : outputs)
        layout.outputBuses.add (set);
    return layout;
}

// The first bus takes main, the other fifteen are stereo except oddBus. With the default of -1 no
// bus matches, and bus 0 cannot be the odd one because the loop starts at 1.
juce::AudioProcessor::BusesLayout sixteenBuses (juce::AudioChannelSet main, int oddBus = -1,
                                                juce::AudioChannelSet odd = {})
{
    juce::AudioProcessor::BusesLayout layout;
    layout.outputBuses.add (main);
    for (int bus = 1; bus < 16; ++bus)
        layout.outputBuses.add (bus == oddBus ? odd : juce::AudioChannelSet::stereo());
    return layout;
}

// Lists direct children in their order and keeps repeated types, so a comparison checks order and
// count at once.
std::vector<juce::String> childTypes (const data::DataGroup& group)
{
    std::vector<juce::String> types;
    for (int i = 0; i < group.getNumChildGroups(); ++i)
        types.push_back (group.getChildGroup (i)->getTypeName());
    return types;
}
} // namespace

TEST (PluginAudioProcessor, DeclaresSixteenActiveStereoOutputsAndNoInput)
{
    HeadlessProcessor host;
    auto& processor = *host.processor;
    ASSERT_EQ (processor.getBusCount (false), 16);
    EXPECT_EQ (processor.getBusCount (true), 0);
    for (int bus = 0; bus < 16; ++bus)
    {
        auto* output = processor.getBus (false, bus);
        ASSERT_NE (output, nullptr);
        EXPECT_EQ (output->getName(), "Ch: " + juce::String (bus + 1));
        EXPECT_TRUE (output->isEnabled());
        EXPECT_EQ (output->getCurrentLayout(), juce::AudioChannelSet::stereo());
    }
    EXPECT_EQ (processor.getTotalNumOutputChannels(), 32);
}

// The main bus may be mono or stereo, while the buses beside it must be stereo or disabled. So a
// mono main bus with stereo others passes, but mono on bus 3 does not, and two buses are refused
// although both are stereo.
TEST (PluginAudioProcessor, AcceptsOnlyOneOrSixteenCompatibleBuses)
{
    HeadlessProcessor host;
    auto& processor = *host.processor;
    const auto stereo = juce::AudioChannelSet::stereo();
    const auto mono = juce::AudioChannelSet::mono();

    EXPECT_TRUE (processor.isBusesLayoutSupported (makeLayout ({ stereo })));
    EXPECT_TRUE (processor.isBusesLayoutSupported (makeLayout ({ mono })));
    EXPECT_TRUE (processor.isBusesLayoutSupported (sixteenBuses (stereo)));
    EXPECT_TRUE (processor.isBusesLayoutSupported (sixteenBuses (mono)));
    EXPECT_TRUE (processor.isBusesLayoutSupported (sixteenBuses (stereo, 5, juce::AudioChannelSet::disabled())));
    EXPECT_FALSE (processor.isBusesLayoutSupported (sixteenBuses (stereo, 3, mono)));
    EXPECT_FALSE (processor.isBusesLayoutSupported (makeLayout ({ stereo, stereo })));
    EXPECT_FALSE (processor.isBusesLayoutSupported (makeLayout ({ juce::AudioChannelSet::create5point1() })));
    // A disabled bus is accepted beside others but not as the sole one, which would leave nothing
    // to play to.
    EXPECT_FALSE (processor.isBusesLayoutSupported (makeLayout ({ juce::AudioChannelSet::disabled() })));
}

TEST (PluginAudioProcessor, BuildsTheModelTreeInOrder)
{
    HeadlessProcessor host;
    auto& core = host.processor->getCore();

    EXPECT_EQ (childTypes (core), (std::vector<juce::String> { "Application", "Settings", "User", "Browser", "Library",
                                                               "ExpansionManager" }));
    EXPECT_EQ (host.kit().getChildrenOfType<model::Sample>().size(), 65u);

    auto* clip = host.clipPlayer().getChildOfType<model::SequenceClip>();
    ASSERT_NE (clip, nullptr);
    const auto channels = clip->getChildrenOfType<model::SequenceChannel>();
    ASSERT_EQ (channels.size(), 16u);
    for (int i = 0; i < 16; ++i)
        EXPECT_EQ (static_cast<int> (channels[static_cast<size_t> (i)]->target.getValue()), i);

    // Model changes of a fresh instance start with an empty history.
    EXPECT_FALSE (host.application().getInstanceUndoManager().canUndo());
}

TEST (PluginAudioProcessor, ExposesEightParametersForEachOfTheFirstSixteenPads)
{
    HeadlessProcessor host;
    const auto& parameters = host.processor->getParameters();
    ASSERT_EQ (parameters.size(), 128);

    struct Case
    {
        int index;
        const char* id;
        const char* name;
    };
    for (const auto& c : { Case { 0, "Sample.gain", "Sample 1 Gain" }, Case { 24, "Sample[3].gain", "Sample 4 Gain" },
                           Case { 127, "Sample[15].pitch_fine", "Sample 16 Pitch_fine" } })
    {
        // This is the list the host itself sees, and the base type of its entries has no ID; hence
        // the cast. Index 24 is 3 * 8, the first parameter of the fourth pad.
        auto* parameter = dynamic_cast<juce::AudioProcessorParameterWithID*> (parameters[c.index]);
        ASSERT_NE (parameter, nullptr);
        EXPECT_EQ (parameter->getParameterID(), c.id);
        EXPECT_EQ (parameter->getName (100), c.name);
    }
}

TEST (PluginAudioProcessor, WrapperTypeDecidesHostSyncAndNoteNames)
{
    {
        HeadlessProcessor vst3 (juce::AudioProcessor::wrapperType_VST3);
        EXPECT_NE (vst3.processor->getMIDINoteToCategoryController(), nullptr);
        EXPECT_TRUE (vst3.processor->getSequencePlayer()->isHostSyncAvailable());
        EXPECT_EQ (vst3.application().getWrapperType(), juce::AudioProcessor::wrapperType_VST3);
    }
    {
        HeadlessProcessor standalone (juce::AudioProcessor::wrapperType_Standalone);
        EXPECT_EQ (standalone.processor->getMIDINoteToCategoryController(), nullptr);
        EXPECT_FALSE (standalone.processor->getSequencePlayer()->isHostSyncAvailable());
        EXPECT_FALSE (standalone.processor->getNameForMidiNoteNumber (36, 1).hasValue());
    }
}

TEST (PluginAudioProcessor, InstancesShareOneStyleUntilTheLastGoes)
{
    // Other instances may already be alive in this process, so the test compares with the count at
    // its start instead of 0.
    const auto before = PluginAudioProcessor::getNumInstances();
    auto first = std::make_unique<HeadlessProcessor>();
    auto second = std::make_unique<HeadlessProcessor>();
    EXPECT_EQ (PluginAudioProcessor::getNumInstances(), before + 2);
    EXPECT_TRUE ((view::styleInstance.load() != nullptr));
    first.reset();
    EXPECT_TRUE ((view::styleInstance.load() != nullptr));
    second.reset();
    // With no earlier instance the style has to go with the last one; otherwise it has to stay.
    EXPECT_EQ ((view::styleInstance.load() != nullptr), before > 0);
}

TEST (PluginAudioProcessor, OutputChannelModeFollowsTheSettingAndTheMainBus)
{
    HeadlessProcessor host;
    host.prepare();
    auto& layout = host.application().standaloneAudioChannelLayout;

    struct Case
    {
        int setting;
        int expectedMode;
    };
    // Settings below 1 count as 1 and those above 2 as 2: -3 gives 1 and 5 gives 2. A block is
    // rendered before the check so that the setting can take effect.
    for (const auto& c : { Case { 0, 1 }, Case { -3, 1 }, Case { 1, 1 }, Case { 2, 2 }, Case { 5, 2 } })
    {
        layout.setValue (c.setting, nullptr);
        host.render ({});
        EXPECT_EQ (host.processor->getOutputChannelMode(), c.expectedMode) << c.setting;
    }

    // A mono main bus makes the engine mono whatever the setting says.
    host.processor->releaseResources();
    // The setting is still 5 from the loop, where it gave mode 2, so mode 1 afterwards has to come
    // from the mono bus. The layout is changed between releaseResources and prepare, not while the
    // processor is ready to play.
    ASSERT_TRUE (host.processor->setBusesLayout (sixteenBuses (juce::AudioChannelSet::mono())));
    host.prepare();
    host.render ({});
    EXPECT_EQ (host.processor->getOutputChannelMode(), 1);
}

TEST (PluginAudioProcessor, TransportSnapshotFollowsThePlayHead)
{
    HeadlessProcessor host;
    host.prepare();

    host.render ({});
    const auto& snapshot = host.processor->getTransportSnapshot();
    EXPECT_EQ (snapshot.tempo, 120.0);
    EXPECT_FALSE (snapshot.playing);
    EXPECT_EQ (snapshot.blockLength, 0);
    EXPECT_EQ (snapshot.expectedNextSongPosition, -1000.0);

    TestPlayHead head;
    head.info.setBpm (120.0);
    head.info.setIsPlaying (true);
    head.info.setPpqPosition (8.0);
    host.processor->setPlayHead (&head);

    host.render ({});
    EXPECT_TRUE (snapshot.jumped) << "the first block with a position after none";
    EXPECT_EQ (snapshot.blockLength, blockSize);

    // Feeding the predicted position back makes the blocks join without a gap. This relies on the
    // tempo staying the same: at 120 BPM a block moves on by two quarter notes for each second of
    // its length.
    head.info.setPpqPosition (snapshot.expectedNextSongPosition);
    host.render ({});
    EXPECT_FALSE (snapshot.jumped) << "playing on";

    head.info.setPpqPosition (0.0);
    host.render ({});
    EXPECT_TRUE (snapshot.jumped) << "back to the start";
    host.processor->setPlayHead (nullptr);
}

TEST (PluginAudioProcessor, PlaysAPadSampleAccuratelyOnItsOwnBus)
{
    HeadlessProcessor host;
    host.prepare();
    const auto file = writeLevelWav (host.folder.getChildFile ("level.wav"));

    // Output numbers start at 0, so 3 is the fourth bus. Pad 0 keeps its default, which is bus 0.
    host.pad (1).audioOutputChannel.setValue (3, nullptr);
    ASSERT_TRUE (host.loadPad (0, file, 0));
    ASSERT_TRUE (host.loadPad (1, file, 3));

    // Both notes at the same position: nothing before it, both from it on.
    const auto buffer = host.render ({ { 36, 100 }, { 37, 100 } });
    EXPECT_EQ (busPeak (buffer, 0, 0, 100), 0.0f);
    EXPECT_EQ (busPeak (buffer, 3, 0, 100), 0.0f);
    EXPECT_GT (busPeak (buffer, 0, 100), 0.01f);
    EXPECT_GT (busPeak (buffer, 3, 100), 0.01f);
    for (int bus : { 1, 2, 4, 15 })
        EXPECT_EQ (busPeak (buffer, bus), 0.0f) << bus;
}

TEST (PluginAudioProcessor, MasterGainScalesTheOutputByOnePlusGain)
{
    HeadlessProcessor host;
    host.prepare();
    ASSERT_TRUE (host.loadPad (0, writeLevelWav (host.folder.getChildFile ("level.wav"))));

    host.application().masterGain.setValue (0.0, nullptr);
    // At gain 0 the factor is 1, so this peak is the unit for the others: 0.5 gives 1.5 times the
    // peak, -0.5 half of it and -1 silence.
    const auto reference = busPeak (host.render ({ { 36, 0 } }), 0);
    // A silent reference would make the comparisons below pass with 0 against 0.
    ASSERT_GT (reference, 0.01f);
    host.settle();

    for (const auto gain : { 0.5, -1.0, -0.5 })
    {
        host.application().masterGain.setValue (gain, nullptr);
        const auto peak = busPeak (host.render ({ { 36, 0 } }), 0);
        EXPECT_NEAR (peak, reference * static_cast<float> (1.0 + gain), 1.0e-4f) << gain;
        host.settle();
    }
}

TEST (PluginAudioProcessor, MidiOutputOnlyWhenSwitchedOn)
{
    HeadlessProcessor host;
    host.prepare();

    host.settings().midiOutput.setValue (false, nullptr);
    juce::MidiBuffer midi;
    midi.addEvent (juce::MidiMessage::noteOn (1, 36, 1.0f), 10);
    host.render (midi);
    // The same buffer carries MIDI in and out. With output off it has to come back empty, or the
    // host would get its own notes passed on.
    EXPECT_TRUE (midi.isEmpty());

    host.settings().midiOutput.setValue (true, nullptr);
    midi.clear();
    midi.addEvent (juce::MidiMessage::noteOn (1, 36, 1.0f), 10);
    host.render (midi);
    // Exactly one event: the output takes the place of the input note and is not added to it. The
    // assertion also guards begin(), which must not be read from an empty buffer.
    ASSERT_EQ (midi.getNumEvents(), 1);
    const auto out = (*midi.begin()).getMessage();
    EXPECT_TRUE (out.isNoteOn());
    EXPECT_EQ (out.getNoteNumber(), 36);
}

TEST (PluginAudioProcessor, SequencerPlaysTheKitThroughTheProcessor)
{
    HeadlessProcessor host (juce::AudioProcessor::wrapperType_Standalone);
    host.prepare();
    ASSERT_TRUE (host.loadPad (0, writeLevelWav (host.folder.getChildFile ("level.wav"))));

    auto* clip = host.clipPlayer().getChildOfType<model::SequenceClip>();
    auto* channel = clip->getChildOfType<model::SequenceChannel>();
    channel->addNote (0, 0, 240, 1.0f, nullptr);
    host.clipPlayer().playState.setValue (1, nullptr);

    // The standalone player gives a position without transport: the sequencer keeps time itself.
    TestPlayHead head;
    head.info.setBpm (120.0);
    host.processor->setPlayHead (&head);

    // Each try renders another block, so the sequencer moves on for as long as the wait lasts and
    // no fixed number of blocks is assumed before the first sound.
    const auto sounded = quarn_test::pumpUntil ([&] { return busPeak (host.render ({}), 0) > 0.01f; }, 5000);
    EXPECT_TRUE (sounded);
    host.clipPlayer().playState.setValue (0, nullptr);
    host.processor->setPlayHead (nullptr);
}

TEST (PluginAudioProcessor, WholeBlocksAllocateNothing)
{
    HeadlessProcessor host (juce::AudioProcessor::wrapperType_Standalone);
    host.prepare();
    const auto file = writeLevelWav (host.folder.getChildFile ("level.wav"));
    ASSERT_TRUE (host.loadPad (0, file));

    auto* preview = host.processor->getBrowserModel()->addChildGroup (std::make_unique<model::Sample>(), nullptr);
    preview->samplePath.setValue (file.getFullPathName(), nullptr);
    // The condition renders a block at each try, so the audio side keeps running while the file
    // loads. Loading has to be complete before the counting starts.
    ASSERT_TRUE (quarn_test::pumpUntil (
        [&]
        {
            host.render ({});
            return static_cast<double> (preview->loadProgress.getValue()) == 1.0;
        },
        10000));

    auto* channel = host.clipPlayer().getChildOfType<model::SequenceClip>()->getChildOfType<model::SequenceChannel>();
    for (int step = 0; step < 16; ++step)
        channel->addNote (0, step * 240, step * 240 + 120, 1.0f, nullptr);
    host.clipPlayer().playState.setValue (1, nullptr);

    TestPlayHead head;
    head.info.setBpm (120.0);
    host.processor->setPlayHead (&head);

    juce::AudioBuffer<float> buffer (host.processor->getTotalNumOutputChannels(), blockSize);
    juce::MidiBuffer midi;
    // Space is reserved up front, because a MIDI buffer that grows inside processBlock would be
    // counted as an allocation.
    midi.ensureSize (4096);
    auto* parameter = host.processor->getParameters()[0];
    long allocations = 0;
    float loudest = 0.0f;

    // Auditions fall on blocks 10, 60, 110 and 160, MIDI notes on each eighth block, and the
    // automation cycles through 0.0 to 0.9, so block 13 sends 0.3. The different periods make the
    // events meet in changing combinations.
    for (int block = 0; block < 200; ++block)
    {
        // The message thread's share of the block: an audition, a host automation step, MIDI in.
        if (block % 50 == 10)
            preview->onAuditionRequested.call (nullptr);

        const auto automated = (float) (block % 10) / 10.0f;
        parameter->setValue (automated);
        parameter->sendValueChangedMessageToListeners (automated);
        quarn_test::pumpMessages (1);

        midi.clear();
        if (block % 8 == 0)
            midi.addEvent (juce::MidiMessage::noteOn (1, 36, 1.0f), 5);

        quarn_test::ScopedAllocationCount count;
        host.processor->processBlock (buffer, midi);
        // Counting ends before the peak is measured, so the test's own work stays out of the sum.
        allocations += count.stop();
        loudest = std::max (loudest, busPeak (buffer, 0));
    }

    EXPECT_EQ (allocations, 0);
    // Without sound, zero allocations would prove little, since the playing code might not have
    // run at all.
    EXPECT_GT (loudest, 0.01f);
    host.processor->setPlayHead (nullptr);
}

// Each pass destroys the processor right after a block with a note in it, so teardown is tried on
// an engine that has been in use. The block rendered has the same 128 samples that were prepared.
TEST (PluginAudioProcessor, ConstructsAndTearsDownRepeatedly)
{
    for (const auto type : { juce::AudioProcessor::wrapperType_VST3, juce::AudioProcessor::wrapperType_VST,
                             juce::AudioProcessor::wrapperType_Standalone })
    {
        HeadlessProcessor host (type);
        host.prepare (128);
        host.render ({ { 36, 0 } }, 128);
    }
}

TEST (PluginAudioProcessor, KeepsTheEditorBetweenOpeningsOnlyWithFastLoad)
{
    HeadlessProcessor host;
    const auto open = [&]
    {
        auto* editor = host.processor->createEditor();
        auto* container = dynamic_cast<view::PluginAudioProcessorEditorContainer*> (editor);
        EXPECT_NE (container, nullptr);
        // createEditor hands over ownership, so closing the editor is a reset of this pointer. The
        // null check above is an EXPECT because a failing ASSERT returns without a value, which a
        // lambda that returns one cannot do.
        return std::unique_ptr<juce::AudioProcessorEditor> (editor);
    };
    const auto shown = [] (const std::unique_ptr<juce::AudioProcessorEditor>& container)
    { return static_cast<view::PluginAudioProcessorEditorContainer*> (container.get())->getEditor(); };

    host.settings().fastLoadUi.setValue (true, nullptr);
    auto first = open();
    const auto* cached = shown (first);
    first.reset();
    auto second = open();
    EXPECT_EQ (shown (second), cached) << "the cached editor is shown again";
    second.reset();

    // Turned off: the next opening takes the cached editor over, later ones build anew.
    host.settings().fastLoadUi.setValue (false, nullptr);
    auto third = open();
    EXPECT_EQ (shown (third), cached);
    third.reset();
    auto fourth = open();
    // There is no comparison with the cached address here: that editor may be gone, and a new one
    // could be built at the same place in memory.
    EXPECT_NE (shown (fourth), nullptr);
    fourth.reset();
    EXPECT_TRUE (host.processor->wasEditorOpened());
}
