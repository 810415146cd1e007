/*
 * Renders a sequence to a WAV file faster or slower than real time by driving the sequence player
 * and the drum kit's sampler block by block. The constructor builds the engine and waits for the
 * samples. renderToFile then works out the length of a pass, plays one or two passes, stops the
 * sequencer, lets the voices ring out, normalizes if asked and commits the temporary file. No
 * audio device or message loop takes part, so renderBlock runs the work of both the audio and the
 * message side itself. The passes and the tail share the transport, the block buffer and one Peak.
 */
#include "OfflineSequenceRenderer.h"

#include "AudioFileGain.h"
#include "RenderThreadBase.h"
#include "audio/ControllerManager.h"
#include "engine/DrumKitController.h"
#include "engine/SequencePlayer.h"
#include "model/ClipPlayer.h"
#include "model/DrumKit.h"
#include "model/Sample.h"
#include "model/SequenceClip.h"
#include "model/Settings.h"
#include "platform/WholeFileWriter.h"

namespace export_
{
namespace
{
bool approximatelyEqual (double a, double b)
{
    const auto difference = std::abs (a - b);
    return difference <= std::numeric_limits<double>::min()
           || difference <= std::numeric_limits<double>::epsilon() * std::max (std::abs (a), std::abs (b));
}

juce::Result cancelled()
{
    return juce::Result::fail (model::ExportSequenceModel::RenderThreadBase::cancelledMessage);
}
} // namespace

// Keeps the largest absolute sample over all channels and blocks it is given, so both channels
// later get the same gain. Zero means that nothing but silence was taken.
struct OfflineSequenceRenderer::Peak
{
    void take (const juce::AudioBuffer<float>& buffer, int numSamples)
    {
        for (int channel = 0; channel < buffer.getNumChannels(); ++channel)
            value = std::max (value, buffer.getMagnitude (channel, 0, numSamples));
    }

