#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace view
{
/** The help guide of one root view: its title and the component it belongs to. */
class HelpSystem
{
public:
    HelpSystem (const juce::String& titleToShow, juce::Component& ownerComponent)
        : title (titleToShow), owner (ownerComponent)
    {
    }

    const juce::String& getTitle() const noexcept { return title; }
    juce::Component& getOwner() const noexcept { return owner; }

private:
    juce::String title;
    juce::Component& owner;
};
} // namespace view
