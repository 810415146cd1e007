#include "FileDragOut.h"

#include "data/BackgroundJob.h"

#include <algorithm>

namespace view
{
namespace
{
bool dragFilesWithPlatform (const juce::StringArray& files, bool canMoveFiles, juce::Component* source,
                            std::function<void()> finished)
{
    return juce::DragAndDropContainer::performExternalDragDropOfFiles (files, canMoveFiles, source, std::move (finished));
}

const juce::MouseInputSource* findDraggingInput (const juce::MouseInputSource* given)
{
    if (given != nullptr)
        return given;
    return juce::Desktop::getInstance().getDraggingMouseSource (0);
}
} // namespace

FileDragOut::FileDragOut (juce::Component& windowToWatch, juce::DragAndDropContainer& windowContainer,
                          FileCollector collector)
    : window (windowToWatch), container (windowContainer), collectFiles (std::move (collector)),
      externalDrag (dragFilesWithPlatform)
{
    data::assertMessageThread();
}

FileDragOut::~FileDragOut() { finish(); }

bool FileDragOut::startDragging (juce::Component& source, const juce::var& description, const juce::ScaledImage& image,
                                 const juce::Point<int>* imageOffsetFromMouse, const juce::MouseInputSource* inputSource)
{
    if (auto* owner = source.findParentComponentOfClass<Owner>())
        return owner->getFileDragOut().start (source, description, image, imageOffsetFromMouse, inputSource);

    // A window without an owner offers no files: its drags stay inside it.
    auto* container = juce::DragAndDropContainer::findParentDragContainerFor (&source);
    if (container == nullptr)
        return false;
    container->startDragging (description, &source, image, false, imageOffsetFromMouse, inputSource);
    return container->isDragAndDropActive();
}

bool FileDragOut::start (juce::Component& dragSource, const juce::var& dragDescription, const juce::ScaledImage& image,
                         const juce::Point<int>* imageOffsetFromMouse, const juce::MouseInputSource* inputSource)
{
    // A drag starts from a fresh press, so whatever an earlier one left behind is over.
    finish();

    const auto* input = findDraggingInput (inputSource);
    if (input == nullptr)
        return false;

    const auto childrenBefore = window.getChildren();
    // The image stays a child of the window: the drag leaves it through this class, never
    // through the framework's own drag out.
    container.startDragging (dragDescription, &dragSource, image, false, imageOffsetFromMouse, input);
    auto* newImage = findDragImage (childrenBefore);
    if (newImage == nullptr)
        return false;

    state = State::inside;
    description = dragDescription;
    source = &dragSource;
    dragImage = newImage;
    inputType = input->getType();
    inputIndex = input->getIndex();
    dragSource.addMouseListener (this, false);
    return true;
}

bool FileDragOut::isOutsideWindow (juce::Point<int> screenPosition) const
{
    return ! window.getScreenBounds().contains (screenPosition)
           && juce::Desktop::getInstance().findComponentAt (screenPosition) == nullptr;
}

void FileDragOut::setExternalDrag (ExternalDrag newExternalDrag) { externalDrag = std::move (newExternalDrag); }

void FileDragOut::mouseDrag (const juce::MouseEvent& event)
{
    if (state == State::inside && isDraggingInput (event.source) && isOutsideWindow (event.getScreenPosition()))
        pointerLeft (event.getScreenPosition());
}

void FileDragOut::mouseUp (const juce::MouseEvent& event)
{
    if (isDraggingInput (event.source))
        finish();
}

bool FileDragOut::isDraggingInput (const juce::MouseInputSource& input) const
{
    return input.getType() == inputType && input.getIndex() == inputIndex;
}

void FileDragOut::pointerLeft (juce::Point<int> screenPosition)
{
    auto* dragSource = source.getComponent();
    if (dragSource == nullptr)
    {
        finish();
        return;
    }

    const juce::DragAndDropTarget::SourceDetails details (description, dragSource, dragSource->getLocalPoint (nullptr, screenPosition));
    juce::StringArray collected;
    auto canMove = false;
    // Asked once per drag, as a collector may explain in a dialog why it offers nothing.
    if (! collectFiles (details, collected, canMove) || collected.isEmpty())
    {
        finish();
        return;
    }

    state = State::leaving;
    files = collected;
    canMoveFiles = canMove;
    // This runs among the framework's own calls for the drag event; the inside drag is
    // ended from a message of its own.
    juce::MessageManager::callAsync ([weak = juce::WeakReference<FileDragOut> (this)]
                                     {
                                         if (weak != nullptr)
                                             weak->endInsideDrag();
                                     });
}

void FileDragOut::endInsideDrag()
{
    if (state != State::leaving)
        return;

    // Escape is the framework's own way to drop a drag: the target under the image hears its
    // exit and the container its end. Hidden first, the image goes without flying back.
    if (auto* image = dragImage.getComponent())
    {
        image->setVisible (false);
        image->keyPressed (juce::KeyPress (juce::KeyPress::escapeKey));
    }

    if (dragImage != nullptr || source == nullptr)
    {
        finish();
        return;
    }

    juce::MessageManager::callAsync ([weak = juce::WeakReference<FileDragOut> (this)]
                                     {
                                         if (weak != nullptr)
                                             weak->startOutsideDrag();
                                     });
}

void FileDragOut::startOutsideDrag()
{
    if (state != State::leaving || source == nullptr)
    {
        finish();
        return;
    }

    state = State::outside;
    const auto drag = ++dragNumber;
    // The platform may call back long after, or more than once; only this drag's end counts.
    const auto started = externalDrag (files, canMoveFiles, source.getComponent(),
                                       [weak = juce::WeakReference<FileDragOut> (this), drag]
                                       {
                                           if (weak != nullptr && weak->dragNumber == drag)
                                               weak->finish();
                                       });
    if (! started && dragNumber == drag)
        finish();
}

void FileDragOut::finish()
{
    ++dragNumber;
    state = State::idle;
    description = juce::var();
    files.clear();
    canMoveFiles = false;
    dragImage = nullptr;
    if (auto* dragSource = source.getComponent())
        dragSource->removeMouseListener (this);
    source = nullptr;
}

juce::Component* FileDragOut::findDragImage (const juce::Array<juce::Component*>& childrenBefore) const
{
    for (int i = window.getNumChildComponents(); --i >= 0;)
        if (auto* child = window.getChildComponent (i); ! childrenBefore.contains (child))
            return child;
    return nullptr;
}

juce::var makeSampleFileDragDescription (std::vector<std::pair<int, juce::String>> padsAndResources)
{
    std::stable_sort (padsAndResources.begin(), padsAndResources.end(),
                      [] (const auto& a, const auto& b) { return a.first < b.first; });

    juce::Array<juce::var> resources;
    for (const auto& entry : padsAndResources)
        resources.add (entry.second);

    auto description = std::make_unique<juce::DynamicObject>();
    description->setProperty ("content_type", "SAMPLE_FILE_DRAG");
    description->setProperty ("sample_resources", resources);
    return juce::var (description.release());
}
} // namespace view
