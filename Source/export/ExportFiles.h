#pragma once

#include <juce_core/juce_core.h>

#include <functional>

namespace model
{
class SequenceClip;
}

namespace export_
{
/** Stems land in a folder named after the sequence with this ending. */
constexpr const char* stemsFolderSuffix = "_Stems";

/** The clip's name made safe for file names, or the fallback when the clip has none. */
juce::String sequenceFileName (const model::SequenceClip& clip, const juce::String& fallback);

/** The tempo rounded to a whole number, halves away from zero: 120, not 120.0. */
juce::String tempoText (double bpm);

/** Fails with a clear reason unless the clip's tempo and length are positive numbers. */
juce::Result checkTiming (const model::SequenceClip& clip);

/** Creates the export folder when it is missing. Fails for an empty or relative path, which
    would land the files wherever the host's working directory happens to be. */
juce::Result prepareTargetFolder (const juce::String& path);

/** A file name from an expanded template, reduced to one legal component of the folder
    (a template read from disk may still hold separators). */
juce::File fileInFolder (const juce::File& folder, const juce::String& expandedName);

/** The folder's child of that name, or "name_(2)", "name_(3)"... when a folder of that name
    exists already. */
juce::File freeFolderName (const juce::File& parent, const juce::String& name);

/** Writes into a temporary file beside the target and moves it into place only when the
    writer and the stream succeeded; otherwise nothing is left behind. */
juce::Result writeFileAtomically (const juce::File& target, const std::function<bool (juce::OutputStream&)>& writer);
} // namespace export_
