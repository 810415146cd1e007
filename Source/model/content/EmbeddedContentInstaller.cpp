#include "EmbeddedContentInstaller.h"

#include "BuiltInMapSamples.h"

#include "model/content/ContentObject.h"
#include "model/ResourcePath.h"
#include "platform/WholeFileWriter.h"

#include "QuarnResources.h"
#include "platform/AppDataFolders.h"
#include "platform/Folders.h"

namespace model
{
namespace
{
juce::File getMapsFolder (const juce::File& contentFolder)
{
    return contentFolder.getChildFile (getMapsFolderName());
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

    // The framework's unpacking does not see a write that fails (a full disk): each file is
    // held to its entry's size.
    const auto isComplete = [&zip, &partial]
    {
        for (int i = 0; i < zip.getNumEntries(); ++i)
            if (const auto* entry = zip.getEntry (i); ! entry->isSymbolicLink && ! entry->filename.endsWithChar ('/')
                                                      && partial.getChildFile (entry->filename).getSize() != entry->uncompressedSize)
                return false;
        return true;
    };

    if (unpacked.failed() || ! isComplete() || ! partial.moveFileTo (target))
    {
        partial.deleteRecursively();
        return juce::Result::fail ("Could not install the map's samples\nThey could not all be written into "
                                   + target.getParentDirectory().getFullPathName() + " (is the disk full?)");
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

    const auto target = mapsFolder.getChildFile (embeddedMapFileName);

    // An installed map, even one the user has changed, is never replaced.
    if (target.existsAsFile())
        return juce::Result::ok();

    if (target.exists())
        return juce::Result::fail ("Could not install map file");

    // A write cut short before this one wrote through a side file of this name.
    if (const auto leftover = target.getSiblingFile (target.getFileName() + ".partial"); leftover.existsAsFile())
        leftover.deleteFile();

    if (const auto written = platform::saveFileWhole (target, QuarnResources::Tessarin_Quarn_Map_001_qnmap2,
                                                      static_cast<size_t> (QuarnResources::Tessarin_Quarn_Map_001_qnmap2Size));
        written.failed())
        return juce::Result::fail ("Could not install map file\n" + written.getErrorMessage());

    return juce::Result::ok();
}

juce::String installEmbeddedMap (const juce::File& contentFolder)
{
    return installEmbeddedMapFile (contentFolder).getErrorMessage();
}

juce::String describeEmbeddedMapInstallFailure (const juce::File& contentFolder, const juce::String& reason)
{
    // Short lines: the message box gives each line of the text one line of its own.
    return "The built-in map could not be installed, so no map is open.\nIt goes into "
           + getMapsFolder (contentFolder).getFullPathName() + "\n\n" + reason;
}

juce::File getDefaultContentFolder()
{
    return platform::Folders::getUserDocuments().getChildFile ("TessarinContent");
}
} // namespace model
