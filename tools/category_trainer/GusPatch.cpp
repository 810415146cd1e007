/*
 * Decodes the first wave of a patch into a single float channel. The whole file is read under a
 * size limit, the header fields are taken from fixed positions and checked against the bytes
 * present, and each output frame is then converted from its 8 or 16 bit form. The audio and rate
 * are written only once the checks have passed, so an error text leaves both as they were.
 */
#include "GusPatch.h"

#include "data/InputGuard.h"

namespace category_trainer
{
namespace
{
constexpr data::InputLimits patchLimits { size_t (32) << 20, 1, 1 };
constexpr size_t waveHeaderStart = 239;  // file, instrument and layer headers
constexpr size_t waveHeaderSize = 96;
constexpr juce::uint8 sixteenBit = 1;
constexpr juce::uint8 unsignedData = 2;
constexpr juce::uint8 looping = 4;

juce::uint32 readUInt32 (const juce::uint8* bytes) { return juce::ByteOrder::littleEndianInt (bytes); }
juce::uint16 readUInt16 (const juce::uint8* bytes) { return juce::ByteOrder::littleEndianShort (bytes); }
} // namespace

juce::String readGusPatch (const juce::File& file, double minimumSeconds, juce::AudioBuffer<float>& audio, double& sampleRate)
{
    juce::MemoryBlock bytes;
    juce::String error;
    if (! data::InputGuard::readFile (file, patchLimits, bytes, error))
        return error;

    const auto* data = static_cast<const juce::uint8*> (bytes.getData());
    if (bytes.getSize() < waveHeaderStart + waveHeaderSize || ! juce::String (reinterpret_cast<const char*> (data), 8).startsWith ("GF1PATCH"))
        return "Not a GUS patch";

    const auto* wave = data + waveHeaderStart;
    const auto dataLength = (size_t) readUInt32 (wave + 8);
    const auto loopStart = (size_t) readUInt32 (wave + 12);
    const auto loopEnd = (size_t) readUInt32 (wave + 16);
    const auto rate = readUInt16 (wave + 20);
    const auto modes = wave[55];
    const auto* samples = wave + waveHeaderSize;
    // Cannot wrap below zero, because the size test above has passed.
    const auto available = bytes.getSize() - waveHeaderStart - waveHeaderSize;

    if (rate == 0 || dataLength == 0 || dataLength > available)
        return "Damaged GUS patch";

    const auto bytesPerSample = (modes & sixteenBit) != 0 ? 2u : 1u;
    const auto count = (int) (dataLength / bytesPerSample);
    const auto unsignedOffset = (modes & unsignedData) != 0;

    auto sampleAt = [&] (size_t index)
    {
        if (bytesPerSample == 2)
        {
            const auto raw = readUInt16 (samples + 2 * index);
            // Unsigned 0, 32768 and 65535 become -1, 0 and just under 1; signed data needs only
            // the cast and the division.
            return unsignedOffset ? ((float) raw - 32768.0f) / 32768.0f : (float) (juce::int16) raw / 32768.0f;
        }
        const auto raw = samples[index];
        return unsignedOffset ? ((float) raw - 128.0f) / 128.0f : (float) (juce::int8) raw / 128.0f;
    };

    const auto firstLoop = loopStart / bytesPerSample;
    const auto endLoop = std::min (loopEnd / bytesPerSample, (size_t) count);
    // At least two frames are required, which also keeps the modulo below from dividing by zero.
    const auto canLoop = (modes & looping) != 0 && endLoop > firstLoop + 1;
    const auto wanted = (int) (minimumSeconds * rate);
    const auto total = canLoop ? std::max (count, wanted) : count;

    audio.setSize (1, total);
    for (int i = 0; i < total; ++i)
    {
        auto index = (size_t) i;
        // With a loop from 100 to 300, frame 300 reads 100 again and frame 450 reads 100 + 350 %
        // 200 = 250.
        if (index >= endLoop && canLoop)
            index = firstLoop + (index - firstLoop) % (endLoop - firstLoop);
        audio.setSample (0, i, sampleAt (index));
    }

    sampleRate = rate;
    return {};
}
} // namespace category_trainer
