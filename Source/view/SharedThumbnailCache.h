#pragma once

#include <juce_audio_utils/juce_audio_utils.h>

#include <memory>

namespace view
{
/** The waveform thumbnails the views share, held through juce::SharedResourcePointer: one cache
    for the process while any view holds it. The framework's cache reads on a thread of its own,
    which it alone drives; a read stuck there is left to end on its own when the cache goes. */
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
