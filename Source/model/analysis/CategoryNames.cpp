/*
 * Turns a category id into text by indexing a fixed table, with separate texts for ids outside it.
 */
#include "CategoryNames.h"

#include "analysis/AnalysisCategories.h"
#include "model/DrumCategory.h"

#include <string>

namespace analysis
{
juce::String getCategoryName (int categoryId)
{
    namespace K = model::DrumCategoryKeys;
    // The id is the index, so the order here must follow the ids: 0 gives kick, 13 notADrum.
    static const std::string* const keys[numCategories] {
        &K::kick,      &K::snare,      &K::clap,        &K::hihatClosed, &K::hihatOpen,
        &K::shaker,    &K::tom,        &K::cymbalRide,  &K::cymbalCrash, &K::bongoConga,
        &K::claveRim,  &K::cowbell,    &K::tambourine,  &K::notADrum
    };

    if (categoryId >= 0 && categoryId < numCategories)
        return *keys[categoryId];
    if (categoryId == numCategories)
        return "NUM_CATEGORIES";
    if (categoryId == ignoredCategory)
        return "Ignore";
    return "UNKNOWN";
}
} // namespace analysis
