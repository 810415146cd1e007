#include "NativeWindow.h"
#include "TestHelpers.h"
#include "platform/FaultReport.h"
#include "platform/Folders.h"

#include <gtest/gtest.h>
#include <juce_events/juce_events.h>

#include <cstdlib>
#include <cstring>
#include <iostream>
#include <filesystem>
#include <map>
#include <new>
#include <string>
#include <vector>

namespace
{
namespace fs = std::filesystem;

/** Room for the program folders' override, which is never ended (see below); in static storage,
    so that it is neither destroyed at exit nor counted as a leak. */
alignas (platform::Folders::ScopedOverride) unsigned char programFoldersStorage[sizeof (platform::Folders::ScopedOverride)];

/** What a folder holds, by path, with each entry's size and time; empty when it does not exist. */
std::map<std::string, std::pair<std::uintmax_t, fs::file_time_type>> describeFolder (const fs::path& folder)
{
    std::map<std::string, std::pair<std::uintmax_t, fs::file_time_type>> entries;
    std::error_code error;
    if (! fs::is_directory (folder, error))
        return entries;
    for (fs::recursive_directory_iterator it (folder, fs::directory_options::skip_permission_denied, error), end;
         ! error && it != end; it.increment (error))
    {
        std::error_code entryError;
        const auto size = it->is_regular_file (entryError) ? it->file_size (entryError) : 0;
        entries[it->path().string()] = { size, it->last_write_time (entryError) };
    }
    return entries;
}

/** No test may touch the user's own folders: every program folder and the home folder point at
    a temporary folder for the whole run, and the run fails when the real folders changed anyway. */
class UserFoldersStayUntouched : public ::testing::Environment
{
public:
    UserFoldersStayUntouched()
    {
        if (const auto* home = std::getenv ("HOME"))
            for (const auto* relative : { ".config/Tessarin", ".local/share/Tessarin", "Desktop/Quarn Help" })
                watched.push_back (fs::path (home) / relative);
        watched.push_back (juce::File::getSpecialLocation (juce::File::commonApplicationDataDirectory)
                               .getChildFile ("Tessarin").getFullPathName().toStdString());
        for (const auto& folder : watched)
            before[folder.string()] = describeFolder (folder);

        // A case run afresh in a program of its own (a crash's case) ends by its signal or _Exit
        // and would never remove a home it made, so it writes into the home of the run that
        // started it, which that run removes.
        const auto* inherited = std::getenv (homeOfTheRunVariable);
        if (inherited != nullptr && isTemporaryHome (inherited))
        {
            temporaryHome = inherited;
        }
        else
        {
            std::string pattern = (fs::temp_directory_path() / (homePrefix + "XXXXXX")).string();
            if (::mkdtemp (pattern.data()) != nullptr)
                temporaryHome = pattern;
            ownsTemporaryHome = true;
            ::setenv (homeOfTheRunVariable, temporaryHome.c_str(), 1);
        }
        ::setenv ("HOME", temporaryHome.c_str(), 1);
        for (const auto* variable : { "XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_CACHE_HOME", "XDG_DESKTOP_DIR", "XDG_MUSIC_DIR" })
            ::unsetenv (variable);
        // Never ended: work after the tests (JUCE's shutdown, static destruction) must still
        // write into the temporary home, and the settings behind the override may be gone by then.
        new (programFoldersStorage) platform::Folders::ScopedOverride (juce::File (temporaryHome + "/.config"),
                                                                      juce::File (temporaryHome + "/all-users"));
    }

    // Runs at exit; a run that only lists its tests never tears down.
    ~UserFoldersStayUntouched() override { removeTemporaryHome(); }

    void TearDown() override
    {
        for (const auto& folder : watched)
            EXPECT_TRUE (before[folder.string()] == describeFolder (folder))
                << "A test changed the user's real folder " << folder.string();
    }

private:
    static constexpr const char* homeOfTheRunVariable = "QUARN_TEST_HOME";
    static inline const std::string homePrefix = "quarn-test-home-";

