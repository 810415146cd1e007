// Trains the drum-category network on free drum sets and writes its weights and a report.
//
//   category_trainer write-midi avl|gm-drums|gm-kits|gm-tones NOTES.mid
//   category_trainer train --hydrogen DIR --rendered DIR --freepats DIR --lmms DIR --sonic-pi DIR
//                          --output FILE --report FILE [--before FILE]
//                          [--seed N] [--steps N] [--variants N] [--threads N] [--eval-every N] [--balance P]
//                          [--average-decay D[,D...]] [--clap-layers N]

#include "TrainingSet.h"
#include "analysis/AnalysisCategories.h"
#include "analysis/CategoryNetwork.h"

#include <juce_events/juce_events.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <iostream>
#include <map>
#include <random>
#include <thread>
#include <tuple>

namespace category_trainer
{
namespace
{
/** Whole sources kept out of training, chosen before any result was seen: the same drummer's
    kits go together; one electronic Hydrogen kit; one General MIDI sound font, drums and melodic
    programs alike; and one whole sample package. Between them they hold every category. */
const juce::StringArray heldOutKits { "Millo-Drums_v.1", "Millo_MultiLayered2", "Millo_MultiLayered3", "HardElectro1",
                                      "TimGM6mb drums", "TimGM6mb tones", "sonic-pi" };

/** Training sources set aside to choose the number of steps by: an acoustic and an electronic
    kit, a loop kit's one-shots, a folder of pads, and a whole General MIDI font (its drum kits
    and melodic programs), so that the choice rests on a thousand sounds rather than a few hundred.
    That font is csound's: MuseScore's is made from the FluidR3 font that trains, so it would
    measure the training sounds again. */
const juce::StringArray validationKits { "ColomboAcousticDrumkit", "ElectricEmpireKit", "VariBreaks", "lmms stringsnpads",
                                         "csound drums", "csound tones" };

/** The rendered files train.sh makes, with the kit name and plan of each. */
struct RenderedFile
{
    // Looked up inside the --rendered directory, so the name has to match what was rendered there.
    const char* fileName;
    // Becomes the source's kit name, which train() compares with heldOutKits and validationKits as
    // exact text. "TimGM6mb drums" therefore lands in the held-out set and "FluidR3 drums", which
    // neither list names, in training. Rename an entry here and in those lists together.
    const char* kit;
    // The same enum that writeRenderMidi takes, passed to collectRenderedFile along with the file.
    RenderPlan plan;
};
// Order matters: it fixes each source's position in train()'s list, and that position goes into
// the seed of its variants. Moving a row changes the variants of the sources behind it.
const RenderedFile renderedFiles[] {
    { "Black_Pearl_4_LV2.wav", "avl Black_Pearl_4_LV2", RenderPlan::avlKit },
    { "Red_Zeppelin_4_LV2.wav", "avl Red_Zeppelin_4_LV2", RenderPlan::avlKit },
    { "TimGM6mb-drums.wav", "TimGM6mb drums", RenderPlan::generalMidiDrums },
    { "TimGM6mb-tones.wav", "TimGM6mb tones", RenderPlan::generalMidiTones },
    { "FluidR3-drums.wav", "FluidR3 drums", RenderPlan::generalMidiDrumKits },
    { "csound-drums.wav", "csound drums", RenderPlan::generalMidiDrumKits },
    { "csound-tones.wav", "csound tones", RenderPlan::generalMidiTones },
};

// Settings of one training run. The defaults stand for each optional flag that is left out; the
// lower limits that other code relies on are enforced in parseOptions, not here.
struct Options
{
    // `before` stays an empty File when --before is not given. That does not exist as a file, so
    // train() then skips the comparison.
    juce::File hydrogen, rendered, freepats, lmms, sonicPi, output, report, before;
    // One seed feeds three places: the variants in makeExamples, the draws of BatchSampler and,
    // cut to an unsigned int, std::srand for the initial weights.
    std::uint64_t seed = 20261217;
    int steps = 4000;
    int variants = 8;
    // Used for computing features and for evaluation. It changes how long a run takes, not its
    // figures.
    int threads = 3;
    // Has no command-line flag; the report prints it from here.
    int batchSize = 64;
    // The last step is evaluated as well, whatever this is, so a value above the number of steps
    // still gives one evaluation.
    int evalEvery = 250;
    /** Each category is drawn in proportion to its size raised to this power: 1 draws every
        sound alike, 0 every category alike. */
    double balancePower = 0.5;
    /** Decays of running averages of the weights kept beside the trained ones; none by default. */
    std::vector<double> averageDecays;
    /** Layered variants per training clap, beside the ordinary ones; none by default. */
    int clapLayers = 0;
};

// Turns the words after the program name into Options. Numbers below their limit are raised to it
// rather than refused; a decay out of range throws instead, which main() reports as a failed
// training.
Options parseOptions (const juce::StringArray& args)
{
    Options options;
    // Takes the word right after the flag. indexOf finds the first match, so when a flag is given
    // twice the first one counts.
    auto value = [&] (const char* name) { return args[args.indexOf (name) + 1]; };
    // Relative paths are resolved against the working directory; getChildFile returns an absolute
    // path as it is.
    auto path = [&] (const char* name) { return juce::File::getCurrentWorkingDirectory().getChildFile (value (name)); };

    options.hydrogen = path ("--hydrogen");
    options.rendered = path ("--rendered");
    options.freepats = path ("--freepats");
    options.lmms = path ("--lmms");
    options.sonicPi = path ("--sonic-pi");
    options.output = path ("--output");
    options.report = path ("--report");
    if (args.contains ("--before")) options.before = path ("--before");
    if (args.contains ("--seed")) options.seed = (std::uint64_t) value ("--seed").getLargeIntValue();
    // Text that is not a number reads as 0 and so becomes 1. The minimum matters: the
    // learning-rate schedule has one entry per step and must not be empty.
    if (args.contains ("--steps")) options.steps = juce::jmax (1, value ("--steps").getIntValue());
    if (args.contains ("--variants")) options.variants = juce::jmax (1, value ("--variants").getIntValue());
    // makeExamples starts exactly this many workers and does no work on the calling thread, so it
    // needs at least one.
    if (args.contains ("--threads")) options.threads = juce::jmax (1, value ("--threads").getIntValue());
    // The training loop takes the step modulo this value, so it must not be 0.
    if (args.contains ("--eval-every")) options.evalEvery = juce::jmax (1, value ("--eval-every").getIntValue());
    if (args.contains ("--balance")) options.balancePower = juce::jlimit (0.0, 1.0, value ("--balance").getDoubleValue());
    if (args.contains ("--clap-layers")) options.clapLayers = juce::jmax (0, value ("--clap-layers").getIntValue());
    if (args.contains ("--average-decay"))
        for (const auto& text : juce::StringArray::fromTokens (value ("--average-decay"), ",", ""))
        {
            // Both ends are excluded. With 0 the average would just be the latest weights, and
            // with 1 it would stay a plain mean for the whole run. Text that is not a number reads
            // as 0 and is refused too. "0.99,0.999" gives two averages, kept in that order, which
            // weightsName relies on.
            const auto decay = text.trim().getDoubleValue();
            if (decay <= 0.0 || decay >= 1.0)
                throw std::runtime_error ("--average-decay takes decays between 0 and 1");
            options.averageDecays.push_back (decay);
        }
    return options;
}

/** Computes every source's spectrograms on a few threads; the result does not depend on their number. */
std::vector<Example> makeExamples (const std::vector<Source>& sources, const std::vector<int>& indices,
                                   int variants, int layeredClaps, std::uint64_t seed, int numThreads)
{
    // One slot per entry of `indices`. Each worker writes only to slots it has claimed, so no lock
    // is needed, and joining the slots in order below makes the result independent of which thread
    // finished first.
    std::vector<std::vector<Spectrogram>> perSource (indices.size());
    // Shared work counter: each next++ hands out a different position, so quick sources do not
    // leave a thread idle while another works through a long fixed share. A worker stops at the
    // first position past the end.
    std::atomic<size_t> next { 0 };

    auto work = [&]
    {
        // One per worker, so that the threads do not share the object while they compute.
        analysis::SampleFeatures features;
        for (auto i = next++; i < indices.size(); i = next++)
        {
            // The position in the full source list, not in `indices`. Added to the seed, it gives
            // each source its own variants, which do not depend on which other sources are in the
            // same set.
            const auto sourceIndex = indices[i];
            perSource[i] = makeSpectrograms (sources[(size_t) sourceIndex], features, variants, layeredClaps,
                                             seed + (std::uint64_t) sourceIndex);
        }
    };

    std::vector<std::thread> threads;
    for (int t = 0; t < numThreads; ++t)
        threads.emplace_back (work);
    for (auto& thread : threads)
        thread.join();

    // Flattens the slots into one list, moving the rows out of perSource rather than copying them.
    // Each example keeps its position in the full source list, which evaluate() uses to find its
    // kit.
    std::vector<Example> examples;
    for (size_t i = 0; i < indices.size(); ++i)
        for (auto& spectrogram : perSource[i])
            examples.push_back ({ std::move (spectrogram.rows), sources[(size_t) indices[i]].category, indices[i], spectrogram.variant });
    return examples;
}

/** Batches drawn with each category weighted by a power of its size (the square root by
    default), so rare categories (claps, hand drums, tambourines: the fewest sounds) are seen
    nearly as often as common ones, without repeating their few sounds to exhaustion. The size
    counts the ordinary variants only: extra variants of one category give it more variety,
    not more draws. */
class BatchSampler
{
public:
    BatchSampler (const std::vector<Example>& examplesToDraw, int ordinaryVariants, double balancePower, std::uint64_t seed)
        : examples (examplesToDraw), random (seed)
    {
        // Indexed by category id, with an empty list for a category that has no examples.
        byCategory.resize (analysis::numCategories);
        std::array<int, analysis::numCategories> ordinary {};
        for (size_t i = 0; i < examples.size(); ++i)
        {
            // Every example can be drawn, layered variants included, but only those numbered below
            // ordinaryVariants add to the category's weight. With 8 ordinary variants, an example
            // with variant 8 or higher is in the list and not in the count.
            byCategory[(size_t) examples[i].category].push_back (i);
            ordinary[(size_t) examples[i].category] += examples[i].variant < ordinaryVariants ? 1 : 0;
        }

        std::vector<double> weights;
        // With power 0.5, categories of 400 and 100 examples weigh 20 and 10, so the larger is
        // drawn twice as often instead of four times. The test for 0 is needed because pow(0, 0)
        // is 1: at power 0 an empty category would otherwise be drawn, and draw() would take a
        // remainder by zero.
        for (const auto count : ordinary)
            weights.push_back (count == 0 ? 0.0 : std::pow ((double) count, balancePower));
        categoryChoice = std::discrete_distribution<int> (weights.begin(), weights.end());
    }

