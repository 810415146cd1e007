/*
 * Reads a section's help text from a file or from memory into a section object with its control
 * items. Both ways in drop the previous result and meet in parse, which cuts the text at lines
 * starting with "[" and gathers tags and their texts in a map. applyEntry then turns each pair
 * into the section's own text or a control's item. Problems inside the text collect in the error
 * list without failing the load, while input that cannot be read gives a message and no content.
 */
#include "view/toolkit/HelpContentFile.h"

#include "data/InputGuard.h"

#include <iostream>
#include <map>

namespace data
{
namespace
{
/** The file's lines as the format reads them: ended by LF, CR, CR LF or a zero byte; at
    least one line, and none after the last terminator. */
juce::StringArray splitFileLines (const juce::MemoryBlock& bytes)
{
    juce::StringArray lines;
    const auto* data = static_cast<const char*> (bytes.getData());
    const auto size = bytes.getSize();
    size_t start = 0;

    do
    {
        auto end = start;
        while (end < size && data[end] != '\n' && data[end] != '\r' && data[end] != 0)
            ++end;
        lines.add (juce::String::fromUTF8 (data + start, static_cast<int> (end - start)));

        auto next = end + 1;
        if (end < size && data[end] == '\r' && next < size && data[next] == '\n')
            ++next;
        start = next;
    } while (start < size);

    return lines;
}

juce::String prepareLine (const juce::String& line)
{
    // A line holding only a comment becomes an empty line rather than vanishing. Leading spaces
    // stay, so an indented bracket does not start an entry.
    const auto comment = line.indexOf ("//");
    return (comment >= 0 ? line.substring (0, comment) : line).trimEnd();
}

juce::String tagOf (const juce::String& line)
{
    const auto close = line.indexOfChar (']');
    // Whatever follows the bracket on the tag's line is dropped; without a closing bracket the
    // whole line is the tag.
    return close >= 0 ? line.substring (0, close + 1) : line;
}

juce::String bodyOf (const juce::StringArray& lines)
{
    juce::StringArray rest (lines);
    rest.remove (0);
    return rest.joinIntoString ("\n").trimCharactersAtStart ("\n").trimCharactersAtEnd ("\n") + "\n";
}

void setText (HelpContent_Base& entry, const juce::StringArray& lines)
{
    entry.setHeading (lines[0]);
    if (lines.size() > 1)
        entry.setBody (bodyOf (lines));
}
} // namespace

juce::File getHelpContentFile (const juce::String& sectionId, const juce::File& folder)
{
    return folder.getChildFile (sectionId + "_CONTENT").withFileExtension ("txt");
}

HelpContentFile::HelpContentFile (const juce::String& id, const juce::File& folder)
    : sectionId (id), file (getHelpContentFile (id, folder))
{
}

juce::String HelpContentFile::load()
{
    // Cleared before anything can fail, so a failed load leaves no earlier content. itemIndex
    // holds positions in the content's items and must go with it.
    content.reset();
    errors.clear();
    itemIndex.clear();

    if (file.getFullPathName().isEmpty() || ! file.exists() || file.isDirectory())
        return "No content file.";

    juce::MemoryBlock bytes;
    juce::String error;
    if (! InputGuard::readFile (file, inputLimits::smallFile, bytes, error))
        return error;
    return parse (bytes);
}

juce::String HelpContentFile::loadFromData (const juce::MemoryBlock& bytes)
{
    content.reset();
    errors.clear();
    itemIndex.clear();

    if (bytes.getSize() > inputLimits::smallFile.maxBytes)
        return "The content file is too large.";
    return parse (bytes);
}

juce::String HelpContentFile::parse (const juce::MemoryBlock& bytes)
{
    if (! InputGuard::isValidUtf8 (bytes.getData(), bytes.getSize()))
        return "The content file is not UTF-8 text.";

    // Bodies are gathered in a stream: appending line by line to a juce::String copies the
    // whole body each time, which a long file turns into minutes.
    std::map<juce::String, juce::String> entries;
    juce::String currentTag;
    juce::MemoryOutputStream currentText;

    for (const auto& rawLine : splitFileLines (bytes))
    {
        const auto line = prepareLine (rawLine);
        if (! line.startsWith ("["))
        {
            currentText << line << "\n";
            continue;
        }

        const auto tag = tagOf (line);
        if (entries.count (tag) > 0)
            errors.add ("Duplicate tag: " + tag);
        // An entry is complete only when the next tag appears. Text ahead of the first tag has
        // nothing to go under and is discarded by the reset below; a repeated tag's later text
        // replaces the earlier.
        if (currentTag.isNotEmpty())
            entries[currentTag] = currentText.toString();
        if (static_cast<int> (entries.size()) >= inputLimits::smallFile.maxCount)
        {
            errors.add ("Too many entries from line: " + tag);
            // Everything from this tag on is left out; the entries gathered so far are still
            // applied.
            currentTag = {};
            break;
        }
        currentTag = tag;
        currentText.reset();
    }
    if (currentTag.isNotEmpty())
        entries[currentTag] = currentText.toString();

    content = std::make_unique<HelpContent_Section> (sectionId);
    // The map is walked in tag order, which gives the items their order whatever the order in the
    // file.
    for (const auto& [tag, text] : entries)
        applyEntry (tag, text);

    if (! errors.isEmpty())
    {
        std::cout << "\nErrors: \n";
        for (const auto& e : errors)
            std::cout << e << "\n";
        std::cout.flush();
    }
    return {};
}

void HelpContentFile::applyEntry (const juce::String& tag, const juce::String& text)
{
    // [control:gain] splits into the type control and the id gain. The first colon decides, so an
    // id may hold further colons.
    const auto inner = tag.trimCharactersAtStart ("[").trimCharactersAtEnd ("]");
    const auto colon = inner.indexOfChar (':');
    const auto type = colon >= 0 ? inner.substring (0, colon) : inner;
    const auto id = colon >= 0 ? inner.substring (colon + 1) : juce::String();

    juce::StringArray lines;
    lines.addLines (text);

    if (type.isEmpty())
        errors.add ("Missing TAG TYPE in line: " + tag);
    if (id.isEmpty())
        errors.add ("Missing TAG ID in line: " + tag);
    if (lines.isEmpty())
        errors.add ("Missing CONTENT from line: " + tag);
    if (type.isEmpty() || id.isEmpty() || lines.isEmpty())
        return;

    if (type == "section")
    {
        if (id != sectionId)
            errors.add ("Section ID does not match between file and UI | File: " + tag + "  UI: " + sectionId);
        else
            setText (*content, lines);
        return;
    }

    if (type == "control")
    {
        // Tags that differ only in their brackets name the same control: one item for both.
        auto& items = content->getItems();
        // Positions are kept rather than pointers, because the vector may move its items as it
        // grows. For a known id emplace changes nothing and hands back the earlier position.
        const auto [position, added] = itemIndex.emplace (sectionId + "." + id, items.size());
        if (added)
            items.emplace_back().setControlId (sectionId, id);
        auto& found = items[position->second];
        setText (found, lines);
        return;
    }

    errors.add ("Unknown TAG TYPE: " + type + " | " + tag);
}

void HelpContentFile::loadAll (const std::vector<HelpContent_Section>& sections, const juce::File& folder)
{
    // Each object lives for one load; what remains is the error list that parse prints.
    for (const auto& section : sections)
        HelpContentFile (section.getTagId(), folder).load();
}
} // namespace data
