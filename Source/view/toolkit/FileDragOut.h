#pragma once

#include <utility>
#include <vector>

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

namespace view
{
/** Drags that start inside the window and may carry files out of it to other programs.

    Inside the window a drag is the framework's own (DragAndDropContainer), so targets take
    drops as usual. The framework's container must never start the drag out itself: it
    deletes its drag image and then goes on running inside it. So the window's container
    answers no files to it, and this class watches the pointer instead: once it leaves the
    window and the drag names files, the inside drag is ended first, and the drag of the files
    starts from a later message, when nothing of the inside drag is left on the stack.

    The window's root view owns one and is its Owner; every view starts its drags through
    startDragging. Message thread only. */
class FileDragOut : private juce::MouseListener
{
public:
    /** Fills the files a drag hands to other programs; false when it hands none. */
    using FileCollector = std::function<bool (const juce::DragAndDropTarget::SourceDetails& details,
                                              juce::StringArray& files, bool& canMoveFiles)>;

    /** Starts the drag of files to other programs; false when it could not start. Calls
        finished once that drag is over. */
    using ExternalDrag = std::function<bool (const juce::StringArray& files, bool canMoveFiles, juce::Component* source,
                                             std::function<void()> finished)>;

    /** The root view that owns the window's FileDragOut. */
    class Owner
    {
    public:
        virtual ~Owner() = default;
        virtual FileDragOut& getFileDragOut() = 0;
    };

    enum class State
    {
        idle,       ///< no drag, or one that stays inside the window
        inside,     ///< a drag inside the window that may leave it
        leaving,    ///< the pointer has left with files; the inside drag is being ended
        outside     ///< the files are being dragged to other programs
    };

    /** window is the root view and container its framework container (the same object, as
        a component and as a container): the drag image lives among its children. */
    FileDragOut (juce::Component& window, juce::DragAndDropContainer& container, FileCollector collectFiles);
    ~FileDragOut() override;

    /** The one way a view starts a drag, from its mouseDown or mouseDrag: a drag of the
        description inside the window, with the image (empty: a picture of the source), that
        carries files out of it where the owner's collector names some. False when the source
        is in no window that has an Owner, or the framework started no drag. */
    static bool startDragging (juce::Component& source, const juce::var& description, const juce::ScaledImage& image,
                               const juce::Point<int>* imageOffsetFromMouse = nullptr,
                               const juce::MouseInputSource* inputSource = nullptr);

    bool start (juce::Component& source, const juce::var& description, const juce::ScaledImage& image,
                const juce::Point<int>* imageOffsetFromMouse, const juce::MouseInputSource* inputSource);

    State getState() const noexcept { return state; }

    /** Whether a point on the screen lies outside the window the drags start in. */
    bool isOutsideWindow (juce::Point<int> screenPosition) const;

    /** Tests replace the platform's drag of files, which needs a pointer held down on a real
        window. */
    void setExternalDrag (ExternalDrag newExternalDrag);

private:
    void mouseDrag (const juce::MouseEvent& event) override;
    void mouseUp (const juce::MouseEvent& event) override;

    bool isDraggingInput (const juce::MouseInputSource& input) const;
    void pointerLeft (juce::Point<int> screenPosition);
    void endInsideDrag();
    void startOutsideDrag();
    void finish();
    juce::Component* findDragImage (const juce::Array<juce::Component*>& childrenBefore) const;

    juce::Component& window;
    juce::DragAndDropContainer& container;
    FileCollector collectFiles;
    ExternalDrag externalDrag;

    State state = State::idle;
    juce::var description;
    juce::Component::SafePointer<juce::Component> source, dragImage;
    juce::MouseInputSource::InputSourceType inputType = juce::MouseInputSource::InputSourceType::mouse;
    int inputIndex = 0;
    juce::StringArray files;
    bool canMoveFiles = false;
    juce::uint32 dragNumber = 0;

    JUCE_DECLARE_WEAK_REFERENCEABLE (FileDragOut)
    JUCE_DECLARE_NON_COPYABLE (FileDragOut)
};
/** The description of a drag of samples off the pads: their resources in pad order, as the
    drop targets (pads, the window) and the drag-out read it. */
juce::var makeSampleFileDragDescription (std::vector<std::pair<int, juce::String>> padsAndResources);
} // namespace view
