/*
 * Builds small WAV, AIFF, FLAC and Ogg files in memory whose headers claim whatever the caller
 * asks, impossible values included. WAV and AIFF are written field by field, while FLAC and Ogg
 * start as ordinary output of encode() and have header bytes overwritten afterwards.
 * absurdHeaders() runs these builders with extreme values and returns each result with a name and
 * a file extension. An encoder whose output lacks the expected header is reported as a failure of
 * the running test, and its bytes are returned unpatched.
 */
#include "CraftedAudioFiles.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

namespace quarn_test::crafted_audio
{
namespace
{
// Writes exactly four characters without a terminator, so shorter ids need their padding spelled
// out, as in "cue ".
void writeId (juce::MemoryOutputStream& out, const char* id) { out.write (id, 4); }

/** The 80-bit extended float AIFF stores its rate in, big-endian. */
void writeExtended (juce::MemoryOutputStream& out, double value)
{
    // Written this way round so that NaN is caught along with zero and negatives, none of which
    // has a usable logarithm.
    if (! (value > 0.0))
    {
        out.writeRepeatedByte (0, 10);
        return;
    }
    // The mantissa keeps its leading one explicitly in bit 63, and the exponent is biased by
    // 16383. For 44100 the exponent is 15, stored as 16398, and the mantissa is 44100 shifted left
    // by 48.
    const auto exponent = (int) std::floor (std::log2 (value));
    const auto mantissa = (juce::uint64) std::ldexp (value, 63 - exponent);
    out.writeShortBigEndian ((short) (16383 + exponent));
    out.writeInt64BigEndian ((juce::int64) mantissa);
}

// Encodes a tenth of a second at 44.1 kHz, 4410 frames of sine. Each channel has its own
// frequency, so stereo content is not two equal channels.
juce::MemoryBlock encode (juce::AudioFormat& format, double sampleRate, int bits, int channels = 1)
{
    juce::MemoryBlock bytes;
    juce::AudioBuffer<float> audio (channels, 4410);
    for (int channel = 0; channel < channels; ++channel)
        for (int i = 0; i < audio.getNumSamples(); ++i)
            audio.setSample (channel, i, 0.5f * (float) std::sin (i * 0.1 * (channel + 1)));

    std::unique_ptr<juce::AudioFormatWriter> writer (
        format.createWriterFor (new juce::MemoryOutputStream (bytes, false), sampleRate, (unsigned int) channels, bits, {}, 0));
    EXPECT_NE (writer, nullptr);
    if (writer != nullptr)
        writer->writeFromAudioSampleBuffer (audio, 0, audio.getNumSamples());
    // The writer owns the stream and finishes the file when destroyed. That has to happen before
    // bytes is returned, or the result could miss its last data or final header.
    writer.reset();
    return bytes;
}

// The CRC-32 of an Ogg page: most significant bit first, starting from zero and with no final
// inversion, so the common reflected CRC-32 gives other values.
juce::uint32 oggChecksum (const juce::uint8* data, size_t size)
{
    juce::uint32 crc = 0;
    for (size_t i = 0; i < size; ++i)
    {
        crc ^= (juce::uint32) data[i] << 24;
        for (int bit = 0; bit < 8; ++bit)
            crc = (crc & 0x80000000u) != 0 ? (crc << 1) ^ 0x04c11db7u : crc << 1;
    }
    return crc;
}
} // namespace

// The declared size replaces only the one in the data chunk, with zero meaning the true size. The
// RIFF size and the bytes written follow the real frame count.
juce::MemoryBlock wav (double sampleRate, int channels, int bitsPerSample, int frames, juce::uint32 declaredDataBytes)
{
    const auto frameBytes = channels * bitsPerSample / 8;
    const auto dataBytes = (juce::uint32) (frames * frameBytes);
    juce::MemoryOutputStream out;
    writeId (out, "RIFF");
    out.writeInt ((int) (4 + 8 + 16 + 8 + dataBytes));
    writeId (out, "WAVE");
    writeId (out, "fmt ");
    out.writeInt (16);
    // Format 3 is IEEE float and 1 is integer PCM, so 32 bits here always means float.
    out.writeShort (bitsPerSample == 32 ? 3 : 1);
    out.writeShort ((short) channels);
    out.writeInt ((int) sampleRate);
    // Multiplied in 64 bits and then cut to the field's 32: 2 GHz at 4 bytes a frame is
    // 8000000000, stored as 3705032704.
    out.writeInt ((int) (juce::uint32) ((juce::int64) sampleRate * frameBytes));
    out.writeShort ((short) frameBytes);
    out.writeShort ((short) bitsPerSample);
    writeId (out, "data");
    out.writeInt ((int) (declaredDataBytes != 0 ? declaredDataBytes : dataBytes));
    for (juce::uint32 i = 0; i < dataBytes; ++i)
        out.writeByte ((char) (i * 7));
    return out.getMemoryBlock();
}

juce::MemoryBlock aiff (const AiffHeader& header)
{
    const auto frameBytes = (juce::int64) header.channels * header.bitsPerSample / 8;
    // Lets the claimed and the stored length differ: frames of -5 with storedFrames of 4 declares
    // a negative length but still writes four frames of sound. A negative storedFrames means as
    // many as claimed.
    const auto stored = header.storedFrames >= 0 ? header.storedFrames : header.frames;
    // Negative bits or frames can make the product negative; the sound chunk is then written
    // empty.
    const auto dataBytes = std::max<juce::int64> (0, stored * frameBytes);

    juce::MemoryOutputStream chunks;
    writeId (chunks, "COMM");
    // 2 bytes of channels, 4 of frames, 2 of bits and 10 of rate.
    chunks.writeIntBigEndian (18);
    chunks.writeShortBigEndian ((short) header.channels);
    chunks.writeIntBigEndian (header.frames);
    chunks.writeShortBigEndian ((short) header.bitsPerSample);
    writeExtended (chunks, header.sampleRate);

    for (size_t i = 0; i < header.extraChunks.size(); ++i)
    {
        const auto& [id, body] = header.extraChunks[i];
        writeId (chunks, id.toRawUTF8());
        const auto isLast = i + 1 == header.extraChunks.size();
        // Only the last extra chunk can lie about its size; the earlier ones stay true so that a
        // reader gets as far as the last.
        chunks.writeIntBigEndian ((int) (isLast && header.lastExtraChunkClaim >= 0 ? header.lastExtraChunkClaim
                                                                                    : (juce::int64) body.getSize()));
        chunks.write (body.getData(), body.getSize());
        // Chunks start on even offsets, and the padding byte is not counted in the chunk's size.
        if ((body.getSize() & 1) != 0)
            chunks.writeByte (0);
    }

    if (header.withSoundChunk)
    {
        writeId (chunks, "SSND");
        // The 8 covers the offset and block size fields, both zero, that precede the samples.
        chunks.writeIntBigEndian ((int) (8 + dataBytes));
        chunks.writeIntBigEndian (0);
        chunks.writeIntBigEndian (0);
        for (juce::int64 i = 0; i < dataBytes; ++i)
            chunks.writeByte ((char) (i * 5));
    }

    juce::MemoryOutputStream out;
    writeId (out, "FORM");
    out.writeIntBigEndian ((int) (4 + chunks.getDataSize()));
    writeId (out, "AIFF");
    out << chunks.getMemoryBlock();
    return out.getMemoryBlock();
}

// The field holds 20 bits, so rates above 1048575 lose their upper bits. 1000000 is 0xf4240 and is
// stored as f4, 24 and a high nibble of 0.
juce::MemoryBlock flacClaiming (int sampleRate)
{
    juce::FlacAudioFormat flac;
    auto bytes = encode (flac, 44100.0, 16);
    // "fLaC", the block header, then the stream info: the rate is the 20 bits from byte 10 on.
    auto* info = static_cast<juce::uint8*> (bytes.getData()) + 8;
    if (bytes.getSize() < 8 + 18 || std::memcmp (bytes.getData(), "fLaC", 4) != 0)
    {
        ADD_FAILURE() << "the FLAC encoder wrote no stream info";
        return bytes;
    }
    const auto rate = (juce::uint32) sampleRate & 0xfffffu;
    info[10] = (juce::uint8) (rate >> 12);
    info[11] = (juce::uint8) (rate >> 4);
    // The low nibble belongs to the channel count and the sample size, which must survive here so
    // that only the rate is false.
    info[12] = (juce::uint8) (((rate & 0xfu) << 4) | (info[12] & 0x0fu));
    return bytes;
}

// Overwrites the stream info of a 44.1 kHz, 16-bit stereo file while its frames keep their own
// headers, so the two contradict each other wherever an argument differs from those values. The
// masks limit channels to 1 to 8 and bits to 1 to 32.
juce::MemoryBlock flacDisagreeing (int channels, int sampleRate, juce::uint64 totalSamples, int bitsPerSample)
{
    juce::FlacAudioFormat flac;
    auto bytes = encode (flac, 44100.0, 16, 2);
    auto* info = static_cast<juce::uint8*> (bytes.getData()) + 8;
    if (bytes.getSize() < 8 + 18 || std::memcmp (bytes.getData(), "fLaC", 4) != 0)
    {
        ADD_FAILURE() << "the FLAC encoder wrote no stream info";
        return bytes;
    }
    // From byte 10 of the stream info: 20 bits of rate, 3 of channels less one, 5 of bits per
    // sample less one, 36 of total samples.
    const auto rate = (juce::uint32) sampleRate & 0xfffffu;
    const auto channelBits = (juce::uint32) (channels - 1) & 7u;
    const auto sampleBits = (juce::uint32) (bitsPerSample - 1) & 31u;
    info[10] = (juce::uint8) (rate >> 12);
    info[11] = (juce::uint8) (rate >> 4);
    // The sample size straddles two bytes. For 44100 Hz, 2 channels and 24 bits, the stored values
    // are 1 and 23, giving 0x43 here and, with a small total, 0x70 in the next byte.
    info[12] = (juce::uint8) (((rate & 0xfu) << 4) | (channelBits << 1) | (sampleBits >> 4));
    info[13] = (juce::uint8) (((sampleBits & 0xfu) << 4) | (juce::uint32) ((totalSamples >> 32) & 0xfu));
    for (int i = 0; i < 4; ++i)
        info[14 + i] = (juce::uint8) (totalSamples >> (8 * (3 - i)));
    return bytes;
}

// Puts the given chunk last, so a claim larger than the body points past the end of the file. The
// outer RIFF size counts the bytes really present, not the claim.
juce::MemoryBlock wavWithChunk (const char* id, juce::uint32 claimedBytes, const juce::MemoryBlock& body, bool withAudio)
{
    juce::MemoryOutputStream chunks;
    if (withAudio)
    {
        // The format and data chunks of a short stereo file, without its RIFF header.
        const auto plain = wav (44100.0, 2, 16, 441);
        chunks.write (static_cast<const char*> (plain.getData()) + 12, plain.getSize() - 12);
    }
    writeId (chunks, id);
    chunks.writeInt ((int) claimedBytes);
    chunks << body;

    juce::MemoryOutputStream out;
    writeId (out, "RIFF");
    out.writeInt ((int) (4 + chunks.getDataSize()));
    writeId (out, "WAVE");
    out << chunks.getMemoryBlock();
    return out.getMemoryBlock();
}

juce::MemoryBlock oggClaiming (int sampleRate)
{
    juce::OggVorbisAudioFormat ogg;
    auto bytes = encode (ogg, 44100.0, 16);
    auto* page = static_cast<juce::uint8*> (bytes.getData());
    if (bytes.getSize() < 28 || std::memcmp (page, "OggS", 4) != 0)
    {
        ADD_FAILURE() << "the Ogg encoder wrote no first page";
        return bytes;
    }

    // A page is a 27-byte header, a table of segment lengths and the segments themselves. Byte 26
    // gives the number of table entries, and their sum is the length of the body.
    const auto numSegments = (size_t) page[26];
    size_t pageSize = 27 + numSegments;
    for (size_t i = 0; i < numSegments; ++i)
        pageSize += page[27 + i];

    auto* identification = page + 27 + numSegments;
    if (pageSize > bytes.getSize() || std::memcmp (identification, "\x01vorbis", 7) != 0)
    {
        ADD_FAILURE() << "the first Ogg page holds no identification header";
        return bytes;
    }

    const auto rate = (juce::uint32) sampleRate;
    // Offset 12 follows the 7-byte signature, 4 bytes of version and 1 of channels. The rate is
    // little-endian: 2000000000 is stored as 00 94 35 77.
    for (int i = 0; i < 4; ++i)
        identification[12 + i] = (juce::uint8) (rate >> (8 * i));

    // The checksum covers the whole page with its own field taken as zero. Without recomputing it,
    // a reader would drop the page as damaged and never see the claimed rate.
    std::memset (page + 22, 0, 4);
    const auto crc = oggChecksum (page, pageSize);
    for (int i = 0; i < 4; ++i)
        page[22 + i] = (juce::uint8) (crc >> (8 * i));
    return bytes;
}

// Several AIFF headers come both without a sound chunk and with an empty one, so that a reader
// meets the bad format on either path.
std::vector<Case> absurdHeaders()
{
    AiffHeader manyChannels;
    manyChannels.channels = 16385;
    manyChannels.withSoundChunk = false;
    AiffHeader wideFrames;
    wideFrames.channels = 96;
    wideFrames.bitsPerSample = 30224;
    wideFrames.withSoundChunk = false;
    AiffHeader negativeBits;
    negativeBits.bitsPerSample = -16;
    negativeBits.withSoundChunk = false;
    AiffHeader noBits;
    noBits.channels = 1;
    noBits.bitsPerSample = 0;
    noBits.withSoundChunk = false;
    AiffHeader fastRate;
    fastRate.sampleRate = 400.0e6;
    // Few frames keep the file tiny, since only the rate is meant to be extreme.
    fastRate.frames = 16;
    AiffHeader negativeLength;
    negativeLength.frames = -5;
    negativeLength.storedFrames = 4;
    AiffHeader manyChannelsWithSound;
    manyChannelsWithSound.channels = 16385;
    manyChannelsWithSound.storedFrames = 0;
    AiffHeader negativeBitsWithSound;
    negativeBitsWithSound.bitsPerSample = -16;
    negativeBitsWithSound.storedFrames = 0;
    AiffHeader hugeInstrument;
    hugeInstrument.extraChunks.push_back ({ "INST", juce::MemoryBlock (20, true) });
    hugeInstrument.lastExtraChunkClaim = 0x7ffffff0;

    std::vector<Case> cases;
    cases.push_back ({ "WAV at 2 GHz", "wav", wav (2.0e9, 2, 16, 1000) });
    cases.push_back ({ "WAV at 1 MHz", "wav", wav (1.0e6, 2, 16, 1000) });
    cases.push_back ({ "WAV at 10 Hz", "wav", wav (10.0, 1, 16, 100) });
    cases.push_back ({ "WAV of 300 channels", "wav", wav (44100.0, 300, 16, 4) });
    cases.push_back ({ "AIFF of 16385 channels", "aiff", aiff (manyChannels) });
    cases.push_back ({ "AIFF of 96 channels of 30224 bits", "aiff", aiff (wideFrames) });
    cases.push_back ({ "AIFF of negative bits", "aiff", aiff (negativeBits) });
    cases.push_back ({ "AIFF of 16385 channels with sound", "aiff", aiff (manyChannelsWithSound) });
    cases.push_back ({ "AIFF of negative bits with sound", "aiff", aiff (negativeBitsWithSound) });
    cases.push_back ({ "AIFF of zero bits", "aiff", aiff (noBits) });
    cases.push_back ({ "AIFF at 400 MHz", "aiff", aiff (fastRate) });
    cases.push_back ({ "AIFF of negative length", "aiff", aiff (negativeLength) });
    cases.push_back ({ "AIFF with a 2 GB instrument chunk", "aiff", aiff (hugeInstrument) });
    cases.push_back ({ "FLAC at 1 MHz", "flac", flacClaiming (1000000) });
    cases.push_back ({ "FLAC at 10 Hz", "flac", flacClaiming (10) });
    cases.push_back ({ "Ogg at 2 GHz", "ogg", oggClaiming (2000000000) });
    cases.push_back ({ "FLAC of stereo frames claiming 8 channels", "flac", flacDisagreeing (8, 8224, 100000) });
    // Rate, channels and the 4410 samples match what encode() wrote, leaving the sample size as
    // the only contradiction.
    cases.push_back ({ "FLAC of 16-bit frames claiming 24 bits", "flac", flacDisagreeing (2, 44100, 4410, 24) });
    juce::MemoryOutputStream manyPoints;
    // A cue chunk opens with its number of points; none follow.
    manyPoints.writeInt (0x7fffffff);
    cases.push_back ({ "WAV of 2 GB of cue points", "wav", wavWithChunk ("cue ", 0x7ffffff0, manyPoints.getMemoryBlock(), false) });
    juce::MemoryOutputStream manyLoops;
    // The loop count of a smpl chunk comes after seven 4-byte fields, hence the 28 zero bytes.
    manyLoops.writeRepeatedByte (0, 28);
    manyLoops.writeInt (0x7fffffff);
    cases.push_back ({ "WAV of 2 GB of loops", "wav", wavWithChunk ("smpl", 0x7ffffff0, manyLoops.getMemoryBlock(), false) });
    return cases;
}
} // namespace quarn_test::crafted_audio
