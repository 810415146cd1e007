#pragma once

#include "data/DataGroup.h"
#include "data/LifetimeGuard.h"

#include <memory>

class MidiRenderThread;

namespace model
{
/** The export dialog's settings and the state of the last MIDI and audio render, one per
    plug-in instance under the core, never saved with the project. Message thread only. */
class ExportSequenceModel : public data::DataGroup
{
public:
    static constexpr const char* typeName = "ExportSequence";
    static constexpr int schemaVersionStamp = 20200907;

    enum ExportType { midiExport = 0, audioExport = 1 };
    enum ChannelsTarget { mixdown = 0, stems = 1 };
    enum RenderState { notRendered = 0, rendering = 1, finished = 2 };

    class RenderThreadBase;

    ExportSequenceModel();
    ~ExportSequenceModel() override;

    /** Stored values out of range or not numeric read as the first choice. */
    ChannelsTarget getMidiChannelsTarget() const;
    ChannelsTarget getAudioChannelsTarget() const;
    RenderState getMidiRenderState() const;
    RenderState getAudioRenderState() const;

    /** Reads an int, or a text of decimal digits, in 0..numChoices - 1; anything else is 0. */
    static int readEnum (const juce::var& value, int numChoices);

    data::DataValue exportType;
    data::DataValue midiChannelsTarget;
    data::DataValue midiRenderShuffle;
    data::DataValue audioChannelsTarget;
    data::DataValue audioNormalize;
    data::DataValue audioRenderLeadIn;
    data::DataValue audioRenderLoop;
    data::DataValue audioRenderTail;
    data::DataValue channelsToRender;
    data::DataValue exportFolder;
    data::DataValue midiRenderState;
    data::DataValue audioRenderState;
    data::DataValue showPathConfigPanel;

    /** Destroyed in reverse order: the lifetime guard first, so a completion still queued
        does nothing; a running render is waited for. */
    std::unique_ptr<MidiRenderThread> midiRenderThread;
    juce::StringArray renderedMidiFiles;

private:
    data::CallbackHandles midiHandles;

public:
    juce::StringArray renderedAudioFiles;

    const data::LifetimeGuardRAII& getLifetimeGuard() const noexcept { return lifetimeGuard; }

private:
    void invalidateOnChange (data::DataValue& setting, data::DataValue& state, data::CallbackHandles& handles);

    data::CallbackHandles audioHandles;
    data::LifetimeGuardRAII lifetimeGuard;
    const char ownerTag = 0;
};

/** The header titles of the two export types. */
extern const char* const exportTypeTitles[2];
} // namespace model
