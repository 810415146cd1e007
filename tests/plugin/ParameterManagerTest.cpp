/*
 * Checks how a parameter manager couples host parameters to data values in the pad model, in both
 * directions. A host change enters through parameterValueChanged and stays pending;
 * processPendingCallbacks hands the converted value to the engine callback, and
 * applyPendingHostChanges writes it to the model. The other way, a change or gesture on a bound
 * value goes out through the parameter, where the recording listener hears it. Binding itself
 * sends a value to the host, so tests empty the recorder with take() before they look at what
 * follows.
 */
#include <gtest/gtest.h>

#include "ParameterManagerFixtures.h"
#include "support/TestHelpers.h"

using namespace parameter_fixtures;

namespace
{
// These serve by address as sender tags, which tell the manager, a user's edit and a bystander
// apart; the characters themselves are not read.
const char knob = 'k';
const char hostSender = 'h';
const char observer = 'o';

std::vector<juce::String> valueEvents (const std::vector<juce::String>& events)
{
    std::vector<juce::String> values;
    for (const auto& e : events)
        if (e.startsWith ("value"))
            values.push_back (e);
    return values;
}

// Joins before it returns, so whatever the block wrote can be read afterwards without a lock, and
// the test stays in strict sequence although two threads take part.
void runOnAudioThread (const std::function<void()>& block)
{
    std::thread audio (block);
    audio.join();
}
} // namespace

// The index of a parameter is pad * 8 + key, so 84 is pad 10 with key 4, pan. IDs leave the first
// pad without a number, while display names count from 1: pad 3 is Sample[3] in the ID and Sample
// 4 in the name.
TEST (ParameterManager, CreatesEightParametersPerPadForSixteenPads)
{
    HostSetup setup;
    ASSERT_EQ (setup.parameters.getNumParameters(), 128);
    ASSERT_EQ (setup.processor.getParameters().size(), 128);

    struct Case
    {
        int index;
        const char* id;
        const char* name;
        const char* path;
    };

    const Case cases[] = {
        { 0, "Sample.gain", "Sample 1 Gain", "Application.DrumKit.Sample.gain" },
        { 7, "Sample.pitch_fine", "Sample 1 Pitch_fine", "Application.DrumKit.Sample.pitch_fine" },
        { 24, "Sample[3].gain", "Sample 4 Gain", "Application.DrumKit.Sample[3].gain" },
        { 30, "Sample[3].filter_resonance", "Sample 4 Filter_resonance", "Application.DrumKit.Sample[3].filter_resonance" },
        { 84, "Sample[10].pan", "Sample 11 Pan", "Application.DrumKit.Sample[10].pan" },
        { 127, "Sample[15].pitch_fine", "Sample 16 Pitch_fine", "Application.DrumKit.Sample[15].pitch_fine" },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.id);
        auto* parameter = setup.parameters.getParameter (c.index);
        ASSERT_NE (parameter, nullptr);
        EXPECT_EQ (parameter->getParameterID(), c.id);
        EXPECT_EQ (parameter->getName (100), c.name);
        EXPECT_EQ (parameter->getParameterIndex(), c.index);
        EXPECT_EQ (parameter->getVersionHint(), 0);
        EXPECT_TRUE (parameter->isAutomatable());
        EXPECT_FALSE (parameter->isMetaParameter());
        EXPECT_EQ (setup.parameters.findParameter (c.path), parameter);
    }

    // sample_path is the one template value not flagged as host parameter. It takes up no index
    // either, which is why pan has key 4 although it is the sixth value added.
    EXPECT_EQ (setup.parameters.findParameter ("Application.DrumKit.Sample.sample_path"), nullptr);
    EXPECT_EQ (setup.parameters.findParameter ("Application.DrumKit.Sample[16].gain"), nullptr);
}

