// Trains the drum-category network on free drum sets and writes its weights and a report.
//
//   category_trainer write-midi NOTES.mid
//   category_trainer train --hydrogen DIR --rendered DIR --freepats DIR --output FILE --report FILE
//                          [--seed N] [--steps N] [--variants N] [--threads N]

#include "TrainingSet.h"
#include "analysis/AnalysisCategories.h"
#include "analysis/CategoryNetwork.h"

#include <juce_events/juce_events.h>

#include <atomic>
#include <iostream>
#include <map>
#include <random>
#include <thread>

namespace category_trainer
{
namespace
{
/** Whole kits kept out of training; related kits (the same drummer's sets) go together. The
    melodic freepats stand for "notadrum": the guitar kit alone would outnumber every drum. */
const juce::StringArray heldOutKits { "Millo-Drums_v.1", "Millo_MultiLayered2", "Millo_MultiLayered3",
                                      "HardElectro1", "freepats tones" };

struct Options
{
    juce::File hydrogen, rendered, freepats, output, report;
    std::uint64_t seed = 20261217;
    int steps = 4000;
    int variants = 8;
    int threads = 4;
    int batchSize = 64;
};

Options parseOptions (const juce::StringArray& args)
{
    Options options;
    auto value = [&] (const char* name) { return args[args.indexOf (name) + 1]; };
    auto path = [&] (const char* name) { return juce::File::getCurrentWorkingDirectory().getChildFile (value (name)); };

    options.hydrogen = path ("--hydrogen");
    options.rendered = path ("--rendered");
    options.freepats = path ("--freepats");
    options.output = path ("--output");
    options.report = path ("--report");
    if (args.contains ("--seed")) options.seed = (std::uint64_t) value ("--seed").getLargeIntValue();
    if (args.contains ("--steps")) options.steps = value ("--steps").getIntValue();
    if (args.contains ("--variants")) options.variants = value ("--variants").getIntValue();
    if (args.contains ("--threads")) options.threads = juce::jmax (1, value ("--threads").getIntValue());
    return options;
}

/** Computes every source's spectrograms on a few threads; the result does not depend on their number. */
std::vector<Example> makeExamples (const std::vector<Source>& sources, const std::vector<int>& indices,
                                   int variants, std::uint64_t seed, int numThreads)
{
    std::vector<std::vector<analysis::SpectrogramRows>> perSource (indices.size());
    std::atomic<size_t> next { 0 };

    auto work = [&]
    {
        analysis::SampleFeatures features;
        for (auto i = next++; i < indices.size(); i = next++)
        {
            const auto sourceIndex = indices[i];
            perSource[i] = makeSpectrograms (sources[(size_t) sourceIndex], features, variants, seed + (std::uint64_t) sourceIndex);
        }
    };

    std::vector<std::thread> threads;
    for (int t = 0; t < numThreads; ++t)
        threads.emplace_back (work);
    for (auto& thread : threads)
        thread.join();

    std::vector<Example> examples;
    for (size_t i = 0; i < indices.size(); ++i)
        for (auto& rows : perSource[i])
            examples.push_back ({ std::move (rows), sources[(size_t) indices[i]].category, indices[i] });
    return examples;
}

/** Batches drawn with each category weighted by the square root of its size, so rare categories
    are seen more often without repeating their few sounds to exhaustion. */
class BatchSampler
{
public:
    BatchSampler (const std::vector<Example>& examplesToDraw, std::uint64_t seed)
        : examples (examplesToDraw), random (seed)
    {
        byCategory.resize (analysis::numCategories);
        for (size_t i = 0; i < examples.size(); ++i)
            byCategory[(size_t) examples[i].category].push_back (i);

        std::vector<double> weights;
        for (const auto& members : byCategory)
            weights.push_back (std::sqrt ((double) members.size()));
        categoryChoice = std::discrete_distribution<int> (weights.begin(), weights.end());
    }

