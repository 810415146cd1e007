#pragma once

#include <juce_audio_formats/juce_audio_formats.h>

#include <optional>
#include <vector>

namespace analysis
{
/** The kinds of sample file a map's analysis may take in, as rows of a choice, and the
    stored text of a choice: the chosen rows' extensions joined with "," (no dots, no
    spaces), as in "file_formats" ("wav,aif,aiff"). */
struct FileFormatChoice
{
    struct Row
    {
        juce::String label;
        /** Lower case without dots, except the "Other" row, which keeps the registry's case. */
        juce::StringArray extensions;
        juce::String tooltip;
    };

    /** WAV, AIF/AIFF, FLAC, MP3 and OGG where the registry reads them, one "Other" row for its
        remaining extensions, then the program's own loop and kit files. */
    static std::vector<Row> makeRows (const juce::AudioFormatManager& registry);
    /** The rows for the framework's basic formats. */
    static std::vector<Row> makeRows();

    /** The stored text of the rows that are on, in row order. */
    static juce::String toStoredText (const std::vector<Row>& rows, const std::vector<bool>& on);

    /** Which rows a stored value turns on: a row is on when any ","-separated token (not
        trimmed) equals one of its extensions, ignoring case; tokens matching no row are
        ignored. A value that is not text, or is longer or has more tokens than any real
        choice could, is refused: nothing. */
    static std::optional<std::vector<bool>> fromStoredValue (const std::vector<Row>& rows, const juce::var& value);
};
} // namespace analysis
