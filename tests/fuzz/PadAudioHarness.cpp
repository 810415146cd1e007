#include "FuzzTargets.h"

#include "audio/AudioFileReader.h"

namespace quarn_fuzz
{
// A sample file dropped on a pad, or a pack entry a kit plays: any format, decoded into the
// engine's buffer at a host's rate.
int padAudio (const std::uint8_t* data, std::size_t size)
{
    audio::readAudioStream (std::make_unique<juce::MemoryInputStream> (data, size, false), "fuzz", 48000.0, [] { return false; });
    return 0;
}
} // namespace quarn_fuzz
