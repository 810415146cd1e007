// quarn-analyse [--formats LIST] [--threads N] [--built-in] OUT.qnmap2 FOLDER...: analyses sample folders headless
// into a new map file with the program's default settings, printing progress, the samples per
// category, each file left out with its reason and each stage's time. LIST is the map's file formats
// as the map stores them ("wav,aif,aiff,flac,ogg,flx,qdkp"); the default is "wav,aif,aiff,flx,qdkp".
// --built-in makes the map that ships with the program: its folders must lie beside the map file and
// are stored relative to it, and its uuid carries the prefix that lists built-in maps first. --threads
// sets how many samples are analysed at once; the default is one per core the process may run on.
#include "model/analysis/LibraryAnalyzer.h"
#include "model/analysis/LibraryData.h"
#include "model/analysis/FileFormatChoice.h"
#include "model/map/LibraryElement.h"
#include "platform/UsableCores.h"

#include <juce_events/juce_events.h>

#include <algorithm>
#include <cstdio>
#include <optional>
#include <map>

namespace
{
int fail (const juce::String& message)
{
    std::fprintf (stderr, "quarn-analyse: %s\n", message.toRawUTF8());
    return 1;
}

constexpr const char* defaultFileFormats = "wav,aif,aiff,flx,qdkp";
constexpr const char* usage = "usage: quarn-analyse [--formats LIST] [--threads N] [--built-in] OUT.qnmap2 FOLDER...\n"
                              "  LIST: file formats joined with \",\", e.g. wav,aif,aiff,flac,ogg,flx,qdkp\n"
                              "  N: samples analysed at once, from 1; by default one per core the process may run on\n";

/** A thread count of 1 or more, given as plain digits. */
std::optional<int> parseThreadCount (const juce::String& text)
{
    if (text.isEmpty() || text.length() > 4 || ! text.containsOnly ("0123456789") || text.getIntValue() < 1)
        return std::nullopt;

    return text.getIntValue();
}

/** The formats as the map stores them, when every one is a format a map can take in. */
std::optional<juce::String> parseFileFormats (const juce::String& list, juce::String& error)
{
    const auto rows = analysis::FileFormatChoice::makeRows();
    const auto tokens = juce::StringArray::fromTokens (list, ",", {});

    for (const auto& token : tokens)
    {
        const auto known = std::any_of (rows.begin(), rows.end(), [&token] (const auto& row)
                                        { return row.extensions.contains (token.trim(), true); });

        if (token.trim().isEmpty() || ! known)
        {
            error = "unknown file format: \"" + token + "\"";
            return std::nullopt;
        }
    }

    const auto on = analysis::FileFormatChoice::fromStoredValue (rows, tokens.joinIntoString (",").removeCharacters (" "));

    if (! on.has_value() || std::none_of (on->begin(), on->end(), [] (bool b) { return b; }))
    {
        error = "no file formats given";
        return std::nullopt;
    }

    return analysis::FileFormatChoice::toStoredText (rows, *on);
}

juce::String wildcardsOf (const juce::String& fileFormats)
{
    auto patterns = juce::StringArray::fromTokens (fileFormats, ",", {});

    for (auto& pattern : patterns)
        pattern = "*." + pattern;

    return patterns.joinIntoString (";");
}

/** The map's model, so that the file opens as a complete map. */
[[nodiscard]] juce::Result writeModel (const juce::File& output, const juce::StringArray& folders, const juce::String& fileFormats,
                                       bool builtIn)
{
    // Thirty leading zeros, which generated uuids never have, list the map among the built-in ones.
    const auto builtInUuid = juce::String::repeatedString ("0", 30) + "01";
    model::LibraryElement element;
    element.setResourcePath (model::ResourcePath (model::ResourcePath::escapeField (output.getFullPathName())));
    element.name.setValue (output.getFileNameWithoutExtension(), nullptr);
    element.uuid.setValue (builtIn ? builtInUuid : model::createUuidText(), nullptr);
    element.path.setValue (folders.joinIntoString (";"), nullptr);
    element.fileFormats.setValue (fileFormats, nullptr);
    element.analyzeWithFileHinting.setValue (false, nullptr);
    element.analysisDate.setValue (juce::Time::getCurrentTime().toISO8601 (false), nullptr);
    element.analysisProgress.setValue (1.0, nullptr);
    element.markModelChanged();
    return element.saveToMapFile();
}
} // namespace

