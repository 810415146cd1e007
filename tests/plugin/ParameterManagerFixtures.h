#pragma once

#include "data/DataGroup.h"
#include "plugin/ParameterManager.h"
#include "data/UndoManager.h"
#include "support/TestProcessor.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <mutex>
#include <thread>
#include <vector>

// Stand-ins for the plug-in's processor and its pad sample, shaped like the real ones.
namespace parameter_fixtures
{
constexpr int version = data::DataGroup::firstSchemaVersion;
constexpr int valuesPerPad = 8;
inline const juce::String prefix = "Application.DrumKit.Sample";

inline std::unique_ptr<data::Limits> limits (float start, float end, float interval)
{
    return std::make_unique<data::Limits> (start, end, interval);
}

/** A pad sample with the eight host-parameter values, and one plain value among them. */
struct Sample : data::DataGroup
{
    Sample() : DataGroup ("Sample", version)
    {
        for (auto* value : { &gain, &shape, &filter, &pitch, &samplePath, &pan, &shapeCurve, &filterResonance, &pitchFine })
        {
            value->setHostParameter (value != &samplePath);
            addDataValue (value, true);
        }
    }

    data::DataValue gain { "gain", 0.0, 0, limits (-1.0f, 1.0f, 0.001f) };
    data::DataValue shape { "shape", 1.0, 0, limits (0.0f, 1.0f, 0.001f) };
    data::DataValue filter { "filter", 1.0, 0, limits (0.0f, 1.0f, 0.001f) };
    data::DataValue pitch { "pitch", 0.0, 0, limits (-24.0f, 24.0f, 0.01f) };
    data::DataValue samplePath { "sample_path", "" };
    data::DataValue pan { "pan", 0.0, 0, limits (-1.0f, 1.0f, 0.001f) };
    data::DataValue shapeCurve { "shape_curve", 0.5 };
    data::DataValue filterResonance { "filter_resonance", 0.0, 0, limits (0.0f, 1.0f, 0.001f) };
    data::DataValue pitchFine { "pitch_fine", 0.0, 0, limits (-1.0f, 1.0f, 0.001f) };
};

/** A group with a single switch flagged as host parameter. */
struct Switch : data::DataGroup
{
    Switch() : DataGroup ("Switch", version)
    {
        mute.setHostParameter (true);
        addDataValue (&mute, true);
    }

    data::DataValue mute { "mute", false };
};

using quarn_test::TestProcessor;

/** What the host hears from the processor, as "begin 24", "value 24 0.75", "end 24". */
class HostRecorder : public juce::AudioProcessorListener
{
public:
    void audioProcessorParameterChanged (juce::AudioProcessor*, int index, float value) override
    {
        record ("value " + juce::String (index) + " " + juce::String (value, 3));
    }

    void audioProcessorChanged (juce::AudioProcessor*, const ChangeDetails&) override {}

    void audioProcessorParameterChangeGestureBegin (juce::AudioProcessor*, int index) override
    {
        record ("begin " + juce::String (index));
    }

    void audioProcessorParameterChangeGestureEnd (juce::AudioProcessor*, int index) override
    {
        record ("end " + juce::String (index));
    }

    std::vector<juce::String> take()
    {
        const std::scoped_lock guard (lock);
        return std::exchange (events, {});
    }

private:
    void record (const juce::String& event)
    {
        const std::scoped_lock guard (lock);
        events.push_back (event);
    }

    std::mutex lock;
    std::vector<juce::String> events;
};

/** A processor with the 128 pad parameters, as the plug-in builds it. */
struct HostSetup
{
    HostSetup()
    {
        processor.addListener (&host);
        parameters.createParameterLayout (prefix, Sample());
        parameters.getState().state = juce::ValueTree (parameters.getStateTypeName());
    }

    ~HostSetup() { processor.removeListener (&host); }

    juce::RangedAudioParameter& parameter (int pad, int key) { return *parameters.getParameter (pad * valuesPerPad + key); }

    /** Changes a parameter as a host's wrapper does, on a thread of the host's. */
    static void changeFromHostThread (juce::RangedAudioParameter& parameter, float normalised)
    {
        std::thread host ([&] {
            parameter.setValue (normalised);
            parameter.sendValueChangedMessageToListeners (normalised);
        });
        host.join();
    }

    TestProcessor processor;
    HostRecorder host;
    plugin::ParameterManager parameters { processor, "QuarnState" };
};

/** Pads under a registry and an undo manager, so that their changes are undoable. */
struct LivePads
{
    explicit LivePads (int numPads = 3)
    {
        for (int i = 0; i < numPads; ++i)
        {
            pads.push_back (std::make_unique<Sample>());
            pads.back()->registerIDs (registry);
            pads.back()->setUndoManager (&undo);
        }
    }

    data::DataIDRegistry registry;
    data::UndoManager undo;
    std::vector<std::unique_ptr<Sample>> pads;
};

enum Key
{
    gainKey,
    shapeKey,
    filterKey,
    pitchKey,
    panKey,
    shapeCurveKey,
    filterResonanceKey,
    pitchFineKey
};
} // namespace parameter_fixtures
