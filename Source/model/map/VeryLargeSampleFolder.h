#pragma once

#include <juce_core/juce_core.h>

namespace model
{
/** What makes a folder far too large to scan for a map's samples, in words that fit "<folder>
    is <what>": the file system's root, the home folder or a folder that holds the home folder.
    Such a folder holds the user's whole life of files, which the analysis would read one by one
    for hours, so the user is asked before it is added. Empty for any other folder. */
juce::String describeVeryLargeSampleFolder (const juce::File& folder, const juce::File& home);

/** The same, with the user's own home folder. */
juce::String describeVeryLargeSampleFolder (const juce::File& folder);

/** The question asked before such a folder is added, in short lines: the folder, then why. */
juce::String askToAddVeryLargeSampleFolder (const juce::File& folder, const juce::String& description);
} // namespace model
