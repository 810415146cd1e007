#pragma once

#include <juce_data_structures/juce_data_structures.h>

#include <cstdint>
#include <vector>

/** What compact_tree's reader and writer share of the stored form; nothing else needs it. */
namespace data::compact_tree
{
constexpr std::uint8_t header[] = { 0xff, 'Q', 'C', 'T' };

/** The first form: one table for all texts, names and values alike. */
constexpr std::uint8_t singleTableVersion = 1;
constexpr std::uint8_t formatVersion = 2;

enum ValueTag : std::uint8_t
{
    tagVoid = 0,
    tagInt = 1,
    tagTrue = 2,
    tagFalse = 3,
    tagDouble = 4,
    tagText = 5,
    tagInt64 = 6,
    tagArray = 7,
    tagBinary = 8,
};

inline std::uint64_t zigzag (std::int64_t value) noexcept
{
    return (static_cast<std::uint64_t> (value) << 1) ^ static_cast<std::uint64_t> (value >> 63);
}

inline std::int64_t unzigzag (std::uint64_t value) noexcept
{
    return static_cast<std::int64_t> (value >> 1) ^ -static_cast<std::int64_t> (value & 1);
}

/** The property under which a node keeps its deferred children; it is never stored. */
extern const juce::Identifier deferredKey;

/** The stored children of one node, shared by every copy of it. */
class DeferredChildren;

/** The object is shared and never changed; the pointer is not const only for its count. */
DeferredChildren* getDeferred (const juce::ValueTree& node);

/** The deferred children, made. Their bytes were checked when the tree was read, so a failure
    here means the bytes changed in memory: nothing is made of them then. */
std::vector<juce::ValueTree> makeDeferredChildren (const DeferredChildren& deferred);
} // namespace data::compact_tree
