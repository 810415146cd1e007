#pragma once

#include "data/InputGuard.h"

namespace data
{
/** A value tree stored for fast loading: a table of its distinct names (types and property
    names), a table of its distinct text values, then its nodes in document order, each naming
    its texts by index.

    The framework's own form repeats every text and makes a new string, identifier and value
    for each of them as it reads; a large content tree spends seconds there. Read from this
    form, every distinct text is made once and shared by all nodes that hold it, so the read
    tree also takes less memory. Each node's properties are set once from the shared names and
    values, with no copies in between.

    Trees stored in the first form of this format (one table for names and values alike) are
    still read; they are written in the current form.

    Property values keep their exact kinds (int, int64, double, bool, text, array, binary);
    objects and methods are stored as void, as the framework's own form stores them. */
namespace compact_tree
{
    /** True when the bytes start with this form's header. The framework's form starts with a
        type name, which never begins with this header's first byte. */
    bool hasHeader (const void* data, size_t numBytes) noexcept;

    /** False when the stream refused the bytes. */
    bool write (const juce::ValueTree& tree, juce::OutputStream& stream);

    /** Reads a whole stored tree, refusing anything the limits do not allow: every count must
        fit in the bytes that remain and stay within maxCount, trees and arrays nest at most
        maxDepth levels, texts are valid UTF-8 and nothing follows the tree. Call it through
        InputGuard::readCompactTree, which checks the size first. */
    juce::ValueTree read (const void* data, size_t numBytes, const InputLimits& limits, juce::String& error);
} // namespace compact_tree
} // namespace data
