// The open map's operations that move sample files: cloud downloads and the two exports.
#include "Map.h"

#include "data/FileNames.h"
#include "data/RegularFile.h"
#include "model/analysis/LibraryData.h"
#include "model/map/LibraryElement.h"
#include "network/DownloadManager.h"
#include "platform/PathText.h"
#include "platform/WholeFileWriter.h"

namespace model
{
namespace
{
/** A path segment every supported file system accepts. Stems come from map files, so a name
    that is not one is never written, rather than written under a name nobody looks for. */
bool isLegalPathSegment (const juce::String& segment)
{
    if (segment.isEmpty() || segment == "." || segment == ".." || segment.endsWithChar ('.') || segment.endsWithChar (' '))
        return false;

    for (const auto character : segment)
        if (character < 32 || juce::String ("<>:\"|?*\\/").containsChar (character))
            return false;

    return true;
}

bool hasLegalSegments (const juce::String& relativePath)
{
    const auto segments = juce::StringArray::fromTokens (relativePath, "/", "");
    return ! segments.isEmpty() && std::all_of (segments.begin(), segments.end(), isLegalPathSegment);
}

/** The local file a record's reference names; nothing for packs, cloud samples and paths of
    another machine. */
juce::File getLocalSampleFile (const analysis::LibraryData& data, const analysis::LibrarySample& record)
{
    const auto reference = data.getSampleFilePath (record);

    if (ResourcePath::getTypeOfText (reference) != ResourcePath::filePath)
        return {};

    return platform::PathText::toAbsoluteFile (reference).value_or (juce::File());
}

/** Copies whole: the target is replaced only by a complete copy, so that a full disk leaves
    a file of that name as it was. Nothing to do when the two are one file or the source is
    no plain file. */
juce::Result copySampleFile (const juce::File& source, const juce::File& target)
{
    if (source == juce::File() || source == target || ! data::isRegularFile (source))
        return juce::Result::ok();

    return platform::saveFileWhole (target, [&source] (juce::OutputStream& out)
    {
        juce::FileInputStream in (source);
        if (! in.openedOk())
            return juce::Result::fail ("Could not read " + source.getFullPathName());
        out.writeFromInputStream (in, -1);
        return in.isExhausted() ? juce::Result::ok() : juce::Result::fail ("Could not read " + source.getFullPathName());
    });
}

void noteFailedCopy (const juce::Result& copied)
{
    if (copied.failed())
        juce::Logger::writeToLog ("Sample export: " + copied.getErrorMessage());
}

/** Files still arriving are written beside their target with this suffix. */
bool isPartialDownload (const juce::File& file)
{
    return file.getFileName().endsWithIgnoreCase (".partial");
}

int countCompleteFiles (const juce::File& folder)
{
    int count = 0;

    for (const auto& entry : data::FileNames::listUsable (folder, juce::File::findFiles, true))
        if (! isPartialDownload (entry))
            ++count;

    return count;
}

/** "<map name>_<category>": both names come from the map file, so the folder name is made legal
    and can never name anything outside the destination. */
juce::File getCategoryFolder (const juce::File& destination, const juce::String& mapName, const std::string& category)
{
    const auto name = juce::File::createLegalFileName (mapName + "_" + juce::String::fromUTF8 (category.c_str()));
    return platform::PathText::resolveInside (destination, name).value_or (juce::File());
}
} // namespace

void Map::setCloudDownloadProgress (float progress)
{
    cloudDownloadProgress.setValue (static_cast<double> (progress), getSenderToken());
}

void Map::downloadHighQualitySamples()
{
    const auto* data = element != nullptr ? element->getLibraryData() : nullptr;

    if (data == nullptr)
        return;

    std::vector<network::DownloadManager_FileList::FileEntry> files;

    for (const auto& record : data->records)
    {
        const ResourcePath reference (data->getSampleFilePath (record));

        if (reference.getKind() != ResourcePath::downloadable)
            continue;

        const auto fileName = reference.getUrlFileName (0);
        const auto target = reference.getUrlLocalFile (0);

        // A target outside its "_Samples" folder, or named so that no file system takes it, is never fetched.
        if (target == juce::File() || ! hasLegalSegments (fileName) || target.existsAsFile())
            continue;

        const auto address = (reference.getField (1) + "_Samples" + "/" + fileName).replace (" ", "+");
        files.push_back ({ juce::URL (address), target });
    }

    if (files.empty())
    {
        setCloudDownloadProgress (1.0f);
        return;
    }

    if (downloadManager == nullptr)
        downloadManager = std::make_unique<network::DownloadManager_FileList>();

    if (downloadManager->isDownloading())
        return;

    setCloudDownloadProgress (0.0f);
    downloadManager->setProgressCallback ([this] (float progress) { setCloudDownloadProgress (progress); });
    downloadManager->startDownload (files);
}

void Map::cancelHighQualityDownload()
{
    if (downloadManager != nullptr)
        downloadManager->cancelDownload();
}

bool Map::areHighQualitySamplesDownloaded() const
{
    const auto* data = element != nullptr ? element->getLibraryData() : nullptr;

    if (data == nullptr)
        return false;

    const auto mapFile = getLocalFileOfResource (element->getResourcePath());

    if (mapFile == juce::File())
        return false;

    const auto folder = mapFile.getSiblingFile (mapFile.getFileNameWithoutExtension() + "_Samples");

    if (! folder.isDirectory())
        return false;

    auto needed = static_cast<juce::int64> (data->records.size());

    if (mapFile.getFileName() == builtInMapFileName)
        --needed;

    return countCompleteFiles (folder) >= needed;
}

void Map::exportSampleFiles (const juce::File& destinationFolder)
{
    const auto* data = element != nullptr ? element->getLibraryData() : nullptr;

    if (data == nullptr || ! destinationFolder.isDirectory())
        return;

    for (const auto& record : data->records)
    {
        if (record.rating != analysis::LibrarySample::likedRating)
            continue;

        const auto source = getLocalSampleFile (*data, record);

        if (source != juce::File())
            noteFailedCopy (copySampleFile (source, destinationFolder.getChildFile (source.getFileName())));
    }
}

void Map::exportSamplesByCategory (const juce::File& destinationFolder)
{
    const auto* data = element != nullptr ? element->getLibraryData() : nullptr;

    if (data == nullptr)
        return;

    const auto mapName = element->name.getValue().toString();

    if (destinationFolder != juce::File() && ! destinationFolder.exists())
        destinationFolder.createDirectory();

    for (const auto& record : data->records)
    {
        const auto categoryFolder = getCategoryFolder (destinationFolder, mapName, record.category);

        if (categoryFolder == juce::File())
            continue;

        if (! categoryFolder.exists())
            categoryFolder.createDirectory();

        const auto source = getLocalSampleFile (*data, record);

        if (source == juce::File() || ! source.existsAsFile())
            continue;

        const auto target = categoryFolder.getChildFile (source.getFileName());

        if (! target.exists())
            noteFailedCopy (copySampleFile (source, target));
    }
}
} // namespace model
