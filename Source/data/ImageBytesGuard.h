#pragma once

#include "InputGuard.h"

#include <juce_graphics/juce_graphics.h>

namespace data
{
/** The picture gate beside InputGuard: a PNG, JPEG or GIF within maxBytes whose header claims
    sides of 1 to maxSide pixels; else the reason. The framework's decoders allocate whatever
    size a header claims, so pictures from outside are checked before they are decoded; any
    other format is refused. */
juce::String checkImageBytes (const void* data, size_t numBytes, size_t maxBytes, int maxSide);

/** The picture decoded once checkImageBytes accepts it; else an invalid image. PNGs are read
    through libpng's own error handling: the framework's loader does not survive a damaged PNG
    with the system libpng. */
juce::Image decodeCheckedImage (const void* data, size_t numBytes, size_t maxBytes, int maxSide);
} // namespace data
