/*
 * Finishes a map's layout in place: it shifts the coordinates, lays the longer side along x, and
 * derives from them the colour coordinates, the category member lists and the label positions. The
 * order matters, since colours need the final axes and labels need both the final coordinates and
 * the fresh member lists. Member lists hold indices into the records, so they are valid only while
 * the records keep their order.
 */
#include "model/analysis/LibraryData.h"

#include <limits>

namespace analysis
{
namespace
{
constexpr size_t maxLabelCandidates = 3000;

// Needs at least one member, as it reads the first one straight away. sample_count is the full
// number of members, even where only the first 3000 take part in choosing the position.
LibraryData::CategoryLabel placeLabel (const std::vector<LibrarySample>& records, const std::vector<int>& members)
{
    const auto& first = records[static_cast<size_t> (members.front())];
    LibraryData::CategoryLabel label { static_cast<int> (members.size()), first.tsne_x, first.tsne_y };

    if (members.size() < 2)
        return label;

    const auto count = std::min (members.size(), maxLabelCandidates);

    // The member with the least summed squared distance to the others is the one nearest to
    // their mean: one pass instead of one per member, which took most of a second on a large
    // map after every category correction.
    double meanX = 0.0, meanY = 0.0;
    for (size_t c = 0; c < count; ++c)
    {
        const auto& member = records[static_cast<size_t> (members[c])];
        meanX += member.tsne_x;
        meanY += member.tsne_y;
    }
    meanX /= static_cast<double> (count);
    meanY /= static_cast<double> (count);

    auto best = std::numeric_limits<double>::max();

    // Picks a real member, not the mean itself, so the label sits on a sample. On one axis,
    // members at 0, 1 and 5 have the mean 2 and squared distances 4, 1 and 9, so the label goes to
    // 1. On a tie the earlier member stays.
    for (size_t c = 0; c < count; ++c)
    {
        const auto& candidate = records[static_cast<size_t> (members[c])];
        const auto dx = candidate.tsne_x - meanX;
        const auto dy = candidate.tsne_y - meanY;
        const auto distance = dx * dx + dy * dy;

        if (distance < best)
        {
            best = distance;
            label.position_x = candidate.tsne_x;
            label.position_y = candidate.tsne_y;
        }
    }

    return label;
}
} // namespace

void LibraryData::tidyUpLayout (LibraryData& data, bool rebuildLabels,
                                const std::function<void (float, const juce::String&)>& progress)
{
    auto& records = data.records;
    float minX = 0.0f, minY = 0.0f, maxX = 0.0f, maxY = 0.0f;

    // Hidden records count here and are shifted and swapped like the others; they are left out
    // only of the colours and member lists below.
    for (const auto& r : records)
    {
        minX = std::min (minX, r.tsne_x);
        maxX = std::max (maxX, r.tsne_x);
        minY = std::min (minY, r.tsne_y);
        maxY = std::max (maxY, r.tsne_y);
    }

    const auto width = maxX - minX;
    const auto height = maxY - minY;
    const auto centreX = minX + width / 2.0f;
    const auto centreY = minY + height / 2.0f;

    for (auto& r : records)
    {
        r.tsne_x -= centreX;
        r.tsne_y -= centreY;
    }

    if (width < height)
    {
        for (auto& r : records)
            std::swap (r.tsne_x, r.tsne_y);

        // The bounds must follow the swapped coordinates, or each scale below would be taken from
        // the wrong axis.
        std::swap (minX, minY);
        std::swap (maxX, maxY);
    }

    const auto horizontalScale = std::max (std::abs (minX), std::abs (maxX));
    const auto verticalScale = std::max (std::abs (minY), std::abs (maxY));

    data.categoryMembers.clear();
    const auto numRecords = records.size();

    for (size_t i = 0; i < numRecords; ++i)
    {
        auto& r = records[i];

        if (r.show_on_map)
        {
            // A scale of 0 means no extent on that axis, and the colour coordinate becomes 0
            // instead of a division by zero.
            r.colour_x = horizontalScale > 0.0f ? r.tsne_x / horizontalScale : 0.0f;
            r.colour_y = verticalScale > 0.0f ? r.tsne_y / verticalScale : 0.0f;
            data.categoryMembers[r.category].push_back (static_cast<int> (i));
        }

        if (progress)
            progress (static_cast<float> (i) / static_cast<float> (numRecords), "Tidying up...");
    }

    // Existing labels are kept unless a rebuild is asked for. A rebuild starts from nothing, so a
    // category without a visible record loses its label.
    if (data.categoryLabels.empty() || rebuildLabels)
    {
        data.categoryLabels.clear();

        for (const auto& [category, members] : data.categoryMembers)
            if (! members.empty())
                data.categoryLabels[category] = placeLabel (records, members);
    }
}
} // namespace analysis
