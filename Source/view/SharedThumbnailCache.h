#pragma once

#include <juce_audio_utils/juce_audio_utils.h>

#include <memory>

namespace view
{
/** The waveform thumbnails the views share, held through juce::SharedResourcePointer: one cache
    for the process while any view holds it. */
class SharedThumbnailCache
{
public:
    SharedThumbnailCache();
    ~SharedThumbnailCache();

    juce::AudioThumbnailCache& get() noexcept { return *cache; }

private:
    std::unique_ptr<juce::AudioThumbnailCache> cache = std::make_unique<juce::AudioThumbnailCache> (70);

    JUCE_DECLARE_NON_COPYABLE (SharedThumbnailCache)
};
} // namespace view
