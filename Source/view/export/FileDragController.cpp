/*
 * Turns a mouse drag on a component into a drag of files out of the program: the controller
 * listens to its owner, keeps a file list and hands that list to a replaceable starter function.
 */
#include "FileDragController.h"

namespace view
{
void startExportDragOut (const juce::StringArray& files)
{
    juce::DragAndDropContainer::performExternalDragDropOfFiles (files, false, nullptr, nullptr);
}

FileDragController::FileDragController (juce::Component& ownerComponent) : owner (ownerComponent)
{
    owner.addMouseListener (this, true);
}

FileDragController::~FileDragController()
{
    // The owner must outlive this controller, as both calls here use it.
    owner.setMouseCursor (juce::MouseCursor::NormalCursor);
    owner.removeMouseListener (this);
}

void FileDragController::setFiles (const juce::StringArray& newFiles)
{
    files.clear();
    // Trimming only tests for blankness; a kept path is stored untrimmed.
    for (const auto& file : newFiles)
        if (file.trim().isNotEmpty())
            files.add (file);

    owner.setMouseCursor (files.isEmpty() ? juce::MouseCursor::NormalCursor : juce::MouseCursor::DraggingHandCursor);
}

void FileDragController::mouseDrag (const juce::MouseEvent&)
{
    if (files.isEmpty() || ! owner.isEnabled())
        return;
    if (juce::DragAndDropContainer::findParentDragContainerFor (&owner) == nullptr)
        return;
    if (dragStarter)
        dragStarter (files);
}
} // namespace view