    /** Only a folder of ours is taken over: the variable comes from the environment. */
    static bool isTemporaryHome (const fs::path& folder)
    {
        std::error_code error;
        return folder.filename().string().rfind (homePrefix, 0) == 0 && fs::is_directory (folder, error)
               && fs::equivalent (folder.parent_path(), fs::temp_directory_path(), error);
    }

    void removeTemporaryHome()
    {
        std::error_code ignored;
        if (ownsTemporaryHome && ! temporaryHome.empty())
            fs::remove_all (temporaryHome, ignored);
        temporaryHome.clear();
    }

    std::vector<fs::path> watched;
    std::map<std::string, decltype (describeFolder ({}))> before;
    std::string temporaryHome;
    bool ownsTemporaryHome = false;
};
/** The exit status CTest counts as skipped (SKIP_RETURN_CODE of every test program's tests). */
constexpr int skippedExitCode = 77;

/** A skip is a failure unless what the test needs is absent from the machine: a test that skips
    on its own account (a scenario with nothing to check, a race it did not win) guards nothing.
    Skips for want of the machine's display or packages make the whole run show as skipped in
    CTest's summary, with what was missing in its output; failures still fail. */
int judgeSkips (int result)
{
    std::vector<std::string> absent, refused;
    const auto& unit = *::testing::UnitTest::GetInstance();
    for (int s = 0; s < unit.total_test_suite_count(); ++s)
    {
        const auto& suite = *unit.GetTestSuite (s);
        for (int t = 0; t < suite.total_test_count(); ++t)
        {
            const auto& test = *suite.GetTestInfo (t);
            if (! test.should_run() || ! test.result()->Skipped())
                continue;

            std::string message;
            for (int p = 0; p < test.result()->total_part_count(); ++p)
                if (const auto& part = test.result()->GetTestPartResult (p); part.skipped())
                    message = part.message();

            const auto name = std::string (suite.name()) + "." + test.name();
            if (const auto at = message.find (quarn_test::absentFromMachine); at != std::string::npos)
                absent.push_back (name + ": " + message.substr (at + std::strlen (quarn_test::absentFromMachine)));
            else
                refused.push_back (name + ": " + message);
        }
    }

    for (const auto& skip : absent)
        std::cout << "[ ABSENT   ] " << skip << "\n";
    for (const auto& skip : refused)
        std::cout << "[  FAILED  ] " << skip << "\n    skipped, but nothing it needs is absent from the machine: a skip counts "
                     "only for want of a display or a package (quarn_test::absentFromMachine)\n";
    std::cout << std::flush;

    if (result != 0 || ! refused.empty())
        return 1;
    return absent.empty() ? 0 : skippedExitCode;
}
/** A test's temporary folder still there once the program's work has ended: something wrote
    into it after the test removed it (work the test left running), or it was never removed.
    Either way the test did not wait for what it started. Judged after the framework's shutdown,
    which waits for the job threads, so that a late write shows every time rather than by chance. */
int judgeLeftFolders (int result)
{
    bool left = false;
    for (const auto& path : quarn_test::temporaryFoldersMade())
    {
        std::error_code error;
        if (! fs::exists (path, error))
            continue;
        std::cout << "[  FAILED  ] a test's temporary folder is left behind: " << path
                  << "\n    the test removed it while its work still wrote there, or never removed it\n";
        left = true;
    }
    std::cout << std::flush;
    return left ? 1 : result;
}
} // namespace

// JUCE is initialised once per test program and the main thread is its message thread.
int main (int argc, char** argv)
{
    // QUARN_FAULT_REPORT=1 names the stacks of assertions and crashes, and leaked classes at exit.
    platform::FaultReport::installWhenAsked();
    ::testing::InitGoogleTest (&argc, argv);
    ::testing::AddGlobalTestEnvironment (new UserFoldersStayUntouched());
    quarn_test::prepareXForNativeWindows();
    juce::ScopedJuceInitialiser_GUI juce;
    const auto result = judgeSkips (RUN_ALL_TESTS());
    juce::DeletedAtShutdown::deleteAll();
    return judgeLeftFolders (result);
}
