#pragma once

#include <juce_events/juce_events.h>

#include <benchmark/benchmark.h>

/** The main of a benchmark program that shows views: the framework runs for the whole run and is
    shut down before the program's statics go, so that what it keeps until its shutdown (font
    caches, the views' style, glyph arrangements) is deleted rather than reported as leaked. */
#define QUARN_GUI_BENCHMARK_MAIN()                                                   \
    int main (int argc, char** argv)                                                 \
    {                                                                                \
        benchmark::Initialize (&argc, argv);                                         \
        if (benchmark::ReportUnrecognizedArguments (argc, argv))                     \
            return 1;                                                                \
        {                                                                            \
            const juce::ScopedJuceInitialiser_GUI framework;                         \
            benchmark::RunSpecifiedBenchmarks();                                     \
        }                                                                            \
        benchmark::Shutdown();                                                       \
        return 0;                                                                    \
    }
