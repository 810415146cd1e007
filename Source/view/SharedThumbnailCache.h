#pragma once

#include <juce_audio_utils/juce_audio_utils.h>

namespace view
{
/** The waveform thumbnails the views share, held through juce::SharedResourcePointer: one cache
    for the process while any view holds it. */
class SharedThumbnailCache
{
public:
    SharedThumbnailCache();
    ~SharedThumbnailCache();

    juce::AudioThumbnailCache& get() noexcept { return cache; }

private:
    juce::AudioThumbnailCache cache { 70 };

    JUCE_DECLARE_NON_COPYABLE (SharedThumbnailCache)
};
} // namespace view
