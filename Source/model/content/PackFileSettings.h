#pragma once

#include <array>
#include <cstdint>

/** Fixed values of the pack file format. Every build that reads a pack file must use the
    values of the build that wrote it. The masks only obscure entry names and data; they
    protect nothing. */
namespace model::PackFileSettings
{
/** Combined with each key byte (position mod 4) on a scrambled file. */
inline constexpr std::array<uint8_t, 4> keyMask { 0x3c, 0xa7, 0x51, 0xe8 };

/** Combined with each scrambled value byte (position mod 4). */
inline constexpr std::array<uint8_t, 4> valueMask { 0x9d, 0x26, 0xc3, 0x74 };

/** The name of the entry holding a file's own key: each byte of the base combined with the
    pattern repeated over it. */
inline constexpr std::array<uint8_t, 4> fileKeyNameBase { 0x71, 0x6e, 0x6b, 0x66 };
inline constexpr std::array<uint8_t, 3> fileKeyNamePattern { 0x1f, 0x0a, 0x2c };

/** Length of a file's own key; each byte is below fileKeyByteLimit. */
inline constexpr int fileKeyLength = 11;
inline constexpr int fileKeyByteLimit = 128;

/** The format version written into "version"; files of a higher version are refused. */
inline constexpr int32_t formatVersion = 1;
} // namespace model::PackFileSettings
