// quarn-tsne IN OUT: lays out a t-SNE input file in the common binary form and writes the
// common output form, so a layout can be compared with other t-SNE programs on the same data.
#include "analysis/TSNE.h"
#include "analysis/TSNEDataFile.h"
#include "platform/UsableCores.h"

#include <chrono>
#include <cstdio>

int main (int argc, char* argv[])
{
    if (argc != 3)
    {
        std::fprintf (stderr, "usage: quarn-tsne IN OUT\n");
        return 2;
    }

    const auto cwd = juce::File::getCurrentWorkingDirectory();

    analysis::tsneDataFile::Input input;
    if (const auto error = analysis::tsneDataFile::readInput (cwd.getChildFile (argv[1]), input); error.isNotEmpty())
    {
        std::fprintf (stderr, "%s\n", error.toRawUTF8());
        return 1;
    }

    std::vector<double> Y ((std::size_t) input.N * (std::size_t) std::max (input.outputDimensions, 0));
    analysis::TSNE tsne;
    const auto start = std::chrono::steady_clock::now();
    const auto ok = tsne.run (input.X.data(), input.N, input.D, Y.data(), input.outputDimensions, input.perplexity,
                              input.theta, input.seed >= 0 ? input.seed : 825, false, input.iterations);
    const std::chrono::duration<double> seconds = std::chrono::steady_clock::now() - start;

    if (! ok)
    {
        std::fprintf (stderr, "The layout failed: %s\n", tsne.getErrorMessage().toRawUTF8());
        return 1;
    }

    std::printf ("N = %d, D = %d, theta = %g, perplexity = %g: %.3f s on %d threads, KL divergence %.6f\n",
                 input.N, input.D, input.theta, input.perplexity, seconds.count(),
                 platform::getNumUsableCores(), tsne.getFinalCost());

    if (const auto error = analysis::tsneDataFile::writeOutput (cwd.getChildFile (argv[2]), Y.data(), input.N,
                                                                input.outputDimensions, tsne.getPointCosts());
        error.isNotEmpty())
    {
        std::fprintf (stderr, "%s\n", error.toRawUTF8());
        return 1;
    }
    return 0;
}
