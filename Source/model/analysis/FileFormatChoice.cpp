/*
 * Builds the file format rows from a format registry and converts a choice of rows to stored text
 * and back. Rows and flags are matched by position, so the flags must belong to the same row list.
 * The text holds extensions rather than row numbers, which lets it be read against a list with
 * other rows.
 */
#include "FileFormatChoice.h"
#include "audio/AudioFileReader.h"

namespace analysis
{
namespace
{
constexpr int maxStoredLength = 4096;
constexpr int maxStoredTokens = 256;
const char* const keyExtensions[] { "wav", "aiff", "flac", "mp3", "ogg" };

juce::String afterLastDot (const juce::String& extension)
{
    return extension.containsChar ('.') ? extension.fromLastOccurrenceOf (".", false, false) : extension;
}

juce::String listTooltip (bool plural, const juce::String& names)
{
    return juce::String ("File format") + (plural ? "s" : "") + ": " + names;
}

FileFormatChoice::Row makeFormatRow (const juce::String& label)
{
    FileFormatChoice::Row row;
    row.label = label;
    // The label is the source of the extensions: "AIF, AIFF" splits into "aif" and " aiff", and
    // the trim below removes the space, which would otherwise end up in the stored text and spoil
    // matching.
    row.extensions.addTokens (label.toLowerCase(), ",", {});
    row.extensions.trim();
    row.tooltip = listTooltip (label.containsChar (','), label);
    return row;
}

juce::String labelOf (const juce::String& keyExtension)
{
    return keyExtension == "aiff" ? "AIF, AIFF" : keyExtension.toUpperCase();
}

/** Every extension of the registry once, in registration order, without its dot. */
juce::StringArray collectExtensions (const juce::AudioFormatManager& registry)
{
    juce::StringArray collected;

    for (int i = 0; i < registry.getNumKnownFormats(); ++i)
    {
        auto extensions = registry.getKnownFormat (i)->getFileExtensions();
        extensions.trim();
        extensions.removeEmptyStrings();
        extensions.removeDuplicates (true);

        for (const auto& extension : extensions)
            collected.addIfNotAlreadyThere (afterLastDot (extension));
    }

    return collected;
}
} // namespace

std::vector<FileFormatChoice::Row> FileFormatChoice::makeRows (const juce::AudioFormatManager& registry)
{
    std::vector<Row> rows;

    for (const auto* key : keyExtensions)
        if (registry.findFormatForFileExtension (key) != nullptr)
            rows.push_back (makeFormatRow (labelOf (key)));

    auto others = collectExtensions (registry);

    // What the named rows already cover is taken out, ignoring case, so no extension shows up
    // again under "Other".
    for (const auto& row : rows)
        for (const auto& extension : row.extensions)
            others.removeString (afterLastDot (extension), true);

    if (! others.isEmpty())
        rows.push_back ({ "Other (Windows codecs)", others, listTooltip (others.size() > 1, others.joinIntoString (", ")) });

    // These two rows do not depend on the registry, so the list is never empty.
    rows.push_back ({ "FLX (Quarn Loop)", { "flx" }, "File format: FLX (Quarn Loop)" });
    rows.push_back ({ "QDKP (Quarn Drum Kit)", { "qdkp" }, "File format: QDKP (Quarn Drum Kit)" });
    return rows;
}

std::vector<FileFormatChoice::Row> FileFormatChoice::makeRows()
{
    juce::AudioFormatManager registry;
    audio::registerCheckedFormats (registry);
    return makeRows (registry);
}

juce::String FileFormatChoice::toStoredText (const std::vector<Row>& rows, const std::vector<bool>& on)
{
    juce::StringArray chosen;

    // Stops at the shorter list: a row without a flag counts as off.
    for (size_t i = 0; i < rows.size() && i < on.size(); ++i)
        if (on[i])
            chosen.addArray (rows[i].extensions);

    return chosen.joinIntoString (",");
}

std::optional<std::vector<bool>> FileFormatChoice::fromStoredValue (const std::vector<Row>& rows, const juce::var& value)
{
    if (! value.isString())
        return std::nullopt;

    const auto text = value.toString();

    // The length is checked before the split, so overlong text is never cut into tokens.
    if (text.length() > maxStoredLength)
        return std::nullopt;

    const auto tokens = juce::StringArray::fromTokens (text, ",", {});

    if (tokens.size() > maxStoredTokens)
        return std::nullopt;

    std::vector<bool> on;

    // One matching extension turns the whole row on: "aif" alone selects the AIF row, and
    // toStoredText then writes "aif,aiff". Text that matches no row gives all false, which is a
    // valid choice and differs from nullopt.
    for (const auto& row : rows)
        on.push_back (std::any_of (tokens.begin(), tokens.end(),
                                   [&row] (const auto& token) { return row.extensions.contains (token, true); }));

    return on;
}
} // namespace analysis
