/*
 * Small helpers for exports: they build file and folder names from a clip or template, check its
 * timing, and prepare or write the target. None keeps state between calls. Those that can fail
 * return a Result instead of throwing.
 */
#include "ExportFiles.h"

#include "model/SequenceClip.h"
#include "platform/WholeFileWriter.h"

namespace export_
{
juce::String sequenceFileName (const model::SequenceClip& clip, const juce::String& fallback)
{
    const auto name = clip.name.getValue().toString();
    return name.isEmpty() ? fallback : juce::File::createLegalFileName (name);
}

juce::String tempoText (double bpm)
{
    // The value is narrowed to float before rounding, which can tip a near half: 120.4999999
    // becomes 120.5 and gives 121.
    return juce::String (std::lround (static_cast<float> (bpm)));
}

juce::Result checkTiming (const model::SequenceClip& clip)
{
    const double bpm = clip.bpmOriginal.getValue();

    // The finite test is needed because NaN would pass the comparison with zero.
    if (! std::isfinite (bpm) || bpm <= 0.0)
        return juce::Result::fail ("The sequence has no valid tempo (" + juce::String (bpm) + " BPM).");

    const double lengthBeats = clip.lengthBeats.getValue();

    if (! std::isfinite (lengthBeats) || lengthBeats <= 0.0)
        return juce::Result::fail ("The sequence length must be greater than zero.");

    return juce::Result::ok();
}

juce::Result prepareTargetFolder (const juce::String& path)
{
    // The order matters: the path must be known to be absolute before a File is built from it, and
    // creation is tried only when no such directory exists.
    if (path.isEmpty() || ! juce::File::isAbsolutePath (path)
        || (! juce::File (path).isDirectory() && juce::File (path).createDirectory().failed()))
        return juce::Result::fail ("Could not create target folder: " + path);

    return juce::Result::ok();
}

juce::File fileInFolder (const juce::File& folder, const juce::String& expandedName)
{
    return folder.getChildFile (juce::File::createLegalFileName (expandedName));
}

juce::File freeFolderName (const juce::File& parent, const juce::String& name)
{
    auto folder = parent.getChildFile (name);

    for (int number = 2; folder.isDirectory(); ++number)
        folder = parent.getChildFile (name + "_(" + juce::String (number) + ")");

    return folder;
}

juce::Result writeFileAtomically (const juce::File& target, const std::function<bool (juce::OutputStream&)>& writer)
{
    // Translates the writer's plain bool into the Result that the saving function expects from its
    // callback.
    return platform::saveFileWhole (target, [&writer] (juce::OutputStream& stream)
    {
        return writer (stream) ? juce::Result::ok() : juce::Result::fail ("Writing failed");
    });
}
} // namespace export_
