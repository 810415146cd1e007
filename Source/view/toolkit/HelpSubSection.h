#pragma once

#include "view/toolkit/HelpItem.h"

namespace view
{
/** A group of help items; points at the union of its items' components. */
class HelpSubSection final : public HelpItem_Base
{
public:
    explicit HelpSubSection (const juce::String& id);

    /** Appends the item and its components (duplicates stay); null is ignored. */
    void addItem (std::unique_ptr<HelpItem> item);

    /** Takes the source's plain help items; anything else it returns is dropped. The items'
        components are not added to this sub-section's own list. */
    void addItemsFrom (HelpItemSource& source);

    const std::vector<std::unique_ptr<HelpItem>>& getItems() const noexcept { return items; }

private:
    std::vector<std::unique_ptr<HelpItem>> items;
};
} // namespace view
