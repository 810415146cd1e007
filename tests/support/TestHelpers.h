#pragma once

#include <gtest/gtest.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <string>

namespace quarn_test
{
/** Begins the message of a skip for want of something this machine lacks (a display, a package):
    GTEST_SKIP() << absentFromMachine << "no X display". Such a skip makes its CTest test show as
    skipped in the summary; any other skip fails the run (support/TestMain.cpp). */
inline constexpr const char* absentFromMachine = "absent from this machine: ";

/** The smallest screen the tests that open windows are written for: the one `xvfb-run -a`
    gives (README), 1280 x 1024. */
inline constexpr int smallestScreenWidth = 1280;
inline constexpr int smallestScreenHeight = 1024;

/** Whether the primary display is at least the smallest screen the window tests assume; says
    the size it found when it is not. A window test asserts it before it opens its window. */
::testing::AssertionResult screenIsAtLeastTheSmallestAssumed();

/** Runs the message loop for about the given time, so that timers and async calls fire. */
void pumpMessages (int milliseconds);

/** Runs the message loop until the condition holds or the time runs out; returns the condition. */
bool pumpUntil (const std::function<bool()>& condition, int timeoutMilliseconds = 5000);

/** Gives the desktop window of the component focus, as a click on it would, and waits until the
    program counts as the active one. A popup menu closes itself in a program with no focused
    window, and nothing on a test's display gives one focus by itself. */
bool takeFocus (juce::Component& window);

/** Lays the component out at the given size and renders it into an image. */
juce::Image renderComponent (juce::Component& component, int width, int height);

/** Writes a picture a person looks at, as "screenshots/<name>.png" beside the test program. */
void writePicture (const juce::Image& image, const juce::String& name);

/** Every TemporaryFolder this process has made, gone or not. */
std::vector<std::string> temporaryFoldersMade();

/** A fresh folder under the temporary directory, deleted with this object. */
class TemporaryFolder
{
public:
    TemporaryFolder();
    ~TemporaryFolder();

    const juce::File& get() const noexcept { return folder; }
    juce::File getChildFile (const juce::String& relativePath) const { return folder.getChildFile (relativePath); }

private:
    juce::File folder;
};

/** Renames the file or folder to a name given as bytes, in the folder it is in: a name that
    need not be UTF-8, as another program may make. Returns the new path's bytes, empty when
    the rename failed. */
std::string renameToBytes (const juce::File& entry, const std::string& nameBytes);
} // namespace quarn_test
