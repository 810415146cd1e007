/*
 * Fills the section list once, in the constructor: first from the texts compiled into the program,
 * then through loadAll with the export folder. Lookups afterwards only read that list.
 */
#include "HelpSystem.h"

#include "view/toolkit/HelpContentFile.h"
#include "view/toolkit/HelpSection.h"

#include <QuarnResources.h>

namespace view
{
namespace
{
struct BuiltInHelpText
{
    const char* sectionId;
    const char* data;
    int size;
};
} // namespace

HelpSystem::HelpSystem (const juce::String& titleToShow, juce::Component& ownerComponent)
    : title (titleToShow), owner (ownerComponent)
{
    const BuiltInHelpText builtInHelpTexts[] = {
        { "sequencer", QuarnResources::sequencer_CONTENT_txt, QuarnResources::sequencer_CONTENT_txtSize },
    };

    for (const auto& text : builtInHelpTexts)
    {
        data::HelpContentFile file (text.sectionId, {});
        const auto problem = file.loadFromData (juce::MemoryBlock (text.data, static_cast<size_t> (text.size)));
        // A text that fails to parse is left out, and findSection then returns null for its id.
        if (problem.isEmpty() && file.getContent() != nullptr)
            sections.push_back (*file.getContent());
    }

    data::HelpContentFile::loadAll (sections, getHelpExportFolder());
}

const data::HelpContent_Section* HelpSystem::findSection (const juce::String& sectionId) const
{
    // The first match wins. The pointer leads into the vector, which does not change after
    // construction, so it holds as long as this object.
    for (const auto& section : sections)
        if (section.hasTagId (sectionId))
            return &section;
    return nullptr;
}
} // namespace view
