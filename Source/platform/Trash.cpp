/*
 * Moves a file or folder into the trash as a pair: the entry under "files" and a text under "info"
 * recording its original path and the deletion time. moveToTrash finds a name free in both
 * folders, writes the info and only then moves the entry, undoing the info when a later step
 * fails. getTrashFolder chooses the place anew on each call, with the process-wide override coming
 * first.
 */
#include "Trash.h"

#include "GuardedSetting.h"
#include "WholeFileWriter.h"

namespace platform::Trash
{
namespace
{
GuardedSetting<juce::File>& overrideFolder()
{
    static GuardedSetting<juce::File> folder;
    return folder;
}

juce::String makeTrashInfo (const juce::File& original)
{
    // Escaping keeps a line break in a file name from starting a new line in the info text.
    return "[Trash Info]\nPath=" + juce::URL::addEscapeChars (original.getFullPathName(), false, false)
           + "\nDeletionDate=" + juce::Time::getCurrentTime().formatted ("%Y-%m-%dT%H:%M:%S") + "\n";
}
} // namespace

juce::File getTrashFolder()
{
    // An empty File stands for no override, which is also the setting's initial value.
    if (const auto folder = overrideFolder().get(); folder != juce::File())
        return folder;

    const auto dataHome = juce::SystemStats::getEnvironmentVariable ("XDG_DATA_HOME", {});
    // A relative XDG_DATA_HOME is ignored and the home folder is used instead.
    if (dataHome.isNotEmpty() && juce::File::isAbsolutePath (dataHome))
        return juce::File (dataHome).getChildFile ("Trash");

    return juce::File::getSpecialLocation (juce::File::userHomeDirectory).getChildFile (".local/share/Trash");
}

juce::String moveToTrash (const juce::File& fileOrFolder)
{
    if (! fileOrFolder.exists())
        return "Nothing to move to the trash at " + fileOrFolder.getFullPathName();

    const auto trash = getTrashFolder();
    const auto files = trash.getChildFile ("files");
    const auto info = trash.getChildFile ("info");
    if (! files.createDirectory() || ! info.createDirectory())
        return "Could not create the trash folder " + trash.getFullPathName();

    // The entry and its info file share one name; createNewFile claims the info name
    // first, so two processes trashing files of the same name never collide.
    const auto original = fileOrFolder.getFullPathName();
    for (int attempt = 0; attempt < 1000; ++attempt)
    {
        // The first try keeps the name; later ones put the number before the extension, so
        // "kick.wav" becomes "kick.1.wav", then "kick.2.wav".
        const auto name = attempt == 0 ? fileOrFolder.getFileName()
                                       : fileOrFolder.getFileNameWithoutExtension() + "." + juce::String (attempt)
                                             + fileOrFolder.getFileExtension();
        const auto infoFile = info.getChildFile (name + ".trashinfo");
        const auto target = files.getChildFile (name);
        // Both names must be free, because moveFileTo replaces an existing target. A failed create
        // also moves on to the next number.
        if (target.exists() || infoFile.exists() || ! infoFile.create().wasOk())
            continue;

        // Written before the move, so an entry does not arrive in the trash without the record of
        // where it came from.
        if (saveFileWhole (infoFile, makeTrashInfo (fileOrFolder)).failed())
        {
            infoFile.deleteFile();
            return "Could not write the trash information for " + original;
        }

        if (! fileOrFolder.moveFileTo (target))
        {
            // The entry did not arrive, so its info is removed and the name is given up again.
            infoFile.deleteFile();
            return "Could not move " + original + " to the trash";
        }
        return {};
    }
    return "The trash holds too many entries named " + fileOrFolder.getFileName();
}

ScopedOverride::ScopedOverride (const juce::File& trashFolder)
    : previous (overrideFolder().exchange (trashFolder))
{
}

ScopedOverride::~ScopedOverride()
{
    overrideFolder().exchange (previous);
}
} // namespace platform::Trash
