/*
 * Holds the in-memory side of a map's records: changing ratings and category lists, and turning a
 * record's stored file name plus its path entry into a reference that can be opened on this
 * machine. Stored paths may be relative to the map file or point to a cloud folder, so those
 * lookups depend on the map file having been set first. Methods that return text report failure
 * through it and return an empty string on success. Changes to ratings mark the record as
 * modified, which is what separates it from records that already match the map file.
 */
#include "model/analysis/LibraryData.h"

#include "model/ResourcePath.h"
#include "platform/PathText.h"

#include <juce_graphics/juce_graphics.h>

#include <algorithm>

namespace analysis
{
namespace
{
constexpr const char* noSamplesMessage = "No sample data in library.";
constexpr const char* notAnalysedMessage = "Analysis hasn't completed yet.";
} // namespace

juce::String getMapFileExtension()
{
    return "qnmap2";
}

juce::String LibraryData::setSampleRating (size_t index, bool liked, bool& changed)
{
    // Cleared before the first check, so a refused call also reports no change.
    changed = false;

    if (records.empty())
        return noSamplesMessage;

    if (index >= records.size())
        return "Invalid sample ID";

    // Stages 0 to 2 still have work to do on the records; ratings are accepted from stage 3 on.
    if (analysisStage <= 2)
        return notAnalysedMessage;

    auto& record = records[index];
    // Only likes are stored: not liked means no rating, as the map list's star and the kit's toggle expect.
    const auto rating = liked ? LibrarySample::likedRating : LibrarySample::noRating;

    // Writing an equal rating would mark the record as modified for nothing. A record holding
    // dislikedRating that gets liked = false does differ from noRating, so it is reset and
    // reported as changed.
    if (record.rating != rating)
    {
        record.rating = rating;
        record.modified = true;
        changed = true;
    }

    return {};
}

juce::String LibraryData::clearRatings (std::vector<int>* changedIndices)
{
    if (records.empty())
        return noSamplesMessage;

    if (analysisStage <= 2)
        return notAnalysedMessage;

    // Emptied only once both checks have passed, so a refused call leaves the caller's list as it
    // was. Afterwards it holds the indices that really lost a rating, in ascending order.
    if (changedIndices != nullptr)
        changedIndices->clear();

    for (size_t i = 0; i < records.size(); ++i)
    {
        auto& record = records[i];

        if (record.rating == LibrarySample::noRating)
            continue;

        record.rating = LibrarySample::noRating;
        record.modified = true;

        if (changedIndices != nullptr)
            changedIndices->push_back (int (i));
    }

    return {};
}

//==============================================================================
juce::File LibraryData::getFolderPathOfRelativeEntry (const PathEntry& entry) const
{
    // Without an absolute map file path there is no folder to resolve against, and the result is
    // an empty File.
    if (entry.type != relativeFolder || ! juce::File::isAbsolutePath (mapFile.getFullPathName()))
        return {};

    // Only the stored path has its backslashes turned, since the map's own folder may rightly hold
    // one. With the map at /maps/Kit.qnmap2, the entry "Drums\Kicks" gives /maps/Drums/Kicks.
    const auto text = mapFile.getParentDirectory().getFullPathName() + "/" + entry.path.replaceCharacter ('\\', '/');
    return juce::File::isAbsolutePath (text) ? juce::File (text) : juce::File();
}

LibraryData::PathEntry LibraryData::makeRootEntry (const juce::String& root)
{
    return { platform::PathText::isAbsolute (root) ? absoluteFolder : relativeFolder, root };
}

juce::String LibraryData::resolveRootFolder (const juce::String& root) const
{
    if (platform::PathText::isAbsolute (root))
        return root;

    const auto folder = getFolderPathOfRelativeEntry ({ relativeFolder, root });
    return folder == juce::File() ? juce::String() : folder.getFullPathName();
}

juce::File LibraryData::getFolderPathOfPackEntry (const PathEntry& entry) const
{
    if (entry.type != cloudFolder || ! juce::File::isAbsolutePath (mapFile.getFullPathName()))
        return {};

    // A cloud entry reads "address|folder". With the map at /maps/Kit.qnmap2, "A|Kicks" gives
    // /maps/Kit_Samples/Kicks, while "A|" or an entry without a second field gives
    // /maps/Kit_Samples itself.
    const auto fields = juce::StringArray::fromTokens (entry.path, "|", "");
    const auto folder = fields.size() >= 2 ? fields[1] : juce::String();
    const auto base = mapFile.getParentDirectory().getChildFile (mapFile.getFileNameWithoutExtension() + "_Samples");
    const auto text = base.getFullPathName() + (folder.isNotEmpty() ? "/" + folder : juce::String());
    return juce::File::isAbsolutePath (text) ? juce::File (text) : juce::File();
}

bool LibraryData::hasCloudPathEntries() const
{
    return std::any_of (pathEntries.begin(), pathEntries.end(), [] (const auto& entry) { return entry.second.type == cloudFolder; });
}

void LibraryData::removeSampleFromCategory (const std::string& category, int index)
{
    // Takes out the index wherever it occurs in the list, and does nothing for an unknown
    // category. The list stays in the map even when it becomes empty, and the record's own
    // category is not touched.
    if (const auto found = categoryMembers.find (category); found != categoryMembers.end())
        std::erase (found->second, index);
}

//==============================================================================
juce::String LibraryData::getSampleFilePath (const LibrarySample& record) const
{
    const auto fileName = juce::String::fromUTF8 (record.file_name.c_str());
    const auto found = pathEntries.find (record.path_id);

    // A record without a known path entry has nothing to be joined to, so its file name is the
    // whole reference.
    if (record.path_id == -1 || found == pathEntries.end())
        return fileName;

    const auto& entry = found->second;
    const auto mapFolder = mapFile.getParentDirectory().getFullPathName();

    if (entry.type == cloudFolder)
    {
        const auto folderFields = juce::StringArray::fromTokens (entry.path, "|", "");
        const auto fileFields = juce::StringArray::fromTokens (fileName, "|", "");

        // Both texts need exactly two fields; anything else gives an empty reference instead of a
        // half-built one.
        if (folderFields.size() != 2 || fileFields.size() != 2)
            return {};

        const auto& folder = folderFields[1];
        const auto localFolder = (mapFolder + "/" + mapFile.getFileNameWithoutExtension()).replaceCharacter ('\\', '/');
        // With the map at /maps/Kit.qnmap2, entry "A|Kicks" and file name "k1|b" give the local
        // folder /maps/Kit and the stem path Kicks/k1; an empty folder field leaves just k1.
        const auto stemPath = folder.isEmpty() ? fileFields[0] : folder + "/" + fileFields[0];

        // The stem comes from the map file: the downloaded sample must stay inside "_Samples".
        const juce::File samplesFolder (localFolder + "_Samples");
        if (! juce::File::isAbsolutePath (samplesFolder.getFullPathName())
            || ! platform::PathText::resolveInside (samplesFolder, stemPath).has_value())
            return {};

        return model::ResourcePath::createUrlPath (folderFields[0], localFolder, stemPath, fileFields[1]);
    }

    // Stored texts may come from Windows; the map's own folder is a path of this machine, whose
    // names may hold a backslash.
    const auto storedFolder = entry.path.replaceCharacter ('\\', '/');
    auto folderText = entry.type == relativeFolder ? mapFolder + "/" + storedFolder : storedFolder;

    // An empty folder gets no slash, because "/" in front of the name would turn it into a path
    // from the root.
    if (folderText.isNotEmpty() && ! folderText.endsWithChar ('/'))
        folderText << '/';

    if (fileName.startsWith ("PACK|"))
    {
        const auto fields = juce::StringArray::fromTokens (fileName, "|", "");
        // The "|" separates the fields of the reference, so one inside a folder name must be
        // escaped. Folder "/s/A|B" with "PACK|p|k.wav" becomes "PACK|/s/A&#124;B/p|k.wav".
        const auto escape = [] (const juce::String& text) { return text.replace ("|", "&#124;"); };
        return "PACK|" + escape (folderText + fields[1]) + "|" + escape (fields[2]);
    }

    return folderText + fileName.replaceCharacter ('\\', '/').trimCharactersAtStart ("/");
}

// Types 3 and 4 trade places, so applying the function twice gives back the type it started with.
// An unknown number becomes noPath instead of being passed on.
int LibraryData::translatePathType (int type) noexcept
{
    switch (type)
    {
        case absoluteFolder: return absoluteFolder;
        case relativeFolder: return relativeFolder;
        case otherFolder:    return cloudFolder;
        case cloudFolder:    return otherFolder;
        default:             return noPath;
    }
}

// Starts at red, moves towards green with the distance from 0 in x, then towards blue with the
// distance in y. Signs are dropped, so opposite sides of the map share colours: (0, 0) gives
// "ffff0000", (1, 0) and (-1, 0) both give "ff008000", and a y of 1 gives "ff0000ff" whatever x
// is.
std::string LibraryData::getColourText (float colourX, float colourY)
{
    const auto colour = juce::Colour (0xffff0000)
                            .interpolatedWith (juce::Colour (0xff008000), std::abs (colourX))
                            .interpolatedWith (juce::Colour (0xff0000ff), std::abs (colourY));
    return juce::String::toHexString (colour.getARGB()).toStdString();
}
} // namespace analysis
