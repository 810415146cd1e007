/*
 * Pins down the data side of model::Sample: the default values and their order, the limits, which
 * values are host parameters, what gets recorded for undo, and how older stored trees are
 * upgraded. Most tests build a fresh Sample and compare it with expected values. Two work on
 * stored trees made by storedSample(): one calls updateSchema() directly on the tree, the other
 * sends it through the data factory, where the upgrade and the loading happen together.
 */
#include <gtest/gtest.h>

#include "ModelTreeMatchers.h"
#include "data/DataGroupFactory.h"
#include "data/Transaction.h"
#include "data/UndoManager.h"
#include "model/Sample.h"

using model::Sample;
using model_test::expectProperties;

namespace
{
const juce::String empty;

// The tree of an untouched sample, schema_version included and load_progress left out. The float
// casts matter: 0.65f widened to double is about 0.64999998, which does not equal 0.65.
std::vector<model_test::Property> freshSampleProperties()
{
    return {
        { "schema_version", 2024011200 },
        { "library_uuid", empty },
        { "sample_index", -1 },
        { "sample_path", empty },
        { "sample_colour", empty },
        { "sample_catagory", empty },
        { "play_selected_sound_on_change", false },
        { "is_locked_from_random", false },
        { "gain", 1.0 },
        { "shape", 0.5 },
        { "filter", 0.5 },
        { "pitch", 0.0 },
        { "pan", 0.5 },
        { "shape_curve", static_cast<double> (0.65f) },
        { "filter_resonance", static_cast<double> (0.70710677f) },
        { "pitch_fine", 0.0 },
        { "mute", false },
        { "solo_state", 0 },
        { "lock_controls_during_randomize", false },
        { "audio_output_channel", 0 },
        { "fixed_velocity", false },
        { "note_response", 0 },
        { "release", 0.25 },
        { "sample_start", 0.0 },
        { "fade_in_end", 0.0 },
        { "fade_out_start", 14400.0 },
        { "sample_end", 14400.0 },
        { "reverse", false },
        { "phase_flip", false },
        { "choke_group", -1 },
        { "randomize_velocity", 0.0 },
        { "randomize_pan", 0.0 },
        { "randomize_shape", 0.0 },
        { "randomize_filter", 0.0 },
        { "randomize_pitch", 0.0 },
        { "randomize_time", 0.0 },
        { "randomize_pan_mirror_stereo", false },
        { "velocity_mod_gain", 1.0 },
        { "velocity_mod_pan", 0.0 },
        { "velocity_mod_shape", 0.0 },
        { "velocity_mod_filter", 0.0 },
        { "velocity_mod_pitch", 0.0 },
        { "velocity_mod_pitch_snap", true },
        { "velocity_mod_time", 0.0 },
        { "midi_override_note", -1 },
        { "quality", 0 },
    };
}

// A void version or shape leaves that property out, which differs from storing 0.
juce::ValueTree storedSample (const juce::var& version, const juce::var& shape)
{
    juce::ValueTree stored ("Sample");
    if (! version.isVoid())
        stored.setProperty ("schema_version", version, nullptr);
    if (! shape.isVoid())
        stored.setProperty ("shape", shape, nullptr);
    // A bystander value, with which the tests show that an upgrade leaves other properties alone.
    stored.setProperty ("gain", 0.7, nullptr);
    return stored;
}

// Loads a tree through a factory that knows only Sample, and hands the result to the caller. It
// uses EXPECT throughout, since ASSERT needs a function returning void.
std::unique_ptr<Sample> loadSample (const juce::ValueTree& stored)
{
    data::DataGroupFactory factory;
    factory.registerType<Sample>();

    juce::String message;
    std::unique_ptr<data::DataGroup> created;
    data::createFromValueTree (message, factory, stored, nullptr, created);
    EXPECT_EQ (message, juce::String());

    auto* sample = dynamic_cast<Sample*> (created.get());
    EXPECT_NE (sample, nullptr);
    // created must let go first, or both pointers would delete the same sample.
    created.release();
    return std::unique_ptr<Sample> (sample);
}
} // namespace

