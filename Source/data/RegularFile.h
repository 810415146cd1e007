#pragma once

#include <juce_core/juce_core.h>

namespace data
{
/** Whether the path names a regular file (after links), asked without opening it: opening a
    FIFO waits for a writer that may never come and a device may never end, so every reader of
    a user's file asks this before it opens one. */
bool isRegularFile (const juce::File&);

/** Whether the path names a folder (after links), for readers that expect one. */
bool isFolder (const juce::File&);

/** Empty when the path names a regular file, else the reason, naming the file. */
juce::String checkRegularFile (const juce::File&);
} // namespace data
