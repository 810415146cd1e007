/*
 * Formats a time as a local calendar date, taking the day's suffix from ordinalSuffixForDay.
 */
#include "DateWithOrdinal.h"

#include <array>
#include <ctime>

namespace view
{
juce::String ordinalSuffixForDay (int day)
{
    // English says "11th", "12th", "13th", whatever the last digit.
    if (const auto lastTwo = day % 100; lastTwo >= 11 && lastTwo <= 13)
        return "th";

    // 21 ends in 1 and gives "st"; 11 has already returned.
    switch (day % 10)
    {
        case 1: return "st";
        case 2: return "nd";
        case 3: return "rd";
        default: return "th";
    }
}

juce::String formatDateWithOrdinal (const juce::Time& time)
{
    static constexpr std::array<const char*, 12> monthNames { "Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                                              "Jul", "Aug", "Sep", "Oct", "Nov", "Dec" };

    const auto seconds = static_cast<std::time_t> (time.toMilliseconds() / 1000);
    std::tm local {};
    // A failed conversion falls back to zeroed fields, which print as "0th Jan 1900".
    if (localtime_r (&seconds, &local) == nullptr)
        local = std::tm {};

    // Months count from 0 and years from 1900, so 1 and 124 mean Feb 2024.
    const auto month = juce::jlimit (0, 11, local.tm_mon);
    return juce::String (local.tm_mday) + ordinalSuffixForDay (local.tm_mday) + " "
           + juce::translate (monthNames[(size_t) month]) + " " + juce::String (local.tm_year + 1900);
}
} // namespace view