int main (int argc, char* argv[])
{
    const juce::ScopedJuceInitialiser_GUI juce;
    auto first = 1;
    juce::String fileFormats = defaultFileFormats;
    auto builtIn = false;
    auto threads = 0;

    for (;;)
    {
        const auto option = first < argc ? juce::String::fromUTF8 (argv[first]) : juce::String();

        if (option == "--built-in")
        {
            builtIn = true;
            ++first;
            continue;
        }

        if (option == "--threads" && first + 1 < argc)
        {
            const auto text = juce::String::fromUTF8 (argv[first + 1]);
            const auto parsed = parseThreadCount (text);

            if (! parsed.has_value())
            {
                std::fprintf (stderr, "quarn-analyse: not a thread count: \"%s\"\n%s", text.toRawUTF8(), usage);
                return 2;
            }

            threads = *parsed;
            first += 2;
            continue;
        }

        if (option != "--formats" || first + 1 >= argc)
            break;

        juce::String error;
        const auto parsed = parseFileFormats (juce::String::fromUTF8 (argv[first + 1]), error);

        if (! parsed.has_value())
        {
            std::fprintf (stderr, "quarn-analyse: %s\n%s", error.toRawUTF8(), usage);
            return 2;
        }

        fileFormats = *parsed;
        first += 2;
    }

    if (argc - first < 2)
    {
        std::fprintf (stderr, "%s", usage);
        return 2;
    }

    const auto cwd = juce::File::getCurrentWorkingDirectory();
    const auto output = cwd.getChildFile (juce::String::fromUTF8 (argv[first]));

    if (output.exists())
        return fail ("output already exists: " + output.getFullPathName());

    juce::StringArray folders;

    for (int i = first + 1; i < argc; ++i)
    {
        const auto folder = cwd.getChildFile (juce::String::fromUTF8 (argv[i]));

        if (! folder.isDirectory())
            return fail ("not a folder: " + folder.getFullPathName());

        if (builtIn && ! folder.isAChildOf (output.getParentDirectory()))
            return fail ("not beside the map: " + folder.getFullPathName());

        const auto root = builtIn ? folder.getRelativePathFrom (output.getParentDirectory()).replaceCharacter ('\\', '/')
                                  : folder.getFullPathName();
        folders.add ("\"" + root + "\"");
    }

    analysis::LibraryData data;
    data.setMapFile (output);

    analysis::LibraryAnalyzer analyzer (folders.joinIntoString (";"), wildcardsOf (fileFormats), false, false, false, data, false);
    analyzer.setNumPoolThreads (threads);
    analyzer.startThread();

    juce::String lastLine;

    while (analyzer.isThreadRunning())
    {
        juce::Thread::sleep (100);
        const auto line = juce::String (juce::roundToInt (analyzer.getProgress() * 100.0f)) + "% " + analyzer.takeCurrentMessage();

        if (line != lastLine)
            std::printf ("%s\n", (lastLine = line).toRawUTF8());
    }

    analyzer.waitForThreadToExit (-1);

    if (analyzer.getResult().isNotEmpty())
        return fail (analyzer.getResult());

    auto saved = analysis::LibraryData::saveToMapFile (output, data, false);

    if (saved.wasOk())
        saved = writeModel (output, folders, fileFormats, builtIn);

    if (saved.failed())
    {
        output.deleteFile();
        return fail (saved.getErrorMessage());
    }

    std::map<std::string, int> perCategory;

    for (const auto& record : data.records)
        ++perCategory[record.category];

    std::printf ("%d samples\n", static_cast<int> (data.records.size()));

    for (const auto& [category, count] : perCategory)
        std::printf ("  %-14s %d\n", category.c_str(), count);

    const auto leftOut = analyzer.getLeftOutFiles();
    std::printf ("%d files left out\n", static_cast<int> (leftOut.size()));

    // The path as the file system gives it: it need not be text.
    for (const auto& file : leftOut)
        std::printf ("  %s: %s\n", file.path.c_str(), file.reason.toRawUTF8());

    const auto threadsUsed = threads > 0 ? threads : platform::getNumUsableCores();
    std::printf ("analysed on %d thread%s\n", threadsUsed, threadsUsed == 1 ? "" : "s");

    const char* stageNames[] = { "collect", "analyse", "layout", "tidy-up" };

    for (size_t i = 0; i < analyzer.stageSeconds.size(); ++i)
        std::printf ("  %-8s %.3f s\n", stageNames[i], analyzer.stageSeconds[i]);

    return 0;
}
