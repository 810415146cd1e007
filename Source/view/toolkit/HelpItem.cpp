/*
 * Derives an item's key from its id once, at construction, and fills the list of components it
 * describes; a single component goes through the list constructor, which leaves out null.
 */
#include "view/toolkit/HelpItem.h"

namespace view
{
HelpItem_Base::HelpItem_Base (const juce::String& idToUse) : key (makeKey (idToUse)), id (idToUse)
{
}

juce::String HelpItem_Base::makeKey (const juce::String& id)
{
    // For example, "Osc 1 Fine-Tune" becomes "osc_1_fine_tune".
    return juce::File::createLegalFileName (id).toLowerCase().replace (" ", "_").replace ("-", "_");
}

void HelpItem_Base::setComponents (const std::vector<juce::Component*>& newComponents)
{
    // Taken over as given: null entries are kept here, unlike in the list constructor.
    components = newComponents;
}

void HelpItem_Base::setComponent (juce::Component* component)
{
    components.clear();
    if (component != nullptr)
        components.push_back (component);
}

HelpItem::HelpItem (const juce::String& id) : HelpItem_Base (id)
{
}

HelpItem::HelpItem (const juce::String& id, juce::Component* component)
    : HelpItem (id, std::vector<juce::Component*> { component })
{
}

HelpItem::HelpItem (const juce::String& id, const std::vector<juce::Component*>& list) : HelpItem_Base (id)
{
    for (auto* c : list)
        if (c != nullptr)
            components.push_back (c);
}
} // namespace view
