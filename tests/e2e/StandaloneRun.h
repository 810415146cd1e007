#pragma once

#include <juce_core/juce_core.h>

#include <sys/types.h>

namespace quarn_e2e
{
/** One run of the built standalone program with a home folder of its own: its settings, its
    data folder and its map of controls all stay below that folder. Standard output and
    standard error go to a file there. */
class StandaloneRun
{
public:
    StandaloneRun (const juce::File& program, const juce::File& home);

    /** Kills a program still running: only a driver that has already given up on it lets that
        happen, as a kill leaves no leak report and no exit status worth judging. */
    ~StandaloneRun();

    StandaloneRun (const StandaloneRun&) = delete;
    StandaloneRun& operator= (const StandaloneRun&) = delete;

    /** Starts the program; false when it could not be started. */
    bool start();

    /** Whether the program is still running. */
    bool isRunning();

    /** Waits for the program to end by itself; false on time-out. */
    bool waitForExit (int timeoutMilliseconds);

    /** The program's exit status once it has ended: its exit code, or 128 + the signal. */
    int getExitStatus() const noexcept { return exitStatus; }

    pid_t getProcessId() const noexcept { return processId; }

    /** What the program wrote to standard output and standard error so far. */
    juce::String getOutput() const { return outputFile.loadFileAsString(); }

    /** The file where the program writes the map of its controls. */
    juce::File getControlMapFile() const { return home.getChildFile ("controls.json"); }

    /** The standalone wrapper's own settings: window position, audio set-up, plug-in state. */
    juce::File getWrapperSettingsFile() const { return home.getChildFile (".config/Quarn.settings"); }

private:
    void reap (int status);

    const juce::File program, home, outputFile;
    pid_t processId = -1;
    int exitStatus = -1;
};
} // namespace quarn_e2e