    float value = 0.0f;
};

OfflineSequenceRenderer::OfflineSequenceRenderer (model::DrumKit& drumKit, model::ClipPlayer& clipPlayer,
                                                  const AudioRenderSettings& renderSettings,
                                                  audio::SampleBufferLoader* loader, StopCheck stopCheck)
    : kit (drumKit),
      player (clipPlayer),
      settingsModel (std::make_unique<model::Settings>()),
      settings (renderSettings),
      shouldStop (std::move (stopCheck)),
      manager (std::make_unique<audio::ControllerManager> (juce::Thread::getCurrentThreadId(), false))
{
    if (loader != nullptr)
        manager->useSampleBufferLoader (*loader);

    manager->setNonRealtime (true);
    manager->prepareToPlay (blockSize, settings.sampleRate);

    kitController = std::make_unique<engine::DrumKitController> (*manager);
    kitController->prepareToPlay (blockSize, settings.sampleRate);
    kitController->setDrumKit (kit, *settingsModel);

    sequencePlayer = std::make_unique<engine::SequencePlayer> (*manager, false);
    sequencePlayer->prepareToPlay (blockSize, settings.sampleRate);
    sequencePlayer->getMain().setClipPlayer (player);

    // Comes last, once the kit is attached, so that rendering does not begin while its pads are
    // still loading.
    waitForSamples();
}

OfflineSequenceRenderer::~OfflineSequenceRenderer()
{
    // As the plug-in does when it goes: with the engine unprepared, whatever the controllers
    // hand to the audio side while they go runs at once, before the sampler is gone.
    manager->releaseResources();
    // The kit and the clip player belong to the caller, so they are detached before the
    // controllers go. Both controllers were built on the manager and must be destroyed before it,
    // and the queues are flushed while it still exists.
    sequencePlayer->getMain().clearClipPlayer();
    kitController->clearDrumKit();
    kitController->releaseResources();
    kitController.reset();
    sequencePlayer->releaseResources();
    sequencePlayer.reset();
    manager->flushAllQueues();
    manager.reset();
}

// Waits for the pads' samples within a fixed budget of sleeping time. It also returns early on a
// stop request, which the render loops then check again and report.
void OfflineSequenceRenderer::waitForSamples()
{
    // Checked before each sleep: a cloned loader has every buffer ready at once.
    for (int budget = sampleWaitMilliseconds; budget > 0; budget -= sampleWaitStepMilliseconds)
    {
        deliverLoadsAndMessages();
        manager->processAudioThreadQueue();

        if (! samplesStillLoading() || stopRequested())
            return;

        juce::Thread::sleep (sampleWaitStepMilliseconds);
    }
}

bool OfflineSequenceRenderer::samplesStillLoading() const
{
    const auto pads = kit.getChildrenOfType<model::Sample>();

    return std::any_of (pads.begin(), pads.end(),
                        [] (const model::Sample* pad)
                        {
                            // A pad holds up the render only if it has a path and its progress is
                            // from 0 up to but not including 1: 0.4 waits, while 1.0 or a negative
                            // value does not.
                            const auto progress = static_cast<double> (pad->loadProgress.getValue());
                            return pad->samplePath.getValue().toString().isNotEmpty() && progress >= 0.0 && progress < 1.0;
                        });
}

void OfflineSequenceRenderer::deliverLoadsAndMessages()
{
    // The loader's timer callback is called by hand, as the render does not rely on a running
    // message loop to fire it.
    manager->getSampleBufferLoader().timerCallback();
    manager->processMessageThreadQueue();
    manager->collectRetiredObjects();
}

void OfflineSequenceRenderer::renderBlock (juce::AudioBuffer<float>& buffer, int numSamples)
{
    numSamples = std::min (numSamples, buffer.getNumSamples());

    if (numSamples <= 0)
        return;

    // Queued changes are applied before the events are made, so they take effect in this block and
    // not the next.
    manager->processAudioThreadQueue();
    deliverLoadsAndMessages();

    transport.blockLength = numSamples;
    transport.blockDuration = numSamples / settings.sampleRate;

    // The sequencer must run before the kit, which plays these events within the same block.
    const auto& events = sequencePlayer->getAudio().renderEvents (transport);
    kitController->renderBlock (buffer, events, numSamples, &transport);
}

juce::Result OfflineSequenceRenderer::getPassLength (const model::SequenceClip& clip, double bpm, double sampleRate,
                                                     juce::int64& numFrames)
{
    numFrames = 0;

    if (! std::isfinite (bpm) || bpm <= 0.0)
        return juce::Result::fail ("The sequence has no valid tempo (" + juce::String (bpm) + " BPM).");

    // The clip's length counts only if it matches the minimum channel length. Otherwise the
    // channels differ in length and the polyrhythm reset sets how long a pass lasts.
    const double lengthBeats = clip.lengthBeats.getValue();
    const auto beats = approximatelyEqual (lengthBeats, clip.getMinimumChannelLength())
                           ? lengthBeats
                           : static_cast<double> (clip.polyrhythmResetBeats.getValue());
    // 4 beats at 120 BPM are 2 seconds, which at 44100 Hz makes 88200 frames.
    const auto frames = beats / bpm * 60.0 * sampleRate;

    // Tested before the cast, since converting a NaN or infinity to an integer is undefined. Less
    // than one frame would give an empty pass.
    if (! std::isfinite (frames) || frames < 1.0)
        return juce::Result::fail ("The sequence length must be greater than zero.");

    numFrames = static_cast<juce::int64> (frames);
    return juce::Result::ok();
}

juce::Result OfflineSequenceRenderer::renderToFile (const juce::File& file)
{
    const auto* clip = player.getChildOfType<model::SequenceClip>();

    if (clip == nullptr)
        return juce::Result::fail ("Internal error: Invalid Sequence");

    // Narrowed to float exactly as renderPasses does for the transport, so the computed length and
    // the played tempo agree.
    const auto bpm = static_cast<double> (static_cast<float> (player.bpm.getValue()));
    juce::int64 passLength = 0;

    if (const auto length = getPassLength (*clip, bpm, settings.sampleRate, passLength); length.failed())
        return length;

    // The audio goes into a temporary file until commit() at the end. It is declared before the
    // stream and the writer, so on an early return those are destroyed first and the file is
    // closed before the temporary goes.
    platform::PendingWholeFile temporary (file);
    if (temporary.getStatus().failed())
        return temporary.getStatus();

    auto stream = std::make_unique<juce::FileOutputStream> (temporary.getFile(), 16384);

    if (stream->failedToOpen())
        return juce::Result::fail ("Could not create audio file: " + file.getFullPathName() + " ("
                                   + stream->getStatus().getErrorMessage() + ")");

    auto* output = stream.get();
    juce::WavAudioFormat wav;
    // The writer takes over the stream only if it is created, so the unique_ptr keeps it until the
    // null check has passed. From then on output is a plain pointer that is valid as long as the
    // writer lives.
    std::unique_ptr<juce::AudioFormatWriter> writer (wav.createWriterFor (output, settings.sampleRate, 2,
                                                                          settings.bitsPerSample, {}, 0));
    if (writer == nullptr)
        return juce::Result::fail ("WAV files cannot hold " + juce::String (settings.bitsPerSample) + "-bit audio at "
                                   + juce::String (settings.sampleRate) + " Hz.");

    stream.release();

    Peak peak;
    auto rendered = renderPasses (*writer, passLength, peak);
    stopPlaying();

    // The tail follows only a successful play. After a failure the voices are cut at once, so
    // nothing is left sounding in the sampler.
    if (rendered.wasOk())
        rendered = renderTail (*writer, peak);
    else
        kitController->getAudio().getSampler().stopAllVoices();

    if (rendered.failed())
        return rendered;

    // Flushing the writer updates the WAV header to the final length, and flushing the stream
    // pushes out its buffer. Both must come before the status check, or a late write error would
    // go unnoticed.
    const auto headerWritten = writer->flush();
    output->flush();

    if (! headerWritten || output->getStatus().failed())
        return juce::Result::fail ("Could not write audio file: " + file.getFullPathName() + " ("
                                   + output->getStatus().getErrorMessage() + ")");

    // Closes the file before the gain step opens it again; output must not be used after this.
    writer.reset();

    // A peak of 0.5 asks for a gain of 2 and one of 1.25 for 0.8. The cap keeps a nearly silent
    // file from being raised without limit, and a peak of zero is skipped because it would divide
    // by zero.
    if (settings.normalize && peak.value > 0.0f)
        if (const auto gained = export_::applyGainToAudioFile (temporary.getFile(), std::min (1.0f / peak.value, maxNormalizeGain));
            gained.failed())
            return juce::Result::fail ("Could not normalize audio file: " + file.getFullPathName() + " ("
                                       + gained.getErrorMessage() + ")");

    return temporary.commit();
}

juce::Result OfflineSequenceRenderer::renderPasses (juce::AudioFormatWriter& writer, juce::int64 passLength, Peak& peak)
{
    // The queued calls of earlier changes run first, then the play starts from the top
    // whatever the model last heard of the play position.
    manager->processAudioThreadQueue();
    sequencePlayer->getAudio().rewind (false);
    transport = {};
    transport.tempo = static_cast<double> (static_cast<float> (player.bpm.getValue()));
    transport.playing = true;
    player.playheadBeats.setValue (0.0, nullptr);
    player.playState.setValue (model::ClipPlayer::playing, nullptr);

    // With the loop on, the sequence is played twice. If the lead-in is off, the first pass is
    // heard by no one but leaves its ringing voices in the start of the second. If both are on,
    // both passes are written, so a pass of 88200 frames gives 176400.
    const auto numPasses = settings.renderLoop ? 2 : 1;

    for (int pass = 0; pass < numPasses; ++pass)
    {
        const auto write = pass == 0 ? settings.renderLeadIn : settings.renderLoop;

        for (auto remaining = passLength; remaining > 0;)
        {
            if (stopRequested())
                return cancelled();

            // The last block of a pass is cut to what remains, so the pass length is exact. With
            // blocks of 512, for example, 88200 frames are 172 full blocks and one of 136.
            const auto count = static_cast<int> (std::min<juce::int64> (blockSize, remaining));
            block.clear();
            renderBlock (block, count);

            if (write)
            {
                // Only what is written counts: a pass played to let the end ring into the
                // start must not set the level of the file.
                if (settings.normalize)
                    peak.take (block, count);

                if (! writer.writeFromAudioSampleBuffer (block, 0, count))
                    return juce::Result::fail ("Writing the audio failed; the disk may be full.");
            }

            remaining -= count;
        }
    }

    return juce::Result::ok();
}

juce::Result OfflineSequenceRenderer::renderTail (juce::AudioFormatWriter& writer, Peak& peak)
{
    auto& sampler = kitController->getAudio().getSampler();
    // Rounded up to whole blocks, so the limit never falls short of maxTailSeconds.
    const auto maxTailBlocks = static_cast<int> (std::ceil (maxTailSeconds * settings.sampleRate / blockSize));

    for (int tailBlock = 0; sampler.isPlaying(); ++tailBlock)
    {
        // Reaching the limit only cuts the tail and the file is still kept, whereas a stop request
        // fails the render.
        if (stopRequested() || tailBlock >= maxTailBlocks)
        {
            // What still sounds must not ring into the next file.
            sampler.stopAllVoices();

            if (stopRequested())
                return cancelled();

            break;
        }

        block.clear();
        renderBlock (block, blockSize);

        // The blocks are rendered even when the tail is not wanted, so that the voices die away
        // before the renderer is used again. A written tail ends on a block boundary.
        if (settings.renderTail)
        {
            if (settings.normalize)
                peak.take (block, blockSize);

            if (! writer.writeFromAudioSampleBuffer (block, 0, blockSize))
                return juce::Result::fail ("Writing the audio failed; the disk may be full.");
        }
    }

    return juce::Result::ok();
}

void OfflineSequenceRenderer::stopPlaying()
{
    // Must run before renderTail, whose loop ends only when the sampler has no voice left or the
    // limit is reached.
    player.playState.setValue (model::ClipPlayer::stopped, nullptr);
    // The stop reaches the sequencer now, so that its note-offs go out with the first tail block.
    manager->processAudioThreadQueue();
}
} // namespace export_
