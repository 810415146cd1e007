#include "FuzzEnvironment.h"
#include "FuzzTargets.h"

#include "audio/AudioFileReader.h"

namespace quarn_fuzz
{
// A sample file dropped on a pad (read from its file), or a pack entry a kit plays (read
// from memory): any format, decoded into the engine's buffer at a host's rate.
int padAudio (const std::uint8_t* data, std::size_t size)
{
    const auto neverExit = [] { return false; };
    audio::readAudioStream (std::make_unique<juce::MemoryInputStream> (data, size, false), "fuzz", 48000.0, neverExit);
    const auto file = Environment::get().writeScratchFile ("dropped.wav", data, size);
    audio::readAudioFile (file, "fuzz", 44100.0, neverExit);
    return 0;
}
} // namespace quarn_fuzz
