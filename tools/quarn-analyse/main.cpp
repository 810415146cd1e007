// quarn-analyse OUT.qnmap2 FOLDER...: analyses sample folders headless into a new map file with
// the program's default settings, printing progress, the samples per category and each stage's time.
#include "analysis/LibraryAnalyzer.h"
#include "analysis/LibraryData.h"
#include "model/map/LibraryElement.h"

#include <juce_events/juce_events.h>

#include <cstdio>
#include <map>

namespace
{
int fail (const juce::String& message)
{
    std::fprintf (stderr, "quarn-analyse: %s\n", message.toRawUTF8());
    return 1;
}

constexpr const char* defaultWildcards = "*.wav;*.aif;*.aiff;*.flx;*.qdkp";
constexpr const char* fileFormats = "wav,aif,aiff,flx,qdkp";

/** The map's model, so that the file opens as a complete map. */
juce::String writeModel (const juce::File& output, const juce::StringArray& folders)
{
    model::LibraryElement element;
    element.setResourcePath (model::ResourcePath (model::ResourcePath::escapeField (output.getFullPathName())));
    element.name.setValue (output.getFileNameWithoutExtension(), nullptr);
    element.uuid.setValue (model::createUuidText(), nullptr);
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
    if (argc < 3)
    {
        std::fprintf (stderr, "usage: quarn-analyse OUT.qnmap2 FOLDER...\n");
        return 2;
    }

    const juce::ScopedJuceInitialiser_GUI juce;
    const auto cwd = juce::File::getCurrentWorkingDirectory();
    const auto output = cwd.getChildFile (juce::String::fromUTF8 (argv[1]));

    if (output.exists())
        return fail ("output already exists: " + output.getFullPathName());

    juce::StringArray folders;

    for (int i = 2; i < argc; ++i)
    {
        const auto folder = cwd.getChildFile (juce::String::fromUTF8 (argv[i]));

        if (! folder.isDirectory())
            return fail ("not a folder: " + folder.getFullPathName());

        folders.add ("\"" + folder.getFullPathName() + "\"");
    }

    analysis::LibraryData data;
    data.setMapFile (output);

    analysis::LibraryAnalyzer analyzer (folders.joinIntoString (";"), defaultWildcards, false, false, false, data, false);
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

    if (saved.isEmpty())
        saved = writeModel (output, folders);

    if (saved.isNotEmpty())
    {
        output.deleteFile();
        return fail (saved);
    }

    std::map<std::string, int> perCategory;

    for (const auto& record : data.records)
        ++perCategory[record.category];

    std::printf ("%d samples\n", static_cast<int> (data.records.size()));

    for (const auto& [category, count] : perCategory)
        std::printf ("  %-14s %d\n", category.c_str(), count);

    const char* stageNames[] = { "collect", "analyse", "layout", "tidy-up" };

    for (size_t i = 0; i < analyzer.stageSeconds.size(); ++i)
        std::printf ("  %-8s %.3f s\n", stageNames[i], analyzer.stageSeconds[i]);

    return 0;
}
