/*
 * Starts the MIDI and audio renders of the export model and takes in their results. Each start
 * method refuses to run beside an earlier render of its kind, gathers settings from the model's
 * values and passes a new thread to startRender. That stores the thread, marks the state as
 * rendering and installs the callback which later files the outcome. The channel selection is kept
 * as binary text and turned into a list of skipped positions for both kinds.
 */
#include "ExportSequenceModel.h"

#include "model/DrumKit.h"
#include "model/SequenceChannel.h"
#include "model/SequenceClip.h"
#include "audio/SampleBufferLoader.h"
#include "export/AudioRenderThread.h"
#include "export/MidiRenderThread.h"

namespace model
{
namespace
{
constexpr int minimumSelectionDigits = 16;
}

// The last digit is channel 0, so "101" selects channels 0 and 2. Empty text or any other
// character yields no set bits, which means that no channel is selected.
juce::BigInteger ExportSequenceModel::parseChannelSelection (const juce::var& text)
{
    juce::BigInteger bits;
    const auto digits = text.toString().trim();
    if (digits.isNotEmpty() && digits.containsOnly ("01"))
        bits.parseString (digits, 2);
    return bits;
}

juce::String ExportSequenceModel::formatChannelSelection (const juce::BigInteger& bits)
{
    // Pads with leading zeros to 16 digits: channels 0 and 2 give 0000000000000101. More digits
    // appear when a higher bit is set.
    return bits.toString (2, minimumSelectionDigits);
}

// Bits beyond the text read as zero, so channels it does not cover are skipped. With four
// channels, "101" skips positions 1 and 3.
std::vector<std::uint64_t> ExportSequenceModel::getSkippedChannels (const SequenceClip& clip, const juce::String& selection)
{
    const auto bits = parseChannelSelection (selection);
    std::vector<std::uint64_t> skipped;
    const auto channels = clip.getChannels();
    for (size_t position = 0; position < channels.size(); ++position)
        if (! bits[(int) position])
            skipped.push_back (position);
    return skipped;
}

// An empty File signals failure, and both callers compare against it before they build any
// settings.
juce::File ExportSequenceModel::prepareExportFolder() const
{
    const auto path = exportFolder.getValue().toString();
    if (path.isEmpty() || ! juce::File::isAbsolutePath (path))
        return {};

    const juce::File folder (path);
    if (! folder.isDirectory() && folder.createDirectory().failed())
        return {};
    return folder.isDirectory() ? folder : juce::File();
}

// The member pointers let one body serve both kinds of render, each with its own thread, state,
// file list and error text.
template <typename Thread>
void ExportSequenceModel::startRender (std::unique_ptr<Thread> ExportSequenceModel::*thread, data::DataValue& state,
                                       juce::StringArray ExportSequenceModel::*files, juce::String ExportSequenceModel::*error,
                                       std::unique_ptr<Thread> render, const void* sender)
{
    this->*error = {};
    auto* started = render.get();
    this->*thread = std::move (render);
    // Set before the thread starts, since the callback takes any state other than rendering as a
    // sign that the files are no longer wanted.
    state.setValue (int (rendering), sender);

    started->start ([this, alive = lifetimeGuard.getWeakPtr(), thread, &state, files, error] (juce::Result result, const juce::StringArray& written)
                    {
                        // The model may be gone by now. The state is captured by reference and
                        // belongs to the model too, so nothing may be touched before this test.
                        if (alive.expired())
                            return;

                        // Called from the thread's own timer, which touches nothing after we return.
                        std::unique_ptr<RenderThreadBase> ended (std::move (this->*thread));

                        // Files made with settings changed meanwhile would not be what the dialog shows.
                        const auto stillWanted = readEnum (state.getValue(), 3) == rendering;
                        // A failure is recorded even if the state was changed during the render.
                        // Only a success depends on whether the files are still wanted.
                        if (result.failed())
                        {
                            this->*files = {};
                            this->*error = result.getErrorMessage();
                            state.setValue (int (notRendered), nullptr);
                        }
                        else if (stillWanted)
                        {
                            this->*files = written;
                            state.setValue (int (finished), nullptr);
                        }
                        else
                        {
                            // The state already holds what was set during the render, so it is
                            // left alone and only the file list is emptied.
                            this->*files = {};
                        }

                        // The thread member was emptied at the start of the callback, so a new
                        // render can begin. The object itself must live on until here, because
                        // this callback runs from its timer.
                        RenderThreadBase::release (std::move (ended));
                    });
}

void ExportSequenceModel::startMidiRender (const SequenceClip& clip, std::unique_ptr<midi_drum_translation::Translator_Base> translator,
                                           const juce::String& fileNameTemplate, const void* sender)
{
    // Both tests are needed: the state can be changed while a render is still running, and then
    // only the stored thread shows that it has not ended.
    if (midiRenderThread != nullptr || getMidiRenderState() != notRendered)
        return;

    const auto folder = prepareExportFolder();
    if (folder == juce::File())
        return;

    export_::MidiRenderSettings settings;
    settings.stems = getMidiChannelsTarget() == stems ? 1 : 0;
    settings.includeShuffle = static_cast<bool> (midiRenderShuffle.getValue());
    settings.translator = std::move (translator);
    settings.fileNameTemplate = fileNameTemplate;

    auto render = std::make_unique<export_::MidiRenderThread> (
        clip, folder.getFullPathName(), getSkippedChannels (clip, channelsToRender.getValue().toString()), std::move (settings));
    startRender (&ExportSequenceModel::midiRenderThread, midiRenderState, &ExportSequenceModel::renderedMidiFiles,
                 &ExportSequenceModel::midiRenderError, std::move (render), sender);
}

void ExportSequenceModel::startAudioRender (const DrumKit& kit, const SequenceClip& clip, audio::SampleBufferLoader* loader,
                                            const juce::String& fileNameTemplate, const void* sender)
{
    // The same double guard as for MIDI, on the audio thread and state, so one render of each kind
    // can run at the same time.
    if (audioRenderThread != nullptr || getAudioRenderState() != notRendered)
        return;

    const auto folder = prepareExportFolder();
    if (folder == juce::File())
        return;

    export_::AudioRenderSettings settings;
    settings.normalize = static_cast<bool> (audioNormalize.getValue());
    settings.renderLeadIn = static_cast<bool> (audioRenderLeadIn.getValue());
    settings.renderLoop = static_cast<bool> (audioRenderLoop.getValue());
    settings.renderTail = static_cast<bool> (audioRenderTail.getValue());
    settings.stems = getAudioChannelsTarget() == stems;
    settings.bitsPerSample = 16;

    std::unique_ptr<audio::SampleBufferLoader> loaderCopy;
    if (loader != nullptr)
    {
        loaderCopy = loader->clone();
        // Without a loader, or while it reports no positive rate, the default rate of the settings
        // stays in force.
        if (loader->getSampleRate() > 0.0)
            settings.sampleRate = loader->getSampleRate();
    }

    // The audio render leaves out channel positions, as the MIDI one does: a pad's bit would
    // drop the wrong channel wherever a channel plays another position's pad.
    auto render = std::make_unique<export_::AudioRenderThread> (kit, clip, folder.getFullPathName(), fileNameTemplate, settings,
                                                                std::move (loaderCopy),
                                                                getSkippedChannels (clip, channelsToRender.getValue().toString()));
    startRender (&ExportSequenceModel::audioRenderThread, audioRenderState, &ExportSequenceModel::renderedAudioFiles,
                 &ExportSequenceModel::audioRenderError, std::move (render), sender);
}
} // namespace model
