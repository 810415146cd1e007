// quarn-export-ogg FOLDER FILE...: writes each sample file as FOLDER/<its name>.ogg, the form in
// which the built-in map's samples ship. Files no audio format reads are reported and skipped.
#include "analysis/OggExport.h"

#include <juce_events/juce_events.h>

#include <cstdio>

int main (int argc, char* argv[])
{
    const juce::ScopedJuceInitialiser_GUI juce;

    if (argc < 3)
    {
        std::fprintf (stderr, "usage: quarn-export-ogg FOLDER FILE...\n");
        return 2;
    }

    const auto cwd = juce::File::getCurrentWorkingDirectory();
    const auto folder = cwd.getChildFile (juce::String::fromUTF8 (argv[1]));

    if (const auto created = folder.createDirectory(); created.failed())
    {
        std::fprintf (stderr, "quarn-export-ogg: %s\n", created.getErrorMessage().toRawUTF8());
        return 1;
    }

    auto written = 0;

    for (int i = 2; i < argc; ++i)
    {
        const auto source = cwd.getChildFile (juce::String::fromUTF8 (argv[i]));

        if (const auto error = analysis::exportSampleAsOgg (source, folder); error.isNotEmpty())
        {
            std::fprintf (stderr, "quarn-export-ogg: %s: %s\n", argv[i], error.toRawUTF8());
            return 1;
        }

        if (folder.getChildFile (source.getFileNameWithoutExtension() + ".ogg").existsAsFile())
            ++written;
        else
            std::printf ("skipped %s: no audio format reads it\n", argv[i]);
    }

    std::printf ("%d of %d files written to %s\n", written, argc - 2, folder.getFullPathName().toRawUTF8());
    return 0;
}
