#include "DroppedFileAnalysis.h"

#include "model/PadAssignment.h"

namespace model
{
DroppedFileAnalysis::DroppedFileAnalysis()
{
    data::assertMessageThread();
}

void DroppedFileAnalysis::start (const juce::StringArray& files, std::function<void (std::vector<DroppedFile>)> onAnalysed)
{
    data::assertMessageThread();
    job.start<std::vector<DroppedFile>> ([files] (data::BackgroundJob::Control& control) { return analyse (files, control); },
                                         std::move (onAnalysed));
}

std::vector<DroppedFileAnalysis::DroppedFile> DroppedFileAnalysis::analyse (const juce::StringArray& files,
                                                                             data::BackgroundJob::Control& control)
{
    std::vector<DroppedFile> analysed;
    for (const auto& path : files)
    {
        if (control.isCancelled())
            break;
        DroppedFile dropped { path, {}, {} };
        dropped.error = PadAssignment::analyseFile (path, dropped.record);
        analysed.push_back (std::move (dropped));
        control.setProgress ((double) analysed.size() / (double) files.size());
    }
    return analysed;
}
} // namespace model
