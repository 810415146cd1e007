/*
 * Reads an expansion's metadata tree and turns it into display values: version text, history as
 * HTML, author names and pictures. Loading a picture takes two steps, copying the bytes out of the
 * tree and then decoding the copy, and getExpansionImage simply runs both in turn. Missing
 * children need few checks, because an invalid ValueTree can still be queried and yields empty
 * results.
 */
#include "ExpansionMetadataView.h"

#include "data/OutsideImage.h"
#include "model/content/ExpansionMetadata.h"
#include "view/toolkit/DateWithOrdinal.h"

namespace view
{
namespace
{
bool isMetadata (const juce::ValueTree& tree) { return tree.isValid() && tree.hasType ("metadata"); }

juce::String historyEntry (const juce::ValueTree& entry)
{
    // An entry without a version counts as 10000 and is headed "v1.0.0".
    juce::String html = "<h3>v" + formatExpansionVersion ((int) entry.getProperty ("version", 10000)) + "</h3>";

    // Stored in seconds, while juce::Time takes milliseconds. The widening to 64 bits comes before
    // the multiplication, since 1700000000 × 1000 would overflow an int. A missing or negative
    // timestamp gives no date line.
    const auto timestamp = (int) entry.getProperty ("timestamp", -1);
    if (timestamp >= 0)
        html << "<p>" << model::escapeForRichText (formatDateWithOrdinal (juce::Time ((juce::int64) timestamp * 1000)))
             << "</p>";

    // Escaping comes first; done after the replacement, it would turn the inserted <br> tags into
    // visible text.
    auto description = model::escapeForRichText (entry.getProperty ("description").toString()).replace ("\n", "<br>");
    // One trailing break is cut, so "Fixes\n" ends as "Fixes", and a lone newline leaves nothing
    // and gets no paragraph.
    if (description.endsWith ("<br>"))
        description = description.dropLastCharacters (4);
    if (description.isNotEmpty())
        html << "<p>" << description << "</p>";

    juce::String list;
    for (const auto& change : entry.getChildWithName ("changelist"))
    {
        const auto value = change.getProperty ("value").toString();
        if (value.isNotEmpty())
            list << "<li>" << model::escapeForRichText (value) << "</li>";
    }
    if (list.isNotEmpty())
        html << "<ul>" << list << "</ul>";
    return html;
}
} // namespace

juce::String formatExpansionVersion (int version)
{
    // For example, 10203 gives "1.2.3", and a negative version gives "0.0.0".
    const auto v = juce::jmax (0, version);
    return juce::String ((v / 10000) % 100) + "." + juce::String ((v / 100) % 100) + "." + juce::String (v % 100);
}

juce::String buildVersionHistoryHtml (const juce::ValueTree& metadata)
{
    const auto history = metadata.getChildWithName ("version_history");
    juce::StringArray entries;
    // Walks from the last child to the first. Timestamps are not compared, so newest first depends
    // on the tree storing its oldest entry first.
    for (int i = history.getNumChildren(); --i >= 0;)
        entries.add (historyEntry (history.getChild (i)));
    return entries.joinIntoString ("<br>");
}

juce::MemoryBlock getExpansionImageBytes (const juce::ValueTree& metadata, const juce::String& key)
{
    if (! isMetadata (metadata) || key.isEmpty())
        return {};
    // The pointer leads into the tree's own data and is null when the property is missing or not
    // binary, hence the copy on return.
    const auto* block = metadata.getChildWithName ("images").getChildWithProperty ("key", key).getProperty ("data").getBinaryData();
    return block != nullptr ? *block : juce::MemoryBlock();
}

juce::Image decodeExpansionImage (const juce::MemoryBlock& bytes)
{
    if (bytes.getSize() <= 4)
        return {};
    juce::String error;
    return data::readOutsideImage (bytes.getData(), bytes.getSize(), error, { maxThumbnailBytes, maxThumbnailSide });
}

juce::Image getExpansionImage (const juce::ValueTree& metadata, const juce::String& key)
{
    return decodeExpansionImage (getExpansionImageBytes (metadata, key));
}

juce::StringArray getExpansionAuthors (const juce::ValueTree& metadata)
{
    juce::StringArray names;
    if (! isMetadata (metadata))
        return names;
    for (const auto& author : metadata.getChildWithName ("author"))
    {
        const auto name = author.getProperty ("name").toString().trim();
        // Trimmed names are compared without regard to case, so "Ann" followed by "ann " keeps
        // just "Ann".
        if (name.isNotEmpty() && ! names.contains (name, true))
            names.add (name);
    }
    return names;
}

juce::String formatAuthors (const juce::ValueTree& metadata)
{
    const auto joined = getExpansionAuthors (metadata).joinIntoString (", ");
    return joined.isEmpty() ? juce::String ("unknown") : joined;
}

bool isPremiumExpansion (const juce::ValueTree& metadata)
{
    // The presence of the child decides; its contents are not read.
    return metadata.isValid() && metadata.getChildWithName ("premium").isValid();
}
} // namespace view
