/*
 * Upgrades a stored sequence clip tree in place, one schema version at a time. A tree without a
 * version is taken as 1100, upgradeFrom1100 turns that into 2000, and a 2000 tree is then marked
 * with the current version. Each step tests the version left by the one before it, so their order
 * matters. The 1100 step works out note ends from the step resolution, then sorts each channel and
 * thins out notes that share a start. Failure is reported through the message text, which is empty
 * otherwise.
 */
#include "SequenceClip.h"
#include "data/InputGuard.h"

#include "StepGrid.h"
#include "data/DataGroupFactory.h"
#include "model/Note.h"

#include <algorithm>
#include <limits>

namespace model
{
namespace
{
constexpr int version1100 = 1100;
constexpr int version2000 = 2000;

/** Sorts a channel's children by start, keeping equal ones in order. */
struct StartComparator
{
    static int compareElements (const juce::ValueTree& a, const juce::ValueTree& b) { return Note::compareByStart (a, b); }
};

/** Of several notes with one start, keeps the last one of the sorted order. */
void removeNotesWithEqualStarts (juce::ValueTree& channel)
{
    // Equal starts must already be adjacent, so the channel has to be sorted first. Removing the
    // earlier note shifts the later ones down, so the index advances only when nothing was
    // removed: starts 0, 0, 24 lose the first note, then 24 is compared with 0 at the same index.
    int i = 1;

    while (i < channel.getNumChildren())
    {
        const auto current = channel.getChild (i);

        if (! current.hasType (ids::note::type))
            break;

        const int currentStart = data::InputGuard::storedInt (current.getProperty (ids::note::start, 0), 0);
        const int previousStart = channel.getChild (i - 1).getProperty (ids::note::start, 0);

        if (currentStart == previousStart)
            channel.removeChild (i - 1, nullptr);
        else
            ++i;
    }
}
} // namespace

void SequenceClip::updateSchema (juce::String& message, juce::ValueTree& stored)
{
    message = {};

    if (data::InputGuard::storedInt (stored.getProperty (data::DataGroup::schemaVersionKey, 0), 0) == 0)
        stored.setProperty (data::DataGroup::schemaVersionKey, version1100, nullptr);

    if (data::InputGuard::storedInt (stored.getProperty (data::DataGroup::schemaVersionKey, 0), 0) == version1100 && ! upgradeFrom1100 (stored))
    {
        message = "Could not update SequenceClip data to version: " + juce::String (version1100);
        return;
    }

    // Reached both by a tree that arrived as 2000 and by one just upgraded above; a version that
    // matches none of these tests passes through unchanged.
    if (data::InputGuard::storedInt (stored.getProperty (data::DataGroup::schemaVersionKey, 0), 0) == version2000)
        stored.setProperty (data::DataGroup::schemaVersionKey, currentSchemaVersion, nullptr);
}

bool SequenceClip::upgradeFrom1100 (juce::ValueTree& stored)
{
    if (! stored.isValid() || ! stored.hasType (ids::sequenceClip::type))
        return false;

    // The step length divides by the resolution: one the grid does not offer (zero among
    // them) counts as the default one.
    int resolution = data::InputGuard::storedInt (stored.getProperty (ids::sequenceClip::stepResolution, defaultStepResolution),
                                                  defaultStepResolution);
    if (! stored.hasProperty (ids::sequenceClip::stepResolution) || ! isAllowedStepResolution (resolution))
    {
        resolution = defaultStepResolution;
        stored.setProperty (ids::sequenceClip::stepResolution, resolution, nullptr);
    }

    // These three are written unconditionally, replacing whatever the old data held.
    stored.setProperty (ids::sequenceClip::mirrorEdit, 0, nullptr);
    stored.setProperty (ids::sequenceClip::generateSequenceOption, generateFromBrowserOption, nullptr);
    stored.setProperty (ids::sequenceClip::generatePatternOption, generateFromBrowserOption, nullptr);

    const int ticksPerBeat =
        data::InputGuard::storedInt (stored.getProperty (ids::sequenceClip::ppq, defaultTicksPerBeat), defaultTicksPerBeat);
    if (ticksPerBeat != defaultTicksPerBeat)
        return false;

    // Ticks in four beats, divided by the steps they hold: 96 ticks per beat at a resolution of 16
    // would give 384 / 16 = 24.
    const auto stepTicks = ticksPerBeat * 4 / resolution;

    data::forEachValueTreeOfType (stored, ids::note::type,
                                  [stepTicks] (juce::ValueTree& note)
                                  {
                                      // A missing start reads as -1 and the note gets no end. The
                                      // end is inclusive: start 48 with 24-tick steps ends at 71.
                                      const int start = data::InputGuard::storedInt (note.getProperty (ids::note::start, -1), -1);
                                      // A stored start near the largest int must not wrap the end round to a negative.
                                      if (start >= 0)
                                          note.setProperty (ids::note::end,
                                                            (int) std::min<juce::int64> ((juce::int64) start + stepTicks - 1,
                                                                                         std::numeric_limits<int>::max()),
                                                            nullptr);
                                      return true;
                                  });

    data::forEachValueTreeOfType (stored, ids::sequenceChannel::type,
                                  [] (juce::ValueTree& channel)
                                  {
                                      if (channel.getNumChildren() > 0)
                                      {
                                          StartComparator comparator;
                                          // The last argument keeps equal notes in their stored
                                          // order, which decides which of them survives the
                                          // removal that follows.
                                          channel.sort (comparator, nullptr, true);
                                          removeNotesWithEqualStarts (channel);
                                      }
                                      return true;
                                  });

    // Written last, so an upgrade that returned early leaves the tree marked 1100.
    stored.setProperty (data::DataGroup::schemaVersionKey, version2000, nullptr);
    return true;
}
} // namespace model