TEST (SampleModel, FreshSampleStoresEveryValueButLoadProgressInOrder)
{
    Sample sample;
    EXPECT_EQ (sample.getTypeName(), "Sample");
    expectProperties (sample.getValueTree(), freshSampleProperties());
    EXPECT_EQ (sample.getValueTree().getNumChildren(), 0);
    // These are 45 stored values plus load_progress; schema_version is in the tree but is not
    // counted among the values.
    EXPECT_EQ (sample.getValues().size(), 46u);
    EXPECT_EQ (sample.getValues().front()->getName(), "load_progress");
    EXPECT_EQ (sample.loadedBuffer, nullptr);
    EXPECT_TRUE (sample.featureVector.empty());
}

TEST (SampleModel, HostParametersAreTheEightSoundValuesInRegistrationOrder)
{
    Sample sample;
    std::vector<juce::String> names;
    for (auto* value : sample.getParameterValues())
        names.push_back (value->getName());

    // The comparison covers order as well as membership, so moving a registration fails here even
    // with the same eight names.
    const std::vector<juce::String> expected { "gain", "shape", "filter", "pitch", "pan",
                                               "shape_curve", "filter_resonance", "pitch_fine" };
    EXPECT_EQ (names, expected);

    // The bridge gives flagged values without limits the range 0 to 1.
    EXPECT_EQ (sample.shape.getLimits(), nullptr);
    EXPECT_EQ (sample.filter.getLimits(), nullptr);
    EXPECT_EQ (sample.pan.getLimits(), nullptr);
}

TEST (SampleModel, LimitsAreSinglePrecisionRanges)
{
    Sample sample;
    struct Case { data::DataValue* value; float start, end, interval; };
    // The bounds are floats compared exactly: 0.001f is not the double 0.001, so the limits have
    // to be kept in single precision.
    const Case cases[] = {
        { &sample.gain, 0.0f, 2.0f, 0.001f },
        { &sample.pitch, -24.0f, 24.0f, 1.0f },
        { &sample.shapeCurve, -1.0f, 1.0f, 0.01f },
        { &sample.filterResonance, 0.70710677f, 6.0f, 0.01f },
        { &sample.pitchFine, -100.0f, 100.0f, 0.01f },
        { &sample.release, 0.001f, 1.5f, 0.001f },
        { &sample.randomizeTime, 0.0f, 250.0f, 1.0f },
        { &sample.velocityModGain, 0.0f, 1.0f, 0.0001f },
        { &sample.velocityModPitch, -12.0f, 12.0f, 0.0001f },
        { &sample.velocityModTime, -250.0f, 250.0f, 1.0f },
    };

    for (const auto& c : cases)
    {
        auto* limits = c.value->getLimits();
        ASSERT_NE (limits, nullptr) << c.value->getName();
        EXPECT_EQ (limits->getRange().start, c.start) << c.value->getName();
        EXPECT_EQ (limits->getRange().end, c.end) << c.value->getName();
        EXPECT_EQ (limits->getRange().interval, c.interval) << c.value->getName();
        EXPECT_EQ (limits->getRange().skew, 1.0f) << c.value->getName();
        EXPECT_TRUE (limits->getLabel().empty()) << c.value->getName();
    }
}

TEST (SampleModel, OnlyLoadProgressAndPlayOnChangeRecordNoUndo)
{
    data::DataIDRegistry registry;
    data::UndoManager undo;
    Sample sample;
    sample.registerIDs (registry);
    sample.setUndoManager (&undo);

    for (auto* value : sample.getValues())
    {
        const bool expectNotUndoable = value == &sample.loadProgress || value == &sample.playSelectedSoundOnChange;
        EXPECT_EQ (value->isNotUndoable(), expectNotUndoable) << value->getName();
    }

    // The counts below are read from this transaction while it is still open.
    ASSERT_TRUE (undo.beginTransaction ("Change", false));
    sample.loadProgress.setValue (0.5, nullptr);
    sample.playSelectedSoundOnChange.setValue (true, nullptr);
    EXPECT_EQ (undo.getTransaction (0)->getNumActions(), 0);
    EXPECT_FALSE (sample.getValueTree().hasProperty ("load_progress"));

    // An ordinary value does add an action, which shows that the zero above was not for want of
    // recording.
    sample.gain.setValue (0.5, nullptr);
    EXPECT_EQ (undo.getTransaction (0)->getNumActions(), 1);
    undo.endTransaction();
}