TEST (ParameterManager, TakesRangesDefaultsAndTextFromTheTemplateValues)
{
    HostSetup setup;

    auto& pitch = setup.parameter (2, pitchKey);
    EXPECT_FLOAT_EQ (pitch.getNormalisableRange().start, -24.0f);
    EXPECT_FLOAT_EQ (pitch.getNormalisableRange().end, 24.0f);
    EXPECT_FLOAT_EQ (pitch.getNormalisableRange().interval, 0.01f);
    // The default is normalised: 0 in a range of -24 to 24 is (0 + 24) / 48 = 0.5.
    EXPECT_FLOAT_EQ (pitch.getDefaultValue(), 0.5f);
    EXPECT_EQ (pitch.getText (pitch.convertTo0to1 (12.0f), 100), "12.0");
    // The text is rounded to one decimal, coarser than the interval of 0.01, so -7.26 reads -7.3.
    EXPECT_EQ (pitch.getText (pitch.convertTo0to1 (-7.26f), 100), "-7.3");
    EXPECT_FALSE (pitch.isDiscrete());
    EXPECT_FALSE (pitch.isBoolean());

    // A value without limits gets 0..1 in steps of 0.001.
    auto& curve = setup.parameter (0, shapeCurveKey);
    EXPECT_FLOAT_EQ (curve.getNormalisableRange().start, 0.0f);
    EXPECT_FLOAT_EQ (curve.getNormalisableRange().end, 1.0f);
    EXPECT_FLOAT_EQ (curve.getNormalisableRange().interval, 0.001f);
    EXPECT_FLOAT_EQ (curve.getDefaultValue(), 0.5f);

    // One flagged value in the template makes one parameter per instance, so index 1 is already
    // the second instance.
    TestProcessor processor;
    plugin::ParameterManager switches (processor, "State");
    switches.createParameterLayout ("Application.Switch", Switch());
    ASSERT_EQ (switches.getNumParameters(), 16);
    auto* mute = switches.getParameter (1);
    EXPECT_EQ (mute->getParameterID(), "Switch[1].mute");
    EXPECT_EQ (mute->getName (100), "Switch 2 Mute");
    EXPECT_TRUE (mute->isBoolean());
    EXPECT_TRUE (mute->isDiscrete());
    EXPECT_FLOAT_EQ (mute->getNormalisableRange().interval, 1.0f);
    EXPECT_FLOAT_EQ (mute->getDefaultValue(), 0.0f);
}

// Follows one host change through both deliveries. Normalised 0.75 on pitch is -24 + 0.75 * 48 =
// 12, which the engine gets on the audio thread and the model later, from applyPendingHostChanges.
TEST (ParameterManager, HostChangeReachesEngineOnceAndModelWithoutUndo)
{
    HostSetup setup;
    LivePads live;
    auto& pitch = live.pads[2]->pitch;

    std::vector<double> engine;
    setup.parameters.setUndoManager (&live.undo);
    setup.parameters.setSender (&hostSender);
    setup.parameters.bindDataValue (prefix + "[2].pitch", pitch, [&engine] (double v) { engine.push_back (v); });

    // An applied transaction that a stray undo step would join.
    live.undo.beginTransaction ("Tune", false);
    pitch.setValue (1.0, &knob);
    live.undo.endTransaction();
    ASSERT_EQ (live.undo.getTransaction (0)->getNumActions(), 1);

    setup.host.take();
    HostSetup::changeFromHostThread (setup.parameter (2, pitchKey), 0.75f);
    // Changing the parameter reports to the host's listener too. That event is dropped here, so
    // the check for an echo sees just what the write to the model causes.
    setup.host.take();

    runOnAudioThread ([&] {
        setup.parameters.processPendingCallbacks();
        setup.parameters.processPendingCallbacks();
    });
    ASSERT_EQ (engine.size(), 1u);
    EXPECT_DOUBLE_EQ (engine[0], 12.0);
    EXPECT_DOUBLE_EQ (static_cast<double> (pitch.getValue()), 1.0) << "the model changes on the message thread only";

    setup.parameters.applyPendingHostChanges();
    EXPECT_DOUBLE_EQ (static_cast<double> (pitch.getValue()), 12.0);
    EXPECT_EQ (live.undo.getNumTransactions(), 1);
    EXPECT_EQ (live.undo.getTransaction (0)->getNumActions(), 1);
    // Recording must be on after the write, or the user's next edits could not be undone.
    EXPECT_TRUE (live.undo.isRecordingEnabled());
    EXPECT_TRUE (valueEvents (setup.host.take()).empty()) << "a host change is not sent back to the host";

    // A further round on both sides must stay quiet, which also shows that writing the model did
    // not queue a new call to the engine.
    setup.parameters.applyPendingHostChanges();
    runOnAudioThread ([&] { setup.parameters.processPendingCallbacks(); });
    EXPECT_EQ (engine.size(), 1u);
}

