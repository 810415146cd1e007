#pragma once

#include "view/toolkit/HelpContent.h"

#include <map>
#include <memory>

namespace data
{
/** The help content file of one section: "<id>_CONTENT.txt" in a folder. Loading reads it
    into a content tree; problems inside the file are printed and the valid entries kept. */
class HelpContentFile
{
public:
    HelpContentFile (const juce::String& sectionId, const juce::File& folder);

    /** Empty when the file was read (even with errors inside), else why it could not be. */
    juce::String load();

    /** Reads a copy of a content file held in memory (one built into the program) as load
        reads the file: empty when read, else why it could not be. */
    juce::String loadFromData (const juce::MemoryBlock& bytes);

    /** The problems the last load found inside the file, in the order found. */
    const juce::StringArray& getErrors() const noexcept { return errors; }

    const HelpContent_Section* getContent() const noexcept { return content.get(); }
    const juce::File& getFile() const noexcept { return file; }
    const juce::String& getSectionId() const noexcept { return sectionId; }

    /** Loads and discards the content file of every section, printing what is wrong. */
    static void loadAll (const std::vector<HelpContent_Section>& sections, const juce::File& folder);

private:
    juce::String parse (const juce::MemoryBlock& bytes);
    void applyEntry (const juce::String& tag, const juce::String& text);

    juce::String sectionId;
    juce::File file;
    std::unique_ptr<HelpContent_Section> content;
    juce::StringArray errors;
    std::map<juce::String, size_t> itemIndex;
};

juce::File getHelpContentFile (const juce::String& sectionId, const juce::File& folder);
} // namespace data
