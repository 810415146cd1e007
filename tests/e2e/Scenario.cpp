#include "Scenario.h"

#include "platform/FaultReport.h"

#include <gtest/gtest.h>

#include <cstdio>

namespace quarn_e2e
{
namespace
{
/** Channel difference below which two pixels count as the same: fonts antialias alike. */
constexpr int pixelTolerance = 24;
/** Share of differing pixels an area may hold and still look the same. */
constexpr double differingShareTolerance = 0.01;
/** How long a control keeps its place before it counts as laid out: longer than any slide. */
constexpr juce::uint32 settledMilliseconds = 750;

juce::File getProgram() { return juce::File (QUARN_STANDALONE_PROGRAM); }

juce::File getEvidenceFolder()
{
    const auto* test = ::testing::UnitTest::GetInstance()->current_test_info();
    const auto name = juce::String (test->test_suite_name()) + "." + test->name();
    return juce::File::getSpecialLocation (juce::File::currentExecutableFile)
        .getSiblingFile ("e2e-screenshots")
        .getChildFile (name);
}
} // namespace

bool waitFor (const std::function<bool()>& condition, int timeoutMilliseconds)
{
    const auto deadline = juce::Time::getMillisecondCounter() + (juce::uint32) timeoutMilliseconds;
    while (! condition())
    {
        if (juce::Time::getMillisecondCounter() >= deadline)
            return condition();

        juce::Thread::sleep (50);
    }
    return true;
}

Scenario::Scenario()
{
    home = juce::File::getSpecialLocation (juce::File::tempDirectory)
               .getChildFile ("quarn_e2e_" + juce::String::toHexString (juce::Random::getSystemRandom().nextInt64()));
    home.createDirectory();
    audio = std::make_unique<AudioCapture> (home);
    getEvidenceFolder().deleteRecursively();
}

namespace
{
/** The stacks of every thread of a program that is still running when its test failed: a program
    that stopped taking input shows where its message thread waits. */
juce::String describeThreadsOf (pid_t processId)
{
    juce::ChildProcess gdb;
    if (processId <= 0
        || ! gdb.start (juce::StringArray { "gdb", "-p", juce::String (processId), "-batch", "-nx", "-ex", "thread apply all bt 30" },
                        juce::ChildProcess::wantStdOut | juce::ChildProcess::wantStdErr))
        return {};

    const auto text = gdb.readAllProcessOutput();
    gdb.waitForProcessToFinish (60000);
    return "Threads of the program when the test failed:\n" + text;
}
} // namespace

Scenario::~Scenario()
{
    endRun();
    if (::testing::Test::HasFailure())
        keepEvidence();

    home.deleteRecursively();
}

void Scenario::endRun()
{
    if (run == nullptr)
        return;

    if (::testing::Test::HasFailure() && run->isRunning())
        outputs.add (describeThreadsOf (run->getProcessId()));

    // Only a program that ends by itself writes its leak report and has a status to judge.
    const auto quit = quitByCloseButton();
    const auto output = run->getOutput();
    outputs.add (output);
    if (! quit)
        ADD_FAILURE() << "the program did not quit by its close button in time and was killed";
    else
    {
        EXPECT_EQ (run->getExitStatus(), 0) << "the program's exit status (128 + n: ended by signal n)";
        // A crash is no flake of the display or of timing: tests/e2e/run-in-xvfb does not repeat it.
        if (run->getExitStatus() > 128)
        {
            const auto* test = ::testing::UnitTest::GetInstance()->current_test_info();
            std::printf ("[ crashed  ] %s.%s: the program ended by signal %d\n", test->test_suite_name(), test->name(),
                         run->getExitStatus() - 128);
            std::fflush (stdout);
        }
    }

    const auto problems = findProblemsIn (output);
    EXPECT_TRUE (problems.isEmpty()) << "the program reported:\n" << problems.joinIntoString ("\n");
    run.reset();
}

bool Scenario::startProgram()
{
    endRun();

    window = 0;
    run = std::make_unique<StandaloneRun> (getProgram(), home);
    if (! run->start())
        return false;

    return waitFor ([this]
    {
        if (! run->isRunning())
            return true;

        window = x.findWindowOf (run->getProcessId());
        return window != 0 && run->getControlMapFile().existsAsFile();
    }) && window != 0;
}

bool Scenario::startPastWelcome()
{
    if (! startProgram() || ! waitForControl ("Continue").isValid() || ! click ("Continue"))
        return false;

    // The arrow leads to the content folder, whose Save keeps the folder offered and opens the
    // built-in map; the view slides in and is clicked where it has come to rest.
    if (! waitForControl ("Save").isValid() || ! click ("Save") || ! waitForControlGone ("Continue"))
        return false;

    return waitForControl ("Map").isValid();
}

juce::var Scenario::readControlMap() const
{
    return run == nullptr ? juce::var() : juce::JSON::parse (run->getControlMapFile());
}

bool Scenario::isControlMapCurrent() const
{
    const auto map = readControlMap();
    if (const auto* controls = map.getArray())
        for (const auto& entry : *controls)
            if (entry.hasProperty ("window"))
                return juce::Rectangle<int> (entry["x"], entry["y"], entry["width"], entry["height"]) == getWindowBounds();

    return false;
}

namespace
{
Control readControl (const juce::var& entry)
{
    Control control { entry["title"].toString(), entry["id"].toString(), entry["name"].toString(),
                      { entry["x"], entry["y"], entry["width"], entry["height"] }, entry["text"].toString(), true, {} };
    // Maps of programs that do not tell are taken at their word.
    if (entry.hasProperty ("reachable"))
        control.reachable = static_cast<bool> (entry["reachable"]);
    control.coveredBy = entry["covered_by"].toString();
    return control;
}

void logStep (const juce::String& what, const juce::String& name, const Control& control)
{
    std::printf ("[ e2e      ] %s \"%s\" at %d,%d%s\n", what.toRawUTF8(), name.toRawUTF8(),
                 control.bounds.getCentreX(), control.bounds.getCentreY(),
                 control.reachable ? "" : (" although covered by " + control.coveredBy).toRawUTF8());
    std::fflush (stdout);
}
} // namespace

Control Scenario::findControl (const juce::String& titleIdOrName) const
{
    const auto map = readControlMap();
    if (const auto* controls = map.getArray())
        for (const auto& entry : *controls)
        {
            if (entry.hasProperty ("window"))
                continue;

            const auto control = readControl (entry);
            if (control.title == titleIdOrName || control.id == titleIdOrName || control.name == titleIdOrName)
                return control;
        }

    return {};
}

Control Scenario::findLastControl (const juce::String& titleIdOrName) const
{
    Control last;
    const auto map = readControlMap();
    if (const auto* controls = map.getArray())
        for (const auto& entry : *controls)
        {
            if (entry.hasProperty ("window"))
                continue;

            const auto control = readControl (entry);
            if (control.title == titleIdOrName || control.id == titleIdOrName || control.name == titleIdOrName)
                last = control;
        }

    return last;
}

Control Scenario::waitForControl (const juce::String& titleIdOrName)
{
    // Panels slide in: a control is where it will stay once the map has kept its bounds a while.
    Control control;
    auto stableSince = juce::Time::getMillisecondCounter();
    const auto found = waitFor ([&]
    {
        // A map written before the window's last move or resize holds stale places.
        if (! isControlMapCurrent())
        {
            control = {};
            return false;
        }

        const auto now = findControl (titleIdOrName);
        if (! now.isValid() || now.bounds != control.bounds)
        {
            control = now;
            stableSince = juce::Time::getMillisecondCounter();
            return false;
        }
        return juce::Time::getMillisecondCounter() - stableSince >= settledMilliseconds;
    });
    return found ? control : Control {};
}

Control Scenario::waitForClickableControl (const juce::String& titleIdOrName)
{
    auto control = waitForControl (titleIdOrName);
    if (! control.isValid() || control.reachable)
        return control;

    // An overlay fading out or a panel still sliding over the control would take the click. One
    // that stays (a modal background that closes its panel when clicked) is clicked through.
    waitFor ([&]
    {
        const auto now = findControl (titleIdOrName);
        if (now.isValid() && isControlMapCurrent())
            control = now;
        return control.reachable;
    }, 3000);
    return control;
}

bool Scenario::waitForControlGone (const juce::String& titleIdOrName)
{
    return waitFor ([&] { return ! findControl (titleIdOrName).isValid(); });
}

bool Scenario::clickUntilGone (const juce::String& titleIdOrName)
{
    for (int attempt = 0; attempt < 3; ++attempt)
    {
        if (! click (titleIdOrName))
            return ! findControl (titleIdOrName).isValid();

        if (waitFor ([&] { return ! findControl (titleIdOrName).isValid(); }, 8000))
            return true;
    }

    return false;
}

bool Scenario::quitByCloseButton()
{
    for (int attempt = 0; attempt < 3; ++attempt)
    {
        if (run == nullptr || ! run->isRunning())
            return true;

        if (attempt > 0 && ! findControl ("close").isValid())
            break;

        // Nothing raises a clicked window without a window manager, so a window of the
        // program's own (the store) can lie over the main window's close button; a user's
        // click on the main window would first bring it to the front.
        if (window != 0)
            x.raiseWindow (window);

        if (! click ("close"))
            break;

        if (run->waitForExit (15000))
            return true;

        std::printf ("[ e2e      ] the program still runs 15 s after \"close\"\n");
        std::fflush (stdout);
    }

    return run == nullptr || run->waitForExit (conditionTimeoutMilliseconds);
}

Control Scenario::openSequencerLane (int channel)
{
    const auto lane = "sequencer-lane-" + juce::String (channel);
    const auto mute = "sequencer-mute-" + juce::String (channel);

    // On a loaded machine a click on the top bar's toggle is now and then not taken; it is given
    // again only while nothing of the panel shows, so that a slow opening is never closed again.
    for (int attempt = 0; attempt < 3; ++attempt)
    {
        if (! findControl (lane).isValid() && ! findControl (mute).isValid() && ! click ("Sequencer"))
            return {};

        if (waitFor ([&] { return findControl (lane).isValid() || findControl (mute).isValid(); }, 15000))
            return waitForControl (lane);
    }

    return {};
}

void Scenario::parkPointer()
{
    // The top-left corner of the screen lies outside every window of the run.
    x.movePointer ({ 0, 0 });
}

bool Scenario::click (const juce::String& titleIdOrName)
{
    const auto control = waitForClickableControl (titleIdOrName);
    if (! control.isValid())
        return false;

    logStep ("click", titleIdOrName, control);
    x.click (control.bounds.getCentre());
    return true;
}

bool Scenario::rightClick (const juce::String& titleIdOrName)
{
    const auto control = waitForClickableControl (titleIdOrName);
    if (! control.isValid())
        return false;

    logStep ("right-click", titleIdOrName, control);
    x.rightClick (control.bounds.getCentre());
    return true;
}

bool Scenario::doubleClick (const juce::String& titleIdOrName)
{
    const auto control = waitForClickableControl (titleIdOrName);
    if (! control.isValid())
        return false;

    logStep ("double-click", titleIdOrName, control);
    x.doubleClick (control.bounds.getCentre());
    return true;
}

bool Scenario::drag (const juce::String& fromTitleIdOrName, const juce::String& toTitleIdOrName)
{
    const auto from = waitForClickableControl (fromTitleIdOrName);
    const auto to = waitForControl (toTitleIdOrName);
    if (! from.isValid() || ! to.isValid())
        return false;

    logStep ("drag", fromTitleIdOrName + "\" to \"" + toTitleIdOrName, from);
    // Slow enough per step that a program under a sanitizer still sees the drag begin and move.
    x.drag (from.bounds.getCentre(), to.bounds.getCentre(), 20, 50);
    return true;
}

juce::Image Scenario::picture (const juce::String& step)
{
    auto image = x.takePicture();
    const auto number = juce::String (pictures.size() + 1).paddedLeft ('0', 2);
    pictures.emplace_back (number + "-" + step, image);
    return image;
}

bool Scenario::waitForChange (const juce::Image& before, juce::Rectangle<int> area)
{
    return waitFor ([&] { return ! looksTheSame (before, x.takePicture(), area); });
}

bool Scenario::waitForStill (juce::Rectangle<int> area)
{
    auto previous = x.takePicture();
    return waitFor ([&]
    {
        juce::Thread::sleep (static_cast<int> (settledMilliseconds) / 3);
        auto now = x.takePicture();
        const auto still = looksTheSame (previous, now, area);
        previous = now;
        return still;
    });
}

bool Scenario::looksTheSame (const juce::Image& a, const juce::Image& b, juce::Rectangle<int> area)
{
    area = area.getIntersection (a.getBounds()).getIntersection (b.getBounds());
    if (area.isEmpty())
        return false;

    int differing = 0;
    for (int y = area.getY(); y < area.getBottom(); ++y)
        for (int x = area.getX(); x < area.getRight(); ++x)
        {
            const auto pa = a.getPixelAt (x, y), pb = b.getPixelAt (x, y);
            if (std::abs (pa.getRed() - pb.getRed()) > pixelTolerance
                || std::abs (pa.getGreen() - pb.getGreen()) > pixelTolerance
                || std::abs (pa.getBlue() - pb.getBlue()) > pixelTolerance)
                ++differing;
        }

    return differing <= static_cast<int> (differingShareTolerance * area.getWidth() * area.getHeight());
}

bool Scenario::waitForSound (int timeoutMilliseconds)
{
    return waitFor ([this] { return audio->takePeak() > 0.001f; }, timeoutMilliseconds);
}

namespace
{
/** Frames as the C library writes them ("file(+0xoffset)[0xaddress]"), those of the program's own
    file turned into functions and lines through its debug information. In a crashing thread's
    stack the frame after the signal's (the first of the C library's) is where the fault was. */
juce::StringArray describeFrames (const juce::StringArray& frames, bool crashed)
{
    constexpr int shownFrames = 40;
    const auto prefix = getProgram().getFullPathName() + "(+0x";
    juce::StringArray arguments { "addr2line", "-C", "-f", "-i", "-p", "-e", getProgram().getFullPathName() };
    int faulting = -1;
    for (int i = 0; i < juce::jmin (shownFrames, frames.size()); ++i)
    {
        if (! frames[i].startsWith (prefix))
        {
            if (crashed && faulting < 0)
                faulting = i + 1;
            continue;
        }

        // A return address lies past its call: the call's line is the one before it. The faulting
        // instruction's own address is exact.
        const auto offset = frames[i].fromFirstOccurrenceOf (prefix, false, false).upToFirstOccurrenceOf (")", false, false).getHexValue64();
        arguments.add ("0x" + juce::String::toHexString (juce::jmax<juce::int64> (0, i == faulting ? offset : offset - 1)));
    }

    juce::StringArray located;
    juce::ChildProcess addr2line;
    if (arguments.size() > 7 && addr2line.start (arguments, juce::ChildProcess::wantStdOut))
    {
        // One line an address, each inlined caller on a line of its own after it.
        for (const auto& line : juce::StringArray::fromLines (addr2line.readAllProcessOutput()))
        {
            if (line.startsWith (" (inlined by)") && ! located.isEmpty())
                located.getReference (located.size() - 1) << "\n        " << line.trim();
            else if (line.isNotEmpty())
                located.add (line);
        }
        addr2line.waitForProcessToFinish (60000);
    }

    juce::StringArray described;
    int next = 0;
    for (int i = 0; i < juce::jmin (shownFrames, frames.size()); ++i)
        described.add ("    #" + juce::String (i) + " "
                       + (frames[i].startsWith (prefix) && next < located.size() ? located[next++] : frames[i]));
    if (frames.size() > shownFrames)
        described.add ("    ... " + juce::String (frames.size() - shownFrames) + " frames more");
    return described;
}

} // namespace

juce::StringArray Scenario::findProblemsIn (const juce::String& output)
{
    juce::StringArray problems;
    const auto lines = juce::StringArray::fromLines (output);
    for (int i = 0; i < lines.size(); ++i)
    {
        const auto& line = lines[i];
        for (const auto* sign : { "ERROR: AddressSanitizer", "ERROR: LeakSanitizer", "WARNING: ThreadSanitizer",
                                  "Sanitizer:DEADLYSIGNAL", "runtime error:", "JUCE Assertion failure",
                                  "Leaked objects detected", platform::FaultReport::crashMarker })
            if (line.contains (sign))
                problems.add (line);

        // The program's report of a crash or an assertion: the stack where it happened follows.
        if (line.startsWith (platform::FaultReport::crashMarker) || line.startsWith (platform::FaultReport::assertionStackMarker))
        {
            juce::StringArray frames;
            while (++i < lines.size() && ! lines[i].startsWith (platform::FaultReport::endMarker))
                frames.add (lines[i]);

            problems.add (line.startsWith (platform::FaultReport::crashMarker) ? "  the crashing thread's stack:"
                                                                              : "  the stack of that assertion:");
            problems.addArray (describeFrames (frames, line.startsWith (platform::FaultReport::crashMarker)));
        }
    }

    return problems;
}

juce::StringArray Scenario::findProblemsInOutput() const
{
    auto problems = findProblemsIn (outputs.joinIntoString ("\n"));
    if (run != nullptr)
        problems.addArray (findProblemsIn (run->getOutput()));

    return problems;
}

void Scenario::keepEvidence()
{
    const auto folder = getEvidenceFolder();
    folder.createDirectory();
    for (const auto& [name, image] : pictures)
    {
        juce::FileOutputStream stream (folder.getChildFile (name + ".png"));
        if (stream.openedOk())
            juce::PNGImageFormat().writeImageToStream (image, stream);
    }

    for (int i = 0; i < outputs.size(); ++i)
        folder.getChildFile ("output-" + juce::String (i + 1) + ".txt").replaceWithText (outputs[i]);

    for (const auto* kept : { "controls.json", ".config/Quarn.settings", ".config/Tessarin/Quarn/settings.dat" })
    {
        const auto file = home.getChildFile (kept);
        file.copyFileTo (folder.getChildFile (file.getFileName()));
    }

    std::cout << "[ evidence ] " << folder.getFullPathName() << std::endl;
}
juce::ValueTree readSavedPluginState (const juce::File& wrapperSettings)
{
    juce::PropertiesFile::Options options;
    const juce::PropertiesFile settings (wrapperSettings, options);
    juce::MemoryBlock state;
    if (! state.fromBase64Encoding (settings.getValue ("filterState")))
        return {};
    return juce::ValueTree::readFromData (state.getData(), state.getSize());
}

bool writeSavedPluginState (const juce::File& wrapperSettings, const juce::ValueTree& state)
{
    juce::PropertiesFile::Options options;
    juce::PropertiesFile settings (wrapperSettings, options);
    juce::MemoryOutputStream data;
    state.writeToStream (data);
    settings.setValue ("filterState", data.getMemoryBlock().toBase64Encoding());
    return settings.save();
}

std::vector<juce::ValueTree> findKitSamples (const juce::ValueTree& state)
{
    std::vector<juce::ValueTree> samples;
    std::function<bool (const juce::ValueTree&)> find = [&] (const juce::ValueTree& node)
    {
        if (node.hasType ("DrumKit"))
        {
            for (const auto& child : node)
                if (child.hasType ("Sample"))
                    samples.push_back (child);
            return true;
        }
        for (const auto& child : node)
            if (find (child))
                return true;
        return false;
    };
    find (state);
    return samples;
}

} // namespace quarn_e2e
