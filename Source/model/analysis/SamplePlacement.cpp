/*
 * Finds the records whose feature vectors lie nearest to a query, and blends the map positions and
 * colours of such neighbours into one place. changeSampleCategory joins the two: it rewrites the
 * category part of a sample's vector, searches with the result and moves the sample to the blended
 * place. An empty vector, or one of another length, is no error but counts as the largest possible
 * distance.
 */
#include "LibraryData.h"

#include "analysis/CategoryClassifier.h"
#include "model/DrumCategory.h"

#include <cmath>
#include <limits>

namespace analysis
{
namespace
{
// The number of entries at the front of a feature vector that hold category values;
// changeSampleCategory overwrites just these.
constexpr int numCategoryValues = 14;
constexpr unsigned placementNeighbours = 5;

// Keeps a list of at most k candidates, sorted nearest first, while passing over the records once.
// A record that cannot be compared gets in only while the list has room. The results point into
// records, so they are valid only until that vector changes.
template <typename Skip>
std::vector<SampleNeighbour> findNearest (const std::vector<LibrarySample>& records, const std::vector<double>& query,
                                          unsigned k, Skip&& skip)
{
    std::vector<SampleNeighbour> candidates;

    if (k == 0 || query.empty())
        return candidates;

    const auto limit = std::min (static_cast<size_t> (k), records.size());
    candidates.reserve (limit + 1);
    // The squared distances of the candidates: a record whose partial sum already exceeds the
    // farthest kept one cannot be kept, so most records are left after a few features.
    std::vector<double> squares;
    squares.reserve (limit + 1);

    for (size_t i = 0; i < records.size(); ++i)
    {
        if (skip (records[i], static_cast<int> (i)))
            continue;

        const auto& dna = records[i].dna;
        auto square = std::numeric_limits<double>::max();
        auto distance = std::numeric_limits<double>::max();

        if (! dna.empty() && dna.size() == query.size())
        {
            // Until the list is full nothing is cut off. With two places holding squares 4 and 9,
            // a record whose partial sum reaches 10 is dropped without reading its other features.
            const auto bound = candidates.size() == limit ? squares.back() : std::numeric_limits<double>::max();
            square = 0.0;

            for (size_t d = 0; d < dna.size() && square <= bound; ++d)
            {
                const auto difference = dna[d] - query[d];
                square += difference * difference;
            }

            if (square > bound)
                continue;

            distance = std::sqrt (square);
        }

        // Places a record behind those of equal distance, so on a tie the one with the lower index
        // stays ahead and is kept.
        const auto at = std::upper_bound (candidates.begin(), candidates.end(), distance,
                                          [] (double d, const SampleNeighbour& n) { return d < n.distance; });

        if (candidates.size() < limit || at != candidates.end())
        {
            // Taken before the insertion, which invalidates the iterator. The same offset in both
            // lists keeps each square beside its candidate.
            const auto offset = at - candidates.begin();
            candidates.insert (at, { &records[i], static_cast<int> (i), distance });
            squares.insert (squares.begin() + offset, square);

            if (candidates.size() > limit)
            {
                candidates.pop_back();
                squares.pop_back();
            }
        }
    }

    return candidates;
}
} // namespace

double dnaDistance (const std::vector<double>& a, const std::vector<double>& b)
{
    if (a.empty() || a.size() != b.size())
        return std::numeric_limits<double>::max();

    double sum = 0.0;

    for (size_t i = 0; i < a.size(); ++i)
    {
        const auto d = a[i] - b[i];
        sum += d * d;
    }

    return std::sqrt (sum);
}

// Weighs each neighbour by how much nearer it is than the farthest one, which itself gets weight
// 0. Distances 1, 2 and 4 give weights 3, 2 and 0, so x values of 10 and 20 for the first two
// yield (30 + 40) / 5 = 14. With only two neighbours at different distances, the nearer one's
// place is taken as it is.
juce::String computeWeightedNeighbourPosition (const std::vector<SampleNeighbour>& neighbours,
                                               float (&position)[2], float (&colour)[2])
{
    position[0] = position[1] = colour[0] = colour[1] = 0.0f;

    if (neighbours.empty())
        return "No samples input.";

    const auto& first = *neighbours.front().record;

    if (neighbours.size() == 1)
    {
        position[0] = first.tsne_x;
        position[1] = first.tsne_y;
        colour[0] = first.colour_x;
        colour[1] = first.colour_y;
        return {};
    }

    double largest = 0.0;
    for (const auto& n : neighbours)
        largest = std::max (largest, n.distance);

    float sums[4] = {}, weightSum = 0.0f;

    for (const auto& n : neighbours)
    {
        const auto w = static_cast<float> (largest - n.distance);
        sums[0] += w * n.record->tsne_x;
        sums[1] += w * n.record->tsne_y;
        sums[2] += w * n.record->colour_x;
        sums[3] += w * n.record->colour_y;
        weightSum += w;
    }

    // Neighbours that are all equally far away all weigh 0, and the division below would fail; the
    // first one's place is used instead.
    if (weightSum == 0.0f)
    {
        position[0] = first.tsne_x;
        position[1] = first.tsne_y;
        colour[0] = first.colour_x;
        colour[1] = first.colour_y;
        return {};
    }

    position[0] = sums[0] / weightSum;
    position[1] = sums[1] / weightSum;
    colour[0] = sums[2] / weightSum;
    colour[1] = sums[3] / weightSum;
    return {};
}

// An excludedId of -1 leaves no record out.
std::vector<SampleNeighbour> LibraryData::findNearestSamples (const std::vector<double>& query, unsigned k, int excludedId) const
{
    return findNearest (records, query, k, [excludedId] (const LibrarySample& r, int) { return excludedId != -1 && r.id == excludedId; });
}

std::vector<SampleNeighbour> LibraryData::findNearestSamplesExcludingIndex (const std::vector<double>& query, unsigned k,
                                                                            int excludedIndex) const
{
    return findNearest (records, query, k, [excludedIndex] (const LibrarySample&, int i) { return i == excludedIndex; });
}

// Every check and the search for a new place come before the first change, so a refusal leaves the
// record and the category lists as they were. Choosing the category the sample already has
// succeeds without marking it modified.
juce::String LibraryData::changeSampleCategory (int index, const std::string& categoryKey)
{
    if (records.empty())
        return "No sample data in library.";

    if (index < 0 || static_cast<size_t> (index) >= records.size())
        return "Invalid sample ID";

    if (analysisStage <= 2)
        return "Analysis hasn't completed yet.";

    const auto category = model::drumCategoryFromName (juce::String::fromUTF8 (categoryKey.c_str()));

    if (category == model::DrumCategories::none)
        return "Invalid sample category.";

    auto& record = records[static_cast<size_t> (index)];

    if (record.category == categoryKey)
        return {};

    // Works on a copy, which replaces the record only at the end.
    auto changed = record;
    changed.category = categoryKey;

    if (changed.dna.empty())
        return "No DNA loaded. We can't update the sample DNA without the previous data.";

    if (changed.dna.size() < numCategoryValues)
        return "Invalid sample DNA data.";

    // The chosen category gets 1 and the others 0, which draws the search towards samples of that
    // category: two such vectors add 2 to the squared distance when their categories differ and 0
    // when they match.
    const auto oneHot = makeCategoryOneHot (category);
    for (int i = 0; i < numCategoryValues; ++i)
        changed.dna[static_cast<size_t> (i)] = static_cast<double> (oneHot.values[static_cast<size_t> (i)]);

    const auto oldMembers = categoryMembers.find (record.category);

    if (oldMembers == categoryMembers.end())
        return "Could not find given category data for original sample.";

    // Place the sample first: the category lists move only once its new position is known.
    const auto neighbours = findNearestSamplesExcludingIndex (changed.dna, placementNeighbours, index);
    float position[2], colour[2];

    if (computeWeightedNeighbourPosition (neighbours, position, colour).isNotEmpty())
        return "Could not calculate new position for sample";

    auto& oldList = oldMembers->second;
    oldList.erase (std::remove (oldList.begin(), oldList.end(), index), oldList.end());
    // Creates the list if no sample had this category before.
    categoryMembers[categoryKey].push_back (index);

    changed.tsne_x = position[0];
    changed.tsne_y = position[1];
    changed.colour_x = colour[0];
    changed.colour_y = colour[1];
    changed.modified = true;
    record = std::move (changed);

    // Comes after the record is stored, because it is handed the library and not the changed copy.
    tidyUpLayout (*this, true, nullptr);
    return {};
}
} // namespace analysis
