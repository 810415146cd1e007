/*
 * Gathers help items into one group and takes ownership of them; only the items added singly also
 * put their components into the group's own list.
 */
#include "view/toolkit/HelpSubSection.h"

namespace view
{
HelpSubSection::HelpSubSection (const juce::String& id) : HelpItem_Base (id)
{
}

void HelpSubSection::addItem (std::unique_ptr<HelpItem> item)
{
    if (item == nullptr)
        return;
    // Copied before the move below, which leaves the item pointer empty.
    const auto& added = item->getComponents();
    components.insert (components.end(), added.begin(), added.end());
    items.push_back (std::move (item));
}

void HelpSubSection::addItemsFrom (HelpItemSource& source)
{
    for (auto& item : source.getHelpItems())
        if (auto* plain = dynamic_cast<HelpItem*> (item.get()))
        {
            item.release();
            items.emplace_back (plain);
        }
}
} // namespace view
