#pragma once

#include <juce_core/juce_core.h>

namespace analysis
{
class LibraryData;
}

namespace model
{
/** What "Remove from map and delete file" may move to the trash for the open map's sample at
    the index: the file itself by its real path, or nothing with the reason. A map file may
    come from someone else, so nothing it names is trusted on its own: the file must be the
    plain file the pad names, a regular file that is not a link, lie by its real path (every
    link resolved) inside the record's folder and inside one of the folders the user chose on
    this machine, and be an audio file of one of the map's formats. */
juce::File findDeletableMapSampleFile (const analysis::LibraryData& data, int index, const juce::String& padPath,
                                       const juce::StringArray& chosenFolders, const juce::String& mapFormats,
                                       juce::String& reason);

/** The folders the user chose for maps on this machine, one per line, as the settings keep
    them; a folder is added once. */
juce::String addChosenMapFolders (const juce::String& stored, const juce::StringArray& folders);
juce::StringArray readChosenMapFolders (const juce::String& stored);
} // namespace model
