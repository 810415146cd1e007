/*
 * Renders copies of a kit and a clip into WAV files, as one mixdown or as one stem per pad. The
 * render method validates first, then strips the skipped channels, hands the clip to a local
 * player and neutralises mute and solo before it picks one of the two paths. Both paths read the
 * clip back from that player to find the pads to render. Stems come from soloing one pad after
 * another on the copied kit, so the solo states are shared between the steps and must be reset
 * after each file.
 */
#include "AudioRenderThread.h"

#include "ExportFiles.h"
#include "ModelCopies.h"
#include "OfflineSequenceRenderer.h"
#include "audio/SampleBufferLoader.h"
#include "model/ClipPlayer.h"
#include "model/DrumKit.h"
#include "model/ExportPathConfigModel.h"
#include "model/Sample.h"
#include "model/SequenceClip.h"

namespace export_
{
namespace
{
constexpr const char* allChannelsMuted = "All sequence channels are muted. Nothing to export.";

// The index counts within the given list, and a negative one clears solo everywhere. With three
// pads and index 1, pads 0 and 2 are silenced and pad 1 is soloed.
void setSoloStates (const std::vector<model::Sample*>& pads, int soloedPad)
{
    for (int pad = 0; pad < static_cast<int> (pads.size()); ++pad)
    {
        const auto state =
            soloedPad < 0 ? model::Sample::notSoloed : (pad == soloedPad ? model::Sample::soloed : model::Sample::silencedBySolo);
        pads[static_cast<size_t> (pad)]->soloState.setValue (state, nullptr);
    }
}

void deleteAll (juce::StringArray& files)
{
    for (const auto& path : files)
        juce::File (path).deleteFile();

    files.clear();
}
} // namespace

AudioRenderThread::AudioRenderThread (const model::DrumKit& sourceKit, const model::SequenceClip& sourceClip,
                                      const juce::String& folder, const juce::String& pathTemplate,
                                      const AudioRenderSettings& renderSettings,
                                      std::unique_ptr<audio::SampleBufferLoader> sampleLoader,
                                      const std::vector<std::uint64_t>& skipped)
    : RenderThreadBase ("Audio render"),
      kit (export_::copyDrumKit (sourceKit)),
      clip (export_::copyClip (sourceClip)),
      targetFolder (folder),
      fileNameTemplate (pathTemplate),
      skippedChannels (skipped),
      loader (std::move (sampleLoader)),
      settings (renderSettings)
{
    // The source clip is at hand only during construction, as no reference to it is kept, so the
    // tempo has to be brought into the copy here and not in render.
    if (clip != nullptr)
        export_::applyEffectiveTempo (sourceClip, *clip);
}

AudioRenderThread::~AudioRenderThread()
{
    // The render must end before the copies and the loader it uses go.
    signalThreadShouldExit();
    // No time limit is set. The wait relies on the render polling threadShouldExit, which
    // makeRenderer passes on to the renderer. It has to happen in this destructor because the
    // members are destroyed before the base class destructor runs.
    waitForThreadToExit (-1);
}

// The checks come before the target folder is created, so an invalid request leaves nothing on
// disk. The clip member is given up halfway through. Later steps must reach the clip through the
// player.
juce::Result AudioRenderThread::render (juce::StringArray& filesWritten)
{
    if (kit == nullptr || clip == nullptr)
        return juce::Result::fail ("Loop data is not valid.");

    if (const auto timing = export_::checkTiming (*clip); timing.failed())
        return timing;

    if (! settings.renderLeadIn && ! settings.renderLoop && ! settings.renderTail)
        return juce::Result::fail ("Nothing to render: the lead-in, the loop and the tail are all switched off.");

    if (const auto prepared = export_::prepareTargetFolder (targetFolder); prepared.failed())
        return prepared;

    model::ClipPlayer player;
    const auto name = export_::sequenceFileName (*clip, fallbackName);
    // File name and player get the same tempo, rounded to float precision: 120.1 becomes about
    // 120.0999985 for both.
    const auto bpm = static_cast<float> (static_cast<double> (clip->bpmOriginal.getValue()));
    const auto tempo = export_::tempoText (bpm);
    player.bpm.setValue (static_cast<double> (bpm), nullptr);

    // Must run before the next line, because it works on the clip member that is moved away there.
    leaveOutSkippedChannels();
    player.addChildGroup (std::move (clip), nullptr);

    const auto pads = kit->getChildrenOfType<model::Sample>();

    if (pads.empty())
        return juce::Result::fail ("No samples to render.");

    // The live kit's mute and solo must not decide what the export holds.
    for (auto* pad : pads)
        pad->mute.setValue (false, nullptr);

    // Starts from a kit without solo, which the mixdown needs to hear every pad and the stems
    // restore after each file.
    setSoloStates (pads, -1);

    const juce::File folder (targetFolder);

    return settings.stems ? renderStems (player, folder, name, tempo, filesWritten)
                          : renderMixdown (player, folder, name, tempo, filesWritten);
}

// Only the notes go, not the channels. Positions therefore stay the same, and getPadsToRender can
// compare them with the same skipped list afterwards. Positions beyond the last channel are
// ignored: with four channels, a list of 1 and 9 empties channel 1 only.
void AudioRenderThread::leaveOutSkippedChannels()
{
    const auto channels = clip->getChannels();

    for (const auto position : skippedChannels)
        if (position < channels.size())
            for (auto* note : channels[static_cast<size_t> (position)]->getNotes())
                channels[static_cast<size_t> (position)]->removeGivenChildGroup (note, nullptr);
}

// Looks at the targets of the channels, not at their notes, so a selected channel without notes
// still adds its pad. The set merges channels that share a pad: with 16 pads, targets 3, 3, -1 and
// 20 give just pad 3.
std::set<int> AudioRenderThread::getPadsToRender (const model::SequenceClip& playedClip) const
{
    const auto numPads = std::min (kit->getActiveLayout().padCount,
                                   static_cast<std::int32_t> (kit->getChildrenOfType<model::Sample>().size()));
    const auto channels = playedClip.getChannels();
    std::set<int> pads;

    for (size_t position = 0; position < channels.size(); ++position)
    {
        if (std::find (skippedChannels.begin(), skippedChannels.end(), position) != skippedChannels.end())
            continue;

        // Accepts 0 up to numPads - 1. As numPads never exceeds the number of samples,
        // renderStemFiles can use the results as indices without another check.
        if (const auto target = static_cast<int> (channels[position]->target.getValue()); juce::isPositiveAndBelow (target, numPads))
            pads.insert (target);
    }

    return pads;
}

// The callback captures this object and the loader stays owned by it, so a renderer must not
// outlive the thread object. Both callers keep theirs local.
std::unique_ptr<OfflineSequenceRenderer> AudioRenderThread::makeRenderer (model::ClipPlayer& player)
{
    return std::make_unique<OfflineSequenceRenderer> (*kit, player, settings, loader.get(), [this] { return threadShouldExit(); });
}

juce::Result AudioRenderThread::renderMixdown (model::ClipPlayer& player, const juce::File& folder, const juce::String& name,
                                               const juce::String& tempo, juce::StringArray& filesWritten)
{
    const auto* playedClip = player.getChildOfType<model::SequenceClip>();

    if (playedClip == nullptr)
        return juce::Result::fail ("Internal error: Invalid Sequence");

    if (getPadsToRender (*playedClip).empty())
        return juce::Result::fail (allChannelsMuted);

    // A mixdown belongs to no single pad, so it passes an empty category and -1 where a stem
    // passes its pad's category and number.
    const auto expanded = model::ExportPathConfigModel::expandTemplate (fileNameTemplate, ".wav", name, tempo, {}, -1);
    const auto file = export_::fileInFolder (folder, expanded).getNonexistentSibling (true);

    const auto renderer = makeRenderer (player);

    // Catches a cancellation that arrived while the renderer was being built, before any file is
    // written.
    if (threadShouldExit())
        return juce::Result::fail (cancelledMessage);

    if (const auto rendered = renderer->renderToFile (file); rendered.failed())
        return rendered;

    filesWritten.add (file.getFullPathName());
    return juce::Result::ok();
}

juce::Result AudioRenderThread::renderStems (model::ClipPlayer& player, const juce::File& folder, const juce::String& name,
                                             const juce::String& tempo, juce::StringArray& filesWritten)
{
    const auto* playedClip = player.getChildOfType<model::SequenceClip>();

    if (playedClip == nullptr)
        return juce::Result::fail ("Internal error: Invalid Sequence");

    const auto padsToRender = getPadsToRender (*playedClip);

    if (padsToRender.empty())
        return juce::Result::fail (allChannelsMuted);

    // A second export of a sequence called Beat goes to Beat_Stems_(2) while Beat_Stems exists, so
    // earlier stems are not mixed with new ones.
    const auto stemsFolder = export_::freeFolderName (folder, name + export_::stemsFolderSuffix);

    if (stemsFolder.createDirectory().failed())
        return juce::Result::fail ("Could not create target folder: " + stemsFolder.getFullPathName());

    auto result = juce::Result::ok();
    {
        // The extra scope destroys the renderer before the cleanup below deletes files.
        const auto renderer = makeRenderer (player);
        result = renderStemFiles (*renderer, padsToRender, stemsFolder, name, tempo, filesWritten);
    }

    // Success without files means that each pad was passed over for lack of a sample path. Turning
    // it into a failure also gets the new, empty folder removed.
    if (result.wasOk() && filesWritten.isEmpty())
        result = juce::Result::fail ("None of the selected channels plays a pad that holds a sample. Nothing to export.");

    // A failed render leaves no half-filled stems folder behind.
    if (result.failed())
    {
        deleteAll (filesWritten);
        // A directory is deleted this way only when it is empty, so the files in the list have to
        // go first.
        stemsFolder.deleteFile();
    }

    return result;
}

// One renderer serves all stems, and only the solo states change between files. On cancellation or
// failure the finished stems stay in filesWritten, from which renderStems deletes them.
juce::Result AudioRenderThread::renderStemFiles (OfflineSequenceRenderer& renderer, const std::set<int>& padsToRender,
                                                 const juce::File& stemsFolder, const juce::String& name,
                                                 const juce::String& tempo, juce::StringArray& filesWritten)
{
    const auto pads = kit->getChildrenOfType<model::Sample>();

    for (const auto padIndex : padsToRender)
    {
        if (threadShouldExit())
            return juce::Result::fail (cancelledMessage);

        const auto* pad = pads[static_cast<size_t> (padIndex)];

        if (pad->samplePath.getValue().toString().isEmpty())
            continue;

        setSoloStates (pads, padIndex);

        const auto expanded = model::ExportPathConfigModel::expandTemplate (fileNameTemplate, ".wav", name, tempo,
                                                                            pad->sampleCategory.getValue().toString(),
                                                                            padIndex + 1);
        // A template without a distinct tag per pad must not let stems overwrite each other.
        const auto file = export_::fileInFolder (stemsFolder, expanded).getNonexistentSibling (true);
        const auto rendered = renderer.renderToFile (file);
        // Reset before the result is examined, so the pads are left without solo on the failure
        // path too.
        setSoloStates (pads, -1);

        if (rendered.failed())
            return rendered;

        filesWritten.add (file.getFullPathName());
    }

    return juce::Result::ok();
}
} // namespace export_