// A callback registered with the sender's tag is skipped, one with another tag is called. An owner
// that writes under its own tag can thus ignore its own changes.
TEST (ParameterManager, HostChangeIsWrittenWithTheSenderTag)
{
    HostSetup setup;
    LivePads live;
    auto& gain = live.pads[0]->gain;
    setup.parameters.setSender (&hostSender);
    setup.parameters.bindDataValue (prefix + ".gain", gain, {});

    std::vector<double> heardByOthers;
    data::CallbackHandles handles;
    gain.addCallback (handles, [&] (juce::var& v) { heardByOthers.push_back (v); }, &observer);
    data::CallbackHandles senderHandles;
    int heardBySender = 0;
    gain.addCallback (senderHandles, [&] (juce::var&) { ++heardBySender; }, &hostSender);
    // Counting starts after registration, so a call made while registering does not show up in the
    // results.
    heardByOthers.clear();
    heardBySender = 0;

    setup.parameters.parameterValueChanged (0, 0.25f);
    setup.parameters.applyPendingHostChanges();

    // 0.25 on a range of -1 to 1 is -1 + 0.25 * 2 = -0.5, delivered once.
    EXPECT_EQ (heardByOthers, (std::vector<double> { -0.5 }));
    EXPECT_EQ (heardBySender, 0);
}

// Nothing here calls applyPendingHostChanges, so the value has to reach the model through the
// manager's own poll while messages are pumped.
TEST (ParameterManager, HostChangeFromAnotherThreadIsPickedUpByTheRunningTimer)
{
    HostSetup setup;
    LivePads live (1);
    auto& pan = live.pads[0]->pan;
    setup.parameters.bindDataValue (prefix + ".pan", pan, {});

    HostSetup::changeFromHostThread (setup.parameter (0, panKey), 1.0f);

    EXPECT_TRUE (quarn_test::pumpUntil ([&] { return static_cast<double> (pan.getValue()) == 1.0; }));
}

// The reverse path: gain 0.5 on -1 to 1 is (0.5 + 1) / 2 = 0.75, at index 3 * 8 + 0 = 24. The
// value has to lie between begin and end, so that the host can take it as part of the gesture.
TEST (ParameterManager, KnobChangeReachesHostWithGestureAndIsNotEchoed)
{
    HostSetup setup;
    LivePads live (4);
    auto& gain = live.pads[3]->gain;

    int engineCalls = 0;
    setup.parameters.bindDataValue (prefix + "[3].gain", gain, [&engineCalls] (double) { ++engineCalls; });
    EXPECT_EQ (setup.host.take(), (std::vector<juce::String> { "value 24 0.500" })) << "binding sends the current value";

    int modelChanges = 0;
    data::CallbackHandles handles;
    gain.addCallback (handles, [&] (juce::var&) { ++modelChanges; }, &observer);
    modelChanges = 0;

    gain.setGestureActive (true, &knob);
    gain.setValue (0.5, &knob);
    gain.setGestureActive (false, &knob);

    EXPECT_EQ (setup.host.take(), (std::vector<juce::String> { "begin 24", "value 24 0.750", "end 24" }));
    EXPECT_FLOAT_EQ (setup.parameter (3, gainKey).getValue(), 0.75f);

    // The change sent to the host must not come back as a pending one. If it did, these two calls
    // would raise modelChanges above the knob's single change or call the engine.
    setup.parameters.applyPendingHostChanges();
    runOnAudioThread ([&] { setup.parameters.processPendingCallbacks(); });
    EXPECT_EQ (modelChanges, 1);
    EXPECT_EQ (engineCalls, 0);
    EXPECT_DOUBLE_EQ (static_cast<double> (gain.getValue()), 0.5);
}

// Without a begin sent by the binding, the host would get values and later an end for a gesture it
// had not been told about.
TEST (ParameterManager, GestureUnderWayWhenBindingStartsOneAtOnce)
{
    HostSetup setup;
    LivePads live (1);
    live.pads[0]->filter.setGestureActive (true, &knob);

    setup.parameters.bindDataValue (prefix + ".filter", live.pads[0]->filter, {});

    const auto events = setup.host.take();
    EXPECT_NE (std::find (events.begin(), events.end(), "begin 2"), events.end());
}

TEST (ParameterManager, BoolValueIsTrueExactlyAboveHalf)
{
    TestProcessor processor;
    plugin::ParameterManager manager (processor, "State");
    manager.createParameterLayout ("Application.Switch", Switch());
    Switch toggle;
    manager.bindDataValue ("Application.Switch.mute", toggle.mute, {});

    // 0.5 itself is false and 0.51 true, so the comparison is strictly greater.
    const std::pair<float, bool> cases[] = { { 0.0f, false }, { 0.4f, false }, { 0.5f, false }, { 0.51f, true }, { 1.0f, true } };

    for (const auto& [host, expected] : cases)
    {
        SCOPED_TRACE (host);
        // Starts from the opposite value, otherwise a host change that is ignored would pass
        // unnoticed.
        toggle.mute.setValue (! expected, &knob);
        manager.parameterValueChanged (0, host);
        manager.applyPendingHostChanges();
        EXPECT_TRUE (toggle.mute.getValue().isBool());
        EXPECT_EQ (static_cast<bool> (toggle.mute.getValue()), expected);
    }
}

