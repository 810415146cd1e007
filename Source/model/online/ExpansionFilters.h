#pragma once

#include "model/online/ExpansionManagerModel.h"

namespace model
{
namespace store
{
/** A store or installed metadata tree marks a paid expansion with a "premium" child. */
bool isPremium (const juce::ValueTree& metadata);
} // namespace store

/** Offered by the store and not installed. */
class Filter_Available : public Expansions_FilterBase
{
public:
    juce::String getName() const override { return "Available"; }
    bool accepts (const ExpansionManagerModel::ExpansionItem&) const override;
};

class Filter_Installed : public Expansions_FilterBase
{
public:
    juce::String getName() const override { return "Installed"; }
    bool accepts (const ExpansionManagerModel::ExpansionItem&) const override;
};

/** Paid by either copy; the installed copy still counts when the store no longer offers it. */
class Filter_Premium : public Expansions_FilterBase
{
public:
    juce::String getName() const override { return "Premium"; }
    bool accepts (const ExpansionManagerModel::ExpansionItem&) const override;
};

class Filter_Free : public Expansions_FilterBase
{
public:
    juce::String getName() const override { return "Free"; }
    bool accepts (const ExpansionManagerModel::ExpansionItem&) const override;
};

class Filter_UpdateAvailable : public Expansions_FilterBase
{
public:
    juce::String getName() const override { return "Update Available"; }
    bool accepts (const ExpansionManagerModel::ExpansionItem&) const override;
};
} // namespace model
