/*
 * Fills a sequence clip with new notes, either channel by channel from random numbers or by taking
 * over a stored sequence that a browser hands out. The clip's option value picks the way; both
 * random ways end in generateRandomPattern, which a variation feeds with a density, velocity floor
 * and repeat period measured from the existing notes. One SequenceRandom is passed down through a
 * whole command, so the order of the channels decides which draws each one gets. Failures come
 * back as message texts, and the last functions word what the user reads when no stored channel
 * can be loaded.
 */
#include "SequenceGeneration.h"

#include "Core.h"
#include "DrumCategory.h"
#include "SequenceClip.h"
#include "SequenceData.h"
#include "data/UndoManager.h"

#include <algorithm>
#include <numeric>
#include <set>

namespace model
{
SequenceRandom::SequenceRandom()
    : stepEngine (std::random_device {}())
{
    floats.setSeedRandomly();
}

// The one seed drives both engines, so the same command on the same clip draws the same steps and
// velocities again.
SequenceRandom::SequenceRandom (std::uint32_t seed)
    : floats (static_cast<juce::int64> (seed)), stepEngine (seed)
{
}

float SequenceRandom::nextFloat()
{
    // The cap is a float just below 1, so the result stays under 1 whatever the draw gives.
    return std::min (floats.nextFloat(), 0.9999999f);
}

void SequenceChannel::generateRandomPattern (int stepResolution, int ticksPerBeat, float density, float velocityFloor,
                                             int periodBeats, const void* sender)
{
    SequenceRandom random;
    generateRandomPattern (stepResolution, ticksPerBeat, density, velocityFloor, periodBeats, sender, random);
}

void SequenceChannel::generateRandomPattern (int stepResolution, int ticksPerBeat, float density, float velocityFloor,
                                             int periodBeats, const void* sender, SequenceRandom& random)
{
    // Clearing comes before the early return, so a density of 0 leaves the channel empty. A
    // resolution of 0 must not reach the divisions below.
    clearNotes (sender);

    if (density == 0.0f || stepResolution <= 0)
        return;

    // With a period, steps are chosen within one period and then copied. At resolution 16, a
    // period of 2 in 4 beats gives 8 steps to choose from and 2 repetitions; a length of 5 also
    // gives 2, as the division is cut to a whole number.
    const double length = lengthBeats.getValue();
    const auto stepTicks = static_cast<int> (4.0 / stepResolution * ticksPerBeat);
    const auto stepsPerBeat = stepResolution * 0.25;
    const auto repetitions = periodBeats != 0 ? static_cast<int> (length / periodBeats) : 0;
    const auto span = periodBeats != 0 ? static_cast<double> (periodBeats) : length;

    // A negative length counts as no steps, because std::clamp needs an upper bound that is not
    // below its lower one. 16 steps at density 0.25 give 4 notes.
    const auto numSteps = std::max (0, static_cast<int> (span * stepResolution * 0.25));
    const auto count = std::clamp (static_cast<int> (static_cast<float> (numSteps) * density), 0, numSteps);

    // Shuffling all step numbers and keeping the first ones picks distinct steps, so no step is
    // chosen twice. Notes are therefore added in shuffled order, not in time order.
    std::vector<int> steps (static_cast<size_t> (numSteps));
    std::iota (steps.begin(), steps.end(), 0);
    std::shuffle (steps.begin(), steps.end(), random.getStepEngine());
    steps.resize (static_cast<size_t> (count));

    const auto startOf = [&] (int step) { return static_cast<int> (step / stepsPerBeat * ticksPerBeat); };
    int nextId = nextUuid.getValue();
    // A note ends one tick before the next step starts: a 240-tick step from 0 ends at 239. An id
    // is used up only when the note was really added.
    const auto add = [&] (int start, float velocity)
    {
        if (addNoteWithUuid (0, start, start + stepTicks - 1, velocity, nextId, sender) != nullptr)
            nextId += 2;
    };

    for (const auto step : steps)
    {
        auto velocity = 1.0f;

        if (velocityFloor < 1.0f)
        {
            // A floor of 0.5 gives 0.35 + 0.65 * u, so velocities run from 0.35 to just under 1.
            // At a floor of 1 or more this is skipped, every note gets 1 and no float is drawn.
            const auto u = random.nextFloat();
            velocity = std::max (0.1f, std::min (1.0f, u * (1.0f - 0.7f * velocityFloor) + 0.7f * velocityFloor));
        }

        if (periodBeats == 0)
        {
            add (startOf (step), velocity);
            continue;
        }

        // The copies share the velocity drawn for the step. With 8 steps to a period of 2 beats
        // and 960 ticks per beat, step 3 lands on 720 and, as step 11, on 2640.
        for (int i = 0; i < repetitions; ++i)
            add (startOf (step + i * numSteps), velocity);
    }

    // The counter is stored once, after all notes, so the next notes start from an unused id.
    nextUuid.setValue (nextId, sender);
}

void SequenceChannel::generateVariation (int stepResolution, int ticksPerBeat)
{
    SequenceRandom random;
    generateVariation (stepResolution, ticksPerBeat, random);
}

void SequenceChannel::generateVariation (int stepResolution, int ticksPerBeat, SequenceRandom& random)
{
    const auto notes = getNotes();

    if (notes.empty())
        return;

    const auto length = static_cast<float> (static_cast<double> (lengthBeats.getValue()));
    const auto f = 0.2f * random.nextFloat();
    // The share of steps that hold a note: 4 notes in 4 beats at resolution 16 give 4 / 16 = 0.25.
    // The random f, below 0.2, keeps the density off both ends, so a full channel with f = 0.1
    // drops to 0.9, or 14 of 16 steps.
    const auto present = static_cast<float> (notes.size()) / (static_cast<float> (stepResolution) * length * 0.25f);
    const auto density = std::min (1.0f - f, std::max (f, present));

    auto floor = 1.0f;
    for (auto* n : notes)
        floor = std::min (floor, static_cast<float> (static_cast<double> (n->velocity.getValue())));

    // A channel played at full velocity throughout keeps a floor of 1, and so gets full velocities
    // again; any softer note lets the new velocities vary.
    if (floor < 1.0f)
        floor = std::min (floor, 1.0f - 0.1f * random.nextFloat());

    // The period has to be found before the next call, which begins by clearing the notes it is
    // read from.
    const auto period = detectRepeatPeriod (notes, length);
    generateRandomPattern (stepResolution, ticksPerBeat, density, floor, period, getSenderToken(), random);
}

// Returns the shortest of 1, 2 or 4 beats after which the note starts repeat, or 0 for none. Four
// notes at 0, 960, 1920 and 2880 in 4 beats give 1, since the first start recurs 4 times.
int SequenceChannel::detectRepeatPeriod (std::vector<Note*> notes, double channelLengthBeats)
{
    const auto numNotes = static_cast<int> (notes.size());

    if (numNotes == 0 || numNotes % 2 != 0)
        return 0;

    std::vector<int> starts;
    for (auto* n : notes)
        starts.push_back (n->start.getValue());
    // The loops below rely on this order: differences between starts stay non-negative, and the
    // scan can stop at the first start beyond one period.
    std::sort (starts.begin(), starts.end());

    for (const auto candidate : { 1, 2, 4 })
    {
        if (channelLengthBeats < candidate)
            continue;

        // When the candidate is the whole length there is one repeat, so 4 beats with an even
        // number of separate starts still give 4; generating with that period places each step
        // once, as without a period.
        const auto repeats = static_cast<int> (std::round (channelLengthBeats)) / candidate;

        if (repeats <= 0 || numNotes % repeats != 0)
            continue;

        const auto periodTicks = static_cast<int> (candidate * 960.0);
        auto repeatsEverywhere = true;

        for (size_t i = 0; i < starts.size() && starts[i] < periodTicks && repeatsEverywhere; ++i)
        {
            int count = 0;
            for (size_t j = i; j < starts.size(); ++j)
            {
                // Starts match within 10 ticks either way. The second test catches a copy that
                // comes slightly early, whose remainder lies just under the period.
                const auto g = (starts[j] - starts[i]) % periodTicks;
                count += (g <= 10 || g >= periodTicks - 10) ? 1 : 0;
            }

            repeatsEverywhere = count == repeats;
        }

        if (repeatsEverywhere)
            return candidate;
    }

    return 0;
}

juce::String SequenceClip::generateSequence (const void* sender)
{
    SequenceRandom random;
    return generateSequence (sender, random);
}

juce::String SequenceClip::generateSequence (const void* sender, SequenceRandom& random)
{
    const int option = generateSequenceOption.getValue();

    if (option == generateFromBrowserOption)
    {
        // The first child of the core that can hand out sequences is used; without a core or such
        // a child the message below is returned.
        if (auto* core = findParentOfType<Core>())
            for (int i = 0; i < core->getNumChildGroups(); ++i)
                if (auto* browser = dynamic_cast<RandomSequenceSource*> (core->getChildGroup (i)))
                    return generateFromBrowser (browser, sender);

        return "No Browser to load from.";
    }

    if (option != generateRandomChaosOption && option != generateVariationOption)
        return {};

    const data::ScopedTransaction transaction (getUndoManager(), option == generateRandomChaosOption
                                                                     ? "Generate Sequence: Random Chaos"
                                                                     : "Generate Sequence: Variation");

    for (auto* channel : getChannels())
    {
        // Locked channels keep their notes and take no random draws.
        if (static_cast<bool> (channel->lock.getValue()))
            continue;

        if (option == generateRandomChaosOption)
            channel->generateRandomPattern (getStepResolution(), getTicksPerBeat(), 0.25f, 0.5f, 0, sender, random);
        else
            channel->generateVariation (getStepResolution(), getTicksPerBeat(), random);
    }

    return {};
}

juce::String SequenceClip::generateFromBrowser (RandomSequenceSource* browser, const void* sender)
{
    if (browser == nullptr)
        return "No Browser to load from.";

    // Everything that can be refused is done before the transaction starts, so a failed pick or
    // read leaves this clip as it was.
    const auto resource = browser->getRandomSequence();

    if (resource.getKind() == ResourcePath::empty || ! resource.isValid())
        return "No Sequences in Browser.";

    std::unique_ptr<SequenceClip> loaded;

    if (const auto message = loadSequenceFromResource (resource, loaded); message.isNotEmpty())
        return message;

    if (loaded == nullptr)
        return "Corrupt sequence data";

    const data::ScopedTransaction transaction (getUndoManager(), "Generate Sequence: Pick random sequence from Browser");

    std::set<int> lockedTargets;

    // Going from the last child to the first keeps the remaining indices valid while children are
    // removed. Locked channels stay, and their targets are noted for the move below.
    for (auto index = getNumChildGroups() - 1; index >= 0; --index)
    {
        auto* channel = dynamic_cast<SequenceChannel*> (getChildGroup (index));

        if (channel != nullptr && static_cast<bool> (channel->lock.getValue()))
            lockedTargets.insert (static_cast<int> (channel->target.getValue()));
        else
            removeChildGroup (index, sender);
    }

    // A loaded channel is left behind when a locked one already has its target, so no target is
    // doubled: with target 3 locked, loaded channels for 1, 3 and 5 bring in only 1 and 5.
    loaded->moveChildGroupsTo (this, sender, [&lockedTargets] (data::DataGroup* child)
                               {
                                   auto* channel = dynamic_cast<SequenceChannel*> (child);
                                   return channel == nullptr
                                          || lockedTargets.count (static_cast<int> (channel->target.getValue())) == 0;
                               });

    name.setValue (loaded->name.getValue(), sender);
    globalShuffle.setValue (loaded->globalShuffle.getValue(), sender);
    lengthBeats.setValue (loaded->lengthBeats.getValue(), sender);
    stepResolution.setValue (loaded->stepResolution.getValue(), sender);
    ppq.setValue (loaded->ppq.getValue(), sender);

    return {};
}

juce::String getGenerateOptionName (int option)
{
    switch (option)
    {
        case generateFromBrowserOption: return "From Browser";
        case generateRandomChaosOption: return "Random Chaos";
        case generateVariationOption: return "Variation";
        default: return {};
    }
}

juce::String getRandomChannelLoadRefusal (int generatePatternOption)
{
    if (generatePatternOption == generateFromBrowserOption)
        return {};

    // An unknown option has no name, so the sentence then ends without saying what is set now.
    const auto name = getGenerateOptionName (generatePatternOption);
    const auto fromBrowser = "\"" + getGenerateOptionName (generateFromBrowserOption) + "\"";
    return "The randomize icon loads a stored sequence's channel only with the generation " + fromBrowser
           + (name.isNotEmpty() ? "; it is \"" + name + "\" now." : juce::String ("."))
           + "\nChoose " + fromBrowser + " in the channel panel, or use its New Channel button to generate.";
}

juce::String getNoStoredChannelText (const juce::StringArray& categoryKeys, bool contentRead)
{
    if (! contentRead)
        return "The content folder has not been read yet, so no stored sequence is known to load from.";

    // Keys without a display name are dropped and pads sharing a category name it once, so an
    // empty list means there was no category to search for.
    juce::StringArray names;
    for (const auto& key : categoryKeys)
        if (const juce::String name (getCategoryDisplayName (key.toStdString(), false)); name.isNotEmpty())
            names.addIfNotAlreadyThere (name);

    if (names.isEmpty())
        return "There is nothing to look for: the channel's pad holds no sample, so it has no category.";

    return "No stored sequence in the content folder has a channel for " + names.joinIntoString (", ")
           + ".\nSequences you save there lend their channels to the randomize icon.";
}
} // namespace model
