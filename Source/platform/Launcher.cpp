/*
 * Opens folders and web links on the desktop by passing them to xdg-open as an argument vector.
 * Both openers check their input first and then go through start, which asks for an installed
 * replacement before it touches the system. That replacement is process-wide state behind a lock;
 * ScopedOverride swaps it in and puts the former one back, so nested overrides must end in reverse
 * order.
 */
#include "Launcher.h"

#include "GuardedSetting.h"

namespace platform::Launcher
{
namespace
{
GuardedSetting<StartProcess>& overrideStarter()
{
    static GuardedSetting<StartProcess> starter;
    return starter;
}

/** The framework's start reports a program that cannot be run as started (the failure comes
    in the new process); a caller must hear that nothing opens. */
bool isRunnable (const juce::String& program)
{
    // A name with a slash is taken as a path; a bare name such as "xdg-open" is searched for in
    // PATH.
    if (program.containsChar ('/'))
        return juce::File (program).existsAsFile();

    for (const auto& folder : juce::StringArray::fromTokens (juce::SystemStats::getEnvironmentVariable ("PATH", {}), ":", {}))
        if (folder.isNotEmpty() && juce::File::isAbsolutePath (folder) && juce::File (folder).getChildFile (program).existsAsFile())
            return true;
    return false;
}

bool start (const juce::StringArray& arguments)
{
    // The replacement is asked before the runnable check, so it gets the arguments even where
    // xdg-open is not installed.
    if (const auto starter = overrideStarter().get())
        return starter (arguments);

    if (arguments.isEmpty() || ! isRunnable (arguments[0]))
        return false;

    juce::ChildProcess process;
    // Flags of 0 leave the output uncaptured, as nobody reads it. Destroying the ChildProcess does
    // not end the started program.
    return process.start (arguments, 0);
}
} // namespace

bool isOpenableLink (const juce::String& url)
{
    if (url.containsAnyOf (" \t\r\n"))
        return false;

    const auto scheme = url.upToFirstOccurrenceOf (":", false, false).toLowerCase();
    const auto rest = url.fromFirstOccurrenceOf (":", false, false);
    return (scheme == "http" || scheme == "https") && rest.startsWith ("//") && rest.length() > 2;
}

bool revealInFileManager (const juce::File& file)
{
    const auto folder = file.isDirectory() ? file : file.getParentDirectory();
    if (! folder.isDirectory())
        return false;
    return start ({ "xdg-open", folder.getFullPathName() });
}

bool openLink (const juce::String& url)
{
    if (! isOpenableLink (url))
        return false;
    return start ({ "xdg-open", url });
}

ScopedOverride::ScopedOverride (StartProcess replacement)
    : previous (overrideStarter().exchange (std::move (replacement)))
{
}

ScopedOverride::~ScopedOverride()
{
    overrideStarter().exchange (std::move (previous));
}
} // namespace platform::Launcher