TEST (ParameterManager, PathsWithoutParameterAreNotBound)
{
    HostSetup setup;
    LivePads live (1);
    auto& pad = *live.pads[0];

    // The paths fail for different reasons: two pad numbers past 15, a value without the host
    // flag, and a prefix outside the layout.
    const std::pair<const char*, data::DataValue*> cases[] = {
        { "Application.DrumKit.Sample[16].gain", &pad.gain },
        { "Application.DrumKit.Sample[20].pitch", &pad.pitch },
        { "Application.DrumKit.Sample.sample_path", &pad.samplePath },
        { "Other.Sample.gain", &pad.gain },
    };

    for (const auto& [path, value] : cases)
    {
        SCOPED_TRACE (path);
        int engineCalls = 0;
        setup.parameters.bindDataValue (path, *value, [&engineCalls] (double) { ++engineCalls; });
        EXPECT_FALSE (setup.parameters.unbindDataValue (path));
        value->setValue (0.25, &knob);
        EXPECT_TRUE (setup.host.take().empty());
        EXPECT_EQ (engineCalls, 0);
    }

    for (int i = 0; i < setup.parameters.getNumParameters(); ++i)
        EXPECT_EQ (setup.parameters.getBoundValue (i), nullptr);
}

TEST (ParameterManager, IgnoresIndicesOutsideTheLayout)
{
    HostSetup setup;
    LivePads live (1);
    int engineCalls = 0;
    setup.parameters.bindDataValue (prefix + ".gain", live.pads[0]->gain, [&engineCalls] (double) { ++engineCalls; });

    // -1 and 128 are the first indices on either side of the valid 0 to 127. They must not mark
    // anything as pending, so both deliveries afterwards find nothing to do.
    for (const int index : { -1, 128, 1000 })
        setup.parameters.parameterValueChanged (index, 0.9f);

    setup.parameters.applyPendingHostChanges();
    setup.parameters.processPendingCallbacks();
    EXPECT_EQ (engineCalls, 0);
    EXPECT_DOUBLE_EQ (static_cast<double> (live.pads[0]->gain.getValue()), 0.0);
}

TEST (ParameterManager, UnbindingCutsBothDirections)
{
    HostSetup setup;
    LivePads live (1);
    auto& shape = live.pads[0]->shape;
    int engineCalls = 0;
    setup.parameters.bindDataValue (prefix + ".shape", shape, [&engineCalls] (double) { ++engineCalls; });

    EXPECT_TRUE (setup.parameters.unbindDataValue (prefix + ".shape"));
    EXPECT_EQ (setup.parameters.getBoundValue (shapeKey), nullptr);
    setup.host.take();

    shape.setValue (0.2, &knob);
    EXPECT_TRUE (setup.host.take().empty());

    // Now from the host towards model and engine. Shape runs from 0 to 1, so a change that got
    // through would show as 0.6 in place of 0.2.
    setup.parameters.parameterValueChanged (shapeKey, 0.6f);
    setup.parameters.applyPendingHostChanges();
    setup.parameters.processPendingCallbacks();
    EXPECT_DOUBLE_EQ (static_cast<double> (shape.getValue()), 0.2);
    EXPECT_EQ (engineCalls, 0);

    // The change heard while unbound is gone: binding again and another parameter's change
    // must not bring it back.
    setup.parameters.bindDataValue (prefix + ".shape", shape, {});
    setup.parameters.bindDataValue (prefix + ".gain", live.pads[0]->gain, {});
    setup.parameters.parameterValueChanged (gainKey, 0.75f);
    setup.parameters.applyPendingHostChanges();
    EXPECT_DOUBLE_EQ (static_cast<double> (shape.getValue()), 0.2);
    EXPECT_DOUBLE_EQ (static_cast<double> (live.pads[0]->gain.getValue()), 0.5);
}

