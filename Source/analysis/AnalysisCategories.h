#pragma once

#include <juce_core/juce_core.h>

#include <utility>
#include <vector>

namespace analysis
{
/** The number of drum categories the analysis tells apart (ids 0 to 13). */
inline constexpr int numCategories = 14;
/** The category id of "no category" in the file-name hint search. */
inline constexpr int ignoredCategory = 3001;

using CategoryKeywords = std::vector<std::pair<juce::String, int>>;

/** The words that betray a category in a file name, in the order they are tried. */
CategoryKeywords getCategoryKeywords();

/** Looks the keywords up in the file name, then in its folder's name; fills the output with a
    one-hot vector of the 14 categories, or leaves it empty when nothing matched. Always returns
    an empty message. */
juce::String hintCategoryFromFileName (const CategoryKeywords& keywords, const juce::String& samplePath,
                                       std::vector<float>& output);
} // namespace analysis
