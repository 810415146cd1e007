#pragma once

#include <juce_core/juce_core.h>

#include <functional>

namespace platform::Launcher
{
/** Starts a program with an argument vector (never through a shell); true when it started. */
using StartProcess = std::function<bool (const juce::StringArray& arguments)>;

/** Shows the file's folder in the desktop's file manager. */
bool revealInFileManager (const juce::File& file);

/** Opens an http or https link in the user's browser; any other scheme is refused. */
bool openLink (const juce::String& url);

/** True for links openLink accepts. */
bool isOpenableLink (const juce::String& url);

/** While alive, programs are "started" by the given function instead (for tests). */
class ScopedOverride
{
public:
    explicit ScopedOverride (StartProcess replacement);
    ~ScopedOverride();

    ScopedOverride (const ScopedOverride&) = delete;
    ScopedOverride& operator= (const ScopedOverride&) = delete;

private:
    StartProcess previous;
};
} // namespace platform::Launcher
