#pragma once

#include <juce_graphics/juce_graphics.h>

namespace data
{
/** Images that come from outside (pack thumbnails, downloaded photos). The framework's
    decoders allocate whatever a header claims, so the claim is read and bounded first. */
struct ImageLimits
{
    size_t maxBytes = size_t (1) << 20;
    int maxSide = 2048;
    /** Progressive JPEGs take their detail in scans; real ones use about ten. */
    int maxJpegScans = 100;
};

/** Empty when the bytes are a PNG or JPEG within the limits, by size and by the width and
    height its header claims, and a PNG is whole and undamaged; else why not. GIF headers are
    read for their size, but such files are refused: the framework's GIF decoder does not
    survive damaged ones. */
juce::String checkImageBytes (const void* data, size_t numBytes, const ImageLimits& limits = {});

/** The decoded image, or an invalid one with the reason set. PNG and JPEG are read through
    their libraries' own error handling, so damage that no check foresees ends in an error. */
juce::Image readOutsideImage (const void* data, size_t numBytes, juce::String& error, const ImageLimits& limits = {});
} // namespace data
