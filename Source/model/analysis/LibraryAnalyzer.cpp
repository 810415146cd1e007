/*
 * Builds the sample map of a library in four resumable stages run on one background thread:
 * collect the files, analyse them on a thread pool, lay them out in two dimensions, then tidy the
 * layout. The stages share the records, root entries and stage number in LibraryData, and each one
 * starts only when the stored stage equals its own number. An empty string means success
 * throughout, and other text ends the run as its result. A rescan compares the stored records with
 * the folders first and then enters at stage 1. Progress, the message and the left-out files are
 * kept so that other threads can read them meanwhile.
 */
#include "model/analysis/LibraryAnalyzer.h"

#include "model/analysis/SampleAnalysisJob.h"
#include "analysis/TSNE.h"
#include "audio/AudioFileReader.h"
#include "data/ThreadShutdown.h"
#include "model/content/PackFile.h"
#include "model/analysis/FileFormatChoice.h"
#include "model/ResourcePath.h"
#include "data/FileNames.h"
#include "data/InputGuard.h"
#include "platform/UsableCores.h"

#include <cstring>
#include <filesystem>
#include <map>
#include <string>
#include <unordered_map>

namespace analysis
{
namespace
{
// Share of the whole progress that each stage takes, indexed by stage number. The four add up to
// 1, so finishing them all fills the bar.
constexpr std::array<float, 4> stageWeights { 0.04f, 0.7f, 0.25f, 0.01f };
// An estimate used only to reserve space for records; a pack holding more or fewer entries is
// still read in full.
constexpr int recordsPerPackFile = 16;

juce::String forwardSlashes (const juce::String& text)
{
    return text.replaceCharacter ('\\', '/');
}

/** The path with the first occurrence of the root removed; the whole path when it has none. */
juce::String withoutRoot (const juce::String& path, const juce::String& root)
{
    // Only the first occurrence is cut out, and the text on both sides of it is joined. With root
    // "/lib/" the path "/lib/808/kick.wav" becomes "808/kick.wav".
    const auto at = path.indexOf (root);
    return at < 0 || root.isEmpty() ? path : path.substring (0, at) + path.substring (at + root.length());
}

// Takes the error_code overload, so a failed lookup, such as a drive that does not answer, counts
// as not existing and does not throw. An empty path does not exist either.
bool nameExists (const juce::String& path)
{
    std::error_code error;
    return path.isNotEmpty() && std::filesystem::exists (std::filesystem::path (path.toStdString()), error);
}

/** A sunflower spiral around the origin: the first point at its centre, every further one
    a fixed step from its neighbours, the same for every run. */
std::pair<float, float> spreadPosition (size_t index)
{
    constexpr double step = 1.0;
    // The golden angle, about 2.4 radians. Turning by it each time keeps successive points from
    // lining up in spokes.
    const auto goldenAngle = juce::MathConstants<double>::pi * (3.0 - std::sqrt (5.0));
    // The square root keeps the density even as the spiral grows: index 0 gives radius 0, index 1
    // gives 1 and index 4 gives 2.
    const auto radius = step * std::sqrt (static_cast<double> (index));
    const auto angle = goldenAngle * static_cast<double> (index);
    return { static_cast<float> (radius * std::cos (angle)), static_cast<float> (radius * std::sin (angle)) };
}

// Sets only the name and the root id. A record gets through the analysis stage unread only if it
// already has both a category and features, so a fresh one is analysed.
LibrarySample makeRecord (const juce::String& fileName, int pathId)
{
    LibrarySample record;
    record.file_name = fileName.toStdString();
    record.path_id = pathId;
    return record;
}

/** The name with every byte outside ASCII replaced, for matching names that are no text. */
juce::String asciiOnly (const std::string& bytes)
{
    std::string text (bytes);
    std::replace_if (text.begin(), text.end(), [] (char c) { return static_cast<unsigned char> (c) >= 0x80; }, '?');
    return juce::String (text.c_str());
}

// Compares without regard to case, so "KICK.WAV" matches "*.wav". An empty wildcard list matches
// nothing.
bool matchesAny (const juce::String& name, const juce::StringArray& wildcards)
{
    return std::any_of (wildcards.begin(), wildcards.end(), [&name] (const juce::String& w) { return name.matchesWildcard (w, true); });
}

// Collects matching files depth first into found. With a leftOut list it also notes files whose
// names are not usable text and files of a known format that was not chosen; with a null list
// these are passed over silently.
void walk (const std::filesystem::path& folder, const juce::StringArray& wildcards, const juce::StringArray& otherFormats,
           std::set<std::filesystem::path>& visited, juce::StringArray& found,
           std::vector<LibraryAnalyzer::LeftOutFile>* leftOut)
{
    std::error_code error;
    // The resolved path is what identifies a folder, so two links to one folder count as the same
    // and a link to a parent cannot recurse forever. A folder that cannot be resolved is skipped
    // without ending the walk.
    const auto real = std::filesystem::canonical (folder, error);

    if (error || ! visited.insert (real).second)
        return; // a link back into a folder already walked

    std::vector<std::filesystem::path> entries;

    // Errors are taken through the error_code and end the listing, while the entries read so far
    // are still used.
    for (std::filesystem::directory_iterator it (folder, std::filesystem::directory_options::skip_permission_denied, error), end;
         ! error && it != end; it.increment (error))
        entries.push_back (it->path());

    // The file system gives entries in no particular order. Sorting makes the order of the records
    // the same from run to run.
    std::sort (entries.begin(), entries.end());

    for (const auto& entry : entries)
    {
        const auto nameBytes = entry.filename().string();

        // Names that begin with a dot are skipped, for folders as well as files, so nothing inside
        // a hidden folder is found.
        if (nameBytes.empty() || nameBytes.front() == '.')
            continue;

        std::error_code statusError;

        if (std::filesystem::is_directory (entry, statusError))
        {
            walk (entry, wildcards, otherFormats, visited, found, leftOut);
            continue;
        }

        if (! std::filesystem::is_regular_file (entry, statusError))
            continue;

        const auto pathBytes = entry.string();

        // Such a name cannot become text, so no file object can open the file again.
        if (! data::FileNames::isUsable (pathBytes))
        {
            // The name is unusable as text, but its extension can still be compared once the
            // foreign bytes are question marks: "K?ck.wav" matches "*.wav". Files that would not
            // have been chosen anyway are not reported.
            if (leftOut != nullptr && matchesAny (asciiOnly (nameBytes), wildcards))
                leftOut->push_back ({ pathBytes, LibraryAnalyzer::invalidNameMessage });

            continue;
        }

        const auto name = juce::String::fromUTF8 (nameBytes.data(), static_cast<int> (nameBytes.size()));

        if (matchesAny (name, wildcards))
            found.add (juce::String::fromUTF8 (pathBytes.data(), static_cast<int> (pathBytes.size())));
        else if (leftOut != nullptr && matchesAny (name, otherFormats))
            leftOut->push_back ({ pathBytes, LibraryAnalyzer::formatNotChosenMessage });
    }
}

/** Wildcards of every file kind a map can take in, chosen or not. */
juce::StringArray allFormatWildcards()
{
    juce::StringArray all;
    for (const auto& row : analysis::FileFormatChoice::makeRows())
        for (const auto& extension : row.extensions)
            all.addIfNotAlreadyThere ("*." + extension, true);
    return all;
}

/** The reason of a left-out file as the summary groups it. */
juce::String groupOfReason (const juce::String& reason)
{
    // Reasons are recognised by their exact text, or by their ending for a format found by
    // content. A reason worded differently from these falls through to "unreadable", so the texts
    // must stay in step with the code that reports them.
    if (reason == LibraryAnalyzer::formatNotChosenMessage || reason.endsWith (audio::formatNotChosenEnding))
        return "in a format not chosen";
    if (reason == "Buffer is too quiet")
        return "too quiet";
    if (reason == "Sound is not a one-shot")
        return "not a one-shot";
    if (reason == SampleAnalysisJob::notADrumMessage)
        return "not a drum sound";
    if (reason == LibraryAnalyzer::invalidNameMessage)
        return "with a name that is not UTF-8";
    return "unreadable";
}
} // namespace

LibraryAnalyzer::LibraryAnalyzer (const juce::String& roots, const juce::String& pattern, bool drumsOnly,
                                  bool fileNameHints, bool all, LibraryData& d, bool shouldRescan)
    : juce::Thread ("Analysis Thread - " + roots),
      rootFolders (forwardSlashes (roots)),
      wildcardPattern (pattern),
      onlyDrums (drumsOnly),
      useFileNameHints (fileNameHints),
      allowAll (all),
      data (d),
      rescan (shouldRescan)
{
}

LibraryAnalyzer::~LibraryAnalyzer() = default;

//==============================================================================
juce::String LibraryAnalyzer::takeCurrentMessage()
{
    // Tries the lock once and does not wait. If a writer holds it, the caller gets the message
    // copied by an earlier call.
    auto expected = 0;

    if (messageLock.compare_exchange_strong (expected, 1))
    {
        currentMessage = pendingMessage;
        messageLock.store (0);
    }

    return currentMessage;
}

void LibraryAnalyzer::setProgressMessage (const juce::String& text)
{
    // Tries once as well, so the analysis is not held up by a reader. When the lock is taken this
    // text is dropped, and a later progress report replaces it.
    auto expected = 0;

    if (messageLock.compare_exchange_strong (expected, 1))
    {
        pendingMessage = text;
        messageLock.store (0);
    }
}

// Turns the progress within the current stage into progress over the whole run. Finished stages
// count in full and the current one by its fraction: stage 1 at 0.5 gives 0.04 + 0.5 * 0.7 = 0.39.
void LibraryAnalyzer::reportStageProgress (float fraction, const juce::String& text)
{
    const auto stage = data.getAnalysisStage();
    auto value = 0.0f;

    for (size_t i = 0; i < stageWeights.size(); ++i)
        if (static_cast<int> (i) < stage)
            value += stageWeights[i];
        else if (static_cast<int> (i) == stage)
            value += fraction * stageWeights[i];

    // Rounding of the summed weights could go slightly above 1, hence the cap.
    progress.store (std::min (value, 1.0f));
    setProgressMessage (text);
}

//==============================================================================
void LibraryAnalyzer::run()
{
    // Counts running analyses. The guard takes the count back on each way out of run().
    ++numRunning;
    const juce::ScopeGuard counted { [] { --numRunning; } };
    const ProgressCallback callback = [this] (float fraction, const juce::String& text) { reportStageProgress (fraction, text); };

    // Each stage advances the stored stage only when it ends, so a failure here leaves the
    // data where it can resume from; the failure must reach the owner, never pass as success.
    result = callCatchingFailures ([&] { return runAll (callback); });

    if (result.isEmpty())
    {
        reportStageProgress (1.0f, {});
        progress.store (1.0f); // exact, whatever the rounding of the weights' sum
    }
}

// Runs the work and returns its text unchanged, or turns an exception into a failure text. This is
// the outermost frame of the thread's work, where an escaping exception would end the whole
// program.
juce::String LibraryAnalyzer::callCatchingFailures (const std::function<juce::String()>& work)
{
    try
    {
        return work();
    }
    catch (const std::exception& e)
    {
        const auto* reason = e.what();
        // The text of an exception may be in any encoding, so it is checked before it is read as
        // UTF-8.
        const auto length = std::strlen (reason);
        return failureMessage + (data::InputGuard::isValidUtf8 (reason, length) ? juce::String::fromUTF8 (reason, (int) length)
                                                                               : juce::String ("unreadable error text"));
    }
    catch (...)
    {
        return failureMessage + juce::String ("unknown error");
    }
}

juce::String LibraryAnalyzer::runAll (const ProgressCallback& callback)
{
    // The scan does the work of stage 0 on the existing map, so the stage is set to 1 and
    // collectSamples is passed over. The stage is set only after a good scan; a failed one leaves
    // it as it was.
    if (rescan)
    {
        if (auto text = scanForFileChanges (wildcardPattern); text.isNotEmpty())
            return text;

        data.setAnalysisStage (1);
    }

    return runStages (callback);
}

// Goes on from the stored stage. These are separate ifs and not an else chain because each stage
// raises the stored number when it succeeds, which makes the next condition true within the same
// call.
juce::String LibraryAnalyzer::runStages (const ProgressCallback& callback)
{
    // Stores the seconds a stage took, also when it returns an error text. A stage that throws
    // leaves its entry untouched.
    const auto timed = [this] (int stage, auto&& operation)
    {
        const auto start = juce::Time::getMillisecondCounterHiRes();
        auto text = operation();
        stageSeconds[static_cast<size_t> (stage)] = (juce::Time::getMillisecondCounterHiRes() - start) / 1000.0;
        return text;
    };

    if (data.getAnalysisStage() == 0)
        if (auto text = timed (0, [&] { return collectSamples (callback); }); text.isNotEmpty())
            return text;

    if (data.getAnalysisStage() == 1)
        if (auto text = timed (1, [&] { return analyseSamples (callback); }); text.isNotEmpty())
            return text;

    if (data.getAnalysisStage() == 2)
        if (auto text = timed (2, [&] { return layOutSamples (callback); }); text.isNotEmpty())
            return text;

    if (data.getAnalysisStage() == 3)
        return timed (3, [&] { LibraryData::tidyUpLayout (data, rescan, callback); return juce::String(); });

    return {};
}

//==============================================================================
juce::StringArray LibraryAnalyzer::splitRootFolders (const juce::String& text)
{
    juce::StringArray folders;
    // A semicolon inside double quotes does not split: "/a;b";/c gives the two folders /a;b and
    // /c.
    folders.addTokens (text, ";", "\"");
    // Trimming comes before the quotes are removed, since unquoting looks only at the very ends of
    // the text. Spaces inside the quotes are kept.
    folders.trim();
    folders.removeEmptyStrings();

    for (auto& folder : folders)
        folder = folder.unquoted();

    return folders;
}

bool LibraryAnalyzer::isPackFile (const juce::String& path)
{
    const auto extension = path.fromLastOccurrenceOf (".", false, false).toLowerCase();
    // Without a dot the extension would be the whole path, so a file named just "flx" has to be
    // ruled out separately.
    return path.containsChar ('.') && (extension == "flx" || extension == "qdkp");
}

juce::StringArray LibraryAnalyzer::findFiles (const juce::String& folder, const juce::String& pattern,
                                              std::vector<LeftOutFile>* leftOut)
{
    juce::StringArray wildcards;
    wildcards.addTokens (pattern, ";", "");
    wildcards.trim();
    wildcards.removeEmptyStrings();

    juce::StringArray found;
    // Starts empty for each call, so a folder that can be reached from two roots is listed under
    // both.
    std::set<std::filesystem::path> visited;
    walk (std::filesystem::path (folder.toStdString()), wildcards, leftOut != nullptr ? allFormatWildcards() : juce::StringArray(),
          visited, found, leftOut);
    return found;
}

// Sums up the left-out files by group, for example "3 files left out: 2 too quiet, 1 unreadable".
// The group names in the list below must match those of groupOfReason exactly: a group missing
// here would count in the total but not be named.
juce::String LibraryAnalyzer::describeLeftOut (const std::vector<LeftOutFile>& files)
{
    if (files.empty())
        return {};

    // Groups in a fixed order, so that the same run always reads the same.
    const char* const order[] = { "in a format not chosen", "too quiet", "not a one-shot", "not a drum sound",
                                  "with a name that is not UTF-8", "unreadable" };
    std::map<juce::String, int> counts;
    for (const auto& file : files)
        ++counts[groupOfReason (file.reason)];

    juce::StringArray parts;
    for (const auto* group : order)
        if (const auto count = counts.find (group); count != counts.end())
            parts.add (juce::String (count->second) + " " + group);

    const auto total = static_cast<int> (files.size());
    return juce::String (total) + (total == 1 ? " file" : " files") + " left out: " + parts.joinIntoString (", ");
}

//==============================================================================
void LibraryAnalyzer::addSamplesFromPackFile (const juce::String& rootFolder, const juce::String& packFile,
                                              const juce::String& pattern, std::set<juce::String>& seenHashes,
                                              int pathId, std::vector<LibrarySample>& records)
{
    std::unique_ptr<model::PackFile> pack;

    // A pack that cannot be opened adds no records and raises no error, so one damaged pack does
    // not end the run.
    if (! juce::File::isAbsolutePath (packFile) || model::PackFile::open (juce::File (packFile), pack).failed())
        return;

    auto packPath = forwardSlashes (juce::File (packFile).getRelativePathFrom (juce::File (rootFolder)));

    // Strips leading dots and slashes, so a relative path such as "../kits/a.flx" is stored as
    // "kits/a.flx".
    while (packPath.startsWithChar ('.') || packPath.startsWithChar ('/'))
        packPath = packPath.substring (1);

    std::set<juce::String> keys;

    if (pack->getKeys (keys).failed())
        return;

    juce::StringArray extensions;
    // Each of the three characters separates, which leaves the bare extensions: "*.wav;*.flx"
    // becomes "wav" and "flx". The pack extensions are then removed, so that a pack inside a pack
    // is not taken as a sample.
    extensions.addTokens (pattern, ";*.", "");
    extensions.removeEmptyStrings();
    extensions.removeString ("flx");
    extensions.removeString ("qdkp");

    for (const auto& key : keys)
    {
        // A key without a dot is compared as a whole, as if it were the extension itself.
        const auto extension = key.containsChar ('.') ? key.fromLastOccurrenceOf (".", false, false) : key;

        if (! extensions.contains (extension))
            continue;

        // The hash of a sample lies beside it under the same base name, so "kick.wav" has its hash
        // in "kick.hash". When that entry is absent or empty the sample is taken without a check
        // for duplicates.
        const auto hashKey = (key.containsChar ('.') ? key.upToLastOccurrenceOf (".", false, false) : key) + ".hash";
        juce::String hash;

        if (pack->getString (hashKey, hash).wasOk() && hash.isNotEmpty() && ! seenHashes.insert (hash).second)
            continue; // the same sample is in the map already

        records.push_back (makeRecord (model::ResourcePath::createPackPath (packPath, key), pathId));
    }
}

// Stage 0: finds the files first, then builds the records, and hands both to the map only at the
// end. Each early return leaves the map and its stage unchanged.
juce::String LibraryAnalyzer::collectSamples (const ProgressCallback&)
{
    const auto roots = splitRootFolders (rootFolders);
    auto entries = data.pathEntries;

    // A root's id is its position in the list. An entry already stored under that id is replaced,
    // while entries with higher ids stay and are walked too.
    for (int i = 0; i < roots.size(); ++i)
        entries[i] = LibraryData::makeRootEntry (roots[i]);

    size_t expected = 0;
    std::vector<std::pair<int, juce::StringArray>> walks;
    std::vector<LeftOutFile> leftOut;

    // Nothing of the map changes until the walk is known to be good: a failed run is saved too.
    for (const auto& [id, entry] : entries)
    {
        const auto folder = data.resolveRootFolder (entry.path);

        // One missing root stops the whole collection, rather than building a map that lacks its
        // samples.
        if (! nameExists (folder))
            return missingRootMessage;

        auto files = findFiles (folder, wildcardPattern, &leftOut);

        // Two plain files and one pack make 2 + 16 = 18 expected records.
        for (const auto& file : files)
            expected += isPackFile (file) ? recordsPerPackFile : 1;

        walks.emplace_back (id, std::move (files));
    }

    std::vector<LibrarySample> records;
    records.reserve (expected);
    // Shared by the packs of all roots, so a sample that appears in several packs is added once,
    // from the first pack read.
    std::set<juce::String> seenHashes;

    for (const auto& [id, files] : walks)
    {
        const auto folder = data.resolveRootFolder (entries[id].path);
        auto rootText = folder;

        // With the closing slash included in the removed part, the stored name is relative and has
        // no slash in front.
        if (! rootText.endsWithChar ('/'))
            rootText << '/';

        for (const auto& file : files)
        {
            if (isPackFile (file))
                addSamplesFromPackFile (folder, file, wildcardPattern, seenHashes, id, records);
            else
                records.push_back (makeRecord (withoutRoot (forwardSlashes (file), rootText), id));
        }
    }

    // This check stands before the left-out files are handed over, so a run that finds no samples
    // does not list them.
    if (records.empty())
        return noSamplesMessage;

    data.pathEntries = std::move (entries);
    data.records = std::move (records);
    addLeftOutFiles (std::move (leftOut));
    data.setAnalysisStage (1);
    return {};
}

void LibraryAnalyzer::addLeftOutFiles (std::vector<LeftOutFile> files)
{
    // The pool's jobs add to this list while the owner may read it, so each access takes the lock.
    const std::scoped_lock lock (leftOutLock);
    leftOutFiles.insert (leftOutFiles.end(), std::make_move_iterator (files.begin()), std::make_move_iterator (files.end()));
}

std::vector<LibraryAnalyzer::LeftOutFile> LibraryAnalyzer::getLeftOutFiles() const
{
    // Returns a copy, which stays valid for the caller while jobs go on adding.
    const std::scoped_lock lock (leftOutLock);
    return leftOutFiles;
}

std::vector<LibraryAnalyzer::LeftOutFile> LibraryAnalyzer::getFilesReadByContent() const
{
    const std::scoped_lock lock (leftOutLock);
    return filesReadByContent;
}

// Names at most three files with their notes and counts the rest: five files end in "; and 2
// more".
juce::String LibraryAnalyzer::describeReadByContent (const std::vector<LeftOutFile>& files)
{
    if (files.empty())
        return {};

    constexpr size_t namedAtMost = 3;
    juce::StringArray named;
    for (size_t i = 0; i < files.size() && i < namedAtMost; ++i)
    {
        const auto& path = files[i].path;
        const auto name = juce::String::fromUTF8 (path.data(), (int) path.size()).fromLastOccurrenceOf ("/", false, false);
        named.add (name + ", " + files[i].reason);
    }

    const auto total = static_cast<int> (files.size());
    auto text = juce::String (total) + (total == 1 ? " file read by its content: " : " files read by their content: ")
                + named.joinIntoString ("; ");
    if (files.size() > namedAtMost)
        text << "; and " << (int) (files.size() - namedAtMost) << " more";
    return text;
}

// Brings an existing map into line with the folders, keeping the analysis of files that are still
// there. Files that have gone lose their record, new ones get an empty record, and roots no longer
// listed are dropped. The stages that follow then analyse only what is missing.
juce::String LibraryAnalyzer::scanForFileChanges (const juce::String& pattern)
{
    setProgressMessage ("Scanning for file changes...");

    const auto roots = splitRootFolders (rootFolders);

    // A folder that is gone (an unplugged drive, a renamed folder) must not empty the map.
    for (const auto& root : roots)
        if (! nameExists (data.resolveRootFolder (root)))
            return missingFolderMessage + root;

    // Worked on copies: the map changes only when the scan leaves it with samples.
    auto entries = data.pathEntries;
    auto records = data.records;

    // Names repeat across roots (every kit has its "Kick-1.wav"): a file is known by its root
    // and its whole relative path.
    using Key = std::pair<int, std::string>;
    // Maps each stored sample to whether the walk has met it again. All start as false, and those
    // still false after the walk are treated as deleted.
    std::map<Key, bool> known;

    for (const auto& record : records)
        known.try_emplace (Key { record.path_id, record.file_name }, false);

    std::set<int> droppedIds;

    for (auto it = entries.begin(); it != entries.end();)
    {
        if (roots.contains (it->second.path))
        {
            ++it;
            continue;
        }

        droppedIds.insert (it->first);
        it = entries.erase (it);
    }

    std::erase_if (records, [&] (const LibrarySample& r) { return droppedIds.contains (r.path_id); });

    for (const auto& root : roots)
    {
        const auto present = std::any_of (entries.begin(), entries.end(),
                                          [&root] (const auto& e) { return e.second.path == root; });

        if (present)
            continue;

        // Takes the lowest free id, since records refer to their root by id and the existing ones
        // must not move: with 0 and 2 in use the new root gets 1.
        auto id = 0;

        while (entries.contains (id))
            ++id;

        entries[id] = LibraryData::makeRootEntry (root);
    }

    std::vector<std::pair<int, juce::String>> newFiles;
    std::vector<LeftOutFile> leftOut;

    for (const auto& [id, entry] : entries)
    {
        const auto folder = data.resolveRootFolder (entry.path);

        for (const auto& file : findFiles (folder, pattern, &leftOut))
        {
            juce::StringArray names;

            if (isPackFile (file))
            {
                // A pack is opened again and compared entry by entry, so samples added to or
                // removed from a pack are noticed like single files.
                std::vector<LibrarySample> packRecords;
                std::set<juce::String> seenHashes;
                addSamplesFromPackFile (folder, file, pattern, seenHashes, id, packRecords);

                for (const auto& r : packRecords)
                    names.add (juce::String::fromUTF8 (r.file_name.c_str()));
            }
            else
            {
                auto name = withoutRoot (forwardSlashes (file), folder);

                // The root may come without a closing slash. The leading one is removed so that
                // the name has the same form as those stored by collectSamples; otherwise each
                // known file would look new.
                if (name.startsWithChar ('/'))
                    name = name.substring (1);

                names.add (name);
            }

            for (const auto& name : names)
            {
                const auto cleanName = forwardSlashes (name);

                if (const auto hit = known.find (Key { id, cleanName.toStdString() }); hit != known.end())
                    hit->second = true;
                else
                    newFiles.emplace_back (id, cleanName);
            }
        }
    }

    // Each record left here was entered in known at the start, so the lookup finds its key and
    // does not add one.
    std::erase_if (records, [&] (const LibrarySample& r) { return ! known[Key { r.path_id, r.file_name }]; });

    // Applies the drum choice to results from earlier runs. This comes before the new files are
    // added, as those have no category until they are analysed.
    if (onlyDrums && ! allowAll)
        std::erase_if (records, [] (const LibrarySample& r) { return r.category == "notadrum"; });

    for (const auto& [id, name] : newFiles)
        records.push_back (makeRecord (name, id));

    if (records.empty())
        return noSamplesMessage;

    data.pathEntries = std::move (entries);
    data.records = std::move (records);

    addLeftOutFiles (std::move (leftOut));
    return {};
}

//==============================================================================
juce::String LibraryAnalyzer::analyseSamples (const ProgressCallback& callback)
{
    // A positive poolThreads overrides the number of cores, and at least one thread is used in
    // either case.
    const auto numThreads = std::max (1, poolThreads > 0 ? poolThreads : platform::getNumUsableCores());
    const auto numRecords = data.records.size();

    // A sample takes a few milliseconds: handed on by this thread one at a time, every sample
    // would wait for this thread to be woken on cores the jobs keep busy. So each job takes the
    // next record itself, and this thread sleeps until the last one is done, it is asked to
    // stop, or the progress shown is due.
    std::atomic<size_t> nextRecord { 0 }, recordsDone { 0 };
    std::atomic<bool> feedFailed { false };
    std::mutex feedFailureLock;
    std::exception_ptr feedFailure;

    // A stop request only sets a flag on the thread. The listener also notifies it, which ends a
    // wait() early.
    struct WakeOnExit final : juce::Thread::Listener
    {
        explicit WakeOnExit (juce::Thread& t) : thread (t) {}
        void exitSignalSent() override { thread.notify(); }
        juce::Thread& thread;
    };

    WakeOnExit wakeOnExit { *this };
    addListener (&wakeOnExit);
    // The listener is a local object, so it must be unregistered before this function returns or
    // throws.
    const juce::ScopeGuard stopWaking { [this, &wakeOnExit] { removeListener (&wakeOnExit); } };

    const auto recordDone = [&]
    {
        // fetch_add gives the value before the addition, so exactly one caller reaches the total:
        // with 500 records, the one that reads 499. Only that call wakes the waiting thread.
        if (recordsDone.fetch_add (1) + 1 == numRecords)
            notify();
    };

    // On a pool thread, whenever a job is idle. While paused nothing new is taken; the samples
    // under way end, as a stop lets them end.
    const auto feed = [&] (SampleAnalysisJob& job)
    {
        while (! paused.load() && ! threadShouldExit() && ! feedFailed.load())
        {
            // Taking the number and moving on is one atomic step, so no two jobs get the same
            // record. The counter runs past the end as several jobs ask in vain, which is why its
            // readers limit it to numRecords.
            const auto index = nextRecord.fetch_add (1);

            if (index >= numRecords)
                return false;

            auto& record = data.records[index];

            // Already analysed in an earlier run. It is counted as done here because no job will
            // report it, and the loop goes on so that the job still gets work.
            if (! record.category.empty() && ! record.dna.empty())
            {
                record.analysis_state = LibrarySample::analysed;
                recordDone();
                continue;
            }

            try
            {
                const model::ResourcePath reference (data.getSampleFilePath (record));

                // The job keeps a pointer to the record, so data.records must not grow or shrink
                // while jobs are running.
                if (reference.getKind() == model::ResourcePath::filePath)
                    job.setSource (reference.getField (0), &record);
                else if (reference.getKind() == model::ResourcePath::packEntry)
                    job.setSourceResource (reference, &record);
                else
                {
                    // Neither a file nor a pack entry, so there is nothing to read. It must still
                    // be counted, or the waiting loop would not reach its total.
                    recordDone();
                    continue;
                }

                return true;
            }
            catch (...)
            {
                // Ends the stage with the failure, as this thread's own would.
                {
                    const std::scoped_lock lock (feedFailureLock);

                    // Only the first failure is kept. It is stored before feedFailed is set, so
                    // the waiting thread finds it there when it sees the flag.
                    if (feedFailure == nullptr)
                        feedFailure = std::current_exception();
                }

                feedFailed.store (true);
                notify();
                return false;
            }
        }

        return false;
    };

    // The jobs outlive the pool, so a job that overran the pool's wait is never freed under it.
    std::vector<std::unique_ptr<SampleAnalysisJob>> jobs;
    juce::ThreadPool pool (numThreads);
    // Joined before the pool goes on every way out: its own destructor kills slow threads.
    const juce::ScopeGuard joinPool { [&pool] { data::stopPoolThreads (pool, 4000); } };

    for (int i = 0; i < numThreads; ++i)
    {
        jobs.push_back (std::make_unique<SampleAnalysisJob> (onlyDrums, true, false, useFileNameHints, allowAll));
        // A job reports each finished sample through the same counter that the feed uses for
        // skipped ones. Together they must count each record once, as the stage ends on that
        // number.
        jobs.back()->setIdleCallback (recordDone);
        jobs.back()->setSourceFeed (feed);
        jobs.back()->setFailureReport ([this] (const LibrarySample& record, const juce::String& reason)
                                       { addLeftOutFiles ({ { data.getSampleFilePath (record).toStdString(), reason } }); });
        jobs.back()->setChosenFormats (wildcardPattern);
        jobs.back()->setFormatNoteReport ([this] (const LibrarySample& record, const juce::String& note)
                                          {
                                              const std::scoped_lock lock (leftOutLock);
                                              filesReadByContent.push_back ({ data.getSampleFilePath (record).toStdString(), note });
                                          });
    }

    // Shows the record taken last, as the file under way.
    auto shownRecord = numRecords;
    const auto showProgress = [&]
    {
        // The counter points one past the record taken last. Before any is taken, the first record
        // is shown.
        const auto taken = std::min (nextRecord.load(), numRecords);
        const auto index = taken > 0 ? taken - 1 : 0;

        // shownRecord starts as numRecords, which is no valid index, so the first call shows a
        // file whenever there is one.
        if (numRecords == 0 || index == shownRecord)
            return;

        shownRecord = index;
        const model::ResourcePath reference (data.getSampleFilePath (data.records[index]));
        juce::String displayName;

        if (reference.getKind() == model::ResourcePath::filePath)
            displayName = reference.getField (0).fromLastOccurrenceOf ("\\", false, false);
        else if (reference.getKind() == model::ResourcePath::packEntry && reference.getNumFields() >= 3)
            displayName = reference.getField (2).fromLastOccurrenceOf ("/", false, false);

        // The divisor is one larger than the count, so the stage does not claim to be complete
        // while the last file is under way: the ninth of nine gives 0.9.
        callback (static_cast<float> (index + 1) / static_cast<float> (numRecords + 1), "Analyzing file: " + displayName);
    };

    showProgress();

    // The false leaves ownership with the jobs vector; the pool must not delete them.
    for (auto& job : jobs)
        pool.addJob (job.get(), false);

    // The progress is read ten times a second.
    constexpr int progressIntervalMs = 100;

    // With no records the condition is false at once and the stage ends normally.
    while (recordsDone.load() < numRecords)
    {
        if (feedFailed.load())
        {
            pool.removeAllJobs (true, 4000);
            const std::scoped_lock lock (feedFailureLock);
            // Thrown again on this thread, so that callCatchingFailures turns it into the result
            // of the run.
            std::rethrow_exception (feedFailure);
        }

        if (threadShouldExit())
        {
            // A stop while samples were still to be handed out keeps the failed ones for the next run.
            const auto dropFailed = paused.load() || nextRecord.load() >= numRecords;
            pool.removeAllJobs (true, 4000);

            if (dropFailed)
                std::erase_if (data.records,
                               [] (const LibrarySample& r) { return r.analysis_state == LibrarySample::analysisFailed; });

            return exitMessage;
        }

        // Ends early when the last record is done, a feed fails or a stop is requested. The loop
        // then checks all three conditions again.
        wait (progressIntervalMs);
        showProgress();
    }

    showProgress();
    // Comes before the erase, since erasing moves records that a running job may still point to.
    pool.removeAllJobs (true, 5000);
    // Only samples with a finished analysis go on to the layout; failed and unreadable ones leave
    // the map here.
    std::erase_if (data.records, [] (const LibrarySample& r) { return r.analysis_state != LibrarySample::analysed; });
    data.setAnalysisStage (2);
    return {};
}

// Blocks while the analysis is paused and returns true when the thread should stop. The layout
// calls it as its cancel check, so a pause holds the calculation in place and a stop ends it.
bool LibraryAnalyzer::waitWhilePaused()
{
    while (paused.load())
    {
        if (threadShouldExit())
            return true;

        wait (1000);
    }

    return threadShouldExit();
}

juce::String LibraryAnalyzer::layOutSamples (const ProgressCallback& callback)
{
    const auto numRecords = data.records.size();

    // One sample needs no arranging and sits at the origin. An empty map simply moves on to the
    // next stage.
    if (numRecords <= 1)
    {
        if (numRecords == 1)
            data.records.front().tsne_x = data.records.front().tsne_y = 0.0f;

        data.setAnalysisStage (3);
        return {};
    }

    // The first record sets the number of features for all rows.
    const auto dimensions = data.records.front().dna.size();

    if (dimensions == 0)
        return "Samples have no features to lay out.";

    // Copies of one sound are a normal library. Only distinct sounds are arranged; each copy
    // joins its original, slightly apart so that every one stays reachable. Arranged along
    // with it, a copy is pushed anywhere, and copies alone would leave nothing to arrange.
    std::unordered_map<std::string, size_t> distinctRows;
    std::vector<size_t> rowOfRecord (numRecords);
    std::vector<double> input, row (dimensions);

    for (size_t i = 0; i < numRecords; ++i)
    {
        const auto& dna = data.records[i].dna;
        // Brings each row to the same length: longer features are cut and shorter ones end in
        // zeros, so with three dimensions the features 1, 2 become 1, 2, 0. Clearing first keeps
        // values of the previous record out.
        std::fill (row.begin(), row.end(), 0.0);
        std::copy_n (dna.begin(), std::min (dna.size(), dimensions), row.begin());

        // Compared by their bytes: copies give the very same numbers, and no value breaks the order.
        const auto [found, isNew] = distinctRows.try_emplace (std::string (reinterpret_cast<const char*> (row.data()), dimensions * sizeof (double)),
                                                             distinctRows.size());
        // The size passed above is taken before the insertion, so a new sound gets the next row
        // number, the same as its position in input. For sounds A, B, A the rows are 0, 1, 0 and
        // input holds two rows.
        if (isNew)
            input.insert (input.end(), row.begin(), row.end());

        rowOfRecord[i] = found->second;
    }

    const auto n = static_cast<int> (distinctRows.size());
    // Two coordinates for each distinct sound. They start at zero, so when the calculation is
    // skipped the shared spot is the origin.
    std::vector<double> output (distinctRows.size() * 2, 0.0);

    // Sounds that differ by rounding alone are copies too: all of them share the one spot.
    if (n == 1 || TSNE::areRowsAlike (input.data(), n, static_cast<int> (dimensions)))
        std::fill (rowOfRecord.begin(), rowOfRecord.end(), size_t (0));
    else
    {
        TSNE tsne;
        tsne.setNumThreads (poolThreads);
        tsne.progressCallback = callback;
        tsne.cancelCallback = [this] { return waitWhilePaused(); };

        // A cancelled calculation leaves no error text, so the message for a stopped run is
        // returned instead. The stage stays at 2, and the next run starts the layout again.
        if (! tsne.run (input.data(), n, static_cast<int> (dimensions), output.data(), 2,
                        TSNE::perplexityForSamples (n), 0.5, 825, false, 1000, 250, 250))
            return tsne.getErrorMessage().isNotEmpty() ? tsne.getErrorMessage() : juce::String (exitMessage);
    }

    std::vector<size_t> placedCopies (distinctRows.size(), 0);

    for (size_t i = 0; i < numRecords; ++i)
    {
        const auto distinct = rowOfRecord[i];
        // The first record of a sound gets offset 0 and sits exactly on the calculated spot. The
        // next copy has index 1 and lands about 0.74 to the left and 0.68 up the y axis, and
        // further copies spiral outwards.
        const auto [dx, dy] = spreadPosition (placedCopies[distinct]++);
        data.records[i].tsne_x = static_cast<float> (output[distinct * 2]) + dx;
        data.records[i].tsne_y = static_cast<float> (output[distinct * 2 + 1]) + dy;
    }

    data.setAnalysisStage (3);
    return {};
}
} // namespace analysis
