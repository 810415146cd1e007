/*
 * Compares an analysed map's sample folders with a reference time in a background job and hands
 * the verdict to a callback. A check for a map first turns the element's stored texts into a time,
 * full folder paths and a format list, then takes the same route as a direct start. The job works
 * on those values alone and never touches the element.
 */
#include "MapDataChangeDetector.h"

#include "model/analysis/LibraryAnalyzer.h"
#include "model/analysis/LibraryData.h"
#include "model/map/LibraryElement.h"

namespace model
{
MapDataChangeDetector::MapDataChangeDetector (std::function<void (ModifiedCheckResult)> resultCallback)
    : onResult (std::move (resultCallback))
{
    data::assertMessageThread();
}

void MapDataChangeDetector::start (juce::int64 time, const juce::StringArray& folderList, const juce::StringArray& formats)
{
    // The walk answers a cancel at its next entry, and gets copies of all it reads.
    check.start<ModifiedCheckResult> ([time, folderList, formats] (data::BackgroundJob::Control& control)
                                      {
                                          const auto unchanged = LibraryElement::areFoldersUnchangedSince (time, folderList, formats,
                                                                                                           [&control] { return control.isCancelled(); });
                                          return unchanged ? ModifiedCheckResult::NotModified : ModifiedCheckResult::Modified;
                                      },
                                      [this] (ModifiedCheckResult result)
                                      {
                                          // An empty callback is allowed; the result is then
                                          // dropped.
                                          if (onResult)
                                              onResult (result);
                                      });
}

void MapDataChangeDetector::startForMap (const LibraryElement& element)
{
    const auto date = element.analysisDate.getValue().toString();
    // Without a date the reference is the epoch, 1 January 1970.
    const auto time = date.isEmpty() ? juce::int64 (0) : juce::Time::fromISO8601 (date).toMilliseconds();
    // Folders kept beside the map are named relative to it, so that the map travels with them.
    analysis::LibraryData mapFolders;
    // Must come before the roots are resolved, since relative folders are looked up from the map
    // file's place.
    mapFolders.setMapFile (getLocalFileOfResource (element.getResourcePath()));
    auto roots = analysis::LibraryAnalyzer::splitRootFolders (element.path.getValue().toString());

    for (auto& root : roots)
        root = mapFolders.resolveRootFolder (root);

    // The formats are stored as one text split at commas: "wav,aif" gives two entries.
    start (time, roots,
           juce::StringArray::fromTokens (element.fileFormats.getValue().toString(), ",", {}));
}

void MapDataChangeDetector::stop()
{
    check.cancel();
}
} // namespace model