    // Replaces the contents of both vectors with a new batch: first a category by weight, then one
    // of its examples, each about equally likely. Drawing is with replacement, so an example may
    // occur twice in a batch. inputs[i] and labels[i] belong together.
    void draw (int size, std::vector<analysis::CategoryInput>& inputs, std::vector<unsigned long>& labels)
    {
        inputs.clear();
        labels.clear();
        for (int i = 0; i < size; ++i)
        {
            const auto& members = byCategory[(size_t) categoryChoice (random)];
            const auto& example = examples[members[random() % members.size()]];
            // The same conversion evaluate() uses, so the network is measured on inputs of the
            // form it was trained on.
            inputs.push_back (analysis::makeCategoryInput (example.rows));
            labels.push_back ((unsigned long) example.category);
        }
    }

private:
    // Held by reference, with byCategory storing positions in it. The examples must outlive the
    // sampler and must not be reordered or removed meanwhile.
    const std::vector<Example>& examples;
    // One generator serves both the choice of category and the choice of example, so one extra
    // call to it changes every batch that follows.
    std::mt19937_64 random;
    std::vector<std::vector<size_t>> byCategory;
    std::discrete_distribution<int> categoryChoice;
};

using Confusion = std::array<std::array<int, analysis::numCategories>, analysis::numCategories>;

/** How a network did on a set of examples: by category, and right and total by source. */
struct Evaluation
{
    // Rows are the labels, columns the predictions. The braces set every cell to 0, which the
    // counting in evaluate() needs.
    Confusion confusion {};
    // Keyed by kit name, with the count of right answers first and the total second. The map is
    // sorted, so the report's table comes out in the same order each time.
    std::map<juce::String, std::pair<int, int>> bySource;
};

/** Runs the network over the examples on a few threads, each with its own copy (a network holds
    the buffers of its last pass); the counts do not depend on the number of threads. */
Evaluation evaluate (const analysis::CategoryTrainingNetwork& net, const std::vector<Example>& examples,
                     const std::vector<Source>& sources, int numThreads)
{
    // These networks take over everything below the training network's loss layer and put their
    // own top layer on it, so a call returns one value per category.
    std::vector<analysis::CategorySoftmaxNetwork> copies ((size_t) juce::jmax (1, numThreads));
    for (auto& copy : copies)
        copy.subnet() = net.subnet();

    // Written by position from the workers without a lock. The counting waits until all of them
    // have been joined, since the confusion table and the map are shared.
    std::vector<int> predictions (examples.size());
    std::atomic<size_t> next { 0 };
    auto work = [&] (analysis::CategorySoftmaxNetwork& softmax)
    {
        for (auto i = next++; i < examples.size(); i = next++)
        {
            const auto& output = softmax (analysis::makeCategoryInput (examples[i].rows));
            // The position of the largest output is the category id. On equal outputs max_element
            // returns the first, so the lower id wins.
            predictions[i] = (int) std::distance (output.begin(), std::max_element (output.begin(), output.end()));
        }
    };
    std::vector<std::thread> threads;
    // std::ref hands each thread its own element of `copies`; std::thread would otherwise make yet
    // another copy of the network.
    for (auto& copy : copies)
        threads.emplace_back (work, std::ref (copy));
    for (auto& thread : threads)
        thread.join();

    Evaluation evaluation;
    for (size_t i = 0; i < examples.size(); ++i)
    {
        const auto& example = examples[i];
        ++evaluation.confusion[(size_t) example.category][(size_t) predictions[i]];
        // Looking up a new kit inserts it with 0 and 0, so no setup is needed before the first
        // count.
        auto& [right, total] = evaluation.bySource[sources[(size_t) example.source].kit];
        right += predictions[i] == example.category ? 1 : 0;
        ++total;
    }
    return evaluation;
}

/** Right and total over the categories from first to last. */
std::pair<int, int> countCorrect (const Confusion& confusion, int first = 0, int last = analysis::numCategories - 1)
{
    // Sums whole rows but counts only the diagonal as correct. Both ends are included: (c, c)
    // gives one category, (0, numCategories - 1) all of them. A drum taken for another drum counts
    // as wrong even when the range covers both.
    auto correct = 0, total = 0;
    for (auto actual = first; actual <= last; ++actual)
        for (size_t predicted = 0; predicted < confusion.size(); ++predicted)
        {
            total += confusion[(size_t) actual][predicted];
            if ((size_t) actual == predicted)
                correct += confusion[(size_t) actual][predicted];
        }
    return { correct, total };
}

double accuracy (const Confusion& confusion, int first = 0, int last = analysis::numCategories - 1)
{
    const auto [correct, total] = countCorrect (confusion, first, last);
    // Returns 0 when there are no examples, where percent(correct, total) prints "-" instead.
    return total > 0 ? (double) correct / total : 0.0;
}

// Takes counts, unlike the one-argument overload below, which takes a fraction. Multiplying by
// 100.0 first keeps the division out of integers: 7 of 9 gives "77.8%".
juce::String percent (int correct, int total)
{
    return total > 0 ? juce::String (100.0 * correct / total, 1) + "%" : "-";
}

// Expects a fraction from 0 to 1, as accuracy() returns: 0.857 becomes "85.7%".
juce::String percent (double fraction)
{
    return juce::String (100.0 * fraction, 1) + "%";
}

// Builds a Markdown table with one row per actual category. The column heads are bare ids to keep
// it narrow; the rows carry id and name, so they serve as the key.
juce::String formatConfusion (const Confusion& confusion)
{
    juce::String text ("| actual \\ predicted |");
    for (int c = 0; c < analysis::numCategories; ++c)
        text << " " << c << " |";
    text << " n | correct |\n|---|";
    // The separator must have as many cells as the header: the label, numCategories ids, n and
    // correct, so numCategories + 3. The line above already wrote the first, and this loop writes
    // the other numCategories + 2.
    for (int c = 0; c <= analysis::numCategories + 1; ++c)
        text << "---|";
    text << "\n";

    for (int actual = 0; actual < analysis::numCategories; ++actual)
    {
        auto total = 0;
        text << "| " << actual << " " << analysis::getCategoryName (actual) << " |";
        for (const auto count : confusion[(size_t) actual])
        {
            text << " " << count << " |";
            total += count;
        }
        text << " " << total << " | " << percent (confusion[(size_t) actual][(size_t) actual], total) << " |\n";
    }
    return text;
}

/** The largest off-diagonal cells: which categories are taken for which. */
juce::String formatWorstConfusions (const Confusion& confusion, int count)
{
    // Each entry is the count, the actual and the predicted category. Empty cells are left out, so
    // a small or accurate set may give fewer lines than asked for, or none. The stable sort
    // compares counts only and so leaves ties in table order.
    std::vector<std::tuple<int, int, int>> cells;
    for (int actual = 0; actual < analysis::numCategories; ++actual)
        for (int predicted = 0; predicted < analysis::numCategories; ++predicted)
            if (actual != predicted && confusion[(size_t) actual][(size_t) predicted] > 0)
                cells.emplace_back (confusion[(size_t) actual][(size_t) predicted], actual, predicted);
    std::stable_sort (cells.begin(), cells.end(), [] (const auto& a, const auto& b) { return std::get<0> (a) > std::get<0> (b); });

    juce::String text;
    for (size_t i = 0; i < cells.size() && (int) i < count; ++i)
        text << "- " << std::get<0> (cells[i]) << " " << analysis::getCategoryName (std::get<1> (cells[i])) << " taken for "
             << analysis::getCategoryName (std::get<2> (cells[i])) << "\n";
    return text;
}

// `before` may be null, which fills its column with "-". Otherwise it must come from the same
// examples as `after`, because both percentages are taken over the totals of `after`; train()
// passes two evaluations of the held-out set.
juce::String formatByCategory (const Evaluation* before, const Evaluation& after)
{
    juce::String text ("| category | n | before | after |\n|---|---|---|---|\n");
    for (int c = 0; c < analysis::numCategories; ++c)
    {
        const auto [right, total] = countCorrect (after.confusion, c, c);
        const auto beforeRight = before != nullptr ? countCorrect (before->confusion, c, c).first : 0;
        text << "| " << analysis::getCategoryName (c) << " | " << total << " | "
             << (before != nullptr ? percent (beforeRight, total) : juce::String ("-")) << " | " << percent (right, total) << " |\n";
    }
    return text;
}

// Lists the kits found in `after` and, as in formatByCategory, divides both columns by its totals.
// The count() test comes before at(), which throws for a kit that is not there.
juce::String formatBySource (const Evaluation* before, const Evaluation& after)
{
    juce::String text ("| source | n | before | after |\n|---|---|---|---|\n");
    for (const auto& [kit, counts] : after.bySource)
    {
        text << "| " << kit << " | " << counts.second << " | ";
        if (before != nullptr && before->bySource.count (kit) > 0)
            text << percent (before->bySource.at (kit).first, counts.second);
        else
            text << "-";
        text << " | " << percent (counts.first, counts.second) << " |\n";
    }
    return text;
}

/** How many sounds each category has in training, validation and held out. */
juce::String formatSoundsPerCategory (const std::vector<Source>& sources, const std::vector<int>& training,
                                      const std::vector<int>& validation, const std::vector<int>& heldOut)
{
    // Counts sources, not examples, so the number of variants does not affect this table.
    const auto count = [&sources] (const std::vector<int>& indices, int category)
    {
        return (int) std::count_if (indices.begin(), indices.end(), [&] (int i) { return sources[(size_t) i].category == category; });
    };

    juce::String text ("| category | training | validation | held out |\n|---|---|---|---|\n");
    for (int c = 0; c < analysis::numCategories; ++c)
        text << "| " << analysis::getCategoryName (c) << " | " << count (training, c) << " | " << count (validation, c) << " | "
             << count (heldOut, c) << " |\n";
    return text;
}

void log (const juce::String& text)
{
    // std::endl flushes, so progress shows at once even when the output goes to a file or a pipe.
    std::cout << text << std::endl;
}

/** Moves each of the average's parameters the given fraction of the way to the network's. The
    network has no batch normalisation: its parameters are all the state there is to average. */
void moveAverageTowards (analysis::CategoryTrainingNetwork& average, analysis::CategoryTrainingNetwork& net, float fraction)
{
    // Both networks have the same type, so dlib visits their layers in the same order and the n-th
    // tensor of one belongs to the n-th of the other. That order is the only link between them;
    // the pointers are used just within this call.
    std::vector<const dlib::tensor*> current;
    dlib::visit_layer_parameters (net, [&] (size_t, dlib::tensor& parameters) { current.push_back (&parameters); });

    size_t layer = 0;
    dlib::visit_layer_parameters (average, [&] (size_t, dlib::tensor& parameters)
    {
        const auto& target = *current[layer++];
        DLIB_CASSERT (target.size() == parameters.size());
        const auto* from = target.host();
        auto* to = parameters.host();
        // With an average of 0.2, a network weight of 0.6 and a fraction of 0.25, the new average
        // is 0.3. A fraction of 1 would copy the network, 0 would change nothing.
        for (size_t i = 0; i < parameters.size(); ++i)
            to[i] += fraction * (from[i] - to[i]);
    });
}

/** A running average of the weights. Until its decay would weigh the weights it started from
    more than a plain mean does, it is the plain mean of every step's weights so far, so that the
    first weights, drawn at random, do not linger in it. */
struct RunningAverage
{
    // train() fills this struct by position (decay, updates, net), so the order of the fields
    // matters.
    double decay = 0.0;
    int updates = 0;
    analysis::CategoryTrainingNetwork net;

