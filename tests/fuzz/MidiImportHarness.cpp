#include "FuzzEnvironment.h"
#include "FuzzTargets.h"

namespace quarn_fuzz
{
// A dropped MIDI file, imported into a new clip and played.
int midiImport (const std::uint8_t* data, std::size_t size)
{
    auto& environment = Environment::get();
    auto clip = std::make_unique<model::SequenceClip>();
    juce::MemoryInputStream input (data, size, false);
    juce::String message;
    clip->importMidiFile (message, input, nullptr, -1);
    if (message.isEmpty())
        environment.playClip (std::move (clip));
    return 0;
}
} // namespace quarn_fuzz
