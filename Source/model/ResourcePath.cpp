/*
 * Parses the stored text of a sample reference into a kind and escaped fields, builds such texts,
 * and derives local files from them. The constructor settles the kind by prefix and splits the
 * text; the path methods then read single fields through getField, which removes the escapes.
 * Parsing accepts malformed text, so isValid has to be asked separately, and the methods that
 * derive files return an empty juce::File when a part does not resolve.
 */
#include "ResourcePath.h"
#include "Sample.h"

#include "data/SharedConstants.h"
#include "platform/PathText.h"

namespace model
{
namespace
{
const juce::String urlPrefix ("URL|");
const juce::String packPrefix ("PACK|");
constexpr auto separator = "|";

constexpr int packFileField = 1;
constexpr int packEntryField = 2;
constexpr int urlBaseField = 1;
constexpr int urlFolderField = 2;
constexpr int urlStemField = 3;
constexpr int urlExtensionsField = 4;

juce::String getRenditionSuffix (int quality)
{
    // Any quality other than the preview gets the folder of the full samples.
    return quality == Sample::previewQuality ? "_Preview" : "_Samples";
}

juce::File orEmpty (const std::optional<juce::File>& file)
{
    return file.value_or (juce::File());
}
} // namespace

ResourcePath::ResourcePath (const juce::String& text) : kind (getTypeOfText (text))
{
    // The prefix stays as field 0, so "PACK|/k/Funk.qdkp|kick.wav" gives three fields with the
    // pack file at index 1. A plain path is escaped instead of split: "/a|b.wav" stays one field,
    // and getField (0) returns it with its "|".
    if (kind == packEntry || kind == downloadable)
        fields = juce::StringArray::fromTokens (text, separator, "");
    else if (kind == filePath)
        fields.add (escapeField (text));
}

int ResourcePath::getTypeOfText (const juce::String& text)
{
    if (text.isEmpty())
        return empty;
    // Only the prefix decides, and its case counts: "URL|" alone is downloadable although it has
    // too few fields to be valid, while "url|x" is a file path.
    if (text.startsWith (urlPrefix))
        return downloadable;
    if (text.startsWith (packPrefix))
        return packEntry;
    return filePath;
}

bool ResourcePath::isValid() const noexcept
{
    switch (kind)
    {
        case empty:        return fields.isEmpty();
        case filePath:     return fields.size() == 1;
        case packEntry:    return fields.size() == 3;
        case downloadable: return fields.size() == 5;
        default:           return false;
    }
}

juce::String ResourcePath::toString() const
{
    return kind == empty ? juce::String() : fields.joinIntoString (separator);
}

juce::String ResourcePath::getField (int index) const
{
    return juce::isPositiveAndBelow (index, fields.size()) ? unescapeField (fields[index]) : juce::String();
}

bool ResourcePath::exists() const
{
    switch (kind)
    {
        case filePath:
        {
            const auto file = platform::PathText::toAbsoluteFile (getField (0));
            return file.has_value() && file->existsAsFile();
        }
        case packEntry:
        {
            // Only the pack file is looked for; true does not promise that the pack holds the
            // entry.
            const auto pack = platform::PathText::toAbsoluteFile (getField (packFileField));
            return pack.has_value() && pack->existsAsFile();
        }
        case downloadable:
            return true;
        default:
            return false;
    }
}

juce::String ResourcePath::createPackPath (const juce::String& packFile, const juce::String& entryPath)
{
    // Each part is escaped before the separators go in, so a "|" in a name cannot shift the later
    // fields. Backslashes become "/" in the pack file alone; the entry path keeps its own.
    return packPrefix + escapeField (packFile).replaceCharacter ('\\', '/') + separator + escapeField (entryPath);
}

juce::String ResourcePath::createUrlPath (const juce::String& base, const juce::String& folder,
                                          const juce::String& stem, const juce::String& extensions)
{
    // The extensions are joined as they come, so they must contain no "|": it would make a sixth
    // field and isValid would return false.
    return urlPrefix + escapeField (base) + separator + escapeField (folder) + separator + escapeField (stem)
           + separator + extensions;
}

juce::String ResourcePath::getUrlFileName (int quality) const
{
    juce::String extension ("wav");
    const auto extensions = juce::StringArray::fromTokens (getField (urlExtensionsField), ",", "");
    // A list shorter than the quality falls back on its last entry: "wav,ogg" gives "ogg" for
    // quality 1, while "wav" gives "wav" for both. An empty list leaves "wav".
    if (! extensions.isEmpty())
        extension = quality < extensions.size() ? extensions[quality] : extensions[extensions.size() - 1];

    return (getField (urlStemField) + "." + extension).replaceCharacter ('\\', '/');
}

juce::String ResourcePath::getUrlFolderPath (int quality) const
{
    return getField (urlFolderField) + getRenditionSuffix (quality) + "/";
}

juce::File ResourcePath::getUrlLocalFile (int quality) const
{
    // A folder field of "/kits/Funk" becomes "/kits/Funk_Preview" for quality 1, so the two
    // renditions never share a folder.
    const auto folder = platform::PathText::toAbsoluteFile (getField (urlFolderField) + getRenditionSuffix (quality));
    if (! folder.has_value())
        return {};

    // The stem and extensions are stored data: the file must not leave the download folder.
    return orEmpty (platform::PathText::resolveInside (*folder, getUrlFileName (quality)));
}

juce::File ResourcePath::getPackExtractFile() const
{
    if (kind != packEntry)
        return {};

    const auto pack = platform::PathText::toAbsoluteFile (getField (packFileField));
    const auto entry = getField (packEntryField);
    if (! pack.has_value() || entry.isEmpty())
        return {};

    const auto extension = pack->getFileExtension().removeCharacters (".");
    // The extension is part of the folder name, which keeps packs that differ only in extension
    // apart.
    const auto extractFolder = pack->getParentDirectory().getChildFile (pack->getFileNameWithoutExtension() + "_" + extension);

    // The entry path is stored data: it may only name something inside the extract folder.
    return orEmpty (platform::PathText::resolveInside (extractFolder, entry));
}

juce::String ResourcePath::getStemOfPath (const juce::String& path)
{
    // Text without "/" or "." passes through whole, and a backslash does not count as a separator.
    return path.fromLastOccurrenceOf ("/", false, false).upToFirstOccurrenceOf (".", false, false);
}

juce::String ResourcePath::escapeField (const juce::String& field)
{
    return field.replace (separator, data::sampleReferencePipeEscape);
}

juce::String ResourcePath::unescapeField (const juce::String& field)
{
    return field.replace (data::sampleReferencePipeEscape, separator);
}
} // namespace model
