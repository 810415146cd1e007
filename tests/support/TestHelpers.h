#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <string>

namespace quarn_test
{
/** Runs the message loop for about the given time, so that timers and async calls fire. */
void pumpMessages (int milliseconds);

/** Runs the message loop until the condition holds or the time runs out; returns the condition. */
bool pumpUntil (const std::function<bool()>& condition, int timeoutMilliseconds = 5000);

/** Lays the component out at the given size and renders it into an image. */
juce::Image renderComponent (juce::Component& component, int width, int height);

/** Writes a picture a person looks at, as "screenshots/<name>.png" beside the test program. */
void writePicture (const juce::Image& image, const juce::String& name);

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
