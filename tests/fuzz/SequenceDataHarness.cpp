#include "FuzzEnvironment.h"
#include "FuzzTargets.h"

#include "model/SequenceData.h"

namespace quarn_fuzz
{
// A ".qnd" file or "sequence.model" pack entry (XML or the binary tree form), exported as a
// MIDI file with and without groove, then played; and as the content build reads it, which
// must make the node the model objects make.
int sequenceData (const std::uint8_t* data, std::size_t size)
{
    auto& environment = Environment::get();
    Environment::expectSameContentNode (environment.writeScratchFile ("Fuzz.qnd", data, size));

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
