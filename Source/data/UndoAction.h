#pragma once

#include <juce_core/juce_core.h>

namespace data
{
/** One undoable step of the model. The sender handed to undo and redo is passed on to
    the setters, whose callback lists skip callbacks subscribed under that tag. */
class UndoAction
{
public:
    UndoAction() = default;
    virtual ~UndoAction() = default;

    UndoAction (const UndoAction&) = delete;
    UndoAction& operator= (const UndoAction&) = delete;

    virtual void undo (const void* sender) = 0;
    virtual void redo (const void* sender) = 0;

    /** Offered an earlier action of the same transaction; true when this action has
        absorbed it, in which case the caller deletes the earlier one. */
    virtual bool mergeWith (UndoAction* previous) = 0;

    /** True for steps that add or remove child groups. */
    virtual bool changesStructure() const { return false; }

    /** True when the other action undoes exactly this step. */
    virtual bool isInverseOf (const UndoAction* other) const
    {
        juce::ignoreUnused (other);
        return false;
    }

    /** What the step does, for a person reading the history; the structural and value
        steps, of which a large edit makes thousands, write theirs only when asked. */
    virtual juce::String getDescription() const { return description; }

protected:
    juce::String description;
};
} // namespace data
