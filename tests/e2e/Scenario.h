#pragma once

#include "AudioCapture.h"
#include "StandaloneRun.h"
#include "XDriver.h"

#include <juce_gui_basics/juce_gui_basics.h>

namespace quarn_e2e
{
/** The time any awaited condition gets on a loaded machine before the run fails. */
constexpr int conditionTimeoutMilliseconds = 60000;

/** Waits for the condition, checking it again and again; returns it. */
bool waitFor (const std::function<bool()>& condition, int timeoutMilliseconds = conditionTimeoutMilliseconds);

/** The plug-in state the standalone saved at its last quit, or an invalid tree. */
juce::ValueTree readSavedPluginState (const juce::File& wrapperSettings);

/** Puts a plug-in state where the standalone reads it at its next start; false when it could
    not be written. */
bool writeSavedPluginState (const juce::File& wrapperSettings, const juce::ValueTree& state);

/** The drum kit's samples in the state, in pad order (the Map Select sample last). */
std::vector<juce::ValueTree> findKitSamples (const juce::ValueTree& state);

/** A named control as the program's map of controls has it. */
struct Control
{
    juce::String title, id, name;
    juce::Rectangle<int> bounds;
    /** What a label shows; empty for other controls. */
    juce::String text;
    /** Whether a click at the centre meets the control, not an overlay or a panel over it. */
    bool reachable = true;
    juce::String coveredBy;

    bool isValid() const noexcept { return ! bounds.isEmpty(); }
};

/** The steps of one end-to-end run: the program's runs in one temporary home folder, with its
    sound captured, the X input that drives them and a picture of the screen after every step. When the test has
    failed, the pictures, the program's output, its last map of controls and its settings files
    are written to
    "e2e-screenshots/<test name>" beside the test program.

    Every run of the program is judged when it ends, whether the test quit it or the scenario ends
    with it still running (then it is quit by its close button, as a user quits it): the run fails
    the test unless it exited with status 0 and wrote no sanitizer, assertion or leak report. A
    program that does not quit in time is killed, and that fails the test too. */
class Scenario
{
public:
    Scenario();
    ~Scenario();

    const juce::File& getHome() const noexcept { return home; }
    /** The content folder that the first start offers and startPastWelcome keeps. */
    juce::File getContentFolder() const { return home.getChildFile ("Documents/TessarinContent"); }
    XDriver& getX() noexcept { return x; }
    AudioCapture& getAudio() noexcept { return *audio; }

    /** Starts the program; false when it could not start or opened no window in time. */
    bool startProgram();

    /** Starts the program as a user first meets it and goes past the welcome screen, keeping
        the content folder it offers, to the open built-in map; false when any of that did not
        happen in time. */
    bool startPastWelcome();

    StandaloneRun& getRun() noexcept { return *run; }
    unsigned long getWindow() const noexcept { return window; }
    juce::Rectangle<int> getWindowBounds() const { return x.getWindowBounds (window); }

    /** The showing control of that title, ID or name in the latest map, or an invalid one. */
    Control findControl (const juce::String& titleIdOrName) const;

    /** The last showing control of that title, ID or name: one in a dialog's window (those follow
        the main window's), when both have one. */
    Control findLastControl (const juce::String& titleIdOrName) const;

    /** Whether the latest map was written for the window as it is now on the screen. */
    bool isControlMapCurrent() const;

    /** Waits until the map has the control; an invalid one on time-out. */
    Control waitForControl (const juce::String& titleIdOrName);

    /** Waits until the map has the control and a click at its centre would meet it; when
        something stays over it, the control as it is (the click is then given and logged). */
    Control waitForClickableControl (const juce::String& titleIdOrName);

    /** Waits until the map no longer has the control; false on time-out. */
    bool waitForControlGone (const juce::String& titleIdOrName);

    /** Clicks the middle of the control of that title, ID or name; false when it is not there. */
    bool click (const juce::String& titleIdOrName);

    /** Right-clicks the middle of the control; false when it is not there. */
    bool rightClick (const juce::String& titleIdOrName);

    /** Double-clicks the middle of the control; false when it is not there. */
    bool doubleClick (const juce::String& titleIdOrName);

    /** Drags from the middle of one control to the middle of another, as a hand does: in
        steps, with the button held; false when either is not there. */
    bool drag (const juce::String& fromTitleIdOrName, const juce::String& toTitleIdOrName);

    /** Clicks a control that goes away when clicked (a close button), again while it stays: a
        click is now and then not taken on a loaded machine. False when it never went. */
    bool clickUntilGone (const juce::String& titleIdOrName);

    /** Quits the program with its window's close button and waits for it to end; false when it
        still runs. The press of a close button is now and then taken without its release on a
        loaded machine (the program's input log shows it): the button is clicked again while the
        program runs with its window still there. */
    bool quitByCloseButton();

    /** Opens the sequencer panel from the top bar and waits for a channel's note lane; an invalid
        control when the panel did not open. */
    Control openSequencerLane (int channel);

    /** Moves the pointer off every control, so that none shows its hover look. */
    void parkPointer();

    /** Takes a picture of the screen and keeps it as the picture of the step. */
    juce::Image picture (const juce::String& step);

    /** Waits until the area of the screen differs from what it shows in the picture. */
    bool waitForChange (const juce::Image& before, juce::Rectangle<int> area);

    /** Waits until the area of the screen stops changing: an animation has ended. */
    bool waitForStill (juce::Rectangle<int> area);

    /** Whether the two pictures show the same in the area, up to a small difference. */
    static bool looksTheSame (const juce::Image& a, const juce::Image& b, juce::Rectangle<int> area);

    /** Waits until the program plays something louder than silence; false when nothing came
        in time. Take the peak first (`getAudio().takePeak()`) to hear only what follows. */
    bool waitForSound (int timeoutMilliseconds = 20000);

    /** Lines of the program's output that tell of a sanitizer report or a failed assertion. */
    juce::StringArray findProblemsInOutput() const;

    /** Lines of one output that tell of a sanitizer report, a failed assertion or a leak. */
    static juce::StringArray findProblemsIn (const juce::String& output);

private:
    /** Quits a run still going, as a user does, and fails the test unless it ended cleanly. */
    void endRun();

    juce::var readControlMap() const;
    void keepEvidence();

    juce::File home;
    XDriver x;
    std::unique_ptr<AudioCapture> audio;
    std::unique_ptr<StandaloneRun> run;
    unsigned long window = 0;
    juce::StringArray outputs;
    std::vector<std::pair<juce::String, juce::Image>> pictures;
};
} // namespace quarn_e2e