    void update (analysis::CategoryTrainingNetwork& trained)
    {
        // After k updates the mean keeps k / (k + 1) of itself. The second update thus takes half
        // of the new weights and the third a third, which is the plain mean. With decay 0.99 both
        // terms are equal at k = 99; from then on each new step counts for 1 %.
        const auto decayNow = std::min (decay, updates / (1.0 + updates));
        // The first update copies the whole network instead of moving towards it: a freshly
        // constructed network has no parameters allocated yet, so the size check in
        // moveAverageTowards would fail.
        if (updates++ == 0)
            net = trained;
        else
            moveAverageTowards (net, trained, (float) (1.0 - decayNow));
    }
};

/** The weights measured at each evaluation: the step's own (index 0), then each running average. */
struct CurvePoint
{
    // Steps completed, counted from 1, so the last point carries the full number of steps.
    int step = 0;
    double loss = 0.0;
    // One entry per candidate in both lists, in the numbering weightsName() uses.
    std::vector<double> validation, heldOut;
};

// Candidate 0 is the network itself and candidate n the average made from averageDecays[n - 1].
// This holds because train() builds its averages in the order of the options.
juce::String weightsName (const Options& options, size_t candidate)
{
    return candidate == 0 ? juce::String ("the step's own weights")
                          : "the running average with decay " + juce::String (options.averageDecays[candidate - 1]);
}

// Runs the whole job: collect and split the sources, compute features, measure the old weights if
// given, train while recording the curve and keeping the best weights, then write weights and
// report. Returns 0, or 1 when the report cannot be written; other failures arrive in main() as
// exceptions.
int train (const Options& options)
{
    // A source's position in this list is its identity from here on: the index lists,
    // Example::source and the variant seeds all use it. The list must not be reordered after the
    // split, and a collection added at the end leaves the variants of the earlier ones unchanged.
    std::vector<Source> sources = collectHydrogenKits (options.hydrogen);
    for (const auto& rendered : renderedFiles)
    {
        const auto more = collectRenderedFile (options.rendered.getChildFile (rendered.fileName), rendered.kit, rendered.plan);
        sources.insert (sources.end(), more.begin(), more.end());
    }
    for (auto&& more : { collectFreepats (options.freepats), collectLmmsSamples (options.lmms), collectSonicPiSamples (options.sonicPi) })
        sources.insert (sources.end(), more.begin(), more.end());

    std::vector<int> trainIndices, validationIndices, heldOutIndices;
    std::map<juce::String, int> perKit;
    // Puts each source in exactly one set by its kit name. The held-out list is asked first, so a
    // kit named in both lists would never be trained on or used to choose. Any kit in neither list
    // trains.
    for (int i = 0; i < (int) sources.size(); ++i)
    {
        const auto& kit = sources[(size_t) i].kit;
        (heldOutKits.contains (kit) ? heldOutIndices : validationKits.contains (kit) ? validationIndices : trainIndices).push_back (i);
        ++perKit[kit];
    }

    const auto role = [] (const juce::String& kit)
    {
        return heldOutKits.contains (kit) ? juce::String (" (held out)") : validationKits.contains (kit) ? juce::String (" (validation)") : juce::String();
    };
    // Printed before the checks for missing sources, so that when one of them stops the run the
    // list of what was found is already on screen.
    for (const auto& [kit, count] : perKit)
        log (kit + ": " + juce::String (count) + role (kit));
    const auto perCategoryText = formatSoundsPerCategory (sources, trainIndices, validationIndices, heldOutIndices);
    log (perCategoryText);

    // Every held-out source must be there: a missing package would quietly make the measure
    // easier. A missing validation source would quietly make the step choice noisier.
    for (const auto& kit : heldOutKits)
        if (perKit.count (kit) == 0)
            throw std::runtime_error (("held-out source missing: " + kit).toStdString());
    for (const auto& kit : validationKits)
        if (perKit.count (kit) == 0)
            throw std::runtime_error (("validation source missing: " + kit).toStdString());

    const auto startTime = juce::Time::getMillisecondCounterHiRes();
    const auto seconds = [startTime] { return (juce::Time::getMillisecondCounterHiRes() - startTime) / 1000.0; };
    // The sampler below must get the same options.variants, since that number separates ordinary
    // variants from layered ones.
    const auto trainExamples = makeExamples (sources, trainIndices, options.variants, options.clapLayers, options.seed, options.threads);
    // Four variants per sound make the accuracy that picks the step less coarse. The report states
    // this number as fixed text in two places, so change them together.
    const auto validationExamples = makeExamples (sources, validationIndices, 4, 0, options.seed, options.threads);
    // One variant per sound, so every held-out sound counts once and the number of examples is the
    // number of sounds.
    const auto heldOutExamples = makeExamples (sources, heldOutIndices, 1, 0, options.seed, options.threads);
    log ("Training examples: " + juce::String ((int) trainExamples.size()) + ", validation: " + juce::String ((int) validationExamples.size())
         + ", held out: " + juce::String ((int) heldOutExamples.size()) + ", features took " + juce::String (seconds(), 1) + " s");

    // Null when there are no earlier weights to compare with; the report functions take that as a
    // sign to print "-".
    std::unique_ptr<Evaluation> before;
    // This has to run before the output is deleted and rewritten further down: --before and
    // --output may then name the same file.
    if (options.before.existsAsFile())
    {
        analysis::CategoryTrainingNetwork previous;
        dlib::deserialize (options.before.getFullPathName().toStdString()) >> previous;
        before = std::make_unique<Evaluation> (evaluate (previous, heldOutExamples, sources, options.threads));
        log ("Held-out top-1 of the weights this run replaces: " + percent (accuracy (before->confusion)));
    }

    // dlib seeds each layer's initial weights from std::rand.
    std::srand ((unsigned int) options.seed);
    analysis::CategoryTrainingNetwork net;
    // The trainer keeps a reference to `net` and updates it from its own thread. Outside code may
    // read `net` only after trainer.get_net(), which waits for that thread. The solver's arguments
    // are weight decay and the two momentum terms.
    dlib::dnn_trainer<analysis::CategoryTrainingNetwork, dlib::adam> trainer (net, dlib::adam (0.0005, 0.9, 0.999));

    dlib::matrix<double, 0, 1> schedule (options.steps);
    // A half cosine from 1e-3 at the first step down to just above 1e-5 at the last; halfway it is
    // 5.05e-4. It is stretched over options.steps, so a run of 2000 steps is not the first half of
    // a run of 4000.
    for (int step = 0; step < options.steps; ++step)
        schedule (step) = 1.0e-5 + 0.5 * (1.0e-3 - 1.0e-5) * (1.0 + std::cos (juce::MathConstants<double>::pi * step / options.steps));
    trainer.set_learning_rate_schedule (schedule);

    BatchSampler sampler (trainExamples, options.variants, options.balancePower, options.seed);
    std::vector<analysis::CategoryInput> inputs;
    std::vector<unsigned long> labels;

    std::vector<RunningAverage> averages;
    for (const auto decay : options.averageDecays)
        averages.push_back ({ decay, 0, {} });

    // The weights kept are those with the best validation accuracy, the step's own or an average's
    // (the later step on a tie; at one step, the step's own weights before an average); the
    // held-out figures along the way are only reported, never used to choose.
    std::vector<CurvePoint> curve;
    analysis::CategoryTrainingNetwork best;
    int chosenStep = 0;
    size_t chosenWeights = 0;
    // Below any real accuracy, so the first evaluation is accepted even if nothing was right, and
    // `best` is filled by the end of every run.
    auto chosenValidation = -1.0;

    for (int step = 0; step < options.steps; ++step)
    {
        sampler.draw (options.batchSize, inputs, labels);
        trainer.train_one_step (inputs, labels);

        // The averages need the weights after every step: waiting for dlib's training thread
        // costs little beside the step itself.
        if (! averages.empty())
        {
            trainer.get_net();
            for (auto& average : averages)
                average.update (net);
        }

        // With 4000 steps and 250 between evaluations this gives 16 points; with 4100 steps there
        // is a 17th, at the last step.
        if ((step + 1) % options.evalEvery == 0 || step + 1 == options.steps)
        {
            // Needed here as well: without averages, nothing above has waited for the training
            // thread, and `net` could still be changing.
            trainer.get_net();
            CurvePoint point { step + 1, trainer.get_average_loss(), {}, {} };
            juce::String line ("step " + juce::String (point.step) + " loss " + juce::String (point.loss, 4));

            for (size_t candidate = 0; candidate <= averages.size(); ++candidate)
            {
                // Both sides are existing networks of one type, so this binds a reference and
                // copies nothing.
                const auto& weights = candidate == 0 ? net : averages[candidate - 1].net;
                point.validation.push_back (accuracy (evaluate (weights, validationExamples, sources, options.threads).confusion));
                point.heldOut.push_back (accuracy (evaluate (weights, heldOutExamples, sources, options.threads).confusion));
                line << (candidate == 0 ? juce::String() : " | average " + juce::String (averages[candidate - 1].decay))
                     << " validation " << percent (point.validation.back()) << " held out " << percent (point.heldOut.back());
            }
            log (line + " after " + juce::String (seconds(), 0) + " s");

            for (size_t candidate = 0; candidate <= averages.size(); ++candidate)
            {
                const auto validation = point.validation[candidate];
                // If the step's own weights and an average both reach 80 % at step 500, the
                // average is passed over, because chosenStep is 500 by then. At step 750 the same
                // 80 % would replace them.
                if (validation > chosenValidation || (validation == chosenValidation && point.step > chosenStep))
                {
                    chosenStep = point.step;
                    chosenWeights = candidate;
                    chosenValidation = validation;
                    // A full copy, since training goes on changing both the network and the
                    // averages.
                    best = candidate == 0 ? net : averages[candidate - 1].net;
                }
            }
            curve.push_back (std::move (point));
        }
    }

    trainer.get_net();
    // Drops what the network holds besides its parameters, such as the buffers of its last pass,
    // so the saved file does not carry them.
    best.clean();

    // Only variant 0 of each training sound, so that the training accuracy counts each sound once
    // and is not mixed with the altered and layered variants.
    std::vector<Example> trainOriginals;
    for (const auto& example : trainExamples)
        if (example.variant == 0)
            trainOriginals.push_back (example);

    const auto after = evaluate (best, heldOutExamples, sources, options.threads);
    const auto chosenOnValidation = evaluate (best, validationExamples, sources, options.threads);
    const auto heldOutAccuracy = accuracy (after.confusion);
    const auto trainAccuracy = accuracy (evaluate (best, trainOriginals, sources, options.threads).confusion);
    log ("Chosen step " + juce::String (chosenStep) + ", " + weightsName (options, chosenWeights) + ": held-out top-1 "
         + percent (heldOutAccuracy) + ", training sounds " + percent (trainAccuracy));

    options.output.deleteFile();
    dlib::serialize (options.output.getFullPathName().toStdString()) << best;

    // Relies on "notadrum" being the last category id. The two ranges below then cover every
    // category exactly once.
    const auto notADrum = analysis::numCategories - 1;
    const auto [drumsRight, drumsTotal] = countCorrect (after.confusion, 0, notADrum - 1);
    const auto [otherRight, otherTotal] = countCorrect (after.confusion, notADrum, notADrum);

    juce::String averagesText;
    if (! averages.empty())
    {
        juce::StringArray decays;
        for (const auto& average : averages)
            decays.add (juce::String (average.decay));
        averagesText << "; running averages of the weights after every step with decay " << decays.joinIntoString (", ")
                     << ", each the plain mean of the weights so far while that weighs the latest step more";
    }
    if (options.clapLayers > 0)
        averagesText << "; " << options.clapLayers << " layered variants per training clap";

    juce::String report;
    // The settings and results are filled in, but the passages on how weights are chosen and how
    // variants are made are fixed text. Their ranges and shares have to be edited here when the
    // code that makes the variants changes. The seed is cast back to a signed number, so a
    // negative --seed is printed as it was typed.
    report << "# Drum-category network: training results\n\n"
           << "Written by `train.sh` (seed " << juce::String ((juce::int64) options.seed) << ", up to " << options.steps
           << " steps of " << options.batchSize << " evaluated every " << options.evalEvery << ", " << options.variants
           << " variants per sound, " << options.threads << " threads, categories drawn by their size to the power "
           << juce::String (options.balancePower, 2) << averagesText
           << "). The weights in `Resources/classifier/category_network.dat` are this run's: " << weightsName (options, chosenWeights)
           << " at step " << chosenStep << ", the best on the validation sources.\n\n"
           << "Held-out sources (never seen in training, chosen before any result): " << heldOutKits.joinIntoString (", ") << ".\n\n"
           << "Validation sources (left out of training, used only to choose the step): " << validationKits.joinIntoString (", ") << ".\n\n"
           << "- held-out top-1 accuracy: **" << percent (heldOutAccuracy) << "** over " << (int) heldOutExamples.size() << " sounds";
    if (before != nullptr)
        report << " (the weights this run replaced: " << percent (accuracy (before->confusion)) << ")";
    report << "\n- held-out drums alone (without \"notadrum\"): " << percent (drumsRight, drumsTotal) << "; \"notadrum\" alone: "
           << percent (otherRight, otherTotal) << "\n"
           << "- validation accuracy of the chosen weights: " << percent (chosenValidation) << " over "
           << (int) validationExamples.size() << " sounds (4 variants each)\n"
           << "- accuracy on the training sounds (unaltered): " << percent (trainAccuracy) << "\n"
           << "- training examples (with variants): " << (int) trainExamples.size() << "\n"
           << "- took " << juce::String (seconds() / 60.0, 1) << " minutes\n\n"
           << "Choices: at every evaluation the step's own weights" << (averages.empty() ? "" : " and each running average")
           << " are measured on the validation sources, and the weights kept are the best there; where runs with other options "
           << "were compared, the run kept is the one with the best validation accuracy among those whose weights "
           << "pass the analysis tests that check the categories of a few real kits' sounds. The held-out figures "
           << "along the way are only reported, never used to choose; but seven of those tests' eight sounds come "
           << "from held-out kits, so that pass-or-fail gate did look at held-out sounds, and new weights are "
           << "committed only when their held-out accuracy reaches the goal set before training (85 %, and 80 % "
           << "for \"notadrum\" alone), so the held-out figure may be a little optimistic.\n\n"
           << "Variants: pitch ±12 % (hand drums, claves and cowbells −20…+25 %), start offset ±8 ms, white noise at −60…−30 dB (half of them); a short room "
           << "(three in ten), down-mixing to one channel or the mix (three in ten, stereo sounds), another sample "
           << "rate of 22.05 to 96 kHz, band-limited (three in ten). Levels are normalised by the features themselves, "
           << "so gain is not varied."
           << (options.clapLayers > 0 ? " Layered claps (training claps only, besides their ordinary variants, without making "
                                        "claps drawn more often): 2 to 4 copies of the clap 5 to 30 ms apart, each but the last "
                                        "cut to a burst ending where the next begins, at 0.5 to 1 of the level, the last keeping "
                                        "the tail; then varied like the others."
                                      : "")
           << "\n\n"
           << "## Held-out accuracy by category\n\n" << formatByCategory (before.get(), after)
           << "\n## Held-out accuracy by source\n\n" << formatBySource (before.get(), after)
           << "\n## Training curve\n\n";
    if (! averages.empty())
        report << "Validation and held-out accuracy of the step's own weights, then of each running average; "
               << "the kept weights' figures are in bold.\n\n";
    // The table has two columns for step and loss and then two per candidate. With two averages
    // that is 2 + 3 * 2 = 8, and the header, the separator and each row must all agree on it.
    report << "| step | loss | validation | held out |";
    for (const auto& average : averages)
        report << " validation, average " << average.decay << " | held out, average " << average.decay << " |";
    report << "\n|---|---|";
    for (size_t candidate = 0; candidate <= averages.size(); ++candidate)
        report << "---|---|";
    report << "\n";
    for (const auto& point : curve)
    {
        report << "| " << point.step << " | " << juce::String (point.loss, 4) << " |";
        for (size_t candidate = 0; candidate < point.validation.size(); ++candidate)
        {
            // Step and candidate together pick out a single pair of cells, the one whose weights
            // were saved.
            const auto mark = point.step == chosenStep && candidate == chosenWeights ? juce::String ("**") : juce::String();
            report << " " << mark << percent (point.validation[candidate]) << mark << " | " << mark << percent (point.heldOut[candidate])
                   << mark << " |";
        }
        report << "\n";
    }
    report << "\n## Sounds per source\n\n";
    for (const auto& [kit, count] : perKit)
        report << "- " << kit << ": " << count << role (kit) << "\n";
    report << "\n## Sounds per category\n\n" << perCategoryText
           << "\n## Validation confusion matrix of the kept weights\n\nRows: label, columns: prediction, by category id; "
           << "every validation sound in 4 variants.\n\n" << formatConfusion (chosenOnValidation.confusion)
           << "\nThe most frequent confusions:\n\n" << formatWorstConfusions (chosenOnValidation.confusion, 8);
    report << "\n## Held-out confusion matrix\n\nRows: label, columns: prediction, by category id.\n\n" << formatConfusion (after.confusion)
           << "\nThe most frequent confusions:\n\n" << formatWorstConfusions (after.confusion, 8);

    // The weights are already on disk here, so an exit code of 1 from this line does not mean that
    // they are missing.
    return options.report.replaceWithText (report) ? 0 : 1;
}
} // namespace
} // namespace category_trainer

