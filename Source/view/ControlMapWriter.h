#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace view
{
/** Writes the screen bounds and titles of the named controls of a window to a file, after
    every change of its layout, so that a program driving the window from outside can find
    its controls. A control is named by its title or component ID; JUCE's own window buttons
    carry only a name, which counts for buttons. The file is a JSON array of objects with
    "title", "id", "name", "x", "y", "width" and "height" (and "text", the words a named label
    shows): the part of the control its parents
    leave visible, in physical screen pixels. The first object is the window's own bounds, marked
    "window": true, so that a reader can tell a map written before the window last moved. The
    controls of the program's other windows (a file chooser, say) follow those of the main one;
    as JUCE's own dialogs name none of their text fields, a text field without a name is listed
    as "text field", and the items of an open pop-up menu are named by their text. Each control
    also says whether a click at its centre would reach it ("reachable"), and if not, what takes the click instead ("covered_by"): a panel sliding
    over it, an overlay or a modal dialog. It is replaced whole, never seen half-written.
    Every mouse press and release the windows take is written to the standard error with the
    control it met, so that a driver's click can be told apart from one the program never saw. */
class ControlMapWriter final : private juce::ComponentListener, private juce::AsyncUpdater, private juce::Timer
{
public:
    /** The variable that names the file; without it no writer is made. */
    static constexpr const char* environmentVariable = "QUARN_UI_MAP";

    /** The file the environment names, or none. */
    static juce::File getFileFromEnvironment();

    /** Watches the window that the component sits in, now or once it is put into one. */
    ControlMapWriter (juce::Component& component, const juce::File& target);
    ~ControlMapWriter() override;

    /** The map of the component's window as it is laid out now. */
    juce::var describe() const;

    /** Writes the map now, if it differs from what was written last. */
    void writeNow();

private:
    void componentMovedOrResized (juce::Component&, bool, bool) override { triggerAsyncUpdate(); }
    void componentVisibilityChanged (juce::Component&) override { triggerAsyncUpdate(); }
    void componentChildrenChanged (juce::Component&) override { triggerAsyncUpdate(); }
    void componentParentHierarchyChanged (juce::Component&) override { triggerAsyncUpdate(); }
    void componentNameChanged (juce::Component&) override { triggerAsyncUpdate(); }
    void componentBeingDeleted (juce::Component& component) override;
    void handleAsyncUpdate() override;
    void timerCallback() override { writeNow(); }

    void stopWatching();
    void watch (juce::Component& component);

    /** Tells of every press and release, with where it landed. A press that no release follows
        within two seconds is told of again, with what the framework believes of the mouse, so
        that a release the window never took can be told from one that reached no control. */
    struct InputLog final : juce::MouseListener, private juce::Timer
    {
        InputLog();
        ~InputLog() override;
        void mouseDown (const juce::MouseEvent& event) override;
        void mouseUp (const juce::MouseEvent& event) override;
        void mouseExit (const juce::MouseEvent& event) override;
        static void write (const char* what, const juce::MouseEvent& event);

    private:
        void timerCallback() override;

        juce::Component::SafePointer<juce::Component> pressed;
        juce::String pressedName;
        juce::uint32 pressedAt = 0;
    };

    juce::Component& component;
    const juce::File target;
    InputLog inputLog;
    juce::String lastWritten;
    std::vector<juce::Component::SafePointer<juce::Component>> watched;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ControlMapWriter)
};
} // namespace view
