#pragma once

#include "ExportSequenceIds.h"
#include "data/DataGroup.h"
#include "data/LifetimeGuard.h"

#include <cstdint>
#include <memory>
#include <vector>

namespace export_
{
class AudioRenderThread;
class MidiRenderThread;
} // namespace export_

namespace audio
{
class SampleBufferLoader;
}

namespace midi_drum_translation
{
class Translator_Base;
}

namespace model
{
class DrumKit;
class SequenceClip;

/** The export dialog's settings and the state of the last MIDI and audio render, one per
    plug-in instance under the core, never saved with the project. Message thread only. */
class ExportSequenceModel : public data::DataGroup
{
public:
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

    /** Starts a render of the clip into "export_folder" (created when missing), leaving out
        the channel positions whose bit in "channels_to_render" is clear. Does nothing while
        a render of the kind runs or has not been invalidated, or when the folder is not an
        absolute path or cannot be made. The render state becomes 1 with the sender; the end
        sets it to 2 with the written files, or, after a failure, back to 0 with the reason
        in the kind's render error. A render whose settings changed meanwhile offers no files. */
    void startMidiRender (const SequenceClip& clip, std::unique_ptr<midi_drum_translation::Translator_Base> translator,
                          const juce::String& fileNameTemplate, const void* sender);
    /** The same for audio; the loader (may be null) is cloned for the render, which waits for
        its pending loads. */
    void startAudioRender (const DrumKit& kit, const SequenceClip& clip, audio::SampleBufferLoader* loader,
                           const juce::String& fileNameTemplate, const void* sender);

    /** The channel positions among the clip's channels whose bit in the selection is clear. */
    static std::vector<std::uint64_t> getSkippedChannels (const SequenceClip& clip, const juce::String& selection);

    /** Parses "channels_to_render" (base-2 digits); anything else is an empty selection. */
    static juce::BigInteger parseChannelSelection (const juce::var& text);
    static juce::String formatChannelSelection (const juce::BigInteger& bits);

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
    std::unique_ptr<export_::MidiRenderThread> midiRenderThread;
    juce::StringArray renderedMidiFiles;
    /** Why the last MIDI render failed; empty after a success. Views show and clear it. */
    juce::String midiRenderError;

private:
    data::CallbackHandles midiHandles;

public:
    std::unique_ptr<export_::AudioRenderThread> audioRenderThread;
    juce::StringArray renderedAudioFiles;
    juce::String audioRenderError;

    const data::LifetimeGuardRAII& getLifetimeGuard() const noexcept { return lifetimeGuard; }

private:
    void invalidateOnChange (data::DataValue& setting, data::DataValue& state, data::CallbackHandles& handles);
    /** The folder a render may write into, made when missing; empty when it cannot be. */
    juce::File prepareExportFolder() const;
    template <typename Thread>
    void startRender (std::unique_ptr<Thread> ExportSequenceModel::*thread, data::DataValue& state,
                      juce::StringArray ExportSequenceModel::*files, juce::String ExportSequenceModel::*error,
                      std::unique_ptr<Thread> render, const void* sender);

    data::CallbackHandles audioHandles;
    data::LifetimeGuardRAII lifetimeGuard;
    const char ownerTag = 0;
};

/** The header titles of the two export types. */
extern const char* const exportTypeTitles[2];
} // namespace model
