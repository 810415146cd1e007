/*
 * Names the reason a folder is too large to scan and builds the question that shows it. The paths
 * alone decide, so no folder is read to find out.
 */
#include "VeryLargeSampleFolder.h"

namespace model
{
juce::String describeVeryLargeSampleFolder (const juce::File& folder, const juce::File& home)
{
    if (folder == juce::File())
        return {};
    // JUCE gives a root as its own parent, so this is true only at the top of a file system or
    // drive.
    if (folder.getParentDirectory() == folder)
        return "the root of the whole file system";
    if (home != juce::File() && folder == home)
        return "your home folder";
    // Matches at any depth: "/" is already answered above, and "/home" matches for a home of
    // "/home/me".
    if (home != juce::File() && home.isAChildOf (folder))
        return "a folder that holds your home folder";
    return {};
}

juce::String describeVeryLargeSampleFolder (const juce::File& folder)
{
    return describeVeryLargeSampleFolder (folder, juce::File::getSpecialLocation (juce::File::userHomeDirectory));
}

juce::String askToAddVeryLargeSampleFolder (const juce::File& folder, const juce::String& description)
{
    // The message box breaks lines only where the text does.
    return folder.getFullPathName() + "\nis " + description
           + ". A map of it reads every file in it\nand in all of its folders, which can take hours,\n"
             "and few of those files are drum samples.";
}
} // namespace model