// Dispatches the two commands. The exit code is 0 on success, 1 when the command ran but failed,
// and 2 when the arguments were not understood.
int main (int argc, char** argv)
{
    // Keeps JUCE initialised until main() returns, so it has to be declared before any other JUCE
    // work.
    const juce::ScopedJuceInitialiser_GUI juce;
    juce::StringArray args;
    for (int i = 1; i < argc; ++i)
        args.add (argv[i]);

    // Indexing an empty StringArray gives an empty string, so a call without arguments matches
    // neither command and ends at the usage text.
    if (args[0] == "write-midi" && args.size() == 3)
    {
        const std::map<juce::String, category_trainer::RenderPlan> plans { { "avl", category_trainer::RenderPlan::avlKit },
                                                                            { "gm-drums", category_trainer::RenderPlan::generalMidiDrums },
                                                                            { "gm-kits", category_trainer::RenderPlan::generalMidiDrumKits },
                                                                            { "gm-tones", category_trainer::RenderPlan::generalMidiTones } };
        // An unknown plan name falls through to the usage text and exit code 2.
        if (const auto plan = plans.find (args[1]); plan != plans.end())
            return category_trainer::writeRenderMidi (juce::File::getCurrentWorkingDirectory().getChildFile (args[2]), plan->second) ? 0 : 1;
    }

    if (args[0] == "train")
    {
        // Bad decays, absent held-out or validation sources and dlib's errors on reading or
        // writing weights all end up here as exceptions and become one line on stderr.
        try
        {
            return category_trainer::train (category_trainer::parseOptions (args));
        }
        catch (const std::exception& e)
        {
            std::cerr << "Training failed: " << e.what() << std::endl;
            return 1;
        }
    }

    std::cerr << "usage: category_trainer write-midi avl|gm-drums|gm-kits|gm-tones FILE | train --hydrogen DIR --rendered DIR"
                 " --freepats DIR --lmms DIR --sonic-pi DIR --output FILE --report FILE [--before FILE] [--seed N]"
                 " [--steps N] [--variants N] [--threads N] [--eval-every N] [--balance P] [--average-decay D[,D...]] [--clap-layers N]\n";
    return 2;
}
