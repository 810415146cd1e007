#pragma once

#include <juce_core/juce_core.h>

namespace analysis
{
/** The stored key text of a category id: 0..13 the drum category keys, 14 "NUM_CATEGORIES",
    3001 "Ignore", anything else "UNKNOWN". */
juce::String getCategoryName (int categoryId);
} // namespace analysis
