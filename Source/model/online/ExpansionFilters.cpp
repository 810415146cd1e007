/*
 * Answers yes or no for one expansion at a time, from which of its two metadata trees, store and
 * installed, are valid and whether either has a "premium" child. The filters hold no state, so
 * they can be combined in any order.
 */
#include "ExpansionFilters.h"

#include "model/content/ContentIds.h"

namespace model
{
using Type = ExpansionManagerModel::ExpansionItem::Type;

bool store::isPremium (const juce::ValueTree& metadata)
{
    return metadata.getChildWithName (ids::content::premium).isValid();
}

bool Filter_Available::accepts (const ExpansionManagerModel::ExpansionItem& item) const
{
    return item.getTree (Type::Store).isValid() && ! item.getTree (Type::Installed).isValid();
}

bool Filter_Installed::accepts (const ExpansionManagerModel::ExpansionItem& item) const
{
    return item.getTree (Type::Installed).isValid();
}

bool Filter_Premium::accepts (const ExpansionManagerModel::ExpansionItem& item) const
{
    return store::isPremium (item.getTree (Type::Installed)) || store::isPremium (item.getTree (Type::Store));
}

bool Filter_Free::accepts (const ExpansionManagerModel::ExpansionItem& item) const
{
    // The exact opposite of premium, so an item passes one of the two and never both.
    return ! Filter_Premium().accepts (item);
}

bool Filter_UpdateAvailable::accepts (const ExpansionManagerModel::ExpansionItem& item) const
{
    return item.isUpdateAvailable();
}
} // namespace model
