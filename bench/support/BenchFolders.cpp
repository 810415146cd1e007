#include "BenchFolders.h"

#include "platform/Folders.h"
#include "platform/FaultReport.h"

#include <cstdlib>
#include <filesystem>
#include <new>
#include <string>

namespace
{
namespace fs = std::filesystem;

/** Room for the folders' override, which is never ended: work after main (the framework's
    shutdown, static destruction) must still land in the temporary home. */
alignas (platform::Folders::ScopedOverride) unsigned char foldersStorage[sizeof (platform::Folders::ScopedOverride)];

std::string temporaryHome;

void removeTemporaryHome()
{
    std::error_code ignored;
    if (! temporaryHome.empty())
        fs::remove_all (temporaryHome, ignored);
}

/** A benchmark builds the same models the program does, and they make their folders and
    settings files as they start: every bench runs in a home folder of its own, so that a run
    never writes into the user's real folders. */
struct BenchRunsInATemporaryHome
{
    BenchRunsInATemporaryHome()
    {
        std::string pattern = (fs::temp_directory_path() / "quarn-bench-home-XXXXXX").string();
        if (::mkdtemp (pattern.data()) == nullptr)
            std::abort();
        temporaryHome = pattern;
        ::setenv ("HOME", temporaryHome.c_str(), 1);
        for (const auto* variable : { "XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_CACHE_HOME", "XDG_DESKTOP_DIR", "XDG_MUSIC_DIR" })
            ::unsetenv (variable);
        new (foldersStorage) platform::Folders::ScopedOverride (juce::File (temporaryHome + "/.config"),
                                                               juce::File (temporaryHome + "/all-users"));
        std::atexit (removeTemporaryHome);
        // QUARN_FAULT_REPORT=1 names what a bench leaves alive at its exit and where an assertion failed.
        platform::FaultReport::installWhenAsked();
    }
};

const BenchRunsInATemporaryHome benchRunsInATemporaryHome;
} // namespace

juce::File quarn_bench::scratchFolder()
{
    const auto folder = juce::File (temporaryHome).getChildFile ("scratch");
    folder.createDirectory();
    return folder;
}
