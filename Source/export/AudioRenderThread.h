#pragma once

#include "RenderSettings.h"
#include "RenderThreadBase.h"

#include <cstdint>
#include <memory>
#include <set>
#include <vector>

namespace audio
{
class SampleBufferLoader;
}

namespace model
{
class ClipPlayer;
class DrumKit;
class SequenceClip;
} // namespace model

namespace export_
{
class OfflineSequenceRenderer;

/** Renders the sequence with the drum kit into WAV files: one mixdown file, or one file per
    pad the selected channels play, in a "_Stems" folder. Works on its own copies of the kit
    and the clip, made on construction, so the live kit's mute and solo never carry over. */
class AudioRenderThread final : public model::ExportSequenceModel::RenderThreadBase
{
public:
    static constexpr const char* fallbackName = "QuarnLoop";

    /** Message thread. The loader (may be null) is a clone of the plug-in's, with the audio
        already loaded; skippedChannels holds positions among the clip's channels. */
    AudioRenderThread (const model::DrumKit& kit, const model::SequenceClip& clip, const juce::String& targetFolder,
                       const juce::String& fileNameTemplate, const AudioRenderSettings& settings,
                       std::unique_ptr<audio::SampleBufferLoader> loader, const std::vector<std::uint64_t>& skippedChannels);
    ~AudioRenderThread() override;

protected:
    juce::Result render (juce::StringArray& filesWritten) override;

private:
    /** Removes the notes of the channels left out, so that neither the mixdown nor the stem
        of a pad they share with a selected channel plays them. */
    void leaveOutSkippedChannels();
    /** The pads the selected channels play, in ascending order. */
    std::set<int> getPadsToRender (const model::SequenceClip& playedClip) const;
    juce::Result renderMixdown (model::ClipPlayer& player, const juce::File& folder, const juce::String& name,
                                const juce::String& tempo, juce::StringArray& filesWritten);
    juce::Result renderStems (model::ClipPlayer& player, const juce::File& folder, const juce::String& name,
                              const juce::String& tempo, juce::StringArray& filesWritten);
    juce::Result renderStemFiles (OfflineSequenceRenderer& renderer, const std::set<int>& pads, const juce::File& stemsFolder,
                                  const juce::String& name, const juce::String& tempo, juce::StringArray& filesWritten);
    std::unique_ptr<OfflineSequenceRenderer> makeRenderer (model::ClipPlayer& player);

    std::unique_ptr<model::DrumKit> kit;
    std::unique_ptr<model::SequenceClip> clip;
    juce::String targetFolder;
    juce::String fileNameTemplate;
    std::vector<std::uint64_t> skippedChannels;
    std::unique_ptr<audio::SampleBufferLoader> loader;
    AudioRenderSettings settings;
};
} // namespace export_
