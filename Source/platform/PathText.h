#pragma once

#include <juce_core/juce_core.h>

#include <optional>

/** Stored sample references and paths may come from Windows machines: these helpers
    read both Windows and native path texts without changing the stored text. */
namespace platform::PathText
{
/** True for a drive path ("C:\x", "C:/x"), a UNC path ("\\server\share") or a native absolute path. */
bool isAbsolute (const juce::String& path);

/** True when the text starts with a drive letter and a colon ("C:"). */
bool hasDriveLetter (const juce::String& path);

/** The segments between separators; either separator splits, empty segments are dropped. */
juce::StringArray split (const juce::String& path);

/** The last segment ("kick.wav" for "C:\Samples\kick.wav"). */
juce::String getFileName (const juce::String& path);

/** The file a stored path names on this machine: native absolute paths as they stand,
    anything else relative to the given folder with either separator. */
juce::File toFile (const juce::String& path, const juce::File& relativeTo);

/** The file a stored absolute path names on this machine; nothing for relative paths and for
    absolute paths of another system (a drive path on POSIX), which name no file here. */
std::optional<juce::File> toAbsoluteFile (const juce::String& path);

/** Joins a relative path from outside input below a folder, segment by segment.
    Refuses absolute paths, drive letters, ".." segments and anything that would not end up inside the folder. */
std::optional<juce::File> resolveInside (const juce::File& folder, const juce::String& relativePath);
} // namespace platform::PathText
