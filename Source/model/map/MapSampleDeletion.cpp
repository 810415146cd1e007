/*
 * Finds the one file on disk that removing a map sample may take along, and keeps the list of
 * chosen folders as text. The checks run from the index and the pad's path, which need no disk
 * access, to those that look at the file itself. The first one that fails sets the reason and ends
 * with an empty file. Nothing is deleted here: the caller gets a resolved path and acts on it.
 * Containment is tested twice with the same helper, against the record's own folder and against
 * the chosen ones.
 */
#include "MapSampleDeletion.h"

#include "audio/AudioFileReader.h"
#include "model/ResourcePath.h"
#include "model/analysis/LibraryData.h"
#include "model/map/LibraryElement.h"

#include <algorithm>
#include <filesystem>
#include <optional>

namespace model
{
namespace
{
// Works on whole segments after turning backslashes into slashes: "kits/../a.wav" yields the
// segment ".." and is caught, while "a..b.wav" is a single ordinary name and passes.
bool namesRelativeSteps (const juce::String& path)
{
    for (const auto& part : juce::StringArray::fromTokens (path.replaceCharacter ('\\', '/'), "/", ""))
        if (part == ".." || part == ".")
            return true;
    return false;
}

/** The folder a record's path id names in the map file. */
juce::File folderOfPathEntry (const analysis::LibraryData& data, int pathId)
{
    // An unknown id, or an absolute entry whose text is no absolute path on this system, gives the
    // empty file. realPathOf turns that into no path, so liesBelow then answers false.
    const auto entry = data.pathEntries.find (pathId);
    if (entry == data.pathEntries.end())
        return {};
    if (entry->second.type == analysis::LibraryData::absoluteFolder && juce::File::isAbsolutePath (entry->second.path))
        return juce::File (entry->second.path);
    if (entry->second.type == analysis::LibraryData::relativeFolder)
        return data.getFolderPathOfRelativeEntry (entry->second);
    return {};
}

/** The path with every link resolved, of something that exists. */
std::optional<std::filesystem::path> realPathOf (const juce::File& file)
{
    if (file == juce::File())
        return std::nullopt;
    std::error_code error;
    // canonical fails for a path that does not exist; the overload with an error code reports this
    // without throwing.
    auto real = std::filesystem::canonical (file.getFullPathName().toStdString(), error);
    if (error)
        return std::nullopt;
    return real;
}

/** Whether the real path lies below the folder's real path, compared by whole components. */
bool liesBelow (const std::filesystem::path& real, const juce::File& folder)
{
    const auto realFolder = realPathOf (folder);
    if (! realFolder.has_value() || ! std::filesystem::is_directory (*realFolder))
        return false;

    // Walks both paths in step. For the folder /a/kit and the file /a/kit2/x.wav the texts share a
    // prefix, but the components "kit" and "kit2" differ, so the file is outside.
    auto inner = real.begin();
    for (const auto& component : *realFolder)
    {
        // A path ending in a separator iterates with an empty last component, which would match
        // nothing in the file's path.
        if (component.empty())
            continue;
        if (inner == real.end() || *inner != component)
            return false;
        ++inner;
    }
    // Something must be left over after the folder's components, so the folder does not count as
    // lying below itself.
    return inner != real.end();
}

/** The audio extensions the map's formats take in: its stored choice may also name kit and
    loop files, which no sample removal deletes. */
bool isAudioFileOfFormats (const juce::File& file, const juce::String& mapFormats)
{
    juce::AudioFormatManager registry;
    audio::registerCheckedFormats (registry);
    const auto extension = file.getFileExtension().trimCharactersAtStart (".").toLowerCase();
    if (extension.isEmpty())
        return false;

    // The extension has to pass twice: it must be named in the map's comma-separated choice, and
    // below it must belong to a registered audio format. Both sides are compared in lower case and
    // without the leading dot, so ".WAV" matches "wav".
    const auto chosen = juce::StringArray::fromTokens (mapFormats.toLowerCase(), ",", "");
    if (! chosen.contains (extension))
        return false;

    for (const auto* format : registry)
        for (const auto& known : format->getFileExtensions())
            if (known.trimCharactersAtStart (".").toLowerCase() == extension)
                return true;
    return false;
}
} // namespace

juce::File findDeletableMapSampleFile (const analysis::LibraryData& data, int index, const juce::String& padPath,
                                       const juce::StringArray& chosenFolders, const juce::String& mapFormats,
                                       juce::String& reason)
{
    // Cleared first, so a reason left from an earlier call cannot accompany a success.
    reason = {};
    if (index < 0 || index >= static_cast<int> (data.records.size()))
    {
        reason = "The sample is not part of the open map.";
        return {};
    }

    // The pad's path may come from a restored project; only the map's own record decides which file goes.
    const auto& record = data.records[static_cast<size_t> (index)];
    const auto recordPath = data.getSampleFilePath (record);
    if (recordPath != padPath)
    {
        reason = "The sample's path does not match the map's record of it.";
        return {};
    }

    const ResourcePath reference (recordPath);
    if (reference.getKind() != ResourcePath::filePath)
    {
        reason = "The sample is not a plain file on this computer.";
        return {};
    }

    const auto file = getLocalFileOfResource (reference);
    // Relative steps are looked for in the record's text, not in the file object built from it.
    // The link test covers only the last component; linked parent folders are dealt with by the
    // real path below.
    if (file == juce::File() || namesRelativeSteps (recordPath) || file.isSymbolicLink() || ! file.existsAsFile())
    {
        reason = "The file was not found:\n" + recordPath;
        return {};
    }

    const auto real = realPathOf (file);
    const auto notInside = "The file does not lie inside the map's sample folders:\n" + recordPath;
    if (! real.has_value() || ! std::filesystem::is_regular_file (*real) || ! liesBelow (*real, folderOfPathEntry (data, record.path_id)))
    {
        reason = notInside;
        return {};
    }

    // With no chosen folders none_of is true, so an empty list refuses every file. Relative
    // entries are skipped before a juce::File is made from them.
    if (std::none_of (chosenFolders.begin(), chosenFolders.end(),
                      [&real] (const juce::String& folder) { return juce::File::isAbsolutePath (folder) && liesBelow (*real, juce::File (folder)); }))
    {
        reason = "The file does not lie inside a sample folder chosen on this computer:\n" + recordPath;
        return {};
    }

    if (! isAudioFileOfFormats (file, mapFormats))
    {
        reason = "The file is not an audio file of the map's formats:\n" + recordPath;
        return {};
    }

    // The real path is handed out, not the recorded one, so the caller acts on the very path that
    // passed the containment tests.
    return juce::File (juce::String (real->string()));
}

juce::StringArray readChosenMapFolders (const juce::String& stored)
{
    auto folders = juce::StringArray::fromLines (stored);
    folders.removeEmptyStrings();
    return folders;
}

juce::String addChosenMapFolders (const juce::String& stored, const juce::StringArray& folders)
{
    auto known = readChosenMapFolders (stored);
    // A folder name holding a line break would read back as two entries, so it is left out, as are
    // relative paths. Adding "/a" to the stored text "/a" and "/b" on two lines changes nothing.
    for (const auto& folder : folders)
        if (juce::File::isAbsolutePath (folder) && ! folder.containsAnyOf ("\r\n"))
            known.addIfNotAlreadyThere (folder);
    return known.joinIntoString ("\n");
}
} // namespace model
