#pragma once

#include "RenderSettings.h"
#include "audio/AudioProcessorBase.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <functional>
#include <memory>

namespace audio
{
class SampleBufferLoader;
}

namespace audio
{
class ControllerManager;
} // namespace audio

namespace engine
{
class DrumKitController;
class SequencePlayer;
} // namespace engine

namespace model
{
class ClipPlayer;
class DrumKit;
class SequenceClip;
class Settings;
} // namespace model

namespace export_
{
/** Plays a clip player and a drum kit through a private engine of its own, block by block
    and as fast as the engine computes, and writes the result as WAV files. The thread that
    builds it plays both the message-thread and the audio-thread part of that engine: it
    drains both queues itself, so the live engine is never touched. */
class OfflineSequenceRenderer
{
public:
    static constexpr int blockSize = 512;
    static constexpr int sampleWaitMilliseconds = 10000;
    static constexpr int sampleWaitStepMilliseconds = 20;
    /** A sample that never ends (or a voice that never dies) must not keep a render going. */
    static constexpr double maxTailSeconds = 60.0;
    static constexpr float maxNormalizeGain = 25.0f;

    /** Asked between blocks; true ends the file's render as cancelled. */
    using StopCheck = std::function<bool()>;

    /** Builds the engine on the calling thread and waits (about 10 s at most) for the kit's
        samples to load. The loader, when given, stays owned by the caller and must outlive
        this object; without one the engine loads the samples itself. */
    OfflineSequenceRenderer (model::DrumKit& kit, model::ClipPlayer& player, const AudioRenderSettings& settings,
                             audio::SampleBufferLoader* loader, StopCheck shouldStop = {});
    ~OfflineSequenceRenderer();

    /** Renders numSamples (at most the buffer's length) into the start of the buffer. */
    void renderBlock (juce::AudioBuffer<float>& buffer, int numSamples);

    /** Plays the player's first clip from its start and writes the passes and the tail the
        settings ask for. The file appears only when everything was written: a failed or
        cancelled render leaves any earlier file of that name as it was. */
    juce::Result renderToFile (const juce::File& file);

    /** Frames of one pass of the clip at the tempo, or a failure saying why there are none. */
    static juce::Result getPassLength (const model::SequenceClip& clip, double bpm, double sampleRate,
                                       juce::int64& numFrames);

private:
    struct Peak;

    void waitForSamples();
    bool samplesStillLoading() const;
    void deliverLoadsAndMessages();
    bool stopRequested() const { return shouldStop != nullptr && shouldStop(); }
    juce::Result renderPasses (juce::AudioFormatWriter& writer, juce::int64 passLength, Peak& peak);
    juce::Result renderTail (juce::AudioFormatWriter& writer, Peak& peak);
    void stopPlaying();

    model::DrumKit& kit;
    model::ClipPlayer& player;
    std::unique_ptr<model::Settings> settingsModel;
    const AudioRenderSettings settings;
    StopCheck shouldStop;
    TransportSnapshot transport;
    juce::AudioBuffer<float> block { 2, blockSize };
    std::unique_ptr<audio::ControllerManager> manager;
    std::unique_ptr<engine::DrumKitController> kitController;
    std::unique_ptr<engine::SequencePlayer> sequencePlayer;

    JUCE_DECLARE_NON_COPYABLE (OfflineSequenceRenderer)
};
} // namespace export_
