#pragma once

#include <juce_core/juce_core.h>

namespace model
{
class Application;
class LibraryElement;

/** Rewrites one sample folder of a built map inside its map file, so that a folder moved on
    disk keeps the map's analysis without a rebuild. Folders are given with "/" separators and
    matched exactly. When the map is the application's open map it is closed first (and not
    reopened); element may be the open map's own, so it is not used after that. Message
    thread. Empty on success; on failure the map file is unchanged. */
juce::String relocateMapFolder (Application* application, LibraryElement* element, const juce::String& oldFolder,
                                const juce::String& newFolder);
} // namespace model
