#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace view
{
/** major.minor.patch of a version stored as major × 10000 + minor × 100 + patch. */
juce::String formatExpansionVersion (int version);

/** The "version_history" entries, newest first, as rich text; store texts are escaped. */
juce::String buildVersionHistoryHtml (const juce::ValueTree& metadata);

/** The picture stored under the key in the "images" child; pictures over 1 MB or over
    2048 pixels a side are left undecoded. */
juce::Image getExpansionImage (const juce::ValueTree& metadata, const juce::String& key);

/** A copy of the stored bytes of that picture, empty when there are none: what a decode away
    from the message thread takes with it, as the tree itself stays there. */
juce::MemoryBlock getExpansionImageBytes (const juce::ValueTree& metadata, const juce::String& key);

/** The bytes as getExpansionImage decodes them. Any thread. */
juce::Image decodeExpansionImage (const juce::MemoryBlock& bytes);

juce::StringArray getExpansionAuthors (const juce::ValueTree& metadata);

/** The authors joined by ", ", or "unknown". */
juce::String formatAuthors (const juce::ValueTree& metadata);

bool isPremiumExpansion (const juce::ValueTree& metadata);

constexpr size_t maxThumbnailBytes = size_t (1) << 20;
constexpr int maxThumbnailSide = 2048;
} // namespace view