TEST (SampleModel, SchemaUpgradeRemapsOnlyTheLowerShapeOfTheFirstStamp)
{
    struct Case { juce::var version; juce::var shape; double expectedShape; juce::var expectedVersion; };
    // Worked through for 0.25: 0.25 * 0.6 * 2 = 0.3, adding and taking away 0.05 changes nothing
    // but rounding, then 0.3 * 0.5 / 1.45 = 0.10345. The row with 0.5 fixes the edge: the formula
    // would give about 0.207 there, yet 0.5 has to stay. Only the stamp 2021030200 is raised to
    // 2024011200; a missing stamp stays missing and 2022010100 stays as it is.
    const Case cases[] = {
        { 2021030200, 0.25, static_cast<double> (((0.25f * 0.59999996f * 2.0f + 0.05f) - 0.05f) * 0.5f / 1.45f), 2024011200 },
        { 2021030200, 0.0, 0.0, 2024011200 },
        { 2021030200, 0.5, 0.5, 2024011200 },
        { 2021030200, 0.8, 0.8, 2024011200 },
        { 2021030200, juce::var(), 0.5, 2024011200 },
        { juce::var(), 0.25, 0.25, juce::var() },
        { 2022010100, 0.25, 0.25, 2022010100 },
        { 2024011200, 0.25, 0.25, 2024011200 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.version.toString() + " / " + c.shape.toString());
        auto stored = storedSample (c.version, c.shape);
        Sample sample;
        // Starts non-empty so that the check below proves updateSchema() clears it.
        juce::String message = "unset";
        sample.updateSchema (message, stored);

        EXPECT_EQ (message, juce::String());
        EXPECT_NEAR (static_cast<double> (stored.getProperty ("shape", 0.5)), c.expectedShape, 1e-9);
        // A void expected version means the property is still absent, as getProperty() returns a
        // void var for it.
        EXPECT_TRUE (stored.getProperty ("schema_version").equals (c.expectedVersion));
        EXPECT_EQ (static_cast<double> (stored.getProperty ("gain")), 0.7);
    }

    // Ties the formula in the table to a plain number, so that a slip in copying it shows.
    EXPECT_NEAR (static_cast<double> (((0.25f * 0.59999996f * 2.0f + 0.05f) - 0.05f) * 0.5f / 1.45f), 0.10345, 1e-5);
}

TEST (SampleModel, LoadsStoredTreesThroughTheFactory)
{
    const auto upgraded = loadSample (storedSample (2021030200, 0.25));
    ASSERT_NE (upgraded, nullptr);
    // The tolerance is wider than in the table test because 0.10345 is rounded.
    EXPECT_NEAR (static_cast<double> (upgraded->shape.getValue()), 0.10345, 1e-5);
    EXPECT_EQ (static_cast<int> (upgraded->getValueTree().getProperty ("schema_version")), 2024011200);
    EXPECT_EQ (static_cast<double> (upgraded->gain.getValue()), 0.7);

    // Data from before versioning is accepted unchanged.
    const auto unversioned = loadSample (storedSample (juce::var(), 0.25));
    ASSERT_NE (unversioned, nullptr);
    EXPECT_EQ (static_cast<double> (unversioned->shape.getValue()), 0.25);
}

TEST (SampleModel, DescriptionNamesNoChildren)
{
    Sample sample;
    EXPECT_TRUE (sample.getDescription().startsWith ("A sample in the Drum Kit."));
    // Agrees with the fresh tree, which has no children either.
    EXPECT_TRUE (sample.getDescription().endsWith ("\n\nCHILDREN: NONE"));
}
