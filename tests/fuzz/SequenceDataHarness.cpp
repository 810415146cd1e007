#include "FuzzEnvironment.h"
#include "FuzzTargets.h"

#include "model/SequenceData.h"

namespace quarn_fuzz
{
// A ".qnd" file or "sequence.model" pack entry (XML or the binary tree form), exported as a
// MIDI file with and without groove, then played.
int sequenceData (const std::uint8_t* data, std::size_t size)
{
    auto& environment = Environment::get();
    std::unique_ptr<model::SequenceClip> clip;
    if (model::readSequenceDataFromBytes (juce::MemoryBlock (data, size), "Fuzz", clip).isEmpty() && clip != nullptr)
    {
        for (const auto groove : { false, true })
        {
            juce::String message;
            juce::MemoryOutputStream midi;
            clip->exportMidiFile (message, midi, "Fuzz", groove, {});
        }
        environment.playClip (std::move (clip));
    }
    return 0;
}
} // namespace quarn_fuzz
