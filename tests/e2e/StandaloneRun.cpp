/*
 * Starts the program as a child process with a rewritten environment and both output streams in
 * one file, then follows it until it ends. start() sets the process id, and isRunning() polls it
 * without blocking. The poll that finds the child ended also collects it through reap(), which
 * stores the exit status and clears the id. The exit status is therefore current only after
 * isRunning() or waitForExit() has returned accordingly.
 */
#include "StandaloneRun.h"

#include "platform/FaultReport.h"

#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace quarn_e2e
{
namespace
{
bool isVariableWeSet (const char* entry)
{
    // The names carry their "=", so the prefix test matches whole names: "HOME=/x" is dropped,
    // "HOMEPAGE=/x" is kept.
    for (const auto* name : { "HOME=", "XDG_CONFIG_HOME=", "XDG_DATA_HOME=", "XDG_CACHE_HOME=", "QUARN_UI_MAP=", "QUARN_FAULT_REPORT=" })
        if (std::strncmp (entry, name, std::strlen (name)) == 0)
            return true;

    return false;
}
} // namespace

StandaloneRun::StandaloneRun (const juce::File& programToRun, const juce::File& homeFolder)
    : program (programToRun), home (homeFolder), outputFile (homeFolder.getChildFile ("output.txt"))
{
}

StandaloneRun::~StandaloneRun()
{
    if (isRunning())
    {
        ::kill (processId, SIGKILL);
        // Collects the killed child, which would otherwise stay behind as a zombie.
        waitForExit (10000);
    }
}

bool StandaloneRun::start()
{
    // Creates the home folder as well when it is missing. The child needs it for its output file
    // and as its working directory.
    home.getChildFile (".config").createDirectory();
    outputFile.deleteFile();
    getControlMapFile().deleteFile();

    // The user's home must never be reached: every folder the program derives from the
    // environment points below ours.
    juce::StringArray variables;
    // Inherited entries for our names are left out, not just followed by ours: with two entries of
    // one name, a lookup usually finds the first.
    for (auto** entry = environ; *entry != nullptr; ++entry)
        if (! isVariableWeSet (*entry))
            variables.add (*entry);

    variables.add ("HOME=" + home.getFullPathName());
    variables.add ("XDG_CONFIG_HOME=" + home.getChildFile (".config").getFullPathName());
    variables.add ("XDG_DATA_HOME=" + home.getChildFile (".local/share").getFullPathName());
    variables.add ("XDG_CACHE_HOME=" + home.getChildFile (".cache").getFullPathName());
    variables.add ("QUARN_UI_MAP=" + getControlMapFile().getFullPathName());
    // A crash or an assertion then leaves the stack where it happened in the output.
    variables.add (juce::String (platform::FaultReport::environmentVariable) + "=1");

    // Holds bare pointers into the strings of variables, so that array must stay alive and
    // unchanged until posix_spawn has returned.
    std::vector<char*> environment;
    for (auto& variable : variables)
        environment.push_back (const_cast<char*> (variable.toRawUTF8()));
    environment.push_back (nullptr);

    const auto path = program.getFullPathName();
    char* arguments[] = { const_cast<char*> (path.toRawUTF8()), nullptr };

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init (&actions);
    posix_spawn_file_actions_addopen (&actions, 1, outputFile.getFullPathName().toRawUTF8(),
                                      O_WRONLY | O_CREAT | O_TRUNC, 0644);
    // The actions run in the order they were added. Standard output must already be the file when
    // standard error is made a copy of it.
    posix_spawn_file_actions_adddup2 (&actions, 1, 2);
    posix_spawn_file_actions_addchdir_np (&actions, home.getFullPathName().toRawUTF8());

    const auto result = posix_spawn (&processId, path.toRawUTF8(), &actions, nullptr, arguments, environment.data());
    posix_spawn_file_actions_destroy (&actions);
    if (result != 0)
        processId = -1;

    exitStatus = -1;
    return result == 0;
}

bool StandaloneRun::isRunning()
{
    if (processId <= 0)
        return false;

    int status = 0;
    // waitpid gives 0 while the child runs and its id once, when it has ended. After that the id
    // is no longer ours to ask about, so reap() forgets it.
    if (::waitpid (processId, &status, WNOHANG) == processId)
    {
        reap (status);
        return false;
    }
    return true;
}

bool StandaloneRun::waitForExit (int timeoutMilliseconds)
{
    const auto deadline = juce::Time::getMillisecondCounter() + (juce::uint32) timeoutMilliseconds;
    while (isRunning())
    {
        if (juce::Time::getMillisecondCounter() >= deadline)
            return false;

        juce::Thread::sleep (20);
    }
    return true;
}

void StandaloneRun::reap (int status)
{
    // An exit code of 3 stays 3, while an end by SIGKILL, signal 9, becomes 137.
    exitStatus = WIFEXITED (status) ? WEXITSTATUS (status) : 128 + WTERMSIG (status);
    processId = -1;
}
} // namespace quarn_e2e
