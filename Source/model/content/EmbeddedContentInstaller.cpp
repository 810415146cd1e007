#include "EmbeddedContentInstaller.h"

#include "BuiltInMapSamples.h"

#include "audio/ControllerManager.h"
#include "model/Application.h"
#include "model/content/ContentObject.h"
#include "model/map/Library.h"
#include "model/map/Map.h"
#include "model/ResourcePath.h"
#include "model/Settings.h"
#include "platform/WholeFileWriter.h"

#include "QuarnResources.h"
#include "platform/AppDataFolders.h"
#include "platform/Folders.h"

namespace model
{
namespace
{
constexpr int outputBufferSize = 16384;

/** Paths are stored with forward slashes; where a backslash is no separator it stays part of a name. */
juce::String getStoredPathText (const juce::File& file)
{
    const auto path = file.getFullPathName();
    return juce::File::getSeparatorChar() == '\\' ? path.replaceCharacter ('\\', '/') : path;
}

juce::File getMapsFolder (const juce::File& contentFolder)
{
    return contentFolder.getChildFile (getMapsFolderName());
}

/** Writes the whole map into the file; false when any part of it did not reach the disk. */
bool writeWholeMap (const juce::File& file)
{
    juce::FileOutputStream output (file, outputBufferSize);

    if (! output.openedOk() || ! output.setPosition (0) || ! output.truncate().wasOk())
        return false;

    const auto written = output.write (QuarnResources::Tessarin_Quarn_Map_001_qnmap2,
                                       static_cast<size_t> (QuarnResources::Tessarin_Quarn_Map_001_qnmap2Size));
    output.flush();
    return written && ! output.getStatus().failed();
}
/** Unpacks the samples into a folder beside the target and renames it once complete, so a
    failed unpacking never leaves a folder that a later call would take as installed. */
juce::Result unpackSamples (const juce::File& target)
{
    const auto archive = getBuiltInMapSamplesArchive();
    juce::ZipFile zip (new juce::MemoryInputStream (archive.data, archive.size, false), true);

    if (zip.getNumEntries() == 0)
        return juce::Result::fail ("Could not install the map's samples");

    const auto partial = target.getSiblingFile (target.getFileName() + ".partial");
    partial.deleteRecursively();

    const auto unpacked = zip.uncompressTo (partial, false);

    if (unpacked.failed() || ! partial.moveFileTo (target))
    {
        partial.deleteRecursively();
        return juce::Result::fail ("Could not install the map's samples");
    }

    // The files keep the time they were analysed from; their folders follow, so that the samples
    // never look newer than the map that was made from them.
    const auto time = zip.getEntry (0)->fileTime;

    for (const auto& entry : juce::RangedDirectoryIterator (target, true, "*", juce::File::findDirectories))
        entry.getFile().setLastModificationTime (time);

    target.setLastModificationTime (time);
    return juce::Result::ok();
}
} // namespace

juce::MemoryBlock getEmbeddedMapData()
{
    return { QuarnResources::Tessarin_Quarn_Map_001_qnmap2, static_cast<size_t> (QuarnResources::Tessarin_Quarn_Map_001_qnmap2Size) };
}

juce::Result installEmbeddedMapFile (const juce::File& contentFolder)
{
    const auto mapsFolder = getMapsFolder (contentFolder);

    if (! mapsFolder.isDirectory())
    {
        const auto created = mapsFolder.createDirectory();

        if (created.failed())
            return created;
    }

    if (! mapsFolder.isDirectory())
        return juce::Result::fail ("Could not create maps folder");

    // The samples first: a map present is a map whose samples were installed.
    const auto samples = mapsFolder.getChildFile (builtInMapSamplesFolderName);

    if (! samples.isDirectory())
    {
        if (samples.exists())
            return juce::Result::fail ("Could not install the map's samples");

        if (const auto unpacked = unpackSamples (samples); unpacked.failed())
            return unpacked;
    }

    const auto target = mapsFolder.getChildFile (Map::builtInMapFileName);

    // An installed map, even one the user has changed, is never replaced.
    if (target.existsAsFile())
        return juce::Result::ok();

    if (target.exists())
        return juce::Result::fail ("Could not install map file");

    const auto partial = target.getSiblingFile (target.getFileName() + ".partial");
    const auto installed = writeWholeMap (partial) && platform::commitWholeFile (partial, target).wasOk();

    if (! installed)
    {
        partial.deleteFile();
        return juce::Result::fail ("Could not install map file");
    }

    return juce::Result::ok();
}

juce::String installEmbeddedMap (const juce::File& contentFolder)
{
    return installEmbeddedMapFile (contentFolder).getErrorMessage();
}

juce::File getDefaultContentFolder() { return platform::Folders::getUserDocuments().getChildFile ("TessarinContent"); }

QuarnEmbeddedContentInstaller::QuarnEmbeddedContentInstaller (Application* applicationToUse, Settings* settingsToUse)
    : application (applicationToUse), settings (settingsToUse)
{
}

juce::String QuarnEmbeddedContentInstaller::install (const juce::File& folder)
{
    contentFolder = folder;
    return installEmbeddedMap (contentFolder);
}

juce::File QuarnEmbeddedContentInstaller::getInstalledMapFile() const
{
    if (contentFolder.getFullPathName().isEmpty())
        return {};

    return getMapsFolder (contentFolder).getChildFile (Map::builtInMapFileName);
}

void QuarnEmbeddedContentInstaller::openInstalledMap()
{
    const auto file = getInstalledMapFile();

    if (file.getFullPathName().isEmpty() || ! file.exists() || file.isDirectory())
        return;

    settings->mapStartup.setValue (getStoredPathText (file), nullptr);
    settings->saveToDisk();
    Library::openMapFile (ResourcePath (file.getFullPathName()), application, settings);
    application->showBrowserPanel.setValue (false, nullptr);
}
} // namespace model
