#pragma once

#include <cstddef>

namespace model
{
/** The built-in map's samples as the program carries them: a zip archive of the folder that is
    installed beside the map, its entries relative to that folder. */
struct BuiltInMapSamplesArchive
{
    const void* data;
    size_t size;
};

BuiltInMapSamplesArchive getBuiltInMapSamplesArchive() noexcept;
} // namespace model