    void draw (int size, std::vector<analysis::CategoryInput>& inputs, std::vector<unsigned long>& labels)
    {
        inputs.clear();
        labels.clear();
        for (int i = 0; i < size; ++i)
        {
            const auto& members = byCategory[(size_t) categoryChoice (random)];
            const auto& example = examples[members[random() % members.size()]];
            inputs.push_back (analysis::makeCategoryInput (example.rows));
            labels.push_back ((unsigned long) example.category);
        }
    }

private:
    const std::vector<Example>& examples;
    std::mt19937_64 random;
    std::vector<std::vector<size_t>> byCategory;
    std::discrete_distribution<int> categoryChoice;
};

using Confusion = std::array<std::array<int, analysis::numCategories>, analysis::numCategories>;

Confusion evaluate (analysis::CategoryTrainingNetwork& net, const std::vector<Example>& examples)
{
    analysis::CategorySoftmaxNetwork softmax;
    softmax.subnet() = net.subnet();
    Confusion confusion {};

    for (const auto& example : examples)
    {
        const auto& output = softmax (analysis::makeCategoryInput (example.rows));
        const auto predicted = (int) std::distance (output.begin(), std::max_element (output.begin(), output.end()));
        ++confusion[(size_t) example.category][(size_t) predicted];
    }
    return confusion;
}

double accuracy (const Confusion& confusion)
{
    auto correct = 0, total = 0;
    for (size_t actual = 0; actual < confusion.size(); ++actual)
        for (size_t predicted = 0; predicted < confusion.size(); ++predicted)
        {
            total += confusion[actual][predicted];
            if (actual == predicted)
                correct += confusion[actual][predicted];
        }
    return total > 0 ? (double) correct / total : 0.0;
}

juce::String formatConfusion (const Confusion& confusion)
{
    juce::String text ("| actual \\ predicted |");
    for (int c = 0; c < analysis::numCategories; ++c)
        text << " " << c << " |";
    text << " n | correct |\n|---|";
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
        const auto correct = confusion[(size_t) actual][(size_t) actual];
        text << " " << total << " | " << (total > 0 ? juce::String (100.0 * correct / total, 1) + "%" : "-") << " |\n";
    }
    return text;
}

void log (const juce::String& text)
{
    std::cout << text << std::endl;
}

int train (const Options& options)
{
    std::vector<Source> sources = collectHydrogenKits (options.hydrogen);
    for (auto&& more : { collectRenderedKits (options.rendered), collectFreepats (options.freepats) })
        sources.insert (sources.end(), more.begin(), more.end());

    std::vector<int> trainIndices, heldOutIndices;
    std::map<juce::String, int> perKit;
    for (int i = 0; i < (int) sources.size(); ++i)
    {
        (heldOutKits.contains (sources[(size_t) i].kit) ? heldOutIndices : trainIndices).push_back (i);
        ++perKit[sources[(size_t) i].kit];
    }

    for (const auto& [kit, count] : perKit)
        log (kit + ": " + juce::String (count) + (heldOutKits.contains (kit) ? " (held out)" : ""));

    const auto startTime = juce::Time::getMillisecondCounterHiRes();
    const auto trainExamples = makeExamples (sources, trainIndices, options.variants, options.seed, options.threads);
    const auto heldOutExamples = makeExamples (sources, heldOutIndices, 1, options.seed, options.threads);
    log ("Training examples: " + juce::String ((int) trainExamples.size()) + ", held out: "
         + juce::String ((int) heldOutExamples.size()) + ", features took "
         + juce::String ((juce::Time::getMillisecondCounterHiRes() - startTime) / 1000.0, 1) + " s");

    // dlib seeds each layer's initial weights from std::rand.
    std::srand ((unsigned int) options.seed);
    analysis::CategoryTrainingNetwork net;
    dlib::dnn_trainer<analysis::CategoryTrainingNetwork, dlib::adam> trainer (net, dlib::adam (0.0005, 0.9, 0.999));

    dlib::matrix<double, 0, 1> schedule (options.steps);
    for (int step = 0; step < options.steps; ++step)
        schedule (step) = 1.0e-5 + 0.5 * (1.0e-3 - 1.0e-5) * (1.0 + std::cos (juce::MathConstants<double>::pi * step / options.steps));
    trainer.set_learning_rate_schedule (schedule);

    BatchSampler sampler (trainExamples, options.seed);
    std::vector<analysis::CategoryInput> inputs;
    std::vector<unsigned long> labels;

    for (int step = 0; step < options.steps; ++step)
    {
        sampler.draw (options.batchSize, inputs, labels);
        trainer.train_one_step (inputs, labels);

        if ((step + 1) % 250 == 0)
            log ("step " + juce::String (step + 1) + " loss " + juce::String (trainer.get_average_loss(), 4) + " after "
                 + juce::String ((juce::Time::getMillisecondCounterHiRes() - startTime) / 1000.0, 0) + " s");
    }

    trainer.get_net();
    net.clean();

    std::vector<Example> trainOriginals;
    for (size_t i = 0; i < trainExamples.size(); i += (size_t) options.variants)
        trainOriginals.push_back (trainExamples[i]);

    const auto confusion = evaluate (net, heldOutExamples);
    const auto heldOutAccuracy = accuracy (confusion);
    const auto trainAccuracy = accuracy (evaluate (net, trainOriginals));
    log ("Held-out top-1: " + juce::String (100.0 * heldOutAccuracy, 1) + "%, training sounds: "
         + juce::String (100.0 * trainAccuracy, 1) + "%");

    options.output.deleteFile();
    dlib::serialize (options.output.getFullPathName().toStdString()) << net;

    juce::String report;
    report << "# Drum-category network: training results\n\n"
           << "Written by `train.sh` (seed " << juce::String ((juce::int64) options.seed) << ", " << options.steps
           << " steps of " << options.batchSize << ", " << options.variants << " variants per sound).\n\n"
           << "Held-out kits (whole kits, never seen in training): " << heldOutKits.joinIntoString (", ") << ".\n\n"
           << "- held-out top-1 accuracy: **" << juce::String (100.0 * heldOutAccuracy, 1) << "%** over "
           << (int) heldOutExamples.size() << " sounds\n"
           << "- accuracy on the training sounds (unaltered): " << juce::String (100.0 * trainAccuracy, 1) << "%\n"
           << "- training examples (with variants): " << (int) trainExamples.size() << "\n\n"
           << "Sounds per kit:\n\n";
    for (const auto& [kit, count] : perKit)
        report << "- " << kit << ": " << count << (heldOutKits.contains (kit) ? " (held out)" : "") << "\n";
    report << "\nHeld-out confusion matrix (rows: label, columns: prediction, by category id):\n\n" << formatConfusion (confusion);

    return options.report.replaceWithText (report) ? 0 : 1;
}
} // namespace
} // namespace category_trainer

int main (int argc, char** argv)
{
    const juce::ScopedJuceInitialiser_GUI juce;
    juce::StringArray args;
    for (int i = 1; i < argc; ++i)
        args.add (argv[i]);

    if (args[0] == "write-midi" && args.size() == 2)
        return category_trainer::writeRenderMidi (juce::File::getCurrentWorkingDirectory().getChildFile (args[1])) ? 0 : 1;

    if (args[0] == "train")
    {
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

    std::cerr << "usage: category_trainer write-midi FILE | train --hydrogen DIR --rendered DIR --freepats DIR"
                 " --output FILE --report FILE [--seed N] [--steps N] [--variants N] [--threads N]\n";
    return 2;
}
