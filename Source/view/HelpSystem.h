#pragma once

#include "view/toolkit/HelpContent.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <vector>

namespace view
{
/** The help guide of one root view: its title, the component it belongs to and the help
    texts of its sections. The texts built into the program are registered on construction;
    a content file of the same section in the help export folder is checked as well, so that
    whoever writes the texts sees the problems of a new version printed. */
class HelpSystem
{
public:
    HelpSystem (const juce::String& titleToShow, juce::Component& ownerComponent);

    const juce::String& getTitle() const noexcept { return title; }
    juce::Component& getOwner() const noexcept { return owner; }

    const std::vector<data::HelpContent_Section>& getSections() const noexcept { return sections; }

    /** The texts of a section, or null when none are registered. */
    const data::HelpContent_Section* findSection (const juce::String& sectionId) const;

private:
    juce::String title;
    juce::Component& owner;
    std::vector<data::HelpContent_Section> sections;
};
} // namespace view
