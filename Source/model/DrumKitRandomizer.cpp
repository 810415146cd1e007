/*
 * Replaces pad samples with random ones of the same drum category from the open map.
 * randomizeDrums checks that an undo manager and library data exist, opens one undo step and hands
 * each pad to a Randomizer. That finds the pad's category, picks a sample number, first with
 * regard to the map's filter and otherwise from the whole category, and passes the result to
 * PadAssignment. A pad for which no pick is possible keeps its sample.
 */
#include "DrumKit.h"

#include "model/analysis/LibraryData.h"
#include "data/UndoManager.h"
#include "model/DrumCategory.h"
#include "model/PadAssignment.h"
#include "model/map/LibraryElement.h"
#include "model/map/Map.h"
#include "model/map/MapFilterModel.h"
#include "model/Sample.h"

namespace model
{
// Holds references to the kit, map and library data, so it must not outlive the call that creates
// it.
class DrumKit::Randomizer
{
public:
    Randomizer (DrumKit& k, Map& m, const analysis::LibraryData& d, bool play, bool gain)
        : kit (k), map (m), data (d), playOnChange (play), autoGain (gain)
    {
    }

    void randomizePad (int pad)
    {
        auto* sample = kit.getPad (pad);

        if (sample == nullptr)
            return;

        // The category stored with the sample wins over the one its pad has in the category
        // layout.
        auto category = sample->sampleCategory.getValue().toString().toStdString();

        if (category.empty())
            category = kit.getPadName (pad);

        if (category.empty())
            return;

        if (const auto found = data.categoryMembers.find (category); found != data.categoryMembers.end() && ! found->second.empty())
            assignRandomSample (*sample, category, found->second);
    }

    void assignRandomSample (Sample& sample, const std::string& category, const std::vector<int>& candidates)
    {
        if (static_cast<bool> (sample.isLockedFromRandom.getValue()) || candidates.empty())
            return;

        const auto current = static_cast<int> (sample.sampleIndex.getValue());
        int chosen = -1;

        // The second choice runs only when the first returns false. A filter that leaves nothing
        // returns true with chosen still -1, which ends here without falling back to hidden
        // samples.
        if (! chooseFromFilteredSamples (category, candidates, current, chosen)
            && ! chooseFromAllSamples (candidates, current, chosen))
            return;

        if (chosen < 0)
            return;

        const auto* librarySample = map.getLibrarySample (chosen);

        if (librarySample == nullptr)
            return;

        PadAssignment::assign (sample, PadAssignment::fromMap (map, *librarySample, chosen),
                               { autoGain ? PadAssignment::Gain::categoryDefault : PadAssignment::Gain::reset, playOnChange });
    }

private:
    /** Picks among the candidates that pass an active filter. False when no filter narrows the
        category, so that the pick is made among all of them; true (with chosen -1 when nothing
        is left) otherwise. */
    bool chooseFromFilteredSamples (const std::string& category, const std::vector<int>& candidates, int current, int& chosen)
    {
        const auto* filters = map.getFilterModel();

        if (filters == nullptr || ! static_cast<bool> (filters->filterActive.getValue()))
            return false;

        const auto& counts = filters->getCategoryCounts();
        const auto found = counts.find (drumCategoryFromName (juce::String (category)));

        if (found == counts.end() || found->second.visible == 0)
            return true;

        // With 40 of 40 samples visible the filter changes nothing and the general pick is used;
        // with 12 of 40 the pick is made below.
        if (found->second.visible >= found->second.total)
            return false;

        const auto& records = filters->getRecords();
        std::vector<int> visible;

        // A candidate is also an index into the records, so numbers outside them are skipped. The
        // current sample is left out, and if it was the only visible one the pad stays as it is.
        for (const auto candidate : candidates)
            if (candidate != current && candidate >= 0 && static_cast<size_t> (candidate) < records.size()
                && ! records[static_cast<size_t> (candidate)].filteredOut)
                visible.push_back (candidate);

        if (! visible.empty())
            chosen = visible[static_cast<size_t> (random.nextInt (static_cast<int> (visible.size())))];

        return true;
    }

    bool chooseFromAllSamples (const std::vector<int>& candidates, int current, int& chosen)
    {
        // A lone candidate is taken even if the pad already has it, so the sample is assigned
        // again. A lone -1 is turned away by the caller.
        if (candidates.size() == 1)
        {
            chosen = candidates.front();
            return true;
        }

        // Drawing until another sample comes up only ends when one exists.
        if (std::none_of (candidates.begin(), candidates.end(), [current] (int c) { return c != -1 && c != current; }))
            return false;

        // With candidates 4, 9 and 9 and current sample 4, this draws until a 9 comes up.
        do
            chosen = candidates[static_cast<size_t> (random.nextInt (static_cast<int> (candidates.size())))];
        while (chosen == -1 || chosen == current);

        return true;
    }

    DrumKit& kit;
    Map& map;
    const analysis::LibraryData& data;
    const bool playOnChange, autoGain;
    juce::Random random;
};

void DrumKit::randomizeDrums (Map* map, int pad, bool playOnChange, bool autoGain)
{
    auto* undo = getUndoManager();
    const auto* element = map != nullptr ? map->getLibraryElement() : nullptr;
    const auto* data = element != nullptr ? element->getLibraryData() : nullptr;

    if (undo == nullptr || data == nullptr)
        return;

    // The map needs no check of its own here, since data can only be non-null when the map is.
    Randomizer randomizer (*this, *map, *data, playOnChange, autoGain);

    if (pad == -1)
    {
        const data::ScopedTransaction step (undo, "Randomize all drums");

        for (int j = 0; j < getActiveLayout().padCount; ++j)
            randomizer.randomizePad (j);

        // Only a run over the whole layout empties the kit's name; randomizing a single pad leaves
        // it.
        name.setValue (juce::String(), getSenderToken());
        return;
    }

    const data::ScopedTransaction step (undo, "Randomizing drum " + juce::String (pad));
    randomizer.randomizePad (pad);
}
} // namespace model
