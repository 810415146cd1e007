#pragma once

#include "view/Style.h"
#include "view/StyleSheet.h"

#include <juce_gui_basics/juce_gui_basics.h>

namespace view
{
/** Stands in for a panel that is not built yet: the root view creates, places, slides and
    deletes it exactly as it will the real panel, which then replaces this class. */
class PlaceholderPanel : public juce::Component
{
public:
    explicit PlaceholderPanel (const juce::String& panelName)
    {
        setName (panelName);
        setTitle (panelName);
        setOpaque (true);
    }

    void paint (juce::Graphics& g) override
    {
        const auto& style = *Style::getInstance();
        g.fillAll (juce::Colour (style::colours::background::field));
        g.setColour (juce::Colour (style::colours::outline::normal));
        g.drawRect (getLocalBounds());
        g.setColour (juce::Colour (style::colours::text::primary).withAlpha (0.5f));
        g.setFont (style.getFont (14.0f));
        g.drawText (getName(), getLocalBounds().reduced (8), juce::Justification::centred, true);
    }
};
} // namespace view