// A path holds one binding at a time: the second call disconnects the first value in both
// directions, along with its engine callback.
TEST (ParameterManager, BindingAPathAgainReplacesTheValue)
{
    HostSetup setup;
    LivePads live (2);
    auto& first = live.pads[0]->pitchFine;
    auto& second = live.pads[1]->pitchFine;

    std::vector<juce::String> engine;
    setup.parameters.bindDataValue (prefix + ".pitch_fine", first, [&engine] (double) { engine.push_back ("first"); });
    setup.parameters.bindDataValue (prefix + ".pitch_fine", second, [&engine] (double) { engine.push_back ("second"); });
    EXPECT_EQ (setup.parameters.getBoundValue (pitchFineKey), &second);
    setup.host.take();

    first.setValue (1.0, &knob);
    EXPECT_TRUE (setup.host.take().empty());

    setup.parameters.parameterValueChanged (pitchFineKey, 0.0f);
    setup.parameters.applyPendingHostChanges();
    setup.parameters.processPendingCallbacks();
    EXPECT_DOUBLE_EQ (static_cast<double> (first.getValue()), 1.0);
    EXPECT_DOUBLE_EQ (static_cast<double> (second.getValue()), -1.0);
    EXPECT_EQ (engine, (std::vector<juce::String> { "second" }));
}

// Pending changes keep the last value and form no queue: -24 and -12 are passed over and 24
// arrives once on each side. The engine is served before the model here, so its call must not use
// up the change for the model.
TEST (ParameterManager, SeveralHostChangesBeforeABlockDeliverTheLatest)
{
    HostSetup setup;
    LivePads live (1);
    std::vector<double> engine;
    setup.parameters.bindDataValue (prefix + ".pitch", live.pads[0]->pitch, [&engine] (double v) { engine.push_back (v); });

    for (const float v : { 0.0f, 0.25f, 1.0f })
        setup.parameters.parameterValueChanged (pitchKey, v);

    setup.parameters.processPendingCallbacks();
    setup.parameters.applyPendingHostChanges();
    EXPECT_EQ (engine, (std::vector<double> { 24.0 }));
    EXPECT_DOUBLE_EQ (static_cast<double> (live.pads[0]->pitch.getValue()), 24.0);
}

// The sum so far is multiplied by 101 before each character is added, starting at 0, so "ab" gives
// 97 * 101 + 98 = 9895. The last two paths differ by 1 in a single character with six after it;
// their hashes are 101^6 apart, an odd number that cannot vanish when the result wraps at a power
// of two.
TEST (ParameterManager, PathKeyIsTheTextHashWithMultiplier101)
{
    EXPECT_EQ (plugin::ParameterManager::hashPath ("ab"), 97u * 101u + 98u);
    EXPECT_EQ (plugin::ParameterManager::hashPath (""), 0u);
    EXPECT_NE (plugin::ParameterManager::hashPath ("Sample[1].gain"), plugin::ParameterManager::hashPath ("Sample[2].gain"));
}

// The audio thread may neither start a timer nor post a message: while the audio side is
// prepared the poll runs; otherwise it stops once host changes cease, and the next one starts it.
TEST (ParameterManager, ThePollRunsWhileTheAudioSideIsPreparedOrHostChangesComeIn)
{
    HostSetup setup;
    LivePads live (1);
    auto& pan = live.pads[0]->pan;
    setup.parameters.bindDataValue (prefix + ".pan", pan, {});
    EXPECT_FALSE (setup.parameters.isPolling()) << "nothing has come in yet";

    setup.parameter (0, panKey).setValueNotifyingHost (1.0f);
    EXPECT_TRUE (setup.parameters.isPolling()) << "a change on the message thread starts the poll at once";
    EXPECT_TRUE (quarn_test::pumpUntil ([&] { return static_cast<double> (pan.getValue()) == 1.0; }));
    EXPECT_TRUE (quarn_test::pumpUntil ([&] { return ! setup.parameters.isPolling(); }));

    setup.parameters.setAudioPrepared (true);
    EXPECT_TRUE (setup.parameters.isPolling());
    HostSetup::changeFromHostThread (setup.parameter (0, panKey), 0.0f);
    EXPECT_TRUE (quarn_test::pumpUntil ([&] { return static_cast<double> (pan.getValue()) == -1.0; }));
    EXPECT_TRUE (setup.parameters.isPolling()) << "prepared: the audio thread may change it at any time";

    setup.parameters.setAudioPrepared (false);
    EXPECT_TRUE (quarn_test::pumpUntil ([&] { return ! setup.parameters.isPolling(); }));
    // The poll has stopped by now, so a change from a thread that is not the message thread has to
    // get it going again.
    HostSetup::changeFromHostThread (setup.parameter (0, panKey), 1.0f);
    EXPECT_TRUE (quarn_test::pumpUntil ([&] { return static_cast<double> (pan.getValue()) == 1.0; }));
}
