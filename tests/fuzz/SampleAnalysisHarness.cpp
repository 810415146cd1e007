#include "FuzzEnvironment.h"
#include "FuzzTargets.h"

#include "model/analysis/SampleAnalysisJob.h"
#include "analysis/SampleType.h"
#include "audio/AudioFileReader.h"

namespace quarn_fuzz
{
// A sample file in a folder being analysed for a map: its header, rate and audio go through
// the analysis the way the map's pool job takes them. The first byte picks the file's type,
// since the readers are chosen by extension.
int sampleAnalysis (const std::uint8_t* data, std::size_t size)
{
    if (size == 0)
        return 0;

    static const char* const extensions[] { "wav", "aiff", "flac", "ogg" };
    const auto name = juce::String ("sample.") + extensions[data[0] % 4];
    const auto file = Environment::get().writeScratchFile (name, data + 1, size - 1);

    analysis::LibrarySample record;
    analysis::SampleAnalysisJob job (analysis::SampleAnalysisJob::Options { false, true, false, false, false });
    job.setSource (file.getFullPathName(), &record);
    job.analyse();

    juce::AudioFormatManager formats;
    audio::registerCheckedFormats (formats);
    analysis::classifySampleType (std::make_unique<juce::MemoryInputStream> (data + 1, size - 1, false), name, formats, 10.0f);
    return 0;
}
} // namespace quarn_fuzz
