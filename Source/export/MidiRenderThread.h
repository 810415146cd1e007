#pragma once

#include "RenderSettings.h"
#include "RenderThreadBase.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <cstdint>
#include <memory>
#include <vector>

namespace model
{
class SequenceClip;
}

namespace export_
{
/** Writes the sequence as standard MIDI files: one mixdown file, or one file per selected
    channel in a "_Stems" folder. Works on its own copy of the clip, made on construction. */
class MidiRenderThread final : public model::ExportSequenceModel::RenderThreadBase
{
public:
    static constexpr const char* fallbackName = "QuarnSequence";

    /** Message thread. skippedChannels holds positions among the clip's channels. */
    MidiRenderThread (const model::SequenceClip& clip, const juce::String& targetFolder,
                      const std::vector<std::uint64_t>& skippedChannels, MidiRenderSettings settings);
    ~MidiRenderThread() override;

protected:
    juce::Result render (juce::StringArray& filesWritten) override;

private:
    juce::Result renderMixdown (const juce::File& folder, const juce::String& name, const juce::String& tempo,
                                juce::StringArray& filesWritten);
    juce::Result renderStems (const juce::File& folder, const juce::String& name, const juce::String& tempo,
                              juce::StringArray& filesWritten);
    juce::Result writeMidiFile (const juce::File& file, const juce::String& trackName,
                                const std::vector<int>& channelsToLeaveOut);
    void mapNotes (juce::MidiFile& file) const;

    std::unique_ptr<model::SequenceClip> clip;
    juce::String targetFolder;
    std::vector<std::uint64_t> skippedChannels;
    MidiRenderSettings settings;
};
} // namespace export_
