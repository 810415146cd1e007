#pragma once

#include "model/content/ContentDatabaseBuilder.h"

#include <string>

// What the browser model's source files share among themselves; no other caller uses it.
namespace model::browser_model_detail
{
/** Work beside the user's actions (listing a folder, walking the channels) runs in slices of
    this many milliseconds, one slice per tick of this interval. */
inline constexpr double listingSliceMs = 5.0;
inline constexpr int listingSliceIntervalMs = 10;

/** Paths a stored tree resolves to may name "." or ".." segments (a shortcut's target, say):
    such a path is never taken as lying inside a folder. */
bool hasRelativeSegments (const juce::File& file);

/** Whether every difference between the two is SQLite's or a map rewritten in place: this
    program's own edits are in before already. Any thread: it reads only what it is given. */
bool folderChangesExplained (const ContentFolderSnapshot& before, const ContentFolderSnapshot& after, const std::string& maps);
} // namespace model::browser_model_detail
