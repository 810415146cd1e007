#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

namespace view
{
/** Starts the operating system's drag of rendered files (copy only) out of the editor. The
    one place the export starts such a drag. */
void startExportDragOut (const juce::StringArray& files);

/** Listens to drags on a component and its children and drags the given files out of the
    plug-in; shows the dragging hand while there is something to drag. */
class FileDragController : public juce::MouseListener
{
public:
    using DragStarter = std::function<void (const juce::StringArray&)>;

    explicit FileDragController (juce::Component& owner);
    ~FileDragController() override;

    /** Keeps the entries that are not blank. */
    void setFiles (const juce::StringArray& newFiles);
    const juce::StringArray& getFiles() const noexcept { return files; }

    /** Replaces the start of the operating system's drag (tests watch what would be dragged). */
    void setDragStarter (DragStarter starter) { dragStarter = std::move (starter); }

    void mouseDrag (const juce::MouseEvent& event) override;

private:
    juce::Component& owner;
    juce::StringArray files;
    std::function<void()> onFinished;
    DragStarter dragStarter { startExportDragOut };

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (FileDragController)
};
} // namespace view
