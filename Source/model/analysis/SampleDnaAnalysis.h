#pragma once

#include "model/analysis/LibraryData.h"
#include "audio/ReferenceCountedBuffer.h"

namespace analysis
{
/** What the analysis of audio in memory found: the record with its feature vector, or why
    there is none. */
struct DnaOutcome
{
    LibrarySample record;
    juce::String message;
    bool analysed = false;
};

/** Analyses audio in memory as the similar-samples search needs it. Any thread; it takes its
    time, so the message thread hands it to a background job. */
DnaOutcome analyseSampleDna (juce::ReferenceCountedObjectPtr<audio::ReferenceCountedBuffer> buffer);
} // namespace analysis
