#pragma once

#include <juce_core/juce_core.h>

namespace view
{
/** "3rd Feb 2024": the local day of the month with its English ordinal suffix, the
    translated short month name and the year. */
juce::String formatDateWithOrdinal (const juce::Time& time);

/** "st", "nd", "rd" or "th" for a day of the month; 11, 12 and 13 take "th". */
juce::String ordinalSuffixForDay (int day);
} // namespace view
